/*
 * Tests the factory that builds LTL expression nodes: which calls return the same node, how nodes
 * print, and how kind tests and typed accessors treat nodes of other kinds. Nodes are interned by
 * kind and content, so much of the checking compares pointers, whereas variables are told apart by
 * identity and not by name. Two small pieces used beside the factory, the choice of unused
 * variable names and the text of LtlEncoderError, are tested at the end.
 */
#include "encoders/ltl_expression_factory.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/variable.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/types/builtin_types.hpp"

namespace ridaz {
namespace ltl {
namespace {

std::string text(Node* n) {
  std::ostringstream os;
  os << print_ltl_expression{n};
  return os.str();
}

class LtlFactoryTest : public ::testing::Test {
 protected:
  // Every call makes a new variable, so asking twice for "p" gives two unequal nodes. Tests that
  // need the same operand again must keep the pointer.
  Node* var(const std::string& name) {
    return f.make_variable_reference(f.make_variable(name, env.model_factory->make_boolean_type()));
  }

  Environment env;
  LtlExpressionFactory f;
};

TEST_F(LtlFactoryTest, NodesBuiltAlikeAreOneNode) {
  Node* p = var("p");
  Node* q = var("q");
  EXPECT_EQ(f.make_and(p, q), f.make_and(p, q));
  // Operand order is part of a node's identity; the factory does not reorder commutative operands.
  EXPECT_NE(f.make_and(p, q), f.make_and(q, p));
  // Rationals are compared by value, so 2/4 and 1/2 share a node. The integer 2 and the rational 2
  // stay apart, as they are different kinds and print as 2 and f'2/1.
  EXPECT_EQ(f.make_rational_constant(rational(1) / rational(2)),
            f.make_rational_constant(rational(2) / rational(4)));
  EXPECT_NE(f.make_rational_constant(rational(2)), f.make_integer_constant(integer(2)));
  EXPECT_EQ(f.make_instance_constant("hall"), f.make_instance_constant("hall"));
  // Equality and equivalence are different kinds with one text.
  EXPECT_NE(f.make_iff(p, q), f.make_equals(p, q));
  EXPECT_EQ(text(f.make_iff(p, q)), text(f.make_equals(p, q)));
  EXPECT_TRUE(f.is_iff(f.make_iff(p, q)));
  EXPECT_TRUE(f.is_equals(f.make_equals(p, q)));
}

TEST_F(LtlFactoryTest, VariablesAreNeverShared) {
  Variable* a = f.make_variable("v", env.model_factory->make_integer_type());
  Variable* b = f.make_variable("v", env.model_factory->make_integer_type());
  EXPECT_NE(a, b);
  EXPECT_NE(f.make_variable_reference(a), f.make_variable_reference(b));
  // The reference is interned per variable: one variable always leads to one reference node, while
  // a namesake leads to another that prints the same.
  EXPECT_EQ(f.make_variable_reference(a), f.make_variable_reference(a));
  EXPECT_EQ(text(f.make_variable_reference(a)), text(f.make_variable_reference(b)));
  EXPECT_EQ(f.get_variable_from_reference(f.make_variable_reference(a)), a);

  Variable copy(*a);
  EXPECT_EQ(copy.name(), "v");
  EXPECT_EQ(copy.type(), a->type());
  // The type is changed in place on the variable, so the comparison between the copy's type and
  // the original's has to come before this call.
  a->change_type(env.model_factory->make_rational_type());
  EXPECT_TRUE(a->type()->is_rational());
  std::ostringstream os;
  os << *a;
  EXPECT_EQ(os.str(), "v");
}

TEST_F(LtlFactoryTest, ListsOfAnyLength) {
  Node* p = var("p");
  Node* q = var("q");
  Node* r = var("r");
  // Pointers to member functions let one loop run the same checks on all four list kinds; each row
  // pairs a maker with its kind test and the text for three operands.
  struct Case {
    Node* (LtlExpressionFactory::*make)(const std::vector<Node*>&);
    bool (LtlExpressionFactory::*is)(Node*) const noexcept;
    std::string three;
  };
  const Case cases[] = {
      {&LtlExpressionFactory::make_and, &LtlExpressionFactory::is_and, "(p & q & r)"},
      {&LtlExpressionFactory::make_or, &LtlExpressionFactory::is_or, "(p | q | r)"},
      {&LtlExpressionFactory::make_times, &LtlExpressionFactory::is_times, "(p * q * r)"},
      {&LtlExpressionFactory::make_plus, &LtlExpressionFactory::is_plus, "(p + q + r)"},
  };
  for (const Case& c : cases) {
    // An empty list keeps its kind, has no children and prints as nothing. The factory supplies no
    // neutral element, so a caller that wants TRUE or 0 in the model must build that constant
    // itself.
    Node* none = (f.*c.make)({});
    EXPECT_TRUE((f.*c.is)(none));
    EXPECT_EQ(none->num_children, 0u);
    EXPECT_EQ(text(none), "");
    // A single operand is still wrapped in a node of the list's kind; only the printed text drops
    // the parentheses and looks like the bare operand.
    Node* one = (f.*c.make)({p});
    EXPECT_TRUE((f.*c.is)(one));
    EXPECT_EQ(text(one), "p");
    // Three operands make one flat node with a single pair of parentheses. Nesting is kept as
    // built: a list holding (p, q) and r has a first child with 2 children and is not merged into
    // a list of three.
    EXPECT_EQ(text((f.*c.make)({p, q, r})), c.three);
    // Nested lists stay nested.
    EXPECT_EQ((f.*c.make)({(f.*c.make)({p, q}), r})->child(0)->num_children, 2u);
  }
}

TEST_F(LtlFactoryTest, TextOfEveryKind) {
  Node* p = var("p");
  Node* q = var("q");
  Node* v = var("v");
  // Some texts differ from the call that made them: unary minus prints as a product with -1, and a
  // rational keeps its denominator even when it is 1. The next value of a term prints as next(v),
  // while the temporal operator on a formula prints as (X p).
  const std::vector<std::pair<Node*, std::string>> cases = {
      {f.make_not(p), "!p"},
      {f.make_not(f.make_and(p, q)), "!(p & q)"},
      {f.make_or(p, q), "(p | q)"},
      {f.make_imply(p, q), "(p -> q)"},
      {f.make_equals(p, q), "(p = q)"},
      {f.make_lt(p, q), "(p < q)"},
      {f.make_le(p, q), "(p <= q)"},
      {f.make_gt(p, q), "(p > q)"},
      {f.make_ge(p, q), "(p >= q)"},
      {f.make_times(p, q), "(p * q)"},
      {f.make_plus(p, q), "(p + q)"},
      {f.make_div(p, q), "(p / q)"},
      {f.make_minus(p, q), "(p - q)"},
      {f.make_unary_minus(v), "(v * -1)"},
      {f.make_boolean_constant(true), "TRUE"},
      {f.make_boolean_constant(false), "FALSE"},
      {f.make_rational_constant(rational(1) / rational(2)), "f'1/2"},
      {f.make_rational_constant(rational(-3) / rational(4)), "f'-3/4"},
      {f.make_rational_constant(rational(2)), "f'2/1"},
      {f.make_integer_constant(integer(2)), "2"},
      {f.make_integer_constant(integer(-5)), "-5"},
      {f.make_instance_constant("hall"), "hall"},
      {f.make_next(v), "next(v)"},
      {f.make_x(p), "(X p)"},
      {f.make_g(f.make_x(p)), "(G (X p))"},
      {f.make_f(p), "(F p)"},
      {f.make_u(p, q), "(p U q)"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.first), c.second);
}

TEST_F(LtlFactoryTest, KindTestsAndAccessors) {
  Node* zero_i = f.make_integer_constant(integer(0));
  Node* zero_r = f.make_rational_constant(rational(0));
  Node* one = f.make_integer_constant(integer(1));
  Node* t = f.make_boolean_constant(true);
  Node* v = var("v");
  Node* hall = f.make_instance_constant("hall");
  // Zero is recognised in both number kinds, and the test answers false for booleans and variables
  // instead of throwing, so it can be asked of any of these nodes.
  EXPECT_TRUE(f.is_zero(zero_i));
  EXPECT_TRUE(f.is_zero(zero_r));
  EXPECT_FALSE(f.is_zero(one));
  EXPECT_FALSE(f.is_zero(t));
  EXPECT_FALSE(f.is_zero(v));
  // Instance names count as constants alongside numbers and booleans, although they print as bare
  // words just as variables do.
  for (Node* c : {zero_i, zero_r, t, hall}) EXPECT_TRUE(f.is_constant(c));
  EXPECT_FALSE(f.is_constant(v));
  EXPECT_TRUE(f.is_variable_reference(v));
  EXPECT_TRUE(f.is_boolean_constant(f.make_boolean_constant(false)));
  EXPECT_TRUE(f.get_boolean_constant(t));
  EXPECT_FALSE(f.get_boolean_constant(f.make_boolean_constant(false)));
  EXPECT_EQ(f.get_integer_constant(one), integer(1));
  EXPECT_EQ(f.get_rational_constant(zero_r), rational(0));
  EXPECT_EQ(f.get_instance_constant(hall), "hall");

  // Returns the message of the expected error, or a fixed text when the call succeeds, so a
  // missing refusal appears as a plain mismatch. An exception of another type passes through and
  // fails the test.
  auto refused = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const InvalidParameterError& e) {
      return e.what();
    }
    return "no error";
  };
  // Accessors do not convert between kinds: the integer 1 is refused where a rational is wanted,
  // so callers must test the kind first.
  EXPECT_EQ(refused([&] { f.get_rational_constant(one); }),
            "InvalidParameterError: A rational constant was expected");
  EXPECT_EQ(refused([&] { f.get_integer_constant(zero_r); }),
            "InvalidParameterError: An integer constant was expected");
  EXPECT_EQ(refused([&] { f.get_boolean_constant(zero_r); }),
            "InvalidParameterError: A boolean constant was expected");
  EXPECT_EQ(refused([&] { f.get_instance_constant(v); }),
            "InvalidParameterError: An instance constant was expected");
  EXPECT_EQ(refused([&] { f.get_variable_from_reference(hall); }),
            "InvalidParameterError: A variable reference was expected");
}

TEST(LtlFreshNames, CountFromZeroPastTakenNames) {
  std::unordered_set<std::string> used;
  // The name handed out is also added to the set, which is why the same request gives x, then x_0,
  // then x_1.
  EXPECT_EQ(get_fresh_variable_name("x", used), "x");
  EXPECT_EQ(get_fresh_variable_name("x", used), "x_0");
  EXPECT_EQ(get_fresh_variable_name("x", used), "x_1");
  // Counting restarts at 0 on each call and takes the first free suffix, so the hole at x_0 is
  // filled even though x_1 is already taken.
  std::unordered_set<std::string> gap{"x", "x_1"};
  EXPECT_EQ(get_fresh_variable_name("x", gap), "x_0");
  EXPECT_EQ(gap.count("x_0"), 1u);
}

TEST(LtlEncoderErrorText, KindThenMessage) {
  LtlEncoderError error("Fluent type not supported");
  // Text streamed in after construction is appended to the message, while the kind prefix stays in
  // front and appears once.
  error << ": more";
  EXPECT_STREQ(error.what(), "LtlEncoderError: Fluent type not supported: more");
}

}  // namespace
}  // namespace ltl
}  // namespace ridaz
