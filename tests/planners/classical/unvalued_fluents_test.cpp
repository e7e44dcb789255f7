// The rule for fluent applications without an initial value over small
// ground problems: what is refused, which actions never apply, and what is
// only assigned or never assigned.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/classical/initial_values.hpp"
#include "planners/classical/unvalued_fluents.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Runs small ANML texts through UnvaluedFluents and compares its verdict with the expected one.
// told() parses a text, collects the references that get an initial value, and hands
// UnvaluedFluents a predicate over that set. A refusal arrives as an exception and becomes text as
// well, so one string comparison covers both outcomes. The second test goes a step further and
// inspects the problem built for the search.
class UnvaluedFluentsTest : public PlannerTest {
 protected:
  // "refused: <text>", or the sets the rule tells, one line each.
  std::string told(std::string const& text) {
    std::istringstream in(text);
    // Parsing stays outside the try, so a text the parser rejects fails the test instead of
    // passing for a refusal by the rule.
    std::shared_ptr<ProblemInstanceImpl> problem = AnmlParser(env).parse(in);
    std::unordered_set<Node*> const valued = initial_value_targets(env, *problem);
    try {
      // The predicate holds valued by reference; valued is declared before unvalued and so
      // outlives it, whenever the predicate is called.
      UnvaluedFluents const unvalued(
          env, *problem, [&valued](Node* reference) { return valued.count(reference) != 0; });
      if (unvalued.none()) return "none";
      std::ostringstream out;
      // Every entry brings its own leading space, so an empty set leaves just its label, with
      // nothing after the colon.
      out << "never opening:" << names(unvalued.never_opening())
          << "\nreading no value:" << names(unvalued.reading_no_value())
          << "\nonly assigned:" << texts(unvalued.only_assigned())
          << "\nnever assigned:" << texts(unvalued.never_assigned());
      return out.str();
    } catch (RidazError const& e) {
      return std::string("refused: ") + e.what();
    }
  }

  // The unordered set has no fixed order; sorting by name keeps an expected text such as "a b"
  // stable.
  static std::string names(std::unordered_set<model::ActionImpl const*> const& actions) {
    std::set<std::string> sorted;
    for (model::ActionImpl const* action : actions) sorted.insert(action->name());
    std::string out;
    for (std::string const& name : sorted) out += " " + name;
    return out;
  }

  // Keeps the order of the vector, unlike names(), so "never assigned: n x" pins that order too.
  static std::string texts(std::vector<Node*> const& references) {
    std::ostringstream out;
    for (Node* reference : references) out << " " << print_expression{reference};
    return out.str();
  }
};

TEST_F(UnvaluedFluentsTest, ReadersOfWhatNothingAssignsNeverApply) {
  // No case assigns p, so it stays false and an action that needs it at its start can never open.
  // x and n have no value unless a case gives them one.
  std::string const fluents =
      "fluent boolean p; fluent boolean g; fluent boolean x; fluent integer n;"
      "[start] p := false; [start] g := false; goal [end] g;";
  std::string const refused =
      " has no initial value; the planners need one for every fluent they read or write";
  struct Case {
    char const* name;
    std::string statements;
    std::string told;
  };
  // The chained case, traced: a needs n for its duration and nothing assigns n, so a never
  // applies. Only a assigns x, so x counts as never assigned and b falls with it, while c reads
  // neither and is not listed. Had an action that can apply assigned x, the reader b would mean a
  // refusal, as in the fourth case.
  std::vector<Case> const cases = {
      {"every fluent has a value", "[start] x := true; [start] n := 1;"
       "action a() { duration := n; [start] x; [end] g := true; };",
       "none"},
      {"only assigned", "action a() { duration := 1; [end] g := true; [end] x := true; };",
       "never opening:\nreading no value:\nonly assigned: x\nnever assigned:"},
      {"read by the problem", "[10] x;", "refused: InvalidParameterError: Fluent x" + refused},
      {"read by an action and assigned by another",
       "action a() { duration := 1; [start] x; [end] g := true; };"
       "action b() { duration := 1; [end] x := true; };",
       "refused: InvalidParameterError: Fluent x" + refused},
      {"assigned by a timed effect and read by an action",
       "[5] x := true; action a() { duration := 1; [start] x; [end] g := true; };",
       "refused: InvalidParameterError: Fluent x" + refused},
      {"an assignment of its own value plus one reads it",
       "action a() { duration := 1; [end] n := n + 1; [end] g := true; };",
       "refused: InvalidParameterError: Fluent n" + refused},
      {"read by a duration and, through what only that action assigns, further",
       "action a() { duration := n; [end] x := true; };"
       "action b() { duration := 1; [start] x; [end] g := true; };"
       "action c() { duration := 2; [end] g := true; };",
       "never opening:\nreading no value: a b\nonly assigned:\nnever assigned: n x"},
      {"assigned only by an action no state lets open",
       "action a() { duration := 1; [start] p; [end] x := true; };"
       "action b() { duration := 1; [start] x; [end] g := true; };",
       "never opening: a\nreading no value: b\nonly assigned:\nnever assigned: x"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(told(fluents + c.statements), c.told) << c.name;
  }
}

// Nothing assigns x, so its reader b is left out. a assigns last and count but reads neither, so
// each gets some start value: the first instance, hall, and the lower bound of [3, 9], 3.
TEST_F(UnvaluedFluentsTest, TheSearchedProblemHoldsAPlaceholderForWhatIsOnlyAssigned) {
  std::istringstream in(
      "type Room; instance Room hall, yard;"
      "fluent boolean g; fluent Room last; fluent integer [3, 9] count; fluent boolean x;"
      "[start] g := false;"
      "action a() { duration := 1; [end] g := true; [end] last := yard; [end] count := 4; };"
      "action b() { duration := 1; [start] x; [end] g := true; };"
      "goal [end] g;");
  std::shared_ptr<ProblemInstanceImpl> problem = AnmlParser(env).parse(in);
  std::unordered_set<Node*> const valued = initial_value_targets(env, *problem);
  UnvaluedFluents const unvalued(
      env, *problem, [&valued](Node* reference) { return valued.count(reference) != 0; });
  std::shared_ptr<ProblemInstanceImpl> searched =
      unvalued.searched_problem(unvalued.reading_no_value());
  std::set<std::string> actions;
  for (auto const& entry : searched->actions) actions.insert(entry.first);
  EXPECT_EQ(actions, (std::set<std::string>{"a"}));
  std::set<std::string> statements;
  for (Node* e : searched->expressions) {
    std::ostringstream text;
    text << print_expression{e};
    statements.insert(text.str());
  }
  std::set<std::string> own;
  for (Node* e : problem->expressions) {
    std::ostringstream text;
    text << print_expression{e};
    own.insert(text.str());
  }
  // Comparing printed texts leaves what the searched problem adds to the parsed one; x must not
  // appear there, since its only reader is gone.
  std::set<std::string> added;
  for (std::string const& s : statements) {
    if (own.count(s) == 0) added.insert(s);
  }
  EXPECT_EQ(added, (std::set<std::string>{"[start] (count := 3)", "[start] (last := hall)"}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
