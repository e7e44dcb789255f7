// What every planner configuration answers on problems where the planners
// once disagreed, or gave plans the validator rejects: a plan the validator
// accepts, "no plan", or one clear refusal, as each row says.

#include <string>

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

class PlannerAnswersTest : public ApiTest {};

}  // namespace

// ZOvezud and IW take a window's condition as a landmark and hand over only
// a plan whose schedule meets every window; one that misses a window is
// refused, naming it. FTP does not plan yet a window that ends at the
// problem's end.
TEST_F(PlannerAnswersTest, ContainsWindows) {
  std::string const misses =
      "InternalError: Search planner's plan misses a contains window, [10, 20] contains lit: "
      "once the plan is scheduled, lit never holds within the window";
  expect_every_answer({
      {"answers/windows_later.anml", "plan"},
      {"answers/windows_early.anml", "plan"},
      {"answers/windows_lit_at_end.anml", "plan"},
      {"answers/windows_lit_then_spent.anml", "plan", {"zovezud", "iw", "smt"}},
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
}  // namespace ridaz_api_test
