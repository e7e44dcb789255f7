/*
 * Covers the text form of training memories and the bounded search run that collects them. A
 * memory is a state vector with the values and vectors of its successors; a run sorts memories
 * into those on the way to a goal and the others, and the dumped text puts "|" between the two
 * groups.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "planners/rl/rl_fixture.hpp"
#include "planners/rl/rl_memory.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::MemoryEntry;

class RLMemoryTest : public RLTest {
 protected:
  static std::string text(std::vector<MemoryEntry> const& memories) {
    std::ostringstream out;
    tp::ftp::dump_memory(out, memories);
    return out.str();
  }
  static std::vector<std::string> lines(std::string const& text) {
    // The newline that ends the text adds no empty line at the end.
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
  }
};

// Numbers print with the stream's default six digits, so 1234567 becomes 1.23457e+06, and a
// successor with an empty vector prints as None.
TEST_F(RLMemoryTest, MemoryText) {
  EXPECT_EQ(text({}), "");
  EXPECT_EQ(text({{{0.5f, 1.0f}, {{1.0, {0.0f, 1.0f}}, {0.0, {0.25f, 1.0f}}}}}),
            "[0.5,1];1:[0,1];0:[0.25,1];\n");
  EXPECT_EQ(text({{{}, {{-1.0, {}}}}, {{0.1f, 0.00001f, 1234567.0f}, {}}}),
            "[];-1:None;\n[0.1,1e-05,1.23457e+06];\n");
}

TEST_F(RLMemoryTest, LimitsMetAtTheFirstTakeGiveNothing) {
  auto sim = errands();
  // One limit at a time is made to stop the run: the first by 1, the second by 0. Both groups stay
  // empty, which leaves the bare separator.
  EXPECT_EQ(sim->dump_memory_from_a_ftp_run(1, 5), "|");
  EXPECT_EQ(sim->dump_memory_from_a_ftp_run(100, 0), "|");
}

TEST_F(RLMemoryTest, AGoalRunSortsTheMemories) {
  auto sim = errands();
  std::vector<MemoryEntry> goal, other;
  // A first argument of 0 does not end the run at once, as 1 does above.
  sim->get_memory_from_a_ftp_run(0, 1, goal, other);
  ASSERT_GE(goal.size(), 2u);
  // The goal-reaching state first, with a final successor; the initial
  // state last.
  bool final_successor = false;
  for (auto const& s : goal.front().successors) final_successor |= s.value == 1.0;
  EXPECT_TRUE(final_successor);
  auto root = sim->initial_state();
  std::vector<float> const root_values = sim->get_state_as_float_vec(root);
  std::size_t const fluents = sim->fluents_number();
  // Only the leading fluent entries are compared: this root has not been evaluated, so its
  // heuristic entry may differ from the recorded one.
  EXPECT_EQ(std::vector<float>(goal.back().state.begin(), goal.back().state.begin() + fluents),
            std::vector<float>(root_values.begin(), root_values.begin() + fluents));
  for (auto const& m : goal) EXPECT_EQ(m.state.size(), sim->get_state_size());
  // Appended, not replaced.
  std::size_t const before = goal.size();
  sim->get_memory_from_a_ftp_run(0, 1, goal, other);
  EXPECT_EQ(goal.size(), 2 * before);
}

TEST_F(RLMemoryTest, EveryPartOffWritesEmptyVectors) {
  Switches const off{false, false, false, false, false, false, false, false, false, false};
  auto sim = errands(off);
  std::string const dumped = sim->dump_memory_from_a_ftp_run(4, 1);
  // Keeps the second group only, the memories off the way to the goal.
  std::string const others = dumped.substr(dumped.find('|') + 1);
  ASSERT_FALSE(others.empty());
  for (std::string const& line : lines(others)) {
    EXPECT_EQ(line.rfind("[];", 0), 0u) << line;
    // The search starts behind the opening bracket, so a hit would be a successor's vector; with
    // no parts on, those are empty and print as None.
    EXPECT_EQ(line.find('[', 1), std::string::npos) << line;
    // A memory without successors is just its own empty vector and has no None to look for.
    if (line != "[];") {
      EXPECT_NE(line.find(":None;"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
