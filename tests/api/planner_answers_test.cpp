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
      "InternalError: A time point of an action is start, end, start + c, end - c or a number "
      "c, not (start - 2)";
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
      {dir + "after_end_then_undone.anml", "plan", searches_and_smt},
      {dir + "untimed_effect_and_end.anml", "plan", searches_and_smt},
      {dir + "untimed_effect_only.anml", "plan", searches_and_smt},
      {dir + "bare_time_condition.anml", "plan", searches_and_smt},
      {dir + "bare_time_unmet.anml", "no plan", {"smt"}},
      {dir + "bare_time_unmet.anml", bare_time("ZOvezud", "[1] p", "1"), {"zovezud"}},
      {dir + "bare_time_unmet.anml", bare_time("IW", "[1] p", "1"), {"iw"}},
      {dir + "bare_time_effect.anml", "plan", searches_and_smt},
  });
}

}  // namespace
}  // namespace ridaz_api_test
