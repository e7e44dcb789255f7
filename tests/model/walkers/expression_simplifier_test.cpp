/*
 * Tests the walker that folds constants and drops neutral operands, from boolean connectives
 * through exact arithmetic to constants looked up in their value tables. Most tests list inputs
 * with the node each must become and compare pointers, so an expected value fixes the kind of a
 * number as well as its size. Others check the errors for unsuitable operands, the effect of
 * changed tables and the rules of a derived walker. What cannot be folded has to come back as an
 * expression, not as an error.
 */
#include "model/walkers/expression_simplifier.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::text;
using testing_support::WalkerTest;

// Both nodes come from the fixture's factory, so a correct result is the same pointer as the
// expected node.
struct Case {
  Node* input;
  Node* expected;
};

class ExpressionSimplifierTest : public WalkerTest {
 protected:
  // Each case with a fresh simplifier, so that no case sees another's memo.
  void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Node* got = simplify(c.input);
      EXPECT_EQ(got, c.expected) << text(c.input) << " gave " << text(got) << " instead of "
                                 << text(c.expected);
    }
  }
  // The simplifier ends with the call, but the node it returned stays valid because the
  // environment owns it. Calls made before and after a change to a table are therefore
  // independent.
  Node* simplify(Node* e) {
    ExpressionSimplifier simplifier(env);
    return simplifier(e);
  }
  // The two helpers differ in kind: i(3) and r(3) have one value but are separate nodes, and the
  // expected results below depend on that.
  Node* i(long v) { return integer_constant(v); }
  Node* r(long num, long den = 1) { return rational_constant(num, den); }

  // A second numeric unknown beside n, so that a sum can hold two operands that do not fold.
  std::shared_ptr<FluentImpl> m_fluent = fluent("m", numeric);
  Node* m = ef.make_fluent_reference(m_fluent, {});
};

TEST_F(ExpressionSimplifierTest, BooleanConnectives) {
  // Only constants are folded here. A double negation stays, and so does the repeated x in a
  // conjunction. An equivalence with false turns into a negation, which is why false <-> not x
  // ends as not not x.
  expect_cases({
      {ef.make_not(tru), fls},
      {ef.make_not(fls), tru},
      {ef.make_not(ef.make_not(x)), ef.make_not(ef.make_not(x))},
      {ef.make_and({x, tru, y}), ef.make_and(x, y)},
      {ef.make_and(tru, tru), tru},
      {ef.make_and(x, tru), x},
      {ef.make_and({x, fls, y}), fls},
      {ef.make_and({}), tru},
      {ef.make_and({x}), x},
      {ef.make_and({x, y, x}), ef.make_and({x, y, x})},
      {ef.make_and({x, ef.make_not(tru)}), fls},
      {ef.make_or(fls, x), x},
      {ef.make_or({x, fls, y}), ef.make_or(x, y)},
      {ef.make_or({fls, fls}), fls},
      {ef.make_or({x, tru, y}), tru},
      {ef.make_or({}), fls},
      {ef.make_imply(fls, x), tru},
      {ef.make_imply(tru, x), x},
      {ef.make_imply(x, fls), ef.make_not(x)},
      {ef.make_imply(x, tru), tru},
      {ef.make_imply(x, y), ef.make_imply(x, y)},
      {ef.make_iff(x, fls), ef.make_not(x)},
      {ef.make_iff(tru, x), x},
      {ef.make_iff(x, tru), x},
      {ef.make_iff(fls, tru), fls},
      {ef.make_iff(fls, fls), tru},
      {ef.make_iff(fls, ef.make_not(x)), ef.make_not(ef.make_not(x))},
      {ef.make_iff(x, y), ef.make_iff(x, y)},
  });
}

// Distinct constant nodes are unequal, except an integer and a rational of
// one value; comparisons of numbers fold exactly.
TEST_F(ExpressionSimplifierTest, EqualityAndComparisons) {
  // The set equals itself as the same node, while the one listing b before a is another node and
  // compares as unequal.
  Node* set_ab = ef.make_set_constant({a, b});
  // A comparison folds when both sides are constants, or for equality when both are one node, as
  // with x = x. An unknown on either side leaves it standing. Children are folded first, so 1 + 1
  // = 2 is true.
  expect_cases({
      {ef.make_equals(i(1), r(1)), tru},
      {ef.make_equals(r(1), i(1)), tru},
      {ef.make_equals(i(2), r(5, 2)), fls},
      {ef.make_equals(i(2), i(3)), fls},
      {ef.make_equals(r(1, 2), r(1, 3)), fls},
      {ef.make_equals(r(1, 2), r(2, 4)), tru},
      {ef.make_equals(x, x), tru},
      {ef.make_equals(a, b), fls},
      {ef.make_equals(a, x), ef.make_equals(a, x)},
      {ef.make_equals(m, i(1)), ef.make_equals(m, i(1))},
      {ef.make_equals(tru, fls), fls},
      {ef.make_equals(tru, i(1)), fls},
      {ef.make_equals(set_ab, set_ab), tru},
      {ef.make_equals(set_ab, ef.make_set_constant({b, a})), fls},
      {ef.make_equals(ef.make_plus(i(1), i(1)), i(2)), tru},
      {ef.make_lt(i(1), r(3, 2)), tru},
      {ef.make_lt(r(1, 2), r(1, 3)), fls},
      {ef.make_le(i(2), i(1)), fls},
      {ef.make_le(r(2), i(2)), tru},
      {ef.make_gt(r(3, 2), i(1)), tru},
      {ef.make_gt(i(5), i(3)), tru},
      {ef.make_ge(i(2), i(2)), tru},
      {ef.make_ge(i(-3), r(-5, 2)), fls},
      {ef.make_lt(m, i(1)), ef.make_lt(m, i(1))},
      {ef.make_ge(i(1), m), ef.make_ge(i(1), m)},
  });
}

// The kind of a folded constant follows the rational accumulator; a neutral
// result disappears but the node stays; the folded constant goes last.
TEST_F(ExpressionSimplifierTest, SumsAndProducts) {
  // Integers and rationals are gathered apart. In 1/2 - 1/2 + 3 the rational part is 0, so the
  // result is the integer 3, but in 1/2 + 1/2 + 1 it is 1 and the result is the rational 2.
  // Products do the same around 1: 1/2 times the rational 2 gives the integer 1, while the integer
  // 2 times 1/2 gives the rational 1. A product with 0 is not folded to 0 while m is unknown.
  expect_cases({
      {ef.make_plus(i(1), i(2)), i(3)},
      {ef.make_plus(i(1), r(1, 2)), r(3, 2)},
      {ef.make_plus({r(1, 2), r(1, 2), i(1)}), r(2)},
      {ef.make_plus({r(1, 2), r(-1, 2), i(3)}), i(3)},
      {ef.make_plus(r(1, 2), r(-1, 2)), i(0)},
      {ef.make_plus(m, i(0)), ef.make_plus({m})},
      {ef.make_plus({i(2), m, i(3)}), ef.make_plus(m, i(5))},
      {ef.make_plus({m, r(1, 2), r(1, 2)}), ef.make_plus(m, r(1))},
      {ef.make_plus({m, n, i(1)}), ef.make_plus({m, n, i(1)})},
      {ef.make_plus({}), i(0)},
      {ef.make_plus({i(0)}), i(0)},
      {ef.make_times(m, i(0)), ef.make_times(m, i(0))},
      {ef.make_times(i(2), r(1, 2)), r(1)},
      {ef.make_times(r(1, 2), r(2)), i(1)},
      {ef.make_times(i(1), i(1)), i(1)},
      {ef.make_times(m, i(1)), ef.make_times({m})},
      {ef.make_times({i(2), m, i(3)}), ef.make_times(m, i(6))},
      {ef.make_unary_minus(m), ef.make_times(m, i(-1))},
      {ef.make_times(r(2, 3), i(3)), r(2)},
      {ef.make_times({}), i(1)},
      {ef.make_plus(ef.make_times(i(2), i(3)), m), ef.make_plus(m, i(6))},
  });
}

// Integer division truncates and is carried by a rational constant; square
// roots are rounded to the requested number of digits.
TEST_F(ExpressionSimplifierTest, DifferencesQuotientsAndRoots) {
  // Two integers divide towards zero, so -7 / 2 gives -3 and not -4, as a rational constant. One
  // rational operand makes the division exact: 7 / 2 is then 7/2. The second operand of a root is
  // the number of decimal digits: the root of 2 to three digits is 1.414, or 707/500. A difference
  // of rationals stays rational even at 0, unlike a sum.
  expect_cases({
      {ef.make_minus(i(5), i(7)), i(-2)},
      {ef.make_minus(i(5), r(1, 2)), r(9, 2)},
      {ef.make_minus(r(1, 2), r(1, 2)), r(0)},
      {ef.make_minus(r(3), r(1)), r(2)},
      {ef.make_minus(m, i(1)), ef.make_minus(m, i(1))},
      {ef.make_div(i(7), i(2)), r(3)},
      {ef.make_div(i(-7), i(2)), r(-3)},
      {ef.make_div(i(6), i(3)), r(2)},
      {ef.make_div(i(7), r(2)), r(7, 2)},
      {ef.make_div(r(1, 2), i(2)), r(1, 4)},
      {ef.make_div(r(1, 2), r(1, 3)), r(3, 2)},
      {ef.make_div(m, i(2)), ef.make_div(m, i(2))},
      {ef.make_sqrt(i(2), i(3)), r(707, 500)},
      {ef.make_sqrt(i(4), i(0)), r(2)},
      {ef.make_sqrt(i(2), i(0)), r(1)},
      {ef.make_sqrt(r(1, 4), i(2)), r(1, 2)},
      {ef.make_sqrt(r(2), i(5)), r(141421, 100000)},
      {ef.make_sqrt(m, i(3)), ef.make_sqrt(m, i(3))},
      {ef.make_sqrt(ef.make_plus(i(1), i(1)), i(2)), r(141, 100)},
      {ef.make_sqrt(ef.make_plus({m}), i(2)), ef.make_sqrt(ef.make_plus({m}), i(2))},
  });
}

TEST_F(ExpressionSimplifierTest, ErrorTexts) {
  const std::string integer_expected = "InvalidParameterError: An integer constant was expected";
  // A constant of the wrong kind is refused even beside an unknown, as in m * false. The digit
  // count of a root must be an integer constant, so neither x nor the rational 3 will do.
  for (Node* e : {ef.make_lt(tru, i(1)), ef.make_plus(tru, i(1)), ef.make_times(m, fls),
                  ef.make_minus(i(1), ef.make_set_constant({})), ef.make_div(tru, r(1)),
                  ef.make_sqrt(m, x), ef.make_sqrt(i(2), r(3))}) {
    EXPECT_EQ(error_text<InvalidParameterError>([&] { simplify(e); }), integer_expected) << text(e);
  }
  // The divisor is the integer 0 here and below. The kind of the dividend decides between integer
  // and rational division, and each has its own text.
  EXPECT_EQ(error_text<std::overflow_error>([&] { simplify(ef.make_div(i(1), i(0))); }),
            "Integer Division by zero.");
  EXPECT_EQ(error_text<std::overflow_error>([&] { simplify(ef.make_div(r(1, 2), i(0))); }),
            "Divide by zero.");
  EXPECT_EQ(error_text<InvalidParameterError>([&] { simplify(ef.make_sqrt(i(-2), i(2))); }),
            "InvalidParameterError: Square root of the negative constant -2");
  // A negative digit count is a separate failure from a negative radicand, with another exception
  // type.
  EXPECT_EQ(error_text<std::range_error>([&] { simplify(ef.make_sqrt(i(2), i(-1))); }),
            "Attempt to assign a negative value to an unsigned type.");
}

TEST_F(ExpressionSimplifierTest, ConstantsFoldToTheirValues) {
  auto c = constant("c", numeric, 1);
  auto table = std::make_shared<FunctionValueImpl>();
  // The table knows only a and has no default yet. So c(a) folds to 5, c(b) finds nothing and
  // stays, and c(g(a)) stays because its argument is no constant.
  table->add_assignment({a}, i(5));
  c->set_value(table);
  Node* ga = ef.make_fluent_reference(g_fluent, {a});
  Node* ca = ef.make_constant_reference(c, {a});
  Node* cb = ef.make_constant_reference(c, {b});
  Node* cga = ef.make_constant_reference(c, {ga});
  EXPECT_EQ(simplify(ca), i(5));
  EXPECT_EQ(simplify(cb), cb);
  EXPECT_EQ(simplify(cga), cga);
  EXPECT_EQ(simplify(ef.make_plus(ca, i(1))), i(6));

  // The default now answers for b. It must not answer for g(a), which could turn out to be a,
  // where the table says 5 and not 9.
  table->default_value(i(9));
  EXPECT_EQ(simplify(cb), i(9));
  EXPECT_EQ(simplify(cga), cga);

  // Arguments are simplified before the look-up.
  auto e = constant("e", numeric, 1);
  e->set_value(std::make_shared<FunctionValueImpl>());
  // The key is the node of the integer 3. The argument 1 + 2 has to be folded to that node first,
  // or the look-up would miss it.
  e->value()->add_assignment({i(3)}, i(7));
  EXPECT_EQ(simplify(ef.make_constant_reference(e, {ef.make_plus(i(1), i(2))})), i(7));

  // Without parameters a constant folds to its default value; without a
  // table it stays.
  auto k = constant("k", numeric);
  Node* k_ref = ef.make_constant_reference(k, {});
  EXPECT_EQ(simplify(k_ref), k_ref);
  k->set_value(std::make_shared<FunctionValueImpl>(i(4)));
  EXPECT_EQ(simplify(k_ref), i(4));
}

// A value that names other constants (c := d, d := e + 2) stands for their
// values: the chain folds to the last one.
TEST_F(ExpressionSimplifierTest, ConstantsDefinedByConstantsFoldThroughTheChain) {
  // Traced from the end: e is 1, d is 1 + 2 = 3, c takes the value of d, and the table of "per"
  // gives c for a. Each value found has to be simplified in its turn, or c would stop at the
  // reference to d.
  auto e = constant("e", numeric);
  e->set_value(std::make_shared<FunctionValueImpl>(i(1)));
  auto d = constant("d", numeric);
  d->set_value(std::make_shared<FunctionValueImpl>(
      ef.make_plus(ef.make_constant_reference(e, {}), i(2))));
  auto c = constant("c", numeric);
  c->set_value(std::make_shared<FunctionValueImpl>(ef.make_constant_reference(d, {})));
  auto per = constant("per", numeric, 1);
  auto table = std::make_shared<FunctionValueImpl>();
  table->add_assignment({a}, ef.make_constant_reference(c, {}));
  per->set_value(table);
  EXPECT_EQ(simplify(ef.make_constant_reference(c, {})), i(3));
  EXPECT_EQ(simplify(ef.make_lt(i(0), ef.make_constant_reference(c, {}))), tru);
  EXPECT_EQ(simplify(ef.make_constant_reference(per, {a})), i(3));
  // A constant without a value stays a reference inside the chain.
  auto open = constant("open", numeric);
  auto k = constant("k", numeric);
  k->set_value(std::make_shared<FunctionValueImpl>(ef.make_constant_reference(open, {})));
  EXPECT_EQ(simplify(ef.make_constant_reference(k, {})), ef.make_constant_reference(open, {}));
}

// One simplifier keeps its first results: a changed table is seen only after
// the memo is cleared.
TEST_F(ExpressionSimplifierTest, MemoOutlivesTableChanges) {
  auto k = constant("k", numeric);
  auto table = std::make_shared<FunctionValueImpl>(i(1));
  k->set_value(table);
  Node* k_ref = ef.make_constant_reference(k, {});
  ExpressionSimplifier simplifier(env);
  EXPECT_EQ(simplifier(k_ref), i(1));
  // The table is changed in place and the simplifier is not told. Code that alters a table must
  // clear the memo or take a new simplifier to see the new value.
  table->default_value(i(2));
  EXPECT_EQ(simplifier(k_ref), i(1));
  simplifier.clear_memoization();
  EXPECT_EQ(simplifier(k_ref), i(2));
}

// The false side of an equivalence is negated and the negation simplified by
// the walker itself, so a derived evaluator's own rules apply to it.
TEST_F(ExpressionSimplifierTest, EquivalenceNegationGoesThroughTheDerivedWalker) {
  class Evaluator : public ExpressionSimplifier {
   public:
    Evaluator(Environment& env, Node* marker) : ExpressionSimplifier(env), marker(marker) {}
    // Replaces the negation of a fluent reference by the marker and leaves other negations to the
    // inherited rule, so the result reveals which version of walk_not was called.
    Node* walk_not(Node* n) const override {
      return expression_kind(n->child(0)) == FLUENT_REFERENCE ? marker
                                                              : ExpressionSimplifier::walk_not(n);
    }
    Node* marker;
  } evaluator(env, z);
  // The equivalence of y and false becomes not y, and the override turns that into z. A base class
  // that returned the negation without walking it would give not y. In the line below the negated
  // part is a conjunction, so the inherited rule applies and the negation stays.
  EXPECT_EQ(evaluator(ef.make_iff(y, fls)), z);
  EXPECT_EQ(evaluator(ef.make_iff(fls, ef.make_and(x, y))), ef.make_not(ef.make_and(x, y)));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
