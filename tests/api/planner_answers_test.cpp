// What every planner configuration answers on problems where the planners
// once disagreed, or gave plans the validator rejects: a plan the validator
// accepts, "no plan", or one clear refusal, as each row says.

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

class PlannerAnswersTest : public ApiTest {};

// A contains window that ends at the problem's end, which FTP's compiled
// problem closes with an effect at the end. ZOvezud and IW answer for
// windows by their own rule.
TEST_F(PlannerAnswersTest, WindowsEndingAtTheEnd) {
  std::set<std::string> const planners = {"ftp", "smt"};
  expect_every_answer({
      {"answers/end_window_all_kept.anml", "plan", planners},
      {"answers/end_window_start_end.anml", "plan", planners},
      {"answers/end_window_light_finish.anml", "plan", planners},
      {"answers/end_window_made_then_read.anml", "plan", planners},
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

}  // namespace
}  // namespace ridaz_api_test
