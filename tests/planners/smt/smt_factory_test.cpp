/*
 * Tests a formula factory that hands out one shared node per distinct formula, so formulas are
 * compared here by pointer rather than by structure. The fixture gives each test its own
 * environment, factory and four variables, two real and two boolean. Tests build formulas through
 * that factory, then compare node pointers, printed text or the message of a thrown error. Because
 * the factory also records the sort of each variable name, what a test has already declared
 * affects its later calls.
 */
#include "planners/smt/smt_factory.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/environment.hpp"
#include "model/objects/parameter.hpp"

namespace ridaz {
namespace smt {
namespace {

class SmtFactoryTest : public ::testing::Test {
 protected:
  // Wraps the node in print_formula so that the stream prints the formula; streaming the bare
  // pointer would print an address.
  std::string text(Node* f) {
    std::ostringstream os;
    os << print_formula{f};
    return os.str();
  }
  // Turns a throw into a string, so one EXPECT_EQ checks both that the call failed and why. A call
  // that does not throw yields "no error", which matches no expected message. Exceptions other
  // than RidazError pass through to the test framework.
  template <class F>
  std::string error_text(F f) {
    try {
      f();
    } catch (RidazError const& e) {
      return e.what();
    }
    return "no error";
  }

  // Members are initialised in declaration order: the factory needs env, and the nodes below need
  // the factory, so this order must stay.
  Environment env;
  SmtFactory factory{env};
  Node* x = factory.make_variable("x", factory.real_type());
  Node* y = factory.make_variable("y", factory.real_type());
  Node* p = factory.make_variable("p", factory.boolean_type());
  Node* q = factory.make_variable("q", factory.boolean_type());
};

TEST_F(SmtFactoryTest, EqualFormulasAreOneNode) {
  EXPECT_EQ(factory.make_and(p, q), factory.make_and(p, q));
  EXPECT_EQ(factory.make_and(p, q), factory.make_and(std::vector<Node*>{p, q}));
  // Operand order is part of a formula's identity: p & q and q & p are two nodes.
  EXPECT_NE(factory.make_and(p, q), factory.make_and(q, p));
  EXPECT_EQ(factory.make_variable("x", factory.real_type()), x);
  // 2/4 reduces to 1/2, so both calls ask for the same constant.
  EXPECT_EQ(factory.make_rational_constant(rational(1, 2)), factory.make_rational_constant(rational(2, 4)));
  // Equal value is not enough to share a node: rational 2 and integer 2 differ in kind, which
  // is_rational_constant tells apart below.
  EXPECT_NE(factory.make_rational_constant(2), factory.make_integer_constant(2));
  EXPECT_TRUE(factory.is_constant(factory.make_rational_constant(2)));
  EXPECT_TRUE(factory.is_constant(factory.make_integer_constant(2)));
  EXPECT_TRUE(factory.is_rational_constant(factory.make_rational_constant(2)));
  EXPECT_FALSE(factory.is_rational_constant(factory.make_integer_constant(2)));
  // Negation has no operator of its own; it is built as a product with integer -1, even for a real
  // operand.
  EXPECT_EQ(factory.make_unary_minus(x), factory.make_times(x, factory.make_integer_constant(-1)));
  // No folding or flattening: nested conjunctions stay nested.
  Node* nested = factory.make_and(factory.make_and(p, q), p);
  // The children are (p & q) and p; flattening would have given three: p, q, p.
  EXPECT_EQ(nested->num_children, 2u);
  // Equality over two booleans keeps its own kind and is not turned into an iff.
  EXPECT_FALSE(factory.is_iff(factory.make_equals(p, q)));
  EXPECT_TRUE(factory.is_equals(factory.make_equals(p, q)));
}

TEST_F(SmtFactoryTest, FormulaTexts) {
  Node* half = factory.make_rational_constant(rational(1, 2));
  // Declared with one real argument, yet a case below applies it to two and expects f(x, y):
  // building an application does not check the argument count.
  Node* f = factory.make_variable("f", factory.function_type({factory.real_type()}, factory.boolean_type()));
  Node* g = factory.make_variable("g", factory.function_type({}, factory.real_type()));
  // Operators with no operand or just one keep their parentheses, "()" and "(p)", rather than
  // collapsing to a constant or to the operand.
  struct Case {
    Node* formula;
    char const* text;
  } cases[] = {
      {factory.make_and(factory.make_lt(x, half), factory.make_not(p)), "((x < 1/2) & (! p))"},
      {factory.make_and(std::vector<Node*>{}), "()"},
      {factory.make_or(std::vector<Node*>{p}), "(p)"},
      {factory.make_or(p, q, p), "(p | q | p)"},
      {factory.make_plus(std::vector<Node*>{x, y, half}), "(x + y + 1/2)"},
      {factory.make_times(x, y), "(x * y)"},
      {factory.make_unary_minus(x), "(x * -1)"},
      {factory.make_imply(p, q), "(p -> q)"},
      {factory.make_iff(p, q), "(p <-> q)"},
      {factory.make_equals(x, y), "(x == y)"},
      {factory.make_le(x, y), "(x <= y)"},
      {factory.make_gt(x, y), "(x > y)"},
      {factory.make_ge(x, y), "(x >= y)"},
      {factory.make_div(x, y), "(x / y)"},
      {factory.make_minus(x, factory.make_rational_constant(rational(-3, 4))), "(x - -3/4)"},
      {factory.make_ite(p, x, factory.make_integer_constant(0)), "(p ? x : 0)"},
      {factory.make_boolean_constant(true), "true"},
      {factory.make_boolean_constant(false), "false"},
      {factory.make_function_application(f, {x}), "f(x)"},
      {factory.make_function_application(f, {x, y}), "f(x, y)"},
      {factory.make_function_application(g, {}), "g()"},
  };
  for (auto const& c : cases) EXPECT_EQ(text(c.formula), c.text);
}

TEST_F(SmtFactoryTest, KindTexts) {
  std::ostringstream os;
  os << FUNCTION_APPLICATION << " " << IFF << " " << SMT_TRUE;
  EXPECT_EQ(os.str(), "FUNCTION_APPLICATION IFF SMT_TRUE");
  // A value with no kind name must throw when printed, not come out as a bare number.
  EXPECT_EQ(error_text([] {
              std::ostringstream out;
              out << static_cast<FormulaOperatorKind>(21);
            }),
            "InternalError: Unknown Node type Encountered in FormulaOperatorKind Printing: ");
}

TEST_F(SmtFactoryTest, RedefinitionNamesTheRecordedSort) {
  // The message names the sort recorded first, here real from the fixture, not the boolean now
  // asked for. Repeating the recorded sort is no error and returns the existing node.
  EXPECT_EQ(error_text([&] { factory.make_variable("x", factory.boolean_type()); }),
            "RedefinitionError: Variable 'x' already defined as real");
  EXPECT_EQ(error_text([&] { factory.make_variable("p", factory.integer_type()); }),
            "RedefinitionError: Variable 'p' already defined as boolean");
  factory.make_variable("n", factory.integer_type());
  EXPECT_EQ(error_text([&] { factory.make_variable("n", factory.real_type()); }),
            "RedefinitionError: Variable 'n' already defined as integer");
  // Function sorts are never shared, so the same signature twice is a
  // redefinition named by the result kind.
  SmtType* s1 = factory.function_type({factory.real_type()}, factory.boolean_type());
  SmtType* s2 = factory.function_type({factory.real_type()}, factory.boolean_type());
  EXPECT_NE(s1, s2);
  factory.make_variable("h", s1);
  EXPECT_EQ(error_text([&] { factory.make_variable("h", s2); }),
            "RedefinitionError: Variable 'h' already defined as boolean");
}

TEST_F(SmtFactoryTest, FreshNamesSkipNamesInUse) {
  // A separate factory starts with no variables and its counter at 0, which the exact names below
  // depend on.
  SmtFactory fresh(env);
  EXPECT_EQ(fresh.get_variable_name(fresh.make_fresh_variable(fresh.boolean_type())), "__fv_0");
  // The counter is shared by all prefixes, so the second fresh variable gets 1 although "b_" is
  // new.
  EXPECT_EQ(fresh.get_variable_name(fresh.make_fresh_variable(fresh.boolean_type(), "b_")), "b_1");
  fresh.make_variable("__fv_2", fresh.real_type());
  Node* v = fresh.make_fresh_variable(fresh.real_type());
  // The counter stands at 2, but __fv_2 was taken by hand just above, so it moves on to 3. The
  // next call continues from there with 4.
  EXPECT_EQ(fresh.get_variable_name(v), "__fv_3");
  EXPECT_EQ(fresh.get_variable_name(fresh.make_fresh_variable(fresh.real_type())), "__fv_4");
  EXPECT_EQ(fresh.get_variable_type(v), fresh.real_type());
}

TEST_F(SmtFactoryTest, AccessorsRefuseOtherKinds) {
  // An integer constant serves as the wrong kind for the rational accessor too: no conversion from
  // 2 to 2/1 takes place.
  Node* two = factory.make_integer_constant(2);
  EXPECT_EQ(error_text([&] { factory.get_rational_constant(two); }),
            "InvalidParameterError: A rational constant was expected");
  EXPECT_EQ(error_text([&] { factory.get_integer_constant(x); }),
            "InvalidParameterError: An integer constant was expected");
  EXPECT_EQ(error_text([&] { factory.get_variable_name(two); }),
            "InvalidParameterError: A variable was expected");
  EXPECT_EQ(error_text([&] { factory.get_variable_type(two); }),
            "InvalidParameterError: A variable was expected");
  EXPECT_EQ(error_text([&] { factory.get_applied_function(x); }),
            "InvalidParameterError: A function application was expected");
  EXPECT_EQ(factory.get_integer_constant(two), integer(2));
  // The sign and the fraction survive the round trip through the node.
  EXPECT_EQ(factory.get_rational_constant(factory.make_rational_constant(rational(-3, 4))), rational(-3, 4));
}

}  // namespace
}  // namespace smt
}  // namespace ridaz
