#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoders/ltl_fixture.hpp"
#include "encoders/smv_bounded_checker.hpp"

namespace ridaz {
namespace testing {
namespace {

// Enough steps for the plans below: every step before the end of time must
// change a fluent or start or stop an action.
constexpr unsigned kSteps = 7;

class LtlModelCheckTest : public LtlTest {
 protected:
  SmvBoundedChecker checker(const std::string& name) {
    return SmvBoundedChecker(smv(fixture(name)));
  }
};

// "action runs from start to start + duration" as a formula of the model.
std::string runs(const std::string& action, const std::string& start, const std::string& duration) {
  return "(F ((" + action + " & (start_" + action + "__ = " + start + ")) & (duration_" + action +
         "__ = " + duration + ")))";
}

std::string never_runs(const std::string& action) { return "(G !" + action + ")"; }

TEST_F(LtlModelCheckTest, OneActionPlan) {
  SmvBoundedChecker light = checker("light");
  EXPECT_TRUE(light.admits_path(kSteps));
  EXPECT_TRUE(light.admits_path(kSteps, {runs("switch_on", "f'1/1", "f'2/1")}));
  EXPECT_TRUE(light.admits_path(kSteps, {runs("switch_on", "f'1/2", "f'2/1")}));
  // The duration is fixed, and without the action the light stays off.
  EXPECT_FALSE(light.admits_path(kSteps, {runs("switch_on", "f'1/1", "f'3/1")}));
  EXPECT_FALSE(light.admits_path(kSteps, {never_runs("switch_on")}));
  // Starting, running and ending take at least three steps.
  EXPECT_FALSE(light.admits_path(2));
  EXPECT_TRUE(light.admits_path(3));
}

TEST_F(LtlModelCheckTest, ActionsInSequence) {
  SmvBoundedChecker door = checker("door");
  EXPECT_TRUE(door.admits_path(
      kSteps, {runs("take_key", "f'1/1", "f'1/1"), runs("open_door", "f'3/1", "f'2/1")}));
  // The door needs the key at its start: not before the key is taken.
  EXPECT_FALSE(door.admits_path(kSteps, {runs("open_door", "f'1/1", "f'2/1")}));
  EXPECT_FALSE(door.admits_path(kSteps, {never_runs("take_key")}));
}

TEST_F(LtlModelCheckTest, TimedAssignments) {
  SmvBoundedChecker sunrise = checker("sunrise");
  EXPECT_TRUE(sunrise.admits_path(kSteps));
  // Level is 3 from time 7 on, and the plan cannot end before the light is on.
  EXPECT_FALSE(sunrise.admits_path(kSteps, {"(end_of_time__ <= 5)"}));
  EXPECT_FALSE(sunrise.admits_path(kSteps, {"(F ((t__ > 7) & !(level = 3)))"}));
}

TEST_F(LtlModelCheckTest, UnsolvableProblemsAdmitNoPath) {
  EXPECT_FALSE(checker("stuck").admits_path(kSteps));
  EXPECT_FALSE(checker("sunrise_early").admits_path(kSteps));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
