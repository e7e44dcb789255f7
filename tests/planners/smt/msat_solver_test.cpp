/*
 * Tests the MathSAT-backed solver by building formulas as factory nodes, asserting them, solving,
 * and reading model values back as nodes of the same factory. The order of calls is part of what
 * is tested: a value may be read only after a satisfiable query and before the next change to the
 * solver. Push and pop are checked against what the solver remembers between queries, namely
 * converted terms, assumption variables and soft groups. Refused calls are turned into text, so
 * that a test can compare the message and go on using the solver. One test drives the converter
 * directly, on a library environment it creates itself.
 */
#include "planners/smt/msat_solver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "model/environment.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/msat_converter.hpp"

namespace ridaz {
namespace smt {
namespace {

// Gives each test its own environment and factory. The variables belong to that factory, so every
// solver a test makes from it can share the same nodes.
class MSatSolverTest : public ::testing::Test {
 protected:
  // The cast is not checked at run time. It relies on the factory's solvers being SmtOptimizer
  // objects; other tests cast solvers made with false in the same way.
  std::shared_ptr<SmtOptimizer> optimizer() {
    return std::static_pointer_cast<SmtOptimizer>(factory.make_smt_solver(true));
  }
  // Runs f and returns what it threw as text. A comparison with an exact message also checks the
  // type, since an exception that is no SmtSolverError gets the prefix "other: ". Tests that only
  // require something other than "no error" accept either kind.
  template <class F>
  std::string error_text(F f) {
    try {
      f();
    } catch (SmtSolverError const& e) {
      return e.what();
    } catch (std::exception const& e) {
      return std::string("other: ") + e.what();
    }
    return "no error";
  }
  // Makes a rational constant even when d is 1. So num(4) and make_integer_constant(4) are
  // different kinds of node, which the division test depends on.
  Node* num(int n, int d = 1) { return factory.make_rational_constant(rational(n, d)); }

  Environment env;
  // Members are initialised in the order of their declaration: the factory needs env, and the
  // variables below need the factory, so this order must stay.
  SmtFactory factory{env};
  Node* x = factory.make_variable("x", factory.real_type());
  Node* y = factory.make_variable("y", factory.real_type());
  Node* n = factory.make_variable("n", factory.integer_type());
  Node* p = factory.make_variable("p", factory.boolean_type());
  Node* q = factory.make_variable("q", factory.boolean_type());
};

TEST_F(MSatSolverTest, SatUnsatAndUnknown) {
  auto solver = factory.make_smt_solver(false);
  EXPECT_FALSE(solver->version().empty());
  solver->add_assertion(factory.make_lt(x, y));
  EXPECT_EQ(solver->solve(), SAT);
  // Assertions accumulate: together with x < y from before, this one leaves no solution.
  solver->add_assertion(factory.make_lt(y, x));
  EXPECT_EQ(solver->solve(), UNSAT);
  // A real variable given as an assumption is no boolean literal: the
  // library cannot decide, and solve reports it rather than throwing.
  auto other = factory.make_smt_solver(false);
  EXPECT_EQ(other->solve({x}), UNKNOWN);
}

TEST_F(MSatSolverTest, ModelValuesAreFactoryConstants) {
  auto solver = factory.make_smt_solver(false);
  solver->add_assertion(factory.make_and({factory.make_equals(n, factory.make_integer_constant(3)),
                                          factory.make_equals(x, num(-3, 4)), p,
                                          factory.make_not(q)}));
  ASSERT_EQ(solver->solve(), SAT);
  Node* nv = solver->get_value(n);
  // The value of an integer variable also comes back as a rational constant, so callers must read
  // it with get_rational_constant, not as an integer constant.
  EXPECT_TRUE(factory.is_rational_constant(nv));
  EXPECT_FALSE(factory.is_integer_constant(nv));
  EXPECT_EQ(factory.get_rational_constant(nv), rational(3));
  // This compares node pointers. It holds because the factory gives the same node for equal
  // constants, and because get_value builds its answer in that factory.
  EXPECT_EQ(solver->get_value(x), num(-3, 4));
  EXPECT_EQ(solver->get_value(p), factory.make_boolean_constant(true));
  EXPECT_EQ(solver->get_value(q), factory.make_boolean_constant(false));
  // A formula never asserted is converted for the query.
  EXPECT_EQ(solver->get_value(factory.make_plus(x, num(1))), num(1, 4));
}

TEST_F(MSatSolverTest, NoModelIsAnError) {
  auto solver = factory.make_smt_solver(false);
  // No query has been made yet; this gives the same message as an unsatisfiable one.
  EXPECT_EQ(error_text([&] { solver->get_value(x); }),
            "SmtSolverError: No model: the last query was not satisfiable");
  solver->add_assertion(factory.make_boolean_constant(false));
  EXPECT_EQ(solver->solve(), UNSAT);
  EXPECT_EQ(error_text([&] { solver->get_value(x); }),
            "SmtSolverError: No model: the last query was not satisfiable");
}

TEST_F(MSatSolverTest, ALaterChangeInvalidatesTheModel) {
  // The query was satisfiable: the error names what took its model away.
  std::string const lost =
      "SmtSolverError: No model: the model of the last satisfiable query was invalidated by a "
      "later ";
  // The text in change is the end of the expected message. The optimizing flag is set for the
  // calls that a plain solver refuses outright, which would hide the error looked for here.
  struct Case {
    char const* change;
    bool optimizing;
    std::function<void(SmtOptimizer&)> make;
  } cases[] = {
      {"assertion", false, [&](SmtOptimizer& s) { s.add_assertion(factory.make_lt(y, x)); }},
      {"backtrack point", false, [&](SmtOptimizer& s) { s.push(); }},
      {"objective", true, [&](SmtOptimizer& s) { s.add_minimization_objective(x); }},
      {"soft formula", true,
       [&](SmtOptimizer& s) { s.assert_soft(p, factory.make_integer_constant(1), "cost"); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.change);
    auto solver = std::static_pointer_cast<SmtOptimizer>(factory.make_smt_solver(c.optimizing));
    solver->push();
    solver->add_assertion(factory.make_lt(x, y));
    ASSERT_EQ(solver->solve(), SAT);
    EXPECT_TRUE(factory.is_rational_constant(solver->get_value(x)));
    c.make(*solver);
    EXPECT_EQ(error_text([&] { solver->get_value(x); }), lost + c.change);
    // A new query answers again, and an unsatisfiable one says so.
    solver->add_assertion(factory.make_lt(y, x));
    // Both x < y and y < x are now asserted, so this is unsatisfiable whichever change was made.
    ASSERT_EQ(solver->solve(), UNSAT);
    EXPECT_EQ(error_text([&] { solver->get_value(x); }),
              "SmtSolverError: No model: the last query was not satisfiable");
  }
  // Popping is tested outside the table: in the loop it would drop x < y along with its level, and
  // the unsatisfiable query at the end would become satisfiable.
  auto solver = factory.make_smt_solver(false);
  solver->push();
  ASSERT_EQ(solver->solve(), SAT);
  solver->pop();
  EXPECT_EQ(error_text([&] { solver->get_value(x); }), lost + "return to a backtrack point");
}

TEST_F(MSatSolverTest, DivisionOnlyByRationalConstants) {
  auto solver = factory.make_smt_solver(false);
  // x / 4 = 1/2 gives x = 2.
  solver->add_assertion(factory.make_equals(factory.make_div(x, num(4)), num(1, 2)));
  ASSERT_EQ(solver->solve(), SAT);
  EXPECT_EQ(solver->get_value(x), num(2));
  // The divisor is a whole number, but an integer constant node, and only rational constant nodes
  // are taken as divisors.
  EXPECT_EQ(error_text([&] {
              solver->add_assertion(factory.make_equals(factory.make_div(x, factory.make_integer_constant(4)), y));
            }),
            "SmtSolverError: Non-Linear division found!");
  EXPECT_EQ(error_text([&] { solver->add_assertion(factory.make_equals(factory.make_div(x, y), y)); }),
            "SmtSolverError: Non-Linear division found!");
  // Division by zero must be refused, but the wording is left open.
  EXPECT_NE(error_text([&] { solver->add_assertion(factory.make_equals(factory.make_div(x, num(0)), y)); }),
            "no error");
}

TEST_F(MSatSolverTest, ConnectivesMeanWhatTheySay) {
  // Each formula is checked both ways: asserted, and asserted negated.
  Node* c = factory.make_variable("c", factory.boolean_type());
  // Each claim must follow from its premise. The rows with empty vectors fix the neutral values:
  // an empty sum is 0, an empty conjunction is true and an empty disjunction is false.
  struct Case {
    Node* premise;
    Node* claim;
  } cases[] = {
      {factory.make_and(p, factory.make_not(q)), factory.make_not(factory.make_equals(p, q))},
      {factory.make_and(p, q), factory.make_equals(p, q)},
      {factory.make_and(c, factory.make_equals(x, num(1))), factory.make_equals(factory.make_ite(c, x, y), num(1))},
      {factory.make_and(factory.make_not(c), q), factory.make_ite(c, p, q)},
      {factory.make_equals(x, num(2)), factory.make_equals(factory.make_minus(x, num(5)), num(-3))},
      {factory.make_equals(x, num(2)), factory.make_gt(x, num(1))},
      {factory.make_equals(x, num(2)), factory.make_ge(x, num(2))},
      {factory.make_equals(x, num(2)), factory.make_lt(x, num(3))},
      {factory.make_equals(x, num(2)), factory.make_equals(factory.make_times(x, num(3)), num(6))},
      {factory.make_equals(x, num(2)), factory.make_equals(factory.make_plus(std::vector<Node*>{}), num(0))},
      {p, factory.make_imply(q, p)},
      {p, factory.make_and(std::vector<Node*>{})},
      {p, factory.make_not(factory.make_or(std::vector<Node*>{}))},
  };
  for (auto const& k : cases) {
    auto yes = factory.make_smt_solver(false);
    // This guards the second check: with a premise that can never hold, the negated claim would be
    // unsatisfiable too and prove nothing.
    yes->add_assertion(factory.make_and(k.premise, k.claim));
    EXPECT_EQ(yes->solve(), SAT) << print_formula{k.claim};
    auto no = factory.make_smt_solver(false);
    no->add_assertion(factory.make_and(k.premise, factory.make_not(k.claim)));
    EXPECT_EQ(no->solve(), UNSAT) << print_formula{k.claim};
  }
}

TEST_F(MSatSolverTest, FunctionApplications) {
  Node* f = factory.make_variable(
      "f", factory.function_type({factory.integer_type(), factory.real_type()}, factory.real_type()));
  Node* one = factory.make_integer_constant(1);
  auto solver = factory.make_smt_solver(false);
  solver->add_assertion(factory.make_equals(factory.make_function_application(f, {one, x}), num(5)));
  solver->add_assertion(factory.make_equals(x, num(1, 2)));
  ASSERT_EQ(solver->solve(), SAT);
  // A whole rational constant serves as an integer argument.
  EXPECT_EQ(solver->get_value(factory.make_function_application(f, {num(1), num(1, 2)})), num(5));
  // A real that is not whole is refused, not floored.
  EXPECT_NE(error_text([&] { solver->get_value(factory.make_function_application(f, {num(3, 2), x})); }),
            "no error");
  // A real variable is refused as the integer argument; only constants can be seen to be whole.
  EXPECT_NE(error_text([&] { solver->get_value(factory.make_function_application(f, {x, x})); }),
            "no error");
  // A function used as a plain operand has no constant term.
  EXPECT_NE(error_text([&] { solver->add_assertion(factory.make_equals(f, x)); }), "no error");
  // One argument is given where f takes two.
  EXPECT_NE(error_text([&] { solver->add_assertion(factory.make_function_application(f, {one})); }),
            "no error");
}

TEST_F(MSatSolverTest, NamesAreNotSolverText) {
  // Names that read like solver syntax are plain names.
  Node* weird = factory.make_variable("(assert false)", factory.boolean_type());
  Node* keyword = factory.make_variable("and", factory.real_type());
  auto solver = factory.make_smt_solver(false);
  solver->add_assertion(weird);
  solver->add_assertion(factory.make_equals(keyword, num(7)));
  ASSERT_EQ(solver->solve(), SAT);
  // Reading both values back shows that each name stands for one variable of its declared type.
  EXPECT_EQ(solver->get_value(weird), factory.make_boolean_constant(true));
  EXPECT_EQ(solver->get_value(keyword), num(7));
}

// Counts the nodes the converter evaluates: each evaluation is where the
// library gets called.
class CountingConverter : public MSatConverter {
 public:
  using MSatConverter::MSatConverter;
  // Counts and then leaves the work to the base class. The count is useful only as long as the
  // base class calls this for nodes that have no stored term yet.
  void evaluate_and_cache_formula(Node* node) override {
    ++evaluations;
    MSatConverter::evaluate_and_cache_formula(node);
  }
  int evaluations = 0;
};

TEST_F(MSatSolverTest, ConversionIsMemoised) {
  msat_config cfg = msat_create_config();
  msat_env menv = msat_create_env(cfg);
  {
    // The inner block ends the converter's life before the environment it works on is destroyed.
    CountingConverter converter(env, factory, menv);
    Node* f = factory.make_and(factory.make_lt(x, y), factory.make_lt(x, y), p);
    msat_term first = converter(f);
    // x < y is passed twice but is one node in the factory, so it is evaluated once.
    EXPECT_EQ(converter.evaluations, 5);  // x, y, x < y, p, the conjunction
    msat_term second = converter(f);
    EXPECT_EQ(converter.evaluations, 5);
    EXPECT_EQ(first.repr, second.repr);
    converter(factory.make_or(p, factory.make_lt(x, y)));
    // Only the disjunction is new; p and x < y come from the first conversion.
    EXPECT_EQ(converter.evaluations, 6);
    // q was not converted here, so walk_not, called outside the usual walk, has no term for its
    // operand.
    EXPECT_THROW(converter.walk_not(factory.make_not(q)), InternalError);
  }
  msat_destroy_env(menv);
  msat_destroy_config(cfg);
}

TEST_F(MSatSolverTest, TermsSurviveBacktracking) {
  auto solver = factory.make_smt_solver(false);
  solver->push();
  Node* z = factory.make_variable("z", factory.real_type());
  Node* bound = factory.make_gt(z, num(10));
  solver->add_assertion(bound);
  ASSERT_EQ(solver->solve(), SAT);
  solver->pop();
  // The memoised terms of the popped level are used again.
  solver->add_assertion(factory.make_not(bound));
  // z = 3 is possible only because the pop removed z > 10.
  solver->add_assertion(factory.make_equals(z, num(3)));
  ASSERT_EQ(solver->solve(), SAT);
  EXPECT_EQ(solver->get_value(z), num(3));
  // The reused term must still mean z > 10, which contradicts z = 3.
  solver->add_assertion(bound);
  EXPECT_EQ(solver->solve(), UNSAT);
}

TEST_F(MSatSolverTest, InvalidOperationsBecomeErrors) {
  auto solver = factory.make_smt_solver(false);
  EXPECT_EQ(error_text([&] { solver->pop(); }), "SmtSolverError: There is no backtrack point to pop");
  // Sort errors are the library's own refusals, reported, not fatal.
  EXPECT_NE(error_text([&] { solver->add_assertion(factory.make_le(p, q)); }), "no error");
  EXPECT_NE(error_text([&] { solver->add_assertion(x); }), "no error");
  // The cast itself succeeds; the refusal comes from the calls, which need an optimising
  // environment.
  auto plain = std::static_pointer_cast<SmtOptimizer>(factory.make_smt_solver(false));
  EXPECT_EQ(error_text([&] { plain->add_minimization_objective(x); }),
            "SmtSolverError: Objectives need an optimising environment");
  EXPECT_EQ(error_text([&] { plain->assert_soft(p, num(1), "cost"); }),
            "SmtSolverError: Soft formulas need an optimising environment");
  auto opt = optimizer();
  EXPECT_EQ(error_text([&] { opt->add_minimization_objective(p); }),
            "SmtSolverError: An objective must be a numeric term");
  // The solver stays usable.
  solver->add_assertion(p);
  // Neither the failed pop nor the two refused assertions may leave anything behind that spoils
  // this query.
  EXPECT_EQ(solver->solve(), SAT);
}

TEST_F(MSatSolverTest, AssumptionsOfFormulasAreTiedToThem) {
  auto solver = factory.make_smt_solver(false);
  solver->add_assertion(p);
  Node* not_p = factory.make_not(p);
  EXPECT_EQ(solver->solve({not_p}), UNSAT);
  EXPECT_EQ(solver->solve({not_p}), UNSAT);
  // Assumptions last for one query only: not_p contradicted p twice, yet the solver is satisfiable
  // again without it.
  EXPECT_EQ(solver->solve({q}), SAT);
  EXPECT_EQ(solver->solve(std::vector<Node*>{}), SAT);
  // One implicant per formula: the second use made no new variable.
  EXPECT_EQ(factory.get_variable_name(factory.make_fresh_variable(factory.boolean_type())), "__fv_1");
  // A tie made inside a popped level is made again.
  solver->push();
  Node* x_big = factory.make_gt(x, num(5));
  EXPECT_EQ(solver->solve({x_big}), SAT);
  solver->pop();
  solver->add_assertion(factory.make_lt(x, num(1)));
  // If the solver still believed in the tie removed by the pop, its variable would be
  // unconstrained and this would be satisfiable despite x < 1.
  EXPECT_EQ(solver->solve({x_big}), UNSAT);
}

TEST_F(MSatSolverTest, LexicographicObjectivesWithASoftGroup) {
  // Minimise t first, then the number of violated soft formulas.
  auto opt = optimizer();
  Node* a = factory.make_variable("a", factory.boolean_type());
  Node* b = factory.make_variable("b", factory.boolean_type());
  Node* t = factory.make_variable("t", factory.real_type());
  opt->add_assertion(factory.make_ge(t, num(2)));
  opt->add_assertion(factory.make_or(a, b));
  opt->add_assertion(factory.make_imply(b, factory.make_ge(t, num(5))));
  // Objectives count in the order they are added. Choosing a or b costs 1 either way, but b forces
  // t to 5 or more, so minimising t first settles on t = 2 with a true and b false.
  opt->add_minimization_objective(t);
  // The group is identified by this variable's name, which is how the variable comes to hold the
  // total weight of the violated soft formulas.
  Node* cost = factory.make_fresh_variable(factory.real_type());
  opt->assert_soft(factory.make_not(a), factory.make_integer_constant(1), factory.get_variable_name(cost));
  opt->assert_soft(factory.make_not(b), factory.make_integer_constant(1), factory.get_variable_name(cost));
  opt->add_minimization_objective(cost);
  ASSERT_EQ(opt->solve(), SAT);
  EXPECT_EQ(opt->get_value(t), num(2));
  EXPECT_EQ(opt->get_value(a), factory.make_boolean_constant(true));
  EXPECT_EQ(opt->get_value(b), factory.make_boolean_constant(false));
  EXPECT_EQ(opt->get_value(cost), num(1));
}

TEST_F(MSatSolverTest, SoftGroupsFollowBacktracking) {
  auto opt = optimizer();
  Node* cost = factory.make_variable("cost", factory.real_type());
  Node* a = factory.make_variable("a", factory.boolean_type());
  opt->add_assertion(a);
  // a is asserted, so this soft formula is violated in every model and the cost is fixed at 3.
  opt->assert_soft(factory.make_not(a), num(3), "cost");
  opt->add_minimization_objective(cost);
  ASSERT_EQ(opt->solve(), SAT);
  EXPECT_EQ(opt->get_value(cost), num(3));
  opt->push();
  // Joins the existing group although the objective was added earlier: 3 + 1/2 = 7/2. The pop
  // below takes the 1/2 away again.
  opt->assert_soft(factory.make_not(a), num(1, 2), "cost");
  ASSERT_EQ(opt->solve(), SAT);
  EXPECT_EQ(opt->get_value(cost), num(7, 2));
  opt->pop();
  ASSERT_EQ(opt->solve(), SAT);
  EXPECT_EQ(opt->get_value(cost), num(3));
}

TEST_F(MSatSolverTest, TraceLinesShowTheFormulas) {
  // The capture must exist before the calls it is to record.
  testing::LevelLogCapture log(5);
  auto opt = optimizer();
  opt->add_assertion(factory.make_and(p, q));
  opt->add_minimization_objective(x);
  opt->add_maximization_objective(y);
  opt->assert_soft(p, num(1), "c");
  std::vector<std::string> expected{"TRACE: MathSAT Asserting: (p & q)",
                                    "TRACE: OptiMathSAT asserting minimization objective: x",
                                    "TRACE: OptiMathSAT asserting maximization objective: y",
                                    "TRACE: OptiMathSAT asserting soft formula: p"};
  // The whole list is compared, so order matters and an additional captured line would fail. The
  // soft formula's line shows neither weight nor group.
  EXPECT_EQ(log.lines(), expected);
}

}  // namespace
}  // namespace smt
}  // namespace ridaz
