// The plans that the planners return, scheduled as time-triggered plans,
// are plans the validator accepts.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/encoder_fixture.hpp"
#include "encoders/pddl_printer.hpp"
#include "model/expressions/print_expression.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/pot_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

class PlannerPlansTest : public EncoderTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::shared_ptr<ProblemInstanceImpl> read(std::string const& path) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    AnmlParser parser(env);
    return parser.parse(in);
  }
};

TEST_P(PlannerPlansTest, ZOvezudAndIWPlansValidate) {
  // One parse per environment: a structured type cannot be declared twice.
  auto problem = read(GetParam());
  {
    zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    ASSERT_TRUE(plan);
    auto schedule = std::make_shared<TimeTriggeredPlan>(plan);
    std::vector<std::string> log;
    EXPECT_TRUE(validate(problem, schedule, &log)) << ::testing::PrintToString(reasons(log));
  }
  iw::IWPlanner planner(env, problem);
  std::shared_ptr<Plan> plan = planner.solve();
  ASSERT_TRUE(plan);
  EXPECT_TRUE(validate(problem, std::make_shared<TimeTriggeredPlan>(plan)));
}

// With a plan epsilon of a thousandth the schedule's times are not whole
// hundredths; its text, read back by the plan-file reader, is the same plan
// and validates. (The reader needs a duration on every line: the fixtures'
// actions are all durative.)
TEST_P(PlannerPlansTest, PrintedSchedulesReadBackAndValidate) {
  env.configuration.set_value("plan-epsilon", std::string("0.001"));
  auto problem = read(GetParam());
  zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
  std::shared_ptr<Plan> plan = planner.solve();
  ASSERT_TRUE(plan);
  TimeTriggeredPlan schedule(plan);
  std::ostringstream text;
  schedule.print(text);
  auto back = parse_plan(problem, text.str());
  // The same steps, compared in the exact text.
  env.configuration.set_value("rational-precision", true);
  std::ostringstream exact;
  std::ostringstream exact_back;
  schedule.print(exact);
  back->print(exact_back);
  EXPECT_EQ(exact_back.str(), exact.str());
  EXPECT_NE(exact.str().find("/1000"), std::string::npos) << exact.str();
  std::vector<std::string> log;
  EXPECT_TRUE(validate(problem, back, &log))
      << text.str() << ::testing::PrintToString(reasons(log));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlannerPlansTest,
                         ::testing::Values("planners/rooms.anml", "planners/depot.anml",
                                           "planners/patrol.anml", "planners/sweep.anml",
                                           "encoders/lamp.anml", "api/rooms.anml"));

class PddlPlanNamesTest : public EncoderTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The pair PATH-domain.pddl and PATH-problem.pddl of the test data.
  std::shared_ptr<ProblemInstanceImpl> read_pair(std::string const& path) {
    std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/" + path;
    ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    PddlParser parser(env);
    return parser.parse(*in.stream);
  }

  // Every step of `plan` names an action that `domain` declares, with
  // objects that the texts declare.
  static void expect_written_names(TimeTriggeredPlan const& plan, std::string const& domain,
                                   std::string const& problem) {
    ASSERT_GT(plan.size(), 0u);
    for (auto const& entry : plan.steps) {
      for (auto const& step : entry.second) {
        std::string const action = step->action->name();
        EXPECT_NE(domain.find("(:durative-action " + action + "\n"), std::string::npos)
            << action << "\n" << domain;
        for (Node* argument : step->parameters) {
          std::string const declared = "        " + expression_text(argument) + " - ";
          EXPECT_TRUE(domain.find(declared) != std::string::npos ||
                      problem.find(declared) != std::string::npos)
              << declared;
        }
      }
    }
  }
};

// A problem read from PDDL, written and planned: the plans' steps name the
// written actions and objects, so that the plans are plans of the written
// texts.
TEST_P(PddlPlanNamesTest, PlansNameTheWrittenActions) {
  auto problem = read_pair(GetParam());
  PddlPrinter printer(problem, "dom", "prob");
  std::ostringstream domain;
  std::ostringstream problem_text;
  printer.print_domain(domain);
  printer.print_problem(problem_text);
  {
    SCOPED_TRACE("FTP");
    tp::ftp::FtpPlanner planner(env, problem, nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    ASSERT_TRUE(plan);
    expect_written_names(TimeTriggeredPlan(plan), domain.str(), problem_text.str());
  }
  SCOPED_TRACE("ZOvezud");
  zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
  std::shared_ptr<Plan> plan = planner.solve();
  ASSERT_TRUE(plan);
  expect_written_names(TimeTriggeredPlan(plan), domain.str(), problem_text.str());
}

INSTANTIATE_TEST_SUITE_P(Pairs, PddlPlanNamesTest,
                         ::testing::Values("encoders/orders", "api/hall", "planners/ftp/roads",
                                           "planners/ftp/hoists"));

}  // namespace
}  // namespace testing
}  // namespace ridaz
