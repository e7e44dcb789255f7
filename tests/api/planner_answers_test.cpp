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

}  // namespace
}  // namespace ridaz_api_test
