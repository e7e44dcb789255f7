/*
 * Checks how the output of a learned network becomes a search heuristic: first for bare outputs,
 * then for whole states, and last through the simulator's own set-up. The fixture writes a small
 * model to a file and the heuristics load it from that path, so weights and options have to be in
 * place before the heuristic that uses them is built.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "planners/rl/rl_fixture.hpp"
#include "planners/rl/rl_heuristic.hpp"
#include "planners/rl/rl_model_file.hpp"
#include "planners/tp/h_add.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::RLHeuristic;

constexpr Switches kFluentsOnly{true, false, false, false, false, false, false, false, false, false};

// A network over the three fluent entries of errands that answers
// weight_lamp * lamp_on + weight_level * level + bias, with one stored test
// case.
class RLHeuristicTest : public RLTest {
 protected:
  // Each test starts with a loadable model; one that needs other weights overwrites the same file.
  RLHeuristicTest() { write_model(1.0f, 0.0f, 0.0f); }

  void write_model(float weight_lamp, float weight_level, float bias) {
    model_.write({weight_lamp, weight_level, 0.0f}, bias);
  }

  void options(std::vector<std::string> const& names, std::string const& model) {
    env.configuration.set_value("ftp-heuristic", names);
    env.configuration.set_value("rlftp-model", model);
  }

  RLModelFile model_;
  // Bound to a string inside model_, so it must stay declared after it.
  std::string const& path_ = model_.path();
};

TEST_F(RLHeuristicTest, OutputsBecomeValuesOrDistances) {
  auto sim = errands(kFluentsOnly, 1200);
  RLHeuristic value(env, *sim, path_, true);
  // Value mode gives 2 - output, here 2 - 0.5, so a better state gets a smaller number.
  EXPECT_DOUBLE_EQ(value.value_of(0.5f), 1.5);
  EXPECT_EQ(value.weight(), 1.0);

  env.configuration.set_value("rlftp-gamma", 0.5);
  env.configuration.set_value("weight", 0.25);
  RLHeuristic distance(env, *sim, path_, false);
  EXPECT_EQ(distance.weight(), 0.25);
  struct Case {
    float output;
    double h;
  };
  // Distance mode takes the logarithm to base gamma: 0.25 = 0.5^2 gives 2. Output 0 gives the plan
  // bound 1200, a negative one mirrors around it (2 * 1200 - 2 = 2398), and outputs beyond 1 or -1
  // count as 1 or -1.
  for (Case c : {Case{0, 1200}, Case{0.25f, 2}, Case{0.125f, 3}, Case{1, 0}, Case{3, 0},
                 Case{-0.25f, 2398}, Case{-1, 2400}, Case{-7, 2400}}) {
    EXPECT_NEAR(distance.value_of(c.output), c.h, 1e-9) << c.output;
  }
  env.configuration.set_value("rlftp-gamma", 0.99);
  // The logarithm alone would be about 1604, so the plan bound caps it.
  EXPECT_DOUBLE_EQ(RLHeuristic(env, *sim, path_, false).value_of(0.0000001f), 1200);
}

TEST_F(RLHeuristicTest, EvaluatesTheStateVector) {
  write_model(0.5f, 2.0f, 0.25f);
  auto sim = errands(kFluentsOnly);
  RLHeuristic value(env, *sim, path_, true);
  // lamp_on 1, level 5 of 10: 0.5 + 1 + 0.25.
  EXPECT_DOUBLE_EQ(value(*state(*sim, true, 5, "hall")), 2.0 - 1.75);
  EXPECT_DOUBLE_EQ(value(*state(*sim, false, 0, "hall")), 2.0 - 0.25);
  // A network made for another vector length refuses the state.
  auto wider = errands({true, true, false, false, false, false, false, false, false, false});
  // Construction succeeds although the vector has 3 + 6 entries; the mismatch shows only on
  // evaluation.
  RLHeuristic mismatched(env, *wider, path_, true);
  EXPECT_THROW(mismatched(*state(*wider, true, 5, "hall")), std::runtime_error);
}

TEST_F(RLHeuristicTest, HeuristicSetUp) {
  auto sim = errands(kFluentsOnly);
  options({"blind", "rldistance"}, path_);
  sim->initialize_heuristic();
  ASSERT_EQ(sim->heuristics_.size(), 2u);
  // The blind heuristic is held as a null entry, which keeps its place in the list.
  EXPECT_EQ(sim->heuristics_[0], nullptr);
  auto learned = std::dynamic_pointer_cast<RLHeuristic>(sim->heuristics_[1]);
  ASSERT_NE(learned, nullptr);
  EXPECT_EQ(learned->weight(), env.configuration.get_float_value("weight"));

  options({"rldistance", "hadd"}, path_);
  sim->initialize_heuristic();
  ASSERT_EQ(sim->heuristics_.size(), 2u);
  // The learned heuristic comes last even when it is listed first.
  EXPECT_NE(std::dynamic_pointer_cast<tp::HAdd>(sim->heuristics_[0]), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<RLHeuristic>(sim->heuristics_[1]), nullptr);

  options({"rldistance", "rlvalue"}, path_);
  sim->initialize_heuristic();
  ASSERT_EQ(sim->heuristics_.size(), 1u);
  EXPECT_EQ(sim->heuristics_[0]->weight(), 1.0);  // value mode wins

  options({"rlvalue"}, "");
  sim->initialize_heuristic();
  EXPECT_TRUE(sim->heuristics_.empty());

  options({"rlvalue"}, path_ + ".missing");
  EXPECT_THROW(sim->initialize_heuristic(), std::runtime_error);
  write_model(1.0f, 0.0f, 0.0f);
  // A model whose stored case does not hold is refused as it loads.
  std::ifstream in(path_);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the stored output matches "[1.0]", since the weights print as a longer list; the network
  // still computes 1.0.
  text.replace(text.rfind("[1.0]"), 5, "[1.5]");
  std::ofstream(path_) << text;
  options({"rlvalue"}, path_);
  EXPECT_THROW(sim->initialize_heuristic(), std::runtime_error);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
