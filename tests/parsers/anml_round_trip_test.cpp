// Every ANML fixture of the suite reads back from its own problem text as
// the same problem: the text of the problem read back is the text it was
// read from, and the two problems plan alike (metrics, which the text
// leaves out, aside).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/anml_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "plans/plan.hpp"

namespace ridaz {
namespace test {
namespace {

std::string text_of(const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
  std::ostringstream out;
  out << problem;
  return out.str();
}

// What the ZOvezud planner makes of a problem: the plan's text, "no plan",
// or the refusal.
std::string planned(Environment& env, const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
  try {
    zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return "no plan";
    std::ostringstream out;
    plan->print(out);
    return out.str();
  } catch (const std::exception& e) {
    return e.what();
  }
}

// The fixtures of every test directory, in path order.
std::vector<std::filesystem::path> anml_fixtures() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RIDAZ_TEST_DATA_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".anml") {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(AnmlRoundTripTest, EveryFixtureReadsBackFromItsText) {
  std::vector<std::string> refused;
  const std::vector<std::filesystem::path> fixtures = anml_fixtures();
  ASSERT_GE(fixtures.size(), 19u);
  for (const auto& path : fixtures) {
    const std::string name = std::filesystem::relative(path, RIDAZ_TEST_DATA_DIR).string();
    SCOPED_TRACE(name);
    // One environment per reading: the user types of a problem stay
    // registered in its environment, and a second reading would declare
    // their members again.
    Environment first_env;
    std::shared_ptr<model::ProblemInstanceImpl> first;
    try {
      std::ifstream in(path);
      first = AnmlParser(first_env).parse(in);
    } catch (const RidazError&) {
      refused.push_back(name);
      continue;
    }
    const std::string text = text_of(first);

    Environment second_env;
    std::istringstream in(text);
    std::shared_ptr<model::ProblemInstanceImpl> second;
    try {
      second = AnmlParser(second_env).parse(in);
    } catch (const RidazError& e) {
      ADD_FAILURE() << e.what() << "\nreading back:\n" << text;
      continue;
    }
    EXPECT_EQ(text_of(second), text);
    // Metrics are not part of the problem text: read back, a problem has
    // none, and the two can differ in what the planner accepts.
    if (first->metrics().empty()) {
      EXPECT_EQ(planned(second_env, second), planned(first_env, first));
    } else {
      EXPECT_TRUE(second->metrics().empty());
    }
  }
  // Only the fixture written to be refused is.
  EXPECT_EQ(refused, std::vector<std::string>{"api/broken.anml"});
}

}  // namespace
}  // namespace test
}  // namespace ridaz
