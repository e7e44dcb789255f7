// Features of written problems that the compilers resolve before a planner
// sees them, through every planner and the validator: constants whose
// values name other constants, member names the flattening would hand out
// twice, a duration read from a fluent beside an over-all condition, and
// the names FTP's compilers would give that the problem already declares.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

class ProblemFeaturesTest : public PlannerTest {
 protected:
  // The plan of `planner` for the fixture as a time-triggered plan, null
  // when it finds none.
  std::shared_ptr<TimeTriggeredPlan> plan_of(const std::string& planner,
                                             const std::shared_ptr<ProblemInstanceImpl>& problem) {
    std::shared_ptr<Plan> plan;
    if (planner == "ftp blind" || planner == "ftp hadd") {
      env.configuration.set_value("ftp-heuristic",
                                  std::vector<std::string>{planner.substr(4)});
      plan = tp::ftp::FtpPlanner(env, problem, nullptr).solve();
    } else if (planner == "zovezud") {
      plan = zovezud::ZOvezudPlanner(env, problem, 0, nullptr).solve();
    } else {
      env.configuration.set_value("smt-max-horizon", 10L);
      plan = SmtPlanner(env, problem).solve();
    }
    return plan ? std::make_shared<TimeTriggeredPlan>(plan) : nullptr;
  }

  // Each step as "action(args) [duration]", its time left out: the planners
  // place the same steps at times of their own.
  static std::multiset<std::string> steps_of(const TimeTriggeredPlan& plan) {
    std::ostringstream text;
    plan.print(text);
    std::multiset<std::string> steps;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
      steps.insert(line.substr(line.find(' ') + 1));
    }
    return steps;
  }
};

TEST_F(ProblemFeaturesTest, EveryPlannerPlansAndTheValidatorAccepts) {
  struct Case {
    const char* fixture;
    std::multiset<std::string> steps;
  };
  const Case cases[] = {
      {"constant_chain.anml", {"visit(r1) [3]", "visit(r2) [3]"}},
      {"flat_name_clash.anml", {"a1.raise() [2]"}},
      {"duration_from_state.anml", {"drive() [7]"}},
  };
  for (const Case& c : cases) {
    // One parse per fixture: a structured type is declared once in an
    // environment, and the planners leave the problem as it is.
    auto problem = read_anml(c.fixture);
    for (const char* planner : {"ftp blind", "ftp hadd", "zovezud", "smt"}) {
      SCOPED_TRACE(std::string(c.fixture) + " by " + planner);
      auto plan = plan_of(planner, problem);
      ASSERT_TRUE(plan);
      EXPECT_EQ(steps_of(*plan), c.steps);
      EXPECT_TRUE(TTValidator(env, problem).check_validity(plan));
    }
  }
}

// The names FTP's own compilers make (variants split by duration, the
// phases of the heuristics' relaxation) avoid the problem's names.
TEST_F(ProblemFeaturesTest, FtpCompilersAvoidTheProblemsNames) {
  struct Case {
    const char* fixture;
    std::multiset<std::string> steps;
  };
  const Case cases[] = {
      {"compiled_name_clash.anml", {"a() [0.5]"}},
      {"phase_name_clash.anml", {"a() [2]"}},
  };
  for (const Case& c : cases) {
    auto problem = read_anml(c.fixture);
    for (const char* planner : {"ftp blind", "ftp hadd"}) {
      SCOPED_TRACE(std::string(c.fixture) + " by " + planner);
      auto plan = plan_of(planner, problem);
      ASSERT_TRUE(plan);
      EXPECT_EQ(steps_of(*plan), c.steps);
      EXPECT_TRUE(TTValidator(env, problem).check_validity(plan));
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
