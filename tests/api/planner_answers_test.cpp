// What every planner configuration answers on problems where the planners
// once disagreed, or gave plans the validator rejects: a plan the validator
// accepts, "no plan", or one clear refusal, as each row says.

#include <set>
#include <string>

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

class PlannerAnswersTest : public ApiTest {};

// A contains window that ends at the problem's end, which FTP's compiled
// problem closes with an effect at the end.
TEST_F(PlannerAnswersTest, WindowsEndingAtTheEnd) {
  expect_every_answer({
      {"answers/end_window_all_kept.anml", "plan"},
      {"answers/end_window_start_end.anml", "plan"},
      {"answers/end_window_light_finish.anml", "plan"},
      {"answers/end_window_made_then_read.anml", "plan"},
  });
}

// The problem's own effect at its end happens after the goals read the
// state there, for every planner and the validator.
TEST_F(PlannerAnswersTest, EffectsAtTheEnd) {
  expect_every_answer({
      {"answers/end_effect_read_at_start.anml", "plan"},
      {"answers/end_effect_goal_reads_before.anml", "plan"},
      {"answers/end_effect_goal_needs_it.anml", "no plan"},
  });
}

// A fluent without a value read only by an action that never starts.
TEST_F(PlannerAnswersTest, UnvaluedFluentsReadByAnActionThatNeverStarts) {
  expect_every_answer({{"answers/unvalued_never_started.anml", "plan"}});
}

// A constant without a value for some arguments: an action that would read
// one there never applies, and a problem expression that may read one is
// refused (FTP's answer to that depends on its heuristic).
TEST_F(PlannerAnswersTest, AConstantIsNeverReadWhereItHasNoValue) {
  expect_every_answer({
      {"answers/smt_no_road.anml", "no plan"},
      {"answers/smt_road_through.anml", "plan"},
      {"answers/smt_road_from_here.anml", "no plan"},
      {"answers/smt_goal_reads_no_road.anml",
       "InvalidParameterError: Found uninitialized constant in the model: conn(pos, c)",
       {"zovezud", "iw", "smt"}},
  });
}

// A condition before its action's start is read at its time where it is
// read at all; FTP takes no such time point.
TEST_F(PlannerAnswersTest, AConditionBeforeItsActionsStartIsReadAtItsTime) {
  std::string const refused =
      "InternalError: A time point of an action is start, end, start + c, end - c, end + c or a "
      "number c, not (start - 2)";
  std::set<std::string> const others = {"zovezud", "iw", "smt"};
  expect_every_answer({
      {"answers/smt_before_start_false.anml", "no plan", others},
      {"answers/smt_before_start_true.anml", "plan", others},
      {"answers/smt_before_start_false.anml", refused, {"ftp"}},
      {"answers/smt_before_start_true.anml", refused, {"ftp"}},
  });
}

// An offset that comes to 0 written before its anchor leaves the anchor.
TEST_F(PlannerAnswersTest, ZeroPlusAnAnchorIsTheAnchor) {
  expect_every_answer({
      {"answers/anchor_zero_plus_start_false.anml", "no plan"},
      {"answers/anchor_zero_plus_start_true.anml", "plan"},
      {"answers/anchor_zero_plus_start_initial.anml", "plan"},
  });
}

// Offsets around an anchor add up however they are written: those that come
// to 0 leave the anchor, in an action and in the problem's initial values.
TEST_F(PlannerAnswersTest, OffsetsAroundAnAnchorAddUp) {
  expect_every_answer({
      {"answers/anchor_offsets_add_to_zero_false.anml", "no plan"},
      {"answers/anchor_offsets_add_to_zero_true.anml", "plan"},
      {"answers/anchor_offsets_add_to_zero_end.anml", "plan"},
      {"answers/anchor_offsets_add_to_zero_initial.anml", "plan"},
      {"answers/anchor_offsets_added_up.anml", "plan"},
  });
}

// ZOvezud and IW take a window's condition as a landmark and hand over only
// a plan whose schedule meets every window; past one that misses a window,
// the first at the goals included, they search on.
TEST_F(PlannerAnswersTest, ContainsWindows) {
  expect_every_answer({
      {"answers/windows_later.anml", "plan"},
      {"answers/windows_early.anml", "plan"},
      {"answers/windows_lit_at_end.anml", "plan"},
      {"answers/windows_lit_then_spent.anml", "plan"},
      {"answers/windows_never_lit.anml", "plan"},
      {"../planners/rl/watched.anml", "plan"},
  });
}

// A step of ZOvezud and IW reads its end and over-all conditions in the
// state its start effects make: an action whose start undoes what it needs
// later never applies, and one whose start gives what it needs later does.
TEST_F(PlannerAnswersTest, StartEffectsOfAnActionBeforeItsLaterConditions) {
  expect_every_answer({
      {"answers/start_undoes_end.anml", "no plan"},
      {"answers/start_undoes_over_all.anml", "no plan"},
      {"answers/start_undoes_over_all-domain.pddl", "no plan"},
      {"answers/start_undoes_nothing.anml", "plan"},
  });
}

// The validator meets a contains window in the stretch that a happening
// inside it leaves, reads an action's contains windows, and takes a
// problem's statement without a time as an initial value, as the planners
// do. (ZOvezud and IW on the windows, and FTP on an action's window, are
// their own rows.)
TEST_F(PlannerAnswersTest, WindowsMetAfterAHappeningAndUntimedInitialValues) {
  expect_every_answer({
      {"answers/validator_window_stretch_armed.anml", "plan", {"ftp", "smt"}},
      {"answers/validator_window_stretch_light.anml", "plan", {"ftp", "smt"}},
      {"answers/validator_action_window.anml", "plan", {"zovezud", "iw", "smt"}},
      {"answers/validator_untimed_lit_true.anml", "plan"},
      {"answers/validator_untimed_lit_false.anml", "no plan"},
      {"answers/validator_untimed_after_start.anml", "no plan"},
      {"answers/validator_untimed_before_start.anml", "plan"},
  });
}

// Times in FTP's actions: an effect without a time happens at the start,
// and a condition without one is read there; a bare time is a time of the
// plan, which FTP refuses; a duration given by constant arithmetic is read;
// a point after the end of a fixed-length action is placed there, and one
// that lies before the start is refused. The other planners' rows are
// those where each hands over a plan the validator accepts.
TEST_F(PlannerAnswersTest, TimesInActions) {
  std::string const bare =
      "InvalidParameterError: FTP does not support a bare time in an action: action a0, ";
  std::string const after = ": 3 is a time of the plan, not a time after the action's start";
  std::set<std::string> const ftp = {"ftp"};
  std::set<std::string> const smt = {"smt"};
  std::set<std::string> const ftp_smt = {"ftp", "smt"};
  expect_every_answer({
      {"../planners/ftp/untimed_effect_counted.anml", "plan", ftp_smt},
      {"../planners/ftp/untimed_effect_only.anml", "plan"},
      {"../planners/ftp/untimed_condition_false.anml", "no plan"},
      {"../planners/ftp/untimed_condition_made.anml", "plan"},
      {"../planners/smt/untimed_condition_undone_at_start.anml", "plan"},
      {"../planners/ftp/duration_quotient.anml", "plan"},
      {"../planners/ftp/duration_sum.anml", "plan"},
      {"../planners/ftp/duration_constant.anml", "plan"},
      {"../planners/ftp/condition_after_end.anml", "plan"},
      {"../planners/ftp/condition_after_end_undone.anml", "no plan", ftp_smt},
      {"../planners/smt/condition_long_after_end.anml", "plan"},
      {"../planners/smt/condition_long_after_end_undone.anml", "no plan", smt},
      {"../planners/ftp/condition_before_start_from_end.anml",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a0, [(end - 1)] c: (end - 1) lies before the start of an action 0 long",
       ftp},
      {"../planners/ftp/condition_before_start_from_end.anml", "plan", smt},
      {"../planners/ftp/bare_time_til.anml", bare + "[3] p" + after, ftp},
      {"../planners/ftp/bare_time_til.anml", "no plan", smt},
      {"../planners/ftp/bare_time_made.anml", bare + "[3] p" + after, ftp},
      {"../planners/ftp/bare_time_made.anml", "plan", smt},
      {"../planners/ftp/bare_time_interval.anml", bare + "[3, 5] p" + after, ftp},
      {"../planners/ftp/bare_time_interval.anml", "plan", smt},
      {"../planners/ftp/bare_time_effect.anml", bare + "[3] (x := 1)" + after, ftp},
      {"../planners/ftp/bare_time_effect.anml", "plan", smt},
  });
}


// A constant without a value for some arguments keeps an action out only
// where a statement's value hangs on it: a disjunction with a true member,
// a conjunction with a false one, an implication with a false premise are
// decided without it, whether a constant or a fluent decides them; every
// planner keeps such an action and reads the fluent where the statement
// reads it. Where the fluent never decides it, no plan.
TEST_F(PlannerAnswersTest, AStatementDecidedWithoutAConstantsMissingValue) {
  std::string const smt = "../planners/smt/";
  expect_every_answer({
      {smt + "constant_either_way.anml", "plan"},
      {smt + "constant_or_destination.anml", "plan"},
      {smt + "constant_and_false_member.anml", "plan"},
      {smt + "constant_implication.anml", "plan"},
      {smt + "constant_neither_way.anml", "no plan"},
      {smt + "constant_or_open.anml", "plan"},
      {smt + "constant_or_opened.anml", "plan"},
      {smt + "constant_or_never_open.anml", "no plan"},
      {smt + "constant_closed_implies.anml", "plan"},
      {smt + "constant_not_both.anml", "plan"},
  });
}

// The SMT planner's steps never last less than 0; an action without a
// duration statement, which the other planners do not plan, may last 0.
// A bare time in an action is the time it names, an effect without a time
// happens at the action's start, and the problem's own statement without a
// time is an initial value.
TEST_F(PlannerAnswersTest, SmtDurationsAndTimesOfStatements) {
  std::string const smt = "../planners/smt/";
  std::set<std::string> const others = {"ftp", "zovezud", "iw"};
  expect_every_answer({
      {smt + "duration_unstated.anml", "plan", {"smt"}},
      {smt + "duration_unstated.anml", "no plan", others},
      {smt + "duration_unstated_end_reads.anml", "plan", {"smt"}},
      {smt + "duration_unstated_end_reads.anml", "no plan", others},
      {smt + "duration_below_zero.anml", "no plan", {"smt"}},
      {smt + "bare_time_in_action.anml", "no plan", {"smt"}},
      {smt + "bare_time_in_action_made.anml", "plan", {"smt"}},
      {smt + "untimed_effect_twice.anml", "plan", {"smt"}},
      {smt + "untimed_effect_goal.anml", "plan", {"smt", "zovezud", "iw"}},
      {smt + "zero_offsets_action.anml", "plan", {"smt", "zovezud", "iw"}},
  });
}

// Actions that plan-epsilon's readers cut at points after their start.
TEST_F(PlannerAnswersTest, ActionsWithEffectsAfterTheirStart) {
  expect_every_answer({
      {"epsilon/cut_of_three.anml", "plan"},
      {"epsilon/two_cuts.anml", "plan"},
      {"epsilon/duration_of_a_fluent.anml", "plan"},
  });
}

// The plan ends 1 after its latest happening and the problem's own timed
// effects; a timed condition or window after that end reads the state the
// problem's end effects leave. FTP and SMT plan so that the end lies where
// the validator puts it; ZOvezud and IW take no timed condition.
TEST_F(PlannerAnswersTest, WhereThePlanEnds) {
  std::string const dir = "../planners/plan_end/";
  std::set<std::string> const timed = {"ftp", "smt"};
  std::set<std::string> const search = {"zovezud", "iw"};
  auto refused = [](char const* condition) {
    return std::string("InternalError: Search planner supports only conditions at the end of "
                       "the plan: ") +
           condition;
  };
  expect_every_answer({
      {dir + "end_effect_before_timed_condition.anml", "plan", timed},
      {dir + "end_effect_before_timed_condition_and_effect.anml", "plan", timed},
      {dir + "end_effect_after_timed_condition.anml", "plan", timed},
      {dir + "end_effect_between_timed_effects.anml", "plan", timed},
      {dir + "end_effect_only_timed_condition.anml", "no plan", timed},
      {dir + "goal_at_end_against_end_effect.anml", "plan", timed},
      {dir + "end_effect_before_timed_condition.anml", refused("[10] (not f0)"), search},
      {dir + "end_effect_before_timed_condition_and_effect.anml", refused("[10] (not f0)"), search},
      {dir + "end_effect_after_timed_condition.anml", refused("[1] f0"), search},
      {dir + "end_effect_between_timed_effects.anml", refused("[6] f0"), search},
      {dir + "end_effect_only_timed_condition.anml", refused("[10] (not f0)"), search},
      {dir + "goal_at_end_against_end_effect.anml", refused("[5] (not f0)"), search},
      {dir + "window_met_by_end_effect.anml", "plan"},
      {dir + "window_closing_after_end_effect.anml", "plan"},
      {dir + "window_closing_at_end_effect.anml", "no plan", timed},
      {dir + "window_closing_at_end_effect.anml",
       "InternalError: Search planner's plan misses a contains window, [0, 3] contains lit: once "
       "the plan is scheduled, lit never holds within the window",
       search},
  });
}

// A step of ZOvezud and IW reads each condition in the state its own
// effects before that time make, and takes an untimed effect at its start;
// a condition before its start or after its end is honoured through the
// validator's replay of the plan, and so is a bare time, the time of the
// plan it names: where no plan passes, they refuse it. FTP's answers to the
// times it reads otherwise are left to its own rows.
TEST_F(PlannerAnswersTest, TimesOfAStepBesidesItsStartAndEnd) {
  auto bare_time = [](std::string const& planner, std::string const& statement,
                      std::string const& time) {
    return "InvalidParameterError: " + planner +
           " does not support a bare time in an action: action a0, " + statement + ": " + time +
           " is a time of the plan, not a time after the action's start";
  };
  std::set<std::string> const searches_and_smt = {"zovezud", "iw", "smt"};
  std::string const dir = "../planners/classical/step_times/";
  expect_every_answer({
      {dir + "middle_undoes_end.anml", "no plan"},
      {dir + "before_end_undoes_end.anml", "no plan"},
      {dir + "middle_decrement.anml", "no plan"},
      {dir + "middle_gives_end.anml", "plan"},
      {dir + "before_start_point.anml", "plan", searches_and_smt},
      {dir + "before_start_interval.anml", "plan", searches_and_smt},
      {dir + "end_minus_before_start.anml", "plan", searches_and_smt},
      {dir + "after_end_point.anml", "plan", searches_and_smt},
      {dir + "after_end_then_undone.anml", "plan"},
      {dir + "untimed_effect_and_end.anml", "plan", searches_and_smt},
      {dir + "untimed_effect_only.anml", "plan", searches_and_smt},
      {dir + "bare_time_condition.anml", "plan", searches_and_smt},
      {dir + "bare_time_unmet.anml", "no plan", {"smt"}},
      {dir + "bare_time_unmet.anml", bare_time("ZOvezud", "[1] p", "1"), {"zovezud"}},
      {dir + "bare_time_unmet.anml", bare_time("IW", "[1] p", "1"), {"iw"}},
      {dir + "bare_time_effect.anml", "plan", searches_and_smt},
  });
}

// A step never lasts less than 0: an action whose duration is fixed below
// 0, bounded below 0, or read below 0 from the state is never a step there,
// and a range crossing 0 gives steps of 0 or more. ZOvezud and IW take a
// step's duration from an assignment or an equality only. A step of 0 reads
// its end's conditions at its start, before the start's effects, and its
// condition over an interval open at an end once there, as a point. (FTP's
// answers on the steps of 0 over such an interval are left to its rows.)
TEST_F(PlannerAnswersTest, StepsNeverLastLessThanZero) {
  std::string const answers = "answers/step_duration_";
  std::string const unstated = "InternalError: Actions duration not specified!";
  std::set<std::string> const classical = {"zovezud", "iw"};
  std::set<std::string> const temporal = {"ftp", "smt"};
  expect_every_answer({
      {"../planners/smt/duration_below_zero.anml", "no plan"},
      {answers + "fixed_below_zero.anml", "plan"},
      {answers + "fixed_below_zero_points.anml", "no plan"},
      {answers + "range_below_zero_open.anml", "plan"},
      {answers + "range_below_zero.anml", "no plan"},
      {answers + "range_below_zero_other.anml", "plan"},
      {answers + "range_crossing_zero.anml", "plan", temporal},
      {answers + "range_crossing_zero.anml", unstated, classical},
      {answers + "read_below_zero.anml", "no plan"},
      {answers + "read_made_later.anml", "plan"},
      {answers + "unstated_plain.anml", "plan", temporal},
      {answers + "unstated_plain.anml", unstated, classical},
      {answers + "unstated_made_then_read.anml", "plan", temporal},
      {answers + "unstated_made_then_read.anml", unstated, classical},
      {answers + "zero_made_then_read.anml", "no plan"},
      {answers + "zero_end_reads.anml", "plan"},
      {answers + "zero_open_end.anml", "no plan", {"zovezud", "iw", "smt"}},
      {answers + "zero_open_end_unstated.anml", "no plan", {"zovezud", "iw", "smt"}},
      {answers + "zero_open_end_read.anml", "no plan", {"zovezud", "iw", "smt"}},
      {answers + "zero_open_end_cleared.anml", "plan", {"zovezud", "iw", "smt"}},
      {answers + "zero_open_end_read_cleared.anml", "plan", {"zovezud", "iw", "smt"}},
      {"../planners/ftp/condition_before_start_from_end.anml", "plan", classical},
      {"../planners/rl/odd.anml", "no plan"},
  });
}

// An action whose duration is stated as a range, or not at all, takes the
// duration that orders its points as the plan needs: a point from the end
// after one from the start, at the start itself, or the end before a point
// from the start. ZOvezud and IW take neither an unstated duration nor a
// problem's timed effect.
TEST_F(PlannerAnswersTest, DurationsThatOrderAnActionsPoints) {
  std::set<std::string> const ftp_smt = {"ftp", "smt"};
  expect_every_answer({
      {"../planners/ftp/unstated_duration_point_from_end_at_start.anml", "plan", ftp_smt},
      {"../planners/ftp/unstated_duration_read_after_start_point.anml", "plan", ftp_smt},
      {"../planners/ftp/bounded_duration_read_after_start_point.anml", "plan", ftp_smt},
      {"../planners/ftp/unstated_duration_read_at_start.anml", "plan", ftp_smt},
      {"../planners/ftp/unstated_duration_end_before_start_point.anml", "plan", ftp_smt},
      {"../planners/ftp/ranged_duration_end_before_start_point.anml", "plan", ftp_smt},
      {"../planners/ftp/ranged_duration_at_start_end_before_start_point.anml", "plan", ftp_smt},
  });
}

// Windows that the plan meets well before its end, which the problem's own
// end effects tie to 1 after the last step: FTP finds the plans whatever its
// heuristic; ZOvezud and IW take no timed condition, nor a step of unstated
// duration.
TEST_F(PlannerAnswersTest, WindowsMetBeforeAPlanEndTiedToTheLastStep) {
  std::string const dir = "../planners/plan_end/";
  std::set<std::string> const search = {"zovezud", "iw"};
  std::string const refused =
      "InternalError: Search planner supports only conditions at the end of the plan: [13] (not "
      "f0)";
  expect_every_answer({
      {dir + "window_met_after_the_last_start.anml", "plan"},
      {dir + "generated_550.anml", "plan"},
      {dir + "window_met_before_a_late_step.anml", "plan", {"ftp", "smt"}},
      {dir + "generated_1533.anml", "plan", {"ftp", "smt"}},
      {dir + "window_met_before_a_late_step.anml", refused, search},
      {dir + "generated_1533.anml", refused, search},
      // A step of unstated duration whose start makes what its interval
      // open at the start reads: the replay that orders only what shares a
      // fluent lets the interval open at the effect's instant.
      {dir + "generated_1828.anml", "plan", {"ftp", "smt"}},
      {dir + "generated_1828.anml", "InternalError: Actions duration not specified!", search},
  });
}

// A step of 0 is one instant, for the searches as for the validator: its
// conditions at its start, at its end or over an interval between them, and
// its end's values, read the state before its effects; a point after it
// reads what it leaves; and a step that assigns one fluent twice at one
// instant (its start and its end, or two points that its duration, fixed or
// read from the state, puts together) is never taken, while a longer step
// of the same action may be; a window open at its start holds no instant of
// a step of 0. FTP's answers to the other plans that need such a step
// (every planner plans the step that a point after it reads), and FTP's
// and SMT's to a step of 0 that reads (start, end] or a window, are left to
// their own rows.
TEST_F(PlannerAnswersTest, AStepOfZeroIsOneInstant) {
  std::string const dir = "answers/step_zero_";
  std::set<std::string> const searches_and_smt = {"zovezud", "iw", "smt"};
  std::set<std::string> const searches = {"zovezud", "iw"};
  expect_every_answer({
      {dir + "both_ends.anml", "no plan"},
      {dir + "both_ends_same_value.anml", "no plan"},
      {dir + "untimed_and_end.anml", "no plan"},
      {dir + "read_both_ends.anml", "no plan"},
      {dir + "read_end_reads_made.anml", "no plan"},
      {dir + "window_at_the_instant.anml", "no plan"},
      {dir + "offsets_meet.anml", "plan"},
      {dir + "read_made_longer.anml", "plan", searches_and_smt},
      {dir + "read_meets_later.anml", "plan", searches_and_smt},
      {dir + "end_value_reads_start.anml", "plan", searches_and_smt},
      {dir + "untimed_value.anml", "plan", searches_and_smt},
      {dir + "read_end_reads_undone.anml", "plan", searches_and_smt},
      {dir + "closed_over_all_undone.anml", "plan", searches_and_smt},
      {dir + "after_the_instant.anml", "plan"},
      {dir + "open_over_all_undone.anml", "no plan", searches},
      {dir + "read_open_over_all_undone.anml", "no plan", searches},
      {dir + "open_window.anml", "no plan", searches},
      {dir + "closed_window.anml", "plan", searches_and_smt},
  });
}

// A window open at the problem's start is met only after what happens at
// 0: FTP, whatever its heuristic, starts no action that puts the condition
// out before the window has seen it hold after 0. (ZOvezud and IW give up
// such windows, and the SMT planner refuses windows open at an end.)
TEST_F(PlannerAnswersTest, WindowsOpenAtTheirStart) {
  auto missed = [](std::string const& window) {
    return "InternalError: Search planner's plan misses a contains window, " + window +
           " contains f1: once the plan is scheduled, f1 never holds within the window";
  };
  std::string const open = "InternalError: Unsupported contains on non-closed intervals";
  std::set<std::string> const search = {"zovezud", "iw"};
  expect_every_answer({
      {"answers/window_open_at_start.anml", "plan", {"ftp"}},
      {"answers/window_open_at_start_both_ends.anml", "plan", {"ftp"}},
      {"answers/window_open_after_start.anml", "plan", {"ftp"}},
      {"answers/window_closed_at_start.anml", "plan"},
      {"answers/window_open_at_start.anml", missed("(0, 4]"), search},
      {"answers/window_open_at_start_both_ends.anml", missed("(0, 4)"), search},
      {"answers/window_open_after_start.anml", missed("(2, 4]"), search},
      {"answers/window_open_at_start.anml", open, {"smt"}},
      {"answers/window_open_at_start_both_ends.anml", open, {"smt"}},
      {"answers/window_open_after_start.anml", open, {"smt"}},
  });
}

// What an effect's value or a step's duration reads from a fluent another
// action sets: the relaxation heuristics keep that action as one that
// gives a condition, so every planner finds the plan. The landmark
// heuristic cannot list the values of an integer effect with no bound;
// ZOvezud and IW take no timed effect of the problem.
TEST_F(PlannerAnswersTest, ValuesReadFromFluentsOtherActionsSet) {
  std::string const unbounded =
      "InternalError: integer is not a finite domain type: heuristic value can not be computed!";
  std::string const timed = "InternalError: Search planner does not support TILs!";
  for (char const* file :
       {"answers/effect_value_read_made_later.anml", "answers/effect_value_copied_made_later.anml"}) {
    std::string const path = data_file(file);
    for (PlannerConfiguration const& c : planner_configurations()) {
      std::string const expected = c.heuristic == "hlandmarks" ? unbounded : "plan";
      EXPECT_EQ(planner_answer(
                    [&path](ridaz_env own) { return ridaz_parse_anml(own, path.c_str()); }, c),
                expected)
          << file << " " << c.name();
    }
  }
  expect_every_answer({
      {"answers/step_duration_read_cut_in_time.anml", "plan", {"ftp", "smt"}},
      {"answers/step_duration_read_cut_in_time.anml", timed, {"zovezud", "iw"}},
  });
}

// A step of 0 reads its end's conditions, and an interval whose two ends
// meet is read, once at that instant, before its effects: (start, end] of a
// step of 0 holds no stretch, but its condition is read. The planners left
// out of a row do not answer so yet.
TEST_F(PlannerAnswersTest, StepsOfZeroAndIntervalsWhoseEndsMeet) {
  std::string const dir = "../planners/ftp/";
  std::set<std::string> const ftp = {"ftp"};
  std::set<std::string> const classical = {"zovezud", "iw"};
  expect_every_answer({
      {dir + "step_zero_open_start.anml", "no plan"},
      {dir + "step_zero_open_start_unstated.anml", "no plan"},
      {dir + "step_zero_open_start_undone.anml", "plan", ftp},
      {dir + "step_zero_open_start_undone.anml", "InternalError: Actions duration not specified!",
       classical},
      {dir + "step_zero_over_all_undone.anml", "plan"},
      {dir + "step_zero_open_over_all_undone.anml", "plan", {"ftp", "zovezud", "iw"}},
      {dir + "ends_meet_open_point.anml", "no plan", ftp},
      {dir + "ends_meet_at_the_duration.anml", "plan", ftp},
      {dir + "ends_meet_at_the_duration_false.anml", "no plan", ftp},
      {dir + "ends_meet_open_both.anml", "plan", ftp},
  });
}

// A bare time in an action is read alike wherever it is written: inside a
// quantified block, over one, over a block of conditions, as a window's
// bounds. FTP refuses each as it refuses one at the action's top.
TEST_F(PlannerAnswersTest, BareTimesNestedInActions) {
  std::string const dir = "../planners/ftp/";
  auto refused = [](std::string const& statement) {
    return "InvalidParameterError: FTP does not support a bare time in an action: action a0, " +
           statement + ": 3 is a time of the plan, not a time after the action's start";
  };
  std::set<std::string> const ftp = {"ftp"};
  std::set<std::string> const others = {"zovezud", "iw", "smt"};
  expect_every_answer({
      {dir + "bare_time_forall.anml", refused("[3] p(l)"), ftp},
      {dir + "bare_time_forall.anml", "plan", others},
      {dir + "bare_time_forall_block.anml", refused("[3] p(l)"), ftp},
      {dir + "bare_time_forall_block.anml", "plan", others},
      {dir + "bare_time_over_forall.anml", refused("[3] forall (Loc l ) {p(l);}"), ftp},
      {dir + "bare_time_over_forall.anml", "plan", others},
      {dir + "bare_time_window.anml", refused("[3, 4] contains q"), ftp},
      {dir + "bare_time_window.anml", "plan", others},
  });
}

// Quantified blocks inside quantified blocks are read as if written out, by
// every planner and the validator: statements, an interval over the outer
// block, a bare time (FTP refuses it as it refuses one at the top), two
// assignments of one fluent at one time (refused or left without a plan
// as where both are written out), and an increase under the outer block's
// time (refused as one written out).
TEST_F(PlannerAnswersTest, NestedQuantifiedBlocks) {
  std::string const dir = "../planners/forall/";
  std::string const twice =
      "InvalidParameterError: Action a0 assigns q(b) twice at one time: [end] (q(b) := true); "
      "[end] (q(b) := false)";
  std::string const contradicting =
      "InternalError: Found two contradicting effects of the same action at the same time: in "
      "action a0";
  std::set<std::string> const classical = {"zovezud", "iw"};
  expect_every_answer({
      {dir + "nested_statements.anml", "plan"},
      {dir + "nested_under_interval.anml", "plan"},
      {dir + "nested_under_interval_broken.anml", "no plan"},
      {dir + "nested_bare_time.anml",
       "InvalidParameterError: FTP does not support a bare time in an action: action a0, [3] "
       "p(k, l): 3 is a time of the plan, not a time after the action's start",
       {"ftp"}},
      {dir + "nested_bare_time.anml", "plan", {"zovezud", "iw", "smt"}},
      {dir + "double_effect_in_forall.anml", twice, {"ftp"}},
      {dir + "double_effect_written_out.anml", twice, {"ftp"}},
      {dir + "double_effect_in_forall.anml", contradicting, classical},
      {dir + "double_effect_written_out.anml", contradicting, classical},
      {dir + "double_effect_in_forall.anml", "no plan", {"smt"}},
      {dir + "double_effect_written_out.anml", "no plan", {"smt"}},
      {dir + "increase_over_nested_block.anml",
       "InternalError: Increase and decrease effects are not supported: in action up effect [end] "
       "(level(l) :+= 1)"},
  });
}

// A block of conditions inside a condition is the conjunction of its
// instances, for every planner and the validator, inside a block too.
TEST_F(PlannerAnswersTest, QuantifiersInsideConditions) {
  std::string const dir = "../planners/forall/";
  expect_every_answer({
      {dir + "quantified_condition.anml", "plan"},
      {dir + "quantified_condition_nested.anml", "plan"},
      {dir + "quantified_condition_unmet.anml", "no plan"},
  });
}

// A point after an action's end is read where it lies, also against points
// after its start when the duration decides their order; FTP refuses a
// point before the start however it is written.
TEST_F(PlannerAnswersTest, PointsAfterTheEndAndBeforeTheStart) {
  std::string const dir = "../planners/ftp/";
  std::set<std::string> const temporal = {"ftp", "smt"};
  std::set<std::string> const classical = {"zovezud", "iw"};
  expect_every_answer({
      {dir + "after_end_effect.anml", "plan"},
      {dir + "after_end_interval.anml", "plan"},
      {dir + "after_end_made_before.anml", "plan", temporal},
      {dir + "after_end_made_before.anml", "InternalError: Actions duration not specified!",
       classical},
      {dir + "after_end_undone_after.anml", "plan", temporal},
      {dir + "before_start_negative_offset.anml",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a2, [(start + -1)] h: (start + -1) lies before the action's start",
       {"ftp"}},
      {dir + "before_start_negative_offset.anml", "plan", {"zovezud", "iw", "smt"}},
  });
}

// A duration read from the state orders an action's points only once the
// action starts: a point long after an end that a timed effect brings
// nearer, and points off both anchors.
TEST_F(PlannerAnswersTest, ADurationReadFromTheStateOrdersThePointsItPasses) {
  std::string const dir = "../planners/ftp/";
  expect_every_answer({
      {dir + "state_duration_point_after_end.anml", "plan", {"ftp", "smt"}},
      {dir + "state_duration_point_after_end.anml",
       "InternalError: Search planner does not support TILs!", {"zovezud", "iw"}},
      {dir + "state_duration_points_off_both_anchors.anml", "plan"},
  });
}

// With an effect of its own at the end, a plan may end before a window
// opens and meet it in the state that effect leaves, or by a step after
// the end. FTP lets the replay judge such a window: one that state never
// meets, FTP refuses with the replay's reason.
TEST_F(PlannerAnswersTest, WindowsOpeningAfterTheEnd) {
  std::string const dir = "../planners/ftp/";
  std::string const timed = "InternalError: Search planner supports only conditions at the end "
                            "of the plan: [5] (not f0)";
  expect_every_answer({
      {dir + "window_opening_after_the_end.anml", "plan", {"ftp", "smt"}},
      {dir + "window_opening_after_the_end.anml", timed, {"zovezud", "iw"}},
      {dir + "window_opening_after_the_end_never_met.anml", "no plan", {"smt"}},
      {dir + "window_opening_after_the_end_never_met.anml",
       "InternalError: FTP found no plan that the validator accepts: Contains condition (not f1) "
       "is violated!",
       {"ftp"}},
      {dir + "window_opening_after_the_end_never_met.anml", timed, {"zovezud", "iw"}},
      {dir + "window_opening_after_the_end_met_later.anml", "plan", {"ftp", "smt"}},
      {dir + "window_opening_after_the_end_met_later.anml",
       "InternalError: Search planner's plan misses a contains window, [5, 10] contains f1: once "
       "the plan is scheduled, f1 never holds within the window",
       {"zovezud", "iw"}},
  });
}

// A step of 0 reads its end with its start, before the start's effects:
// so too when its duration is read from the state, whether it is 0 from
// the start or becomes 0 by a timed effect.
TEST_F(PlannerAnswersTest, ADurationReadFromTheStateMayBeZero) {
  std::string const dir = "../planners/ftp/";
  expect_every_answer({
      {dir + "state_duration_zero_end_condition.anml", "plan"},
      {dir + "state_duration_becomes_zero.anml", "plan", {"ftp", "smt"}},
      {dir + "state_duration_becomes_zero.anml",
       "InternalError: Search planner does not support TILs!", {"zovezud", "iw"}},
  });
}

// FTP takes no time point before its action's start: read from the state,
// the duration that puts one there is known only when the action would
// open, and FTP then refuses rather than answer that there is no plan.
TEST_F(PlannerAnswersTest, ADurationReadFromTheStateThatPutsAPointBeforeTheStart) {
  std::string const dir = "../planners/ftp/";
  expect_every_answer({
      {dir + "state_duration_zero_point_before_start.anml",
       "InvalidParameterError: FTP does not support a time point before its action's start: "
       "action a, [(end - 1/2)] f: (end - 1/2) lies before the start of an action 0 long",
       {"ftp"}},
      {dir + "state_duration_zero_point_before_start.anml", "plan", {"smt"}},
      {dir + "state_duration_zero_point_before_start.anml",
       "InternalError: Search planner does not support TILs!", {"zovezud", "iw"}},
  });
}

}  // namespace
}  // namespace ridaz_api_test
