// The exclusion of a model's class: the solver's next model takes other
// steps or orders their times otherwise, and the classes of one horizon run
// out.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "model/walkers/expression_simplifier.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/smt/smt_solver.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

class ModelExclusionTest : public PlannerTest {
 protected:
  // The plans of every class of models of horizon h, in the solver's order;
  // stops at `most`.
  std::vector<std::string> classes(std::string const& text, unsigned long h,
                                   std::size_t most = 200) {
    SmtPlanner planner(env, parse(text));
    model::ExpressionSimplifier simplifier(env);
    SmtPlanner::SolverPtr solver = planner.formula_factory().make_smt_solver(false);
    planner.encode(h, solver, simplifier, false);
    std::vector<std::string> plans;
    while (plans.size() < most && solver->solve() == smt::SAT) {
      std::ostringstream out;
      planner.build_plan(h, solver)->print(out);
      plans.push_back(out.str());
      solver->add_assertion(planner.exclusion(h, solver, simplifier));
    }
    return plans;
  }
};

std::string const kTwoActions =
    "fluent boolean gx;\nfluent boolean gy;\n[start] gx := false;\n[start] gy := false;\n"
    "action x() { duration := 1; [end] gx := true; };\n"
    "action y() { duration := 1; [end] gy := true; };\n"
    "goal [end] gx;\ngoal [end] gy;\n";

// Two steps of 1 with three instants for their happenings: they start
// together, or one starts where the other ends (an effect needs an instant
// of its own, so no start falls inside the other step). Each class answers
// once, in whatever order the solver takes them, and then none is left.
TEST_F(ModelExclusionTest, EachClassAnswersOnceAndTheClassesRunOut) {
  std::vector<std::string> const plans = classes(kTwoActions, 5);
  ASSERT_LT(plans.size(), 200u);
  std::set<std::string> shapes;
  for (std::string const& plan : plans) {
    std::istringstream in(plan);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    auto start = [](std::string const& line) { return line.substr(0, line.find(':')); };
    auto name = [](std::string const& line) { return line.substr(line.find(':') + 2, 1); };
    if (start(first) == start(second)) {
      shapes.insert("together");
    } else {
      shapes.insert(name(first) + " then " + name(second));
    }
  }
  // A step may also be taken twice.
  shapes.erase("x then x");
  shapes.erase("y then y");
  EXPECT_EQ(shapes, (std::set<std::string>{"together", "x then y", "y then x"}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
