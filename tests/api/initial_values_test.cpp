// Initial values as every planner reads them: a fluent without an initial
// value that the problem, or an action that may apply, reads is refused
// with one text; an action that reads what nothing ever gives a value never
// applies, and a fluent only assigned needs no value; of two initial values
// of one fluent the later one stands. Every configuration of every planner
// gives the same answer, and the validator accepts the plans.

#include <string>

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

class InitialValuesTest : public ApiTest {};

std::string const kNeeds = " has no initial value; the planners need one for every fluent they "
                           "read or write";

TEST_F(InitialValuesTest, AFluentUsedWithoutAnInitialValueIsRefusedByEveryPlanner) {
  expect_every_answer({
      {"errands.anml", "InvalidParameterError: Fluent watered" + kNeeds},
      {"../planners/smt/frames.anml", "InvalidParameterError: Fluent done" + kNeeds},
      {"initial_values/unvisited.anml", "InvalidParameterError: Fluent visited(yard)" + kNeeds},
  });
}

TEST_F(InitialValuesTest, WhatOnlyActionsThatNeverApplyReadOrWhatIsOnlyAssignedIsNoReason) {
  expect_every_answer({
      {"initial_values/unread_flag.anml", "plan"},
      {"../compilers/member_defaults.anml", "plan"},
      {"initial_values/unmeasured.anml", "plan"},
      {"initial_values/unweighed.anml", "plan"},
      {"../parsers/anml/contains.anml", "plan", {"zovezud", "iw"}},
      {"../parsers/pddl/transport-domain.pddl", "plan", {"smt"}},
  });
}

TEST_F(InitialValuesTest, OfTwoInitialValuesTheLaterStandsForEveryPlanner) {
  expect_every_answer({
      {"initial_values/later_value_enables.anml", "plan"},
      {"initial_values/later_value_blocks.anml", "no plan"},
  });
}

}  // namespace
}  // namespace ridaz_api_test
