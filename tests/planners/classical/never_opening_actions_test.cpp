// The actions no reachable state lets open: static facts drawn to a
// fixpoint over ground problems written without parameters.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/objects/problem_instance.hpp"
#include "planners/classical/never_opening_actions.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Checks which actions are reported as unable to open in any reachable state, on small ANML
// problems given as text. Each case is parsed into a problem of its own, and the reported names
// are compared as a set, so one name too many fails just as one too few does. An action is
// expected there when neither the start values nor the effects of anything that may itself happen
// can meet its condition at the start.
class NeverOpeningActionsTest : public PlannerTest {
 protected:
  std::set<std::string> never(std::string const& text) {
    std::istringstream in(text);
    std::shared_ptr<ProblemInstanceImpl> problem = AnmlParser(env).parse(in);
    std::set<std::string> names;
    for (model::ActionImpl const* action : never_opening_actions(f, *problem)) {
      // The action pointers are raw and problem is local, so names leave this method, not actions.
      names.insert(action->name());
    }
    return names;
  }
};

TEST_F(NeverOpeningActionsTest, StaticFactsAreDrawnToAFixpoint) {
  // r has no start value, which the last case relies on, and at starts in hall, so yard has to be
  // reached by an effect.
  std::string const fluents =
      "type Room; instance Room hall, yard;"
      "fluent boolean p; fluent boolean q; fluent boolean r; fluent Room at;"
      "[start] p := false; [start] q := false; [start] at := hall;";
  struct Case {
    char const* name;
    std::string actions;
    std::set<std::string> never;
  };
  // In the third case a needs p, which is false and written by no one, so its q := true never
  // happens and b falls with it. An action stays out of the set as soon as its condition might
  // hold, also when a value is merely not known beforehand. The interval (start, end] leaves out
  // the start itself, so there a can still open.
  std::vector<Case> const cases = {
      {"a condition no one can make true",
       "action a() { duration := 1; [start] p; [end] r := true; };", {"a"}},
      {"only the value it has is written (by the action itself)",
       "action a() { duration := 1; [start] p; [start] p := false; };", {"a"}},
      {"what only a never opening action writes",
       "action a() { duration := 1; [start] p; [end] q := true; };"
       "action b() { duration := 1; [start] q; [end] r := true; };",
       {"a", "b"}},
      {"an object no one moves to",
       "action a() { duration := 1; [start] at == yard; [end] r := true; };"
       "action b() { duration := 1; [start] p; [end] at := yard; };",
       {"a", "b"}},
      {"written by an action that opens",
       "action a() { duration := 1; [start] p; [end] r := true; };"
       "action b() { duration := 1; [start] not q; [end] p := true; };",
       {}},
      {"written by a timed effect",
       "action a() { duration := 1; [start] p; [end] r := true; };"
       "[5] p := true;",
       {}},
      {"a value not known before the search",
       "action a() { duration := 1; [start] p; [end] r := true; };"
       "action b() { duration := 1; [end] p := q or r; };",
       {}},
      {"tested after the opening",
       "action a() { duration := 1; (start, end] p; [end] r := true; };", {}},
      {"a start value not known before the search",
       "[start] r := not q;"
       "action a() { duration := 1; [start] r; [end] p := true; };",
       {}},
      {"a fluent without a start value",
       "action a() { duration := 1; [start] r; [end] p := true; };", {}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(never(fluents + c.actions), c.never) << c.name;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
