// The plans that the planners return, scheduled as time-triggered plans,
// are plans the validator accepts.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "encoders/encoder_fixture.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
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

}  // namespace
}  // namespace testing
}  // namespace ridaz
