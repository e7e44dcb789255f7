// The times FTP reads in actions and in the problem's own statements: an
// effect without a time happens at its action's start and a condition
// without one is read there, a statement of the problem without a time is
// an initial value, a point after the end of an action, written from
// either anchor, is laid out there, and an action of a range of durations
// takes the one that orders its points as the plan needs. A step of 0 reads
// its end, and an interval whose two ends meet is read, once at that
// instant, before its effects. The plans are printed as FTP gives them (the
// validator's verdicts are in the planners' table of answers, and below
// under every heuristic).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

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
      {"after_end_effect.anml", "0: a() [1]\n"},
      // kill puts h out at 3, where a's end + 2 reads it first.
      {"after_end_interval.anml", "0: a() [1]\n3: kill() [1]\n"},
      {"after_end_made_before.anml", "0: b() [5.01]\n"},
      {"after_end_undone_after.anml", "0: b() [1]\n"},
      {"step_zero_open_start.anml", "no plan"},
      {"step_zero_open_start_unstated.anml", "no plan"},
      {"step_zero_open_start_undone.anml", "0: a1() [0.01]\n"},
      {"step_zero_over_all_undone.anml", "0: a1() [0]\n"},
      {"step_zero_open_over_all_undone.anml", "0: a1() [0]\n"},
      {"ends_meet_open_point.anml", "no plan"},
      {"ends_meet_at_the_duration.anml", "0: a1() [1]\n"},
      {"ends_meet_at_the_duration_false.anml", "no plan"},
      {"ends_meet_open_both.anml", "0: a1() [1]\n"},
  };
  for (Row const& row : rows) EXPECT_EQ(plan_text(row.file), row.plan) << row.file;
}

// Whatever guides the search -- each heuristic, or a caller's function --
// these times are read alike: a plan where one exists, which the validator
// accepts, and none where none does.
TEST_F(FtpActionTimesTest, EveryHeuristicReadsTheseTimesAlike) {
  struct Row {
    char const* file;
    bool solvable;
  };
  Row const rows[] = {
      {"after_end_effect.anml", true},
      {"after_end_interval.anml", true},
      {"after_end_made_before.anml", true},
      {"after_end_undone_after.anml", true},
      {"step_zero_open_start.anml", false},
      {"step_zero_open_start_unstated.anml", false},
      {"step_zero_open_start_undone.anml", true},
      {"step_zero_over_all_undone.anml", true},
      {"step_zero_open_over_all_undone.anml", true},
      {"ends_meet_open_point.anml", false},
      {"ends_meet_at_the_duration.anml", true},
      {"ends_meet_at_the_duration_false.anml", false},
      {"ends_meet_open_both.anml", true},
  };
  FtpPlanner::HeuristicFunction const callers =
      [](SearchState const*, std::unordered_map<Node*, unsigned long> const&) { return 1.0; };
  for (char const* heuristic : {"hadd", "hff", "hmax", "hlandmarks", "hsize", "blind", "caller"}) {
    bool const caller = std::string(heuristic) == "caller";
    env.configuration.set_value("ftp-heuristic",
                                std::vector<std::string>{caller ? "blind" : heuristic});
    for (Row const& row : rows) {
      SCOPED_TRACE(std::string(row.file) + " " + heuristic);
      auto problem = read_anml(std::string("ftp/") + row.file);
      auto plan = std::dynamic_pointer_cast<TimeTriggeredPlan>(
          FtpPlanner(env, problem, caller ? callers : nullptr).solve());
      ASSERT_EQ(plan != nullptr, row.solvable);
      if (!plan) continue;
      std::ostringstream text;
      plan->print(text);
      EXPECT_TRUE(TTValidator(env, problem).check_validity(plan)) << text.str();
    }
  }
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
// over ranges of its duration), one written from the start with a negative
// offset, a bare time nested in a quantified block, and an effect without a
// time beside one at the start on the same fluent.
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
      {"action a() { duration := 1; [start + -1] c; };",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a, [(start + -1)] c: (start + -1) lies before the action's start"},
      {"action a() { duration := 1; forall (Loc l) { [2] c; }; };",
       "InvalidParameterError: FTP does not support a bare time in an action: action a, [2] c: "
       "2 is a time of the plan, not a time after the action's start"},
  };
  for (Row const& row : rows) {
    auto problem = parse(std::string("type Loc;\ninstance Loc l1;\nfluent boolean c;\n"
                                     "[start] c := true;\n") +
                         row.action +
                         "\ngoal [end] c;\n");
    try {
      FtpPlanner planner(env, problem, nullptr);
      ADD_FAILURE() << "not refused: " << row.action;
    } catch (RidazError const& e) {
      EXPECT_EQ(std::string(e.what()), row.refusal);
    }
  }
}

// The problem's own points after the plan's end: a condition there reads
// the state the plan leaves, and an effect there, which no plan could hold,
// is refused.
TEST_F(FtpActionTimesTest, TheProblemsOwnPointsAfterThePlansEnd) {
  std::string const base =
      "fluent boolean g;\nfluent boolean h;\n[start] g := false;\n[start] h := true;\n"
      "action a() { duration := 1; [end] g := true; };\n";
  for (char const* read : {"goal [end + 2] g;\n", "goal [end] g;\n[end, end + 2] h;\n"}) {
    SCOPED_TRACE(read);
    auto problem = parse(base + read);
    auto plan =
        std::dynamic_pointer_cast<TimeTriggeredPlan>(FtpPlanner(env, problem, nullptr).solve());
    ASSERT_TRUE(plan != nullptr);
    EXPECT_TRUE(TTValidator(env, problem).check_validity(plan));
  }
  auto problem = parse(base + "goal [end] g;\n[end + 2] g := false;\n");
  try {
    FtpPlanner planner(env, problem, nullptr);
    ADD_FAILURE() << "not refused";
  } catch (RidazError const& e) {
    EXPECT_EQ(std::string(e.what()),
              "InvalidParameterError: FTP does not support an effect after the plan's end: "
              "[(end + 2)] (g := false)");
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
