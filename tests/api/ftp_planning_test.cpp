// The forward temporal planner through the C interface: plans, no plan,
// refused problems and a client heuristic.

#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

struct Counter {
  int calls = 0;
  std::vector<const void*> user_data;
  double answer = 0.0;
};

double counting_heuristic(ridaz_classical_state, ridaz_interpretation, void* data) {
  Counter& counter = *static_cast<Counter*>(data);
  ++counter.calls;
  counter.user_data.push_back(data);
  return counter.answer;
}

class FtpPlanningTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    const char* blind[] = {"blind"};
    ASSERT_EQ(ridaz_env_set_vector_string_option(env, "ftp-heuristic", blind, 1), 0) << slot();
  }

  // A fixture of the planners' tests.
  ridaz_problem fixture(const std::string& name) {
    ridaz_problem problem = parse("../planners/ftp/" + name);
    EXPECT_FALSE(ridaz_problem_is_error(problem)) << slot();
    return problem;
  }

  std::string text(ridaz_ttplan plan) { return take(ridaz_ttplan_get_string(plan)); }
};

TEST_F(FtpPlanningTest, PlansComeBackAsTimeTriggeredPlans) {
  ridaz_problem problem = fixture("one_action.anml");
  ridaz_ttplan plan = keep(ridaz_do_ftp_planning(problem));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  EXPECT_EQ(text(plan), "0: a() [5]\n");
  EXPECT_EQ(ridaz_ttplan_validate(problem, plan), 1);

  ridaz_problem match = fixture("match.anml");
  ridaz_ttplan overlapping = keep(ridaz_do_ftp_planning(match));
  ASSERT_FALSE(ridaz_ttplan_is_error(overlapping)) << slot();
  EXPECT_EQ(ridaz_ttplan_get_size(overlapping), 2);
  EXPECT_EQ(ridaz_ttplan_validate(match, overlapping), 1);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(FtpPlanningTest, NoPlanIsAnAnswerNotAFailure) {
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_ftp_planning(fixture("unreachable.anml"))));
  EXPECT_EQ(slot(), "<empty>");
  Counter counter;
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_ftp_planning_with_custom_heuristic(
      fixture("once.anml"), counting_heuristic, &counter)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_GT(counter.calls, 0);
}

// FTP opens no step of an action while one of it runs: where every plan
// overlaps two, it finds none, and the SMT planner plans them.
TEST_F(FtpPlanningTest, TwoStepsOfOneActionNeverOverlap) {
  ridaz_problem pump = parse("pump.anml");
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_ftp_planning(pump)));
  EXPECT_EQ(slot(), "<empty>");
  ridaz_ttplan overlapping = keep(ridaz_do_smt_planning(pump, 20));
  ASSERT_FALSE(ridaz_ttplan_is_error(overlapping)) << slot();
  EXPECT_EQ(text(overlapping), "0.25: pump() [2]\n0.5: pump() [2]\n");
  EXPECT_EQ(ridaz_ttplan_validate(pump, overlapping), 1);
}

TEST_F(FtpPlanningTest, AClientHeuristicGetsItsUserDataInEveryCall) {
  ridaz_problem problem = fixture("relay.anml");
  Counter counter;
  ridaz_ttplan plan =
      keep(ridaz_do_ftp_planning_with_custom_heuristic(problem, counting_heuristic, &counter));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(problem, plan), 1);
  EXPECT_GT(counter.calls, 0);
  for (const void* data : counter.user_data) EXPECT_EQ(data, &counter);

  // Exactly -1 is a dead end: the root is the only state evaluated.
  counter = Counter();
  counter.answer = -1.0;
  EXPECT_TRUE(ridaz_ttplan_is_error(
      ridaz_do_ftp_planning_with_custom_heuristic(problem, counting_heuristic, &counter)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(counter.calls, 1);
}

// A heuristic that prefers each state to the ones before it: the search
// then goes depth first.
double ever_lower(ridaz_classical_state, ridaz_interpretation, void* data) {
  Counter& counter = *static_cast<Counter*>(data);
  ++counter.calls;
  return 1000.0 / counter.calls;
}

// A window open at the problem's start is met after 0, whichever states a
// client heuristic, alone or beside the planner's own, has the search
// take first: no plan starts the action that puts the condition out at 0.
TEST_F(FtpPlanningTest, AClientHeuristicMeetsAWindowOpenAtTheStartAfterIt) {
  using Heuristic = double (*)(ridaz_classical_state, ridaz_interpretation, void*);
  for (char const* name : {"window_open_at_start.anml", "window_open_at_start_both_ends.anml"}) {
    std::string const file = data_file("answers/" + std::string(name));
    for (Heuristic heuristic : {Heuristic{counting_heuristic}, Heuristic{ever_lower}}) {
      for (std::vector<char const*> beside :
           {std::vector<char const*>{}, {"blind"}, {"hadd"}, {"hff"}}) {
        ridaz_env own = ridaz_env_new();
        ASSERT_EQ(ridaz_env_set_vector_string_option(own, "ftp-heuristic", beside.data(),
                                                     static_cast<int>(beside.size())),
                  0)
            << slot();
        ridaz_problem problem = ridaz_parse_anml(own, file.c_str());
        ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
        Counter counter;
        ridaz_ttplan plan =
            ridaz_do_ftp_planning_with_custom_heuristic(problem, heuristic, &counter);
        ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << name << " " << slot();
        EXPECT_EQ(ridaz_ttplan_validate(problem, plan), 1)
            << name << " " << beside.size() << " " << take(ridaz_ttplan_get_string(plan));
        ridaz_ttplan_destroy(plan);
        ridaz_problem_destroy(problem);
        ridaz_env_destroy(own);
      }
    }
  }
}

TEST_F(FtpPlanningTest, FailuresGoToTheSlot) {
  ridaz_problem none{nullptr};
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_ftp_planning(none)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  Counter counter;
  EXPECT_TRUE(ridaz_ttplan_is_error(
      ridaz_do_ftp_planning_with_custom_heuristic(none, counting_heuristic, &counter)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();

  ridaz_problem problem = fixture("one_action.anml");
  EXPECT_TRUE(ridaz_ttplan_is_error(
      ridaz_do_ftp_planning_with_custom_heuristic(problem, nullptr, &counter)));
  EXPECT_EQ(slot(), "InvalidParameterError: A custom heuristic needs a heuristic function");
  ridaz_reset_error_message();

  ridaz_problem depot = parse("depot.anml");
  EXPECT_TRUE(ridaz_ttplan_is_error(
      ridaz_do_ftp_planning_with_custom_heuristic(depot, counting_heuristic, &counter)));
  EXPECT_EQ(slot(), "InternalError: Custom heuristic is not supported in non-flat problems!");
  EXPECT_EQ(counter.calls, 0);
  ridaz_reset_error_message();

  // With 0 or less the planner would return plans its own validator
  // rejects; every reader of the option refuses them with one text.
  for (const char* epsilon : {"-1", "0"}) {
    ASSERT_EQ(ridaz_env_set_string_option(env, "plan-epsilon", epsilon), 0) << slot();
    EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_do_ftp_planning(problem)));
    EXPECT_EQ(slot(),
              "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked "
              "with times to 5 decimals, where the happenings it separates could fall at one "
              "instant");
    ridaz_reset_error_message();
  }
}

}  // namespace
}  // namespace ridaz_api_test
