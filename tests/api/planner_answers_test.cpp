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
// a plan whose schedule meets every window; one that misses a window is
// refused, naming it.
TEST_F(PlannerAnswersTest, ContainsWindows) {
  std::string const misses =
      "InternalError: Search planner's plan misses a contains window, [10, 20] contains lit: "
      "once the plan is scheduled, lit never holds within the window";
  expect_every_answer({
      {"answers/windows_later.anml", "plan"},
      {"answers/windows_early.anml", "plan"},
      {"answers/windows_lit_at_end.anml", "plan"},
      {"answers/windows_lit_then_spent.anml", "plan"},
      {"answers/windows_never_lit.anml", "plan", {"ftp", "smt"}},
      {"answers/windows_never_lit.anml", misses, {"zovezud", "iw"}},
      {"../planners/rl/watched.anml", misses, {"zovezud", "iw"}},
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

}  // namespace
}  // namespace ridaz_api_test
