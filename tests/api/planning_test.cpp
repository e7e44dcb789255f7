// The classical planners through the C interface: a problem parsed, planned
// and its plan read back, with the planners' heuristics and a client one.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"
#include "core/log.hpp"

namespace ridaz_api_test {
namespace {

// What a client heuristic saw, handed to it as its user data.
struct Probe {
  ridaz_expr fluent{nullptr};  // read in every state
  int calls = 0;
  int values_read = 0;
  std::vector<const void*> user_data;
  double answer = 0.0;
};

double probe_heuristic(ridaz_classical_state state, ridaz_interpretation index, void* data) {
  Probe& probe = *static_cast<Probe*>(data);
  ++probe.calls;
  probe.user_data.push_back(data);
  if (!ridaz_expr_is_error(ridaz_state_get_value(state, index, probe.fluent))) ++probe.values_read;
  return probe.answer;
}

class PlanningTest : public ApiTest {
 protected:
  // The problem's nullary fluent of that name as a reference.
  ridaz_expr fluent_named(ridaz_problem problem, const std::string& name) {
    ridaz_fluent_iter it = keep(ridaz_problem_get_fluents(problem));
    for (ridaz_fluent f = ridaz_fluent_iter_next(it); !ridaz_fluent_is_error(f);
         f = ridaz_fluent_iter_next(it)) {
      if (name == ridaz_fluent_get_name(keep(f))) return ref(f);
    }
    return ridaz_expr{nullptr};
  }

  // The names of the plan's actions, sorted: the ids of a partial-order
  // plan follow no order of time.
  std::vector<std::string> steps_of(ridaz_potplan plan) {
    std::vector<std::string> names;
    std::vector<long> ids;
    ridaz_potplan_step_iter it = keep(ridaz_potplan_get_steps(plan));
    for (ridaz_potplan_step s = ridaz_potplan_step_iter_next(it); !ridaz_potplan_step_is_error(s);
         s = ridaz_potplan_step_iter_next(it)) {
      keep(s);
      ids.push_back(ridaz_potplan_step_get_id(s));
      names.push_back(ridaz_action_get_name(keep(ridaz_potplan_step_get_action(s))));
    }
    // Each id from 1 to the size, once.
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<long>(i + 1));
    EXPECT_EQ(static_cast<int>(names.size()), ridaz_potplan_get_size(plan));
    std::sort(names.begin(), names.end());
    return names;
  }

  // The plan as a time-triggered plan's text, exact.
  std::string scheduled(ridaz_potplan plan) {
    ridaz_env_set_boolean_option(env, "rational-precision", 1);
    ridaz_ttplan tt = keep(ridaz_ttplan_from_potplan(plan));
    EXPECT_FALSE(ridaz_ttplan_is_error(tt)) << slot();
    return take(ridaz_ttplan_get_string(tt));
  }
};

// The rooms problem has one shortest way: fetch the key, come back, open the
// door, walk out.
const std::vector<std::string> kRoomsSteps = {"move", "move", "move", "open_door", "take_key"};
const char* const kRoomsSchedule =
    "0: move(hall, kitchen) [2]\n"
    "201/100: take_key() [1]\n"
    "151/50: move(kitchen, hall) [2]\n"
    "503/100: open_door() [3]\n"
    "201/25: move(hall, garden) [2]\n";

TEST_F(PlanningTest, ParseThenZovezudGivesAPlanOfTheProblem) {
  ridaz_problem problem = parse("rooms.anml");
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  ridaz_potplan plan = keep(ridaz_do_zovezud_planning(problem));
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_EQ(steps_of(plan), kRoomsSteps) << take(ridaz_potplan_get_string(plan));
  const std::string text = take(ridaz_potplan_get_string(plan));
  EXPECT_NE(text.find("move(hall, kitchen)"), std::string::npos) << text;
  EXPECT_NE(text.find("move(hall, garden)"), std::string::npos) << text;
  EXPECT_EQ(scheduled(plan), kRoomsSchedule);
  EXPECT_EQ(slot(), "<empty>");
}

// One parsed problem planned by both planners, one after the other.
TEST_F(PlanningTest, IwPlansTheSameProblemAfterZovezud) {
  ridaz_problem problem = parse("rooms.anml");
  ridaz_potplan first = keep(ridaz_do_zovezud_planning(problem));
  ridaz_potplan plan = keep(ridaz_do_iw_planning(problem));
  ASSERT_FALSE(ridaz_potplan_is_error(first)) << slot();
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_EQ(steps_of(plan), kRoomsSteps);
  EXPECT_EQ(scheduled(plan), kRoomsSchedule);
  EXPECT_EQ(scheduled(first), kRoomsSchedule);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(PlanningTest, NoPlanIsAnAnswerNotAFailure) {
  ridaz_problem problem = parse("locked.anml");
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_do_zovezud_planning(problem)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_do_iw_planning(problem)));
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(PlanningTest, TheProblemHandleIsChecked) {
  ridaz_problem none{nullptr};
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_do_zovezud_planning(none)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_potplan_is_error(ridaz_do_iw_planning(none)));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  Probe probe;
  EXPECT_TRUE(ridaz_potplan_is_error(
      ridaz_do_zovezud_planning_with_custom_heuristic(none, probe_heuristic, &probe)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(probe.calls, 0);
}

TEST_F(PlanningTest, AClientHeuristicGetsItsUserDataInEveryCall) {
  ridaz_problem problem = parse("rooms.anml");
  Probe probe;
  probe.fluent = fluent_named(problem, "robot_at");
  ASSERT_FALSE(ridaz_expr_is_error(probe.fluent));
  ridaz_potplan plan =
      keep(ridaz_do_zovezud_planning_with_custom_heuristic(problem, probe_heuristic, &probe));
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_EQ(steps_of(plan), kRoomsSteps) << take(ridaz_potplan_get_string(plan));
  EXPECT_GT(probe.calls, 0);
  EXPECT_EQ(probe.values_read, probe.calls);
  for (const void* data : probe.user_data) EXPECT_EQ(data, &probe);
}

TEST_F(PlanningTest, AClientHeuristicCanEndEveryBranch) {
  ridaz_problem problem = parse("rooms.anml");
  Probe probe;
  probe.fluent = fluent_named(problem, "robot_at");
  for (double dead_end : {-1.0, std::nan("")}) {
    probe.answer = dead_end;
    probe.calls = 0;
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_potplan_is_error(
        ridaz_do_zovezud_planning_with_custom_heuristic(problem, probe_heuristic, &probe)));
    EXPECT_EQ(slot(), "<empty>");
    EXPECT_GT(probe.calls, 0);
  }
}

TEST_F(PlanningTest, ClientHeuristicsAreRefusedBeforeAnyCall) {
  ridaz_problem rooms = parse("rooms.anml");
  EXPECT_TRUE(ridaz_potplan_is_error(
      ridaz_do_zovezud_planning_with_custom_heuristic(rooms, nullptr, nullptr)));
  EXPECT_EQ(slot(), "InvalidParameterError: A custom heuristic needs a heuristic function");

  ridaz_problem depot = parse("depot.anml");
  ASSERT_FALSE(ridaz_problem_is_error(depot)) << slot();
  Probe probe;
  EXPECT_TRUE(ridaz_potplan_is_error(
      ridaz_do_zovezud_planning_with_custom_heuristic(depot, probe_heuristic, &probe)));
  EXPECT_EQ(slot(), "InternalError: Custom heuristic is not supported in non-flat problems!");
  EXPECT_EQ(probe.calls, 0);
}

// A heuristic name outside the option's set is stored as given and refused
// by the planner that reads it, in the option's own words, before any
// search: the log of the call holds no search's start, and a client
// heuristic beside the option is never called.
TEST_F(PlanningTest, AMisspeltHeuristicIsRefusedByThePlannerBeforeAnySearch) {
  const std::string zovezud_names =
      "accepted values: 'blind', 'hadd', 'hff', 'hlandmarks', 'hmax'";
  const std::string ftp_names =
      "accepted values: 'blind', 'hadd', 'hff', 'hlandmarks', 'hmax', 'hsize', 'rldistance', "
      "'rlvalue'";
  struct Case {
    const char* option;
    std::vector<const char*> value;  // one entry for a string option
    const char* planner;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"zovezud-heuristic", {"nonsense"}, "zovezud",
       "InvalidParameterError: Option zovezud-heuristic does not accept the value 'nonsense'; " +
           zovezud_names},
      {"zovezud-heuristic", {"HMAX"}, "iw",
       "InvalidParameterError: Option zovezud-heuristic does not accept the value 'HMAX'; " +
           zovezud_names},
      {"ftp-heuristic", {"nonsense"}, "ftp",
       "InvalidParameterError: Option ftp-heuristic does not accept the value 'nonsense'; " +
           ftp_names},
      {"ftp-heuristic", {"hmax", "haad"}, "ftp",
       "InvalidParameterError: Option ftp-heuristic does not accept the value 'haad'; " +
           ftp_names},
      {"ftp-heuristic", {"hff", "blind "}, "ftp with a client heuristic",
       "InvalidParameterError: Option ftp-heuristic does not accept the value 'blind '; " +
           ftp_names},
  };
  ridaz_problem rooms = parse("rooms.anml");
  ASSERT_FALSE(ridaz_problem_is_error(rooms)) << slot();
  const int level = ridaz::Log::reporting_level_;
  std::ostream* const stream = ridaz::Log::stream_;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.planner) + " " + c.value.back());
    const bool list = std::string(c.option) == "ftp-heuristic";
    if (list) {
      std::vector<const char*> names = c.value;
      EXPECT_EQ(ridaz_env_set_vector_string_option(env, c.option, names.data(),
                                                    static_cast<int>(names.size())),
                0);
    } else {
      EXPECT_EQ(ridaz_env_set_string_option(env, c.option, c.value.front()), 0);
    }
    EXPECT_EQ(slot(), "<empty>");
    std::ostringstream log;
    ridaz::Log::stream_ = &log;
    ridaz::Log::reporting_level_ = ridaz::LogLevel::DEBUG;
    Probe probe;
    const std::string planner = c.planner;
    bool no_plan = false;
    if (planner == "zovezud") {
      no_plan = ridaz_potplan_is_error(ridaz_do_zovezud_planning(rooms));
    } else if (planner == "iw") {
      no_plan = ridaz_potplan_is_error(ridaz_do_iw_planning(rooms));
    } else if (planner == "ftp") {
      no_plan = ridaz_ttplan_is_error(ridaz_do_ftp_planning(rooms));
    } else {
      no_plan = ridaz_ttplan_is_error(
          ridaz_do_ftp_planning_with_custom_heuristic(rooms, probe_heuristic, &probe));
    }
    ridaz::Log::reporting_level_ = level;
    ridaz::Log::stream_ = stream;
    EXPECT_TRUE(no_plan);
    EXPECT_EQ(slot(), c.refusal);
    EXPECT_EQ(log.str().find("Start"), std::string::npos) << log.str();
    EXPECT_EQ(probe.calls, 0);
    ridaz_reset_error_message();
    const char* defaults[] = {"hadd"};
    EXPECT_EQ(list ? ridaz_env_set_vector_string_option(env, c.option, defaults, 1)
                   : ridaz_env_set_string_option(env, c.option, "hmax"),
              0);
  }
  // Left at the defaults, the same calls search.
  std::ostringstream log;
  ridaz::Log::stream_ = &log;
  ridaz::Log::reporting_level_ = ridaz::LogLevel::DEBUG;
  ridaz_potplan plan = keep(ridaz_do_zovezud_planning(rooms));
  ridaz::Log::reporting_level_ = level;
  ridaz::Log::stream_ = stream;
  EXPECT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  EXPECT_NE(log.str().find("Start Zovezud"), std::string::npos) << log.str();
}

// A problem whose robots are structured: the planner flattens it and maps
// its plan back to the robots' own actions, each step naming its robot. The
// plan names the parsed problem's objects, so its text can be read after the
// planner built for the call is gone.
TEST_F(PlanningTest, StructuredProblemsArePlannedToo) {
  ridaz_problem problem = parse("depot.anml");
  ridaz_potplan plan = keep(ridaz_do_zovezud_planning(problem));
  ASSERT_FALSE(ridaz_potplan_is_error(plan)) << slot();
  const std::vector<std::string> names = steps_of(plan);
  EXPECT_NE(std::find(names.begin(), names.end(), "carry"), names.end());
  ridaz_potplan_step_iter it = keep(ridaz_potplan_get_steps(plan));
  for (ridaz_potplan_step s = ridaz_potplan_step_iter_next(it); !ridaz_potplan_step_is_error(s);
       s = ridaz_potplan_step_iter_next(it)) {
    const char* robot = ridaz_instance_get_name(keep(ridaz_potplan_step_get_instance(keep(s))));
    ASSERT_NE(robot, nullptr) << slot();
    EXPECT_TRUE(std::string(robot) == "r1" || std::string(robot) == "r2") << robot;
  }
  EXPECT_EQ(slot(), "<empty>");
  const std::string text = take(ridaz_potplan_get_string(plan));
  EXPECT_NE(text.find("r1.carry(c1, depot, dock) with duration 5"), std::string::npos) << text;
  EXPECT_NE(text.find("r2.carry(c2, yard, dock) with duration 5"), std::string::npos) << text;
  EXPECT_EQ(slot(), "<empty>");
}

}  // namespace
}  // namespace ridaz_api_test
