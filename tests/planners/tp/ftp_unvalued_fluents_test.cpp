// A fluent read without an initial value, under every heuristic: FTP
// plans without the actions that read a distance no one ever gives,
// whether or not a state lets them open, and refuses a problem when an
// action may give the value that another reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

// `doors`: the extra initial values; the distance from the attic is never
// given.
std::string rooms(std::string const& doors) {
  return "type Room;"
         "instance Room hall, yard, attic;"
         "fluent Room robot_at;"
         "fluent boolean door(Room a, Room b);"
         "fluent integer distance(Room a, Room b);"
         "action walk(Room from, Room to) {"
         "  duration := distance(from, to);"
         "  [start] robot_at == from;"
         "  [start] door(from, to);"
         "  [end] robot_at := to;"
         "};"
         "[start] robot_at := hall;"
         "[start] distance(hall, yard) := 2;"
         "[start] distance(hall, attic) := 1;"
         "[start] door(hall, hall) := false; [start] door(hall, yard) := true;"
         "[start] door(yard, hall) := false; [start] door(yard, yard) := false;"
         "[start] door(yard, attic) := false; [start] door(attic, attic) := false;"
         "[start] door(attic, yard) := false; [start] door(attic, hall) := true;" +
         doors + "goal [end] robot_at == yard;";
}

class FtpUnvaluedFluentsTest : public TpTest {
 protected:
  // "plan" (validated) or the error text.
  std::string outcome(std::string const& text, std::string const& heuristic) {
    std::shared_ptr<ProblemInstanceImpl> problem = parse(text);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    try {
      FtpPlanner planner(env, problem, nullptr);
      auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(planner.solve());
      if (!tt) return "no plan";
      return TTValidator(env, problem).check_validity(tt) ? "plan" : "invalid plan";
    } catch (RidazError const& e) {
      return e.what();
    }
  }
};

TEST_F(FtpUnvaluedFluentsTest, OnlyActionsThatMayApplyCount) {
  struct Case {
    char const* name;
    std::string text;
    std::string answer;
  };
  std::vector<Case> const cases = {
      {"no door leads to the attic", rooms("[start] door(hall, attic) := false;"), "plan"},
      {"the hall's door leads to the attic", rooms("[start] door(hall, attic) := true;"), "plan"},
      {"an action measures the way back from the attic",
       rooms("[start] door(hall, attic) := true;"
             "action measure() { duration := 1; [end] distance(attic, hall) := 4; };"),
       "InvalidParameterError: Fluent distance(attic, hall) has no initial value; the planners "
       "need one for every fluent they read or write"},
      // Only the action reads the count, and only after a start that needs
      // a value no state has; an interval test in the relaxation would
      // read the count all the same.
      {"an action that never starts reads a count no one gives",
       "fluent boolean f2; fluent integer [0, 3] n; [start] f2 := false;"
       "action a1() { [end - 0] n < 2; [start + 1/2] f2; [start] f2 := false; };",
       "plan"},
  };
  for (Case const& c : cases) {
    for (char const* heuristic : {"blind", "hadd", "hff", "hmax", "hlandmarks", "hsize"}) {
      EXPECT_EQ(outcome(c.text, heuristic), c.answer) << c.name << " " << heuristic;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
