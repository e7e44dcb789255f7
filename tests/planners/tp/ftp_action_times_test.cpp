// The times FTP reads in actions and in the problem's own statements: an
// effect without a time happens at its action's start and a condition
// without one is read there, a statement of the problem without a time is
// an initial value, a point after the end of an action of fixed length is
// laid out there, and an action of a range of durations takes the one that
// orders its points as the plan needs. The plans are printed as FTP gives them (the
// validator's verdicts are in the planners' table of answers).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

class FtpActionTimesTest : public TpTest {
 protected:
  // The plan FTP prints, "no plan" when it finds none.
  std::string plan_text(std::string const& name) {
    FtpPlanner planner(env, read_anml("ftp/" + name), nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return "no plan";
    std::ostringstream os;
    plan->print(os);
    return os.str();
  }
};

TEST_F(FtpActionTimesTest, ReadsEachTimeWhereItLies) {
  struct Row {
    char const* file;
    char const* plan;
  };
  Row const rows[] = {
      // Two increments per action: one add reaches 2.
      {"untimed_effect_counted.anml", "0: add() [1.5]\n"},
      {"untimed_effect_only.anml", "0: a() [1]\n"},
      // `p` is read at a's start, after mk's end.
      {"untimed_condition_made.anml", "0: mk() [1]\n1.01: a() [1]\n"},
      {"untimed_condition_false.anml", "no plan"},
      // `lit := false` gives lit its initial value.
      {"problem_untimed_value.anml", "0: on() [1]\n"},
      {"condition_after_end.anml", "0: a2() [0.5]\n"},
      // The end makes h false before start + 1 reads it.
      {"condition_after_end_undone.anml", "no plan"},
  };
  for (Row const& row : rows) EXPECT_EQ(plan_text(row.file), row.plan) << row.file;
}

// An action whose duration is stated as a range, or not at all, lays its
// points out in the order each of its durations gives them: the plan takes
// the duration that orders them as the problem needs.
TEST_F(FtpActionTimesTest, FindsTheDurationThatOrdersItsPoints) {
  struct Row {
    char const* file;
    char const* plan;
  };
  Row const rows[] = {
      // `end - 1` meets the start's own effect on `f` at 1.
      {"unstated_duration_point_from_end_at_start.anml", "0: a() [2.01]\n"},
      // `end - 2` reads `f` after `start + 1` makes it.
      {"unstated_duration_read_after_start_point.anml", "0: a() [3.01]\n"},
      {"bounded_duration_read_after_start_point.anml", "0: a() [3.01]\n"},
      // `end - 2` reads `f` at the start, before the start makes it.
      {"unstated_duration_read_at_start.anml", "0: a() [2]\n"},
      // The end reads `h` before 1, and `start + 2` lies after it.
      {"unstated_duration_end_before_start_point.anml", "0: a() [0]\n"},
      {"ranged_duration_end_before_start_point.anml", "0: a() [0.5]\n"},
      {"ranged_duration_at_start_end_before_start_point.anml", "0: a() [0.5]\n"},
  };
  for (Row const& row : rows) EXPECT_EQ(plan_text(row.file), row.plan) << row.file;
}

// Refused as written: a point from the end that lies before the start of
// every duration the action may have (named as written, also when split
// over ranges of its duration), and an effect without a time beside one at
// the start on the same fluent.
TEST_F(FtpActionTimesTest, RefusesWhatItCannotLayOut) {
  struct Row {
    char const* action;
    char const* refusal;
  };
  Row const rows[] = {
      {"action a() { [start] duration >= 0; [start] duration <= 0.5; [end - 1] c; };",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a, [(end - 1)] c: (end - 1) lies before the start of an action 0.5 long"},
      // Split where `end - 1/8` passes `start + 1/4`: every part of the
      // range has `end - 1` before the start.
      {"action a() { duration <= 0.5; [start + 0.25] c; [end - 1] c; [end - 0.125] c; };",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a, [(end - 1)] c: (end - 1) lies before the start of an action 0.5 long"},
      {"action a() { duration := 1; [start] c := false; c := true; };",
       "InvalidParameterError: Action a assigns c twice at one time: [start] (c := false); "
       "(c := true)"},
  };
  for (Row const& row : rows) {
    auto problem = parse(std::string("fluent boolean c;\n[start] c := true;\n") + row.action +
                         "\ngoal [end] c;\n");
    try {
      FtpPlanner planner(env, problem, nullptr);
      ADD_FAILURE() << "not refused: " << row.action;
    } catch (RidazError const& e) {
      EXPECT_EQ(std::string(e.what()), row.refusal);
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
