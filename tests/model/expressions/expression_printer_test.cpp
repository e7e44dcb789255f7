/*
 * Checks the exact text that streaming print_expression writes for expression nodes, and the
 * shortened text that expression_excerpt returns. A shared fixture builds one environment with a
 * few fluents, parameters and ready-made nodes, and the tests combine these through the factory
 * and compare the result with literal strings. Tests of complete output go through text(), while
 * those that inspect what was written before a failure stream into their own buffer. The remaining
 * tests cover nodes used twice, very deep nesting and cuts at a length limit.
 */
#include "model/expressions/print_expression.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

// An exception thrown while printing passes straight through and the partial text is lost with the
// local stream, so tests that check partial output don't use this helper.
std::string text(Node* n) {
  std::ostringstream os;
  os << print_expression{n};
  return os.str();
}

// Members are initialised in declaration order and later ones use earlier ones, so reordering them
// can read an object before it exists. The model objects are held here by shared_ptr because a
// reference node does not keep its fluent alive: once the last owner is gone, printing the node
// throws.
class ExpressionPrinterTest : public ::testing::Test {
 protected:
  // Reads env and boolean, so a member initialised through it must be declared after both. The
  // caller has to keep the returned pointer for as long as nodes that refer to the fluent are
  // printed.
  std::shared_ptr<FluentImpl> fluent(const std::string& name) {
    return std::make_shared<FluentImpl>(*env.model_factory, name, boolean,
                                        std::vector<std::string>{});
  }

  Environment env;
  ExpressionFactory& ef = env.expression_factory;
  std::shared_ptr<TypeBase> boolean = std::make_shared<BooleanTypeBase>();
  std::shared_ptr<UserTypeImpl> t = std::make_shared<UserTypeImpl>(env, "t", false);
  std::shared_ptr<FluentImpl> x_fluent = fluent("x");
  std::shared_ptr<FluentImpl> y_fluent = fluent("y");
  // Made with an empty list, yet printed below both as "f(a, b)" and as "f": the text follows the
  // arguments held by the node.
  std::shared_ptr<FluentImpl> f_fluent = fluent("f");
  std::shared_ptr<ParameterImpl> a_param = std::make_shared<ParameterImpl>("a", t);
  std::shared_ptr<ParameterImpl> b_param = std::make_shared<ParameterImpl>("b", t);
  std::shared_ptr<ParameterImpl> p = std::make_shared<ParameterImpl>("p", t);
  std::shared_ptr<ParameterImpl> q = std::make_shared<ParameterImpl>("q", t);
  std::shared_ptr<ConstantImpl> c =
      std::make_shared<ConstantImpl>(*env.model_factory, "c", boolean, std::vector<std::string>{});
  std::shared_ptr<InstanceImpl> i = std::make_shared<InstanceImpl>(*env.model_factory, "i", t);
  std::shared_ptr<ActionImpl> act =
      std::make_shared<ActionImpl>(env, "act", std::vector<std::string>{}, false);

  // Nodes are plain pointers that the fixture never deletes, and the tests freely reuse them
  // inside larger expressions.
  Node* x = ef.make_fluent_reference(x_fluent, {});
  Node* y = ef.make_fluent_reference(y_fluent, {});
  Node* a = ef.make_parameter_reference(a_param);
  Node* b = ef.make_parameter_reference(b_param);
  Node* start = ef.make_start_anchor();
  Node* end = ef.make_end_anchor();
  Node* one = ef.make_integer_constant(1);
  Node* ten = ef.make_integer_constant(10);
};

TEST_F(ExpressionPrinterTest, TextOfEveryKind) {
  // The interval from start to end is the one shortened to "all", keeping its brackets. The order
  // matters: end to start prints in full as "[end, start]".
  Node* all = ef.make_closed_interval(start, end);
  // Some pairs pin choices that are easy to break. A whole rational keeps ".0", so 3 as a rational
  // differs from the integer 3; iff prints like equals; and unary minus prints as a product with
  // -1. In a forall each body expression is followed by ";" and a space precedes ")", which is why
  // the empty one is "forall ( ) {}".
  const std::vector<std::pair<Node*, std::string>> cases = {
      // The documented examples.
      {ef.make_plus({x, one, y}), "(x + 1 + y)"},
      {ef.make_unary_minus(x), "(x * -1)"},
      {all, "[all]"},
      {ef.make_open_interval(start, end), "(all)"},
      {ef.make_left_open_interval(start, ten), "(start, 10]"},
      {ef.make_point_interval(end), "[end]"},
      {ef.make_temporal_expression(all, ef.make_equals(x, ef.make_boolean_constant(true))),
       "[all] (x == true)"},
      {ef.make_fluent_reference(f_fluent, {a, b}), "f(a, b)"},
      {ef.make_contains(x, y, "l"), "x contains [y] l:"},
      {ef.make_forall({p}, {x}), "forall (t p ) {x;}"},
      {ef.make_unresolved_symbol("g", {}), "unresolved<g>"},
      {ef.make_unresolved_symbol("g", {a}), "unresolved<g>(a)"},
      {ef.make_action_status_is(act, "s"), "act.action_status_is(s)"},
      {ef.make_action_status_is(i, act, "s"), "i.act.action_status_is(s)"},
      {ef.make_rational_constant(rational(3)), "3.0"},
      {ef.make_rational_constant(rational(-3)), "-3.0"},
      {ef.make_rational_constant(rational(5, 2)), "5/2"},
      {ef.make_integer_constant(3), "3"},
      // Every other kind and the edge cases.
      {ef.make_rational_constant(rational(1, 3)), "1/3"},
      {ef.make_rational_constant(rational(2)), "2.0"},
      {ef.make_integer_constant(2), "2"},
      {ef.make_integer_constant(-12), "-12"},
      {ef.make_and(x, y), "(x and y)"},
      {ef.make_and({x}), "(x)"},
      {ef.make_and({}), "()"},
      {ef.make_or({x, y, x}), "(x or y or x)"},
      {ef.make_times(x, y), "(x * y)"},
      {ef.make_plus({}), "()"},
      {ef.make_not(x), "(not x)"},
      {ef.make_imply(x, y), "(x implies y)"},
      {ef.make_equals(x, y), "(x == y)"},
      {ef.make_iff(x, y), "(x == y)"},
      {ef.make_lt(x, y), "(x < y)"},
      {ef.make_le(x, y), "(x <= y)"},
      {ef.make_gt(x, y), "(x > y)"},
      {ef.make_ge(x, y), "(x >= y)"},
      {ef.make_div(x, y), "(x / y)"},
      {ef.make_minus(x, y), "(x - y)"},
      {ef.make_sqrt(x, ef.make_integer_constant(2)), "(sqrt(x, 2))"},
      {ef.make_assign(x, y), "(x := y)"},
      {ef.make_increase(x, y), "(x :+= y)"},
      {ef.make_decrease(x, y), "(x :-= y)"},
      {ef.make_in_assign(ef.make_duration_anchor(), ef.make_closed_interval(one, ten)),
       "(duration :in [1, 10])"},
      {ef.make_in(x, y), "(x in y)"},
      {ef.make_subset(x, y), "(x subset y)"},
      {ef.make_union(x, y), "(x union y)"},
      {ef.make_intersection(x, y), "(x intersection y)"},
      {ef.make_difference(x, y), "(x \\ y)"},
      {ef.make_right_open_interval(start, ten), "[start, 10)"},
      {ef.make_closed_interval(end, start), "[end, start]"},
      {ef.make_open_interval(start, ten), "(start, 10)"},
      {ef.make_point_interval(ten), "[10]"},
      {ef.make_duration_anchor(), "duration"},
      {ef.make_time_anchor(), "#t"},
      {ef.make_scoping(ef.make_instance_reference(i), x), "i.x"},
      {ef.make_boolean_constant(false), "false"},
      {ef.make_fluent_reference(f_fluent, {}), "f"},
      {ef.make_constant_reference(c, {}), "c"},
      {ef.make_constant_reference(c, {a}), "c(a)"},
      {a, "a"},
      {ef.make_label_reference("l"), "start(l)"},
      {ef.make_contains(x, nullptr, ""), "x contains"},
      {ef.make_contains(x, nullptr, "l"), "x contains l:"},
      {ef.make_contains(x, y, ""), "x contains [y]"},
      {ef.make_set_constant({x, y}), "{x, y}"},
      {ef.make_set_constant({}), "{}"},
      {ef.make_forall({p, q}, {x, y}), "forall (t p, t q ) {x;y;}"},
      {ef.make_forall({}, {}), "forall ( ) {}"},
      {ef.make_not(ef.make_and(ef.make_or(x, y), ef.make_plus({ef.make_unary_minus(x), one}))),
       "(not ((x or y) and ((x * -1) + 1)))"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong text.
  for (const auto& k : cases) EXPECT_EQ(text(k.first), k.second);
}

TEST_F(ExpressionPrinterTest, UnknownKindFailsKeepingTheTextWritten) {
  NodeManager manager;
  // Payloads are built by hand here so that the kind can be a number the printer does not
  // recognise, one positive and one negative.
  ExpressionPayload bad(static_cast<ExpressionKind>(45));
  ExpressionPayload negative(static_cast<ExpressionKind>(-1));
  ExpressionPayload not_payload(NOT);
  for (ExpressionPayload* payload : {&bad, &negative}) {
    Node* leaf = manager.make_node(payload);
    // The bad leaf sits under a valid negation so that "(not " is already written when the printer
    // reaches it.
    Node* negation = manager.make_node(&not_payload, leaf);
    std::ostringstream os;
    try {
      os << print_expression{negation};
      ADD_FAILURE() << "no error";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), "InternalError: Unknown Node type Encountered in Expression Printing");
    }
    EXPECT_EQ(os.str(), "(not ");
  }
}

TEST_F(ExpressionPrinterTest, DeadReferencesFailKeepingTheTextWritten) {
  // The temporary returned by fluent() is the only owner and dies at the end of this statement,
  // leaving the node with an expired reference.
  Node* gone = ef.make_fluent_reference(fluent("gone"), {});
  std::ostringstream os;
  try {
    // The live operand comes first, so "(x and " reaches the stream before the second one fails.
    os << print_expression{ef.make_and(x, gone)};
    ADD_FAILURE() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "InternalError: Trying to lock an expired weak_ptr!");
  }
  EXPECT_EQ(os.str(), "(x and ");

  auto dead_action = std::make_shared<ActionImpl>(env, "b", std::vector<std::string>{}, false);
  Node* status = ef.make_action_status_is(dead_action, "s");
  // The action must be alive while the node is made; dropping its last owner only now makes the
  // later lock fail.
  dead_action.reset();
  EXPECT_THROW(text(status), InternalError);
}

TEST_F(ExpressionPrinterTest, SharedSubExpressionsPrintOncePerOccurrence) {
  // Both operands below are the same pointer, so a printer that skipped nodes it had already
  // visited would lose the second sum.
  Node* sum = ef.make_plus(x, one);
  EXPECT_EQ(text(ef.make_times(sum, sum)), "((x + 1) * (x + 1))");
}

TEST_F(ExpressionPrinterTest, DeepExpressionsPrintWithoutRecursion) {
  Node* e = x;
  // Deep enough that one call frame per level could exhaust the stack. The expected text has
  // 200000 * 5 + 1 + 200000 = 1200001 characters.
  const int depth = 200000;
  for (int k = 0; k < depth; ++k) e = ef.make_not(e);
  std::string expected;
  for (int k = 0; k < depth; ++k) expected += "(not ";
  expected += "x" + std::string(depth, ')');
  EXPECT_EQ(text(e), expected);
}

// Excerpts: the whole text when it fits, else its first characters and
// "..." (never half of a UTF-8 character), made without printing the rest.
TEST_F(ExpressionPrinterTest, ExcerptsCutLongTextsAfterTheLimit) {
  Node* deep = x;
  for (int k = 0; k < 1000000; ++k) deep = ef.make_not(deep);
  // Each accented letter takes two bytes, so this name is five bytes long but three characters.
  auto accented = fluent("\xc3\xa9t\xc3\xa9");  // "été"
  Node* wide = ef.make_and(ef.make_fluent_reference(accented, {}), y);
  struct Case {
    Node* node;
    // Counted in bytes, without the added dots. "(x and y)" has 9, so limit 9 returns it whole and
    // limit 8 gives "(x and y" plus "...". For the accented name, limit 2 would split the first
    // letter and falls back to "(", while limit 3 takes it whole.
    std::size_t limit;
    std::string excerpt;
  };
  const std::vector<Case> cases = {
      {ef.make_and(x, y), kExcerptLength, "(x and y)"},
      {ef.make_and(x, y), 9, "(x and y)"},
      {ef.make_and(x, y), 8, "(x and y..."},
      {ef.make_and(x, y), 3, "(x ..."},
      {wide, 2, "(..."},
      {wide, 3, "(\xc3\xa9..."},
  };
  for (Case const& c : cases) EXPECT_EQ(expression_excerpt(c.node, c.limit), c.excerpt) << c.limit;
  std::string deep_excerpt;
  while (deep_excerpt.size() < kExcerptLength) deep_excerpt += "(not ";
  // The loop adds five characters at a time and may overshoot, so the text is trimmed to the exact
  // limit.
  deep_excerpt.resize(kExcerptLength);
  // Called without a limit, which must behave as kExcerptLength.
  EXPECT_EQ(expression_excerpt(deep), deep_excerpt + "...");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
