// The SMT planner through the C interface: time-triggered plans, the
// horizon left in the options, no plan and failures.

#include <string>
#include <vector>

#include "api/api_fixture.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"

namespace ridaz_api_test {
namespace {

// A plan step copied out of its handles. The times are exact rationals, so the tests compare them
// without a tolerance.
struct Step {
  std::string action;
  ridaz::rational start, duration;
};

// Turns plans into plain steps and reads the horizon back from the environment, so the tests can
// check both what a call returned and what it left in the options.
class SmtPlanningTest : public ApiTest {
 protected:
  ridaz_problem parse_planner_fixture(std::string const& name) {
    std::string path = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/smt/" + name;
    ridaz_problem problem = keep(ridaz_parse_anml(env, path.c_str()));
    EXPECT_FALSE(ridaz_problem_is_error(problem)) << slot();
    return problem;
  }
  // The iterator signals its end with an error handle, which is why the loop tests each step
  // before keeping it. Times arrive as text and are parsed into rationals.
  std::vector<Step> steps_of(ridaz_ttplan plan) {
    std::vector<Step> steps;
    ridaz_ttplan_step_iter it = keep(ridaz_ttplan_get_steps(plan));
    for (ridaz_ttplan_step s = ridaz_ttplan_step_iter_next(it); !ridaz_ttplan_step_is_error(s);
         s = ridaz_ttplan_step_iter_next(it)) {
      keep(s);
      steps.push_back({ridaz_action_get_name(keep(ridaz_ttplan_step_get_action(s))),
                       ridaz::rational(take(ridaz_ttplan_step_get_start_time(s))),
                       ridaz::rational(take(ridaz_ttplan_step_get_duration(s)))});
    }
    return steps;
  }
  // Goes past the C interface to the configuration object behind the handle, to see the value that
  // the planning call stored there.
  long horizon_option() {
    return static_cast<ridaz::Environment*>(env.repr)->configuration.get_integer_value(
        "smt-max-horizon");
  }
};

TEST_F(SmtPlanningTest, OverlappingActionsComeBackTimed) {
  ridaz_problem problem = parse_planner_fixture("overlap.anml");
  ridaz_ttplan plan = keep(ridaz_do_smt_planning(problem, 8));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  std::vector<Step> steps = steps_of(plan);
  ASSERT_EQ(steps.size(), 2u);
  // Replayed: the fuse is mended while the match burns.
  EXPECT_EQ(steps[0].action, "light_match");
  EXPECT_EQ(steps[0].duration, ridaz::rational(6));
  EXPECT_EQ(steps[1].action, "mend_fuse");
  EXPECT_EQ(steps[1].duration, ridaz::rational(3));
  EXPECT_LT(steps[0].start, steps[1].start);
  // The mending may end together with the match but not after it. With the match lit at 0 and
  // burning until 6, a mending of 3 has to start after 0 and no later than 3.
  EXPECT_FALSE(steps[0].start + steps[0].duration < steps[1].start + steps[1].duration);
  EXPECT_EQ(horizon_option(), 8);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(SmtPlanningTest, NoPlanLeavesTheSlotAndTheHorizon) {
  ridaz_problem problem = parse_planner_fixture("unsolvable.anml");
  ridaz_ttplan plan = ridaz_do_smt_planning(problem, 5);
  EXPECT_TRUE(ridaz_ttplan_is_error(plan));
  // Finding no plan is not a failure: the error handle comes back with an empty slot, and the
  // horizon passed in is stored all the same.
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(horizon_option(), 5);
  // With optimisation the abstract step proves it.
  ridaz_env_set_boolean_option(env, "smt-optimal", 1);
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_smt_planning(problem, 100)));
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(SmtPlanningTest, Failures) {
  // Returns the same error handle as a search without a plan; only the text in the slot tells the
  // two apart.
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_smt_planning(ridaz_problem{nullptr}, 5)));
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
