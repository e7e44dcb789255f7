// Actions of uncertain duration through every planner and the validator. A
// plan fixes when such an action starts and leaves how long it takes to the
// world, so its step is printed without a duration whichever compilers the
// planner ran before making the action controllable (a quantified goal
// brings the forall compiler in); the validator, which replays one
// duration, refuses such a step rather than judging it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "parsers/anml_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

const char* const kNoPlan = "no plan";

// What `planner` answers on the fixture, each run in an environment of its
// own as a client's would be: the plan's text, then the validator's verdict
// (or its refusal) on a line of its own; or kNoPlan.
std::string answer(const std::string& planner, const std::string& fixture) {
  Environment env;
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/" + fixture);
  EXPECT_TRUE(in) << fixture;
  std::shared_ptr<model::ProblemInstanceImpl> problem = AnmlParser(env).parse(in);
  std::shared_ptr<Plan> plan;
  if (planner.rfind("ftp ", 0) == 0) {
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{planner.substr(4)});
    plan = tp::ftp::FtpPlanner(env, problem, nullptr).solve();
  } else if (planner == "smt") {
    env.configuration.set_value("smt-max-horizon", 16L);
    plan = SmtPlanner(env, problem).solve();
  } else if (planner == "zovezud") {
    plan = zovezud::ZOvezudPlanner(env, problem, 0, nullptr).solve();
  } else {
    plan = iw::IWPlanner(env, problem).solve();
  }
  if (!plan) return kNoPlan;
  auto scheduled = std::make_shared<TimeTriggeredPlan>(plan);
  std::ostringstream text;
  scheduled->print(text);
  try {
    text << (TTValidator(env, problem).check_validity(scheduled) ? "valid" : "invalid");
  } catch (const RidazError& e) {
    text << e.what();
  }
  return text.str();
}

// The answer's steps without their times, the verdict left out.
std::vector<std::string> untimed_steps(const std::string& answer) {
  std::vector<std::string> steps;
  std::istringstream lines(answer);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (line.rfind("InvalidParameterError", 0) == 0 || colon == std::string::npos) continue;
    steps.push_back(line.substr(colon + 2));
  }
  return steps;
}

struct Planner {
  const char* name;
  // The SMT solver's model, and so the steps' times, follow the goal's
  // encoding: a conjunction is one goal, the quantifier's instances two.
  bool same_times;
};

const Planner kPlanners[] = {
    {"ftp blind", true},  {"ftp hadd", true}, {"ftp hff", true},     {"ftp hmax", true},
    {"ftp hlandmarks", true}, {"ftp hsize", true}, {"smt", false}, {"zovezud", true},
    {"iw", true}};

const char* const kRefusal = "): its duration is uncertain, (duration :in [2, 4]), and the plan "
                             "leaves it open; the plan must work for every such duration, which "
                             "a replay of one duration cannot show";

// The answer's steps of sweep give no duration, and the validator refuses
// one of them.
void expect_open_sweeps(const std::string& answer) {
  std::istringstream lines(answer);
  std::string line;
  bool refused = false;
  while (std::getline(lines, line)) {
    if (line.find("sweep(") != std::string::npos && line.find("Cannot") == std::string::npos) {
      EXPECT_EQ(line.back(), ')') << line;
    }
    if (line.rfind("InvalidParameterError: Cannot validate the step at time ", 0) == 0) {
      EXPECT_NE(line.find(" of sweep("), std::string::npos) << line;
      EXPECT_NE(line.find(kRefusal), std::string::npos) << line;
      refused = true;
    }
  }
  EXPECT_TRUE(refused) << answer;
}

TEST(UncertainDurationsTest, AQuantifiedGoalLeavesTheDurationsOpenAsAConjunctionDoes) {
  for (const Planner& planner : kPlanners) {
    SCOPED_TRACE(planner.name);
    const std::string quantified = answer(planner.name, "planners/uncertain_sweep_forall.anml");
    const std::string conjunction = answer(planner.name, "planners/uncertain_sweep_and.anml");
    if (planner.same_times) {
      EXPECT_EQ(quantified, conjunction);
    } else {
      std::vector<std::string> steps = untimed_steps(quantified);
      std::vector<std::string> other = untimed_steps(conjunction);
      std::sort(steps.begin(), steps.end());
      std::sort(other.begin(), other.end());
      EXPECT_EQ(steps, other);
      expect_open_sweeps(conjunction);
    }
    expect_open_sweeps(quantified);
  }
}

// Quantifiers in an action and in the goal, a fluent read in a parameter
// and sets around the uncertain sweep; tidy's fixed duration stays printed.
TEST(UncertainDurationsTest, EveryCompilerOfTheLiftingChainLeavesTheDurationsOpen) {
  for (const Planner& planner : kPlanners) {
    SCOPED_TRACE(planner.name);
    const std::string lifted = answer(planner.name, "compilers/lifting.anml");
    expect_open_sweeps(lifted);
    const std::size_t tidy = lifted.find("tidy()");
    if (tidy != std::string::npos) {
      EXPECT_EQ(lifted.compare(tidy, 11, "tidy() [3]\n"), 0) << lifted;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
