/*
 * These tests fix the contract of ExpressionFactory: asking twice for the same expression gives
 * the same node, so expressions can be compared by pointer. A node's identity comes from its kind,
 * its payload and its children in order, and several tests look at the payload and the children
 * separately. References to model objects are interned by object, not by name, and do not keep the
 * object alive, with the parameters of a forall as the exception. The getters check the node kind
 * first and report both a wrong kind and a dead object by exceptions, whose exact text is
 * compared.
 */
#include "model/expressions/expression_factory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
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

// The what() text of the E thrown by f, or a marker saying what happened.
template <class E, class F>
std::string error_text(F f) {
  // The outcome is always returned as text, so a missing exception or one of another type shows up
  // as a readable mismatch in the caller's EXPECT_EQ. An E is caught first, which also covers
  // types derived from it.
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong kind: ") + e.what();
  }
  return "no error";
}

// Each test gets a fresh environment, so node ids start at 0 and no node is left over from another
// test. The fixture owns one model object of each sort, which keeps references to them valid for
// the whole test.
class ExpressionFactoryTest : public ::testing::Test {
 protected:
  // Every call creates a new fluent object, even for a name used before. Tests rely on this to get
  // two distinct fluents with the same name, or one that dies at once when the result is not kept.
  std::shared_ptr<FluentImpl> make_fluent(const std::string& name) {
    return std::make_shared<FluentImpl>(*env.model_factory, name, boolean,
                                        std::vector<std::string>{});
  }

  // The environment is declared first, so it is constructed before the members that use it and
  // destroyed after them.
  Environment env;
  ExpressionFactory& ef = env.expression_factory;
  // This must stay ahead of `x` and `c`, because members are initialised in declaration order and
  // both are built with this type.
  std::shared_ptr<TypeBase> boolean = std::make_shared<BooleanTypeBase>();
  std::shared_ptr<UserTypeImpl> t = std::make_shared<UserTypeImpl>(env, "t", false);
  std::shared_ptr<FluentImpl> x = make_fluent("x");
  std::shared_ptr<ConstantImpl> c =
      std::make_shared<ConstantImpl>(*env.model_factory, "c", boolean, std::vector<std::string>{});
  std::shared_ptr<ParameterImpl> p = std::make_shared<ParameterImpl>("p", t);
  std::shared_ptr<InstanceImpl> i = std::make_shared<InstanceImpl>(*env.model_factory, "i", t);
  std::shared_ptr<ActionImpl> act =
      std::make_shared<ActionImpl>(env, "act", std::vector<std::string>{}, false);
};

TEST_F(ExpressionFactoryTest, NodesAreMadeInTheOrderOfTheirParts) {
  Node* start = ef.make_start_anchor();
  // A unary minus has no kind of its own: it is built as the product of the operand and -1, which
  // is why it has two children.
  Node* minus = ef.make_unary_minus(start);
  ASSERT_EQ(minus->num_children, 2u);
  // The start anchor is the first node of this environment and gets id 0. The constant then takes
  // 1 and the product 2, so a node is numbered after its parts.
  EXPECT_EQ(start->id, 0u);
  EXPECT_EQ(minus->child(1)->id, 1u);  // the constant -1 comes before the product
  EXPECT_EQ(minus->id, 2u);
  // Building the product by hand finds the existing node, and the operand order must match: the
  // start anchor first, then -1.
  EXPECT_EQ(minus, ef.make_times(start, ef.make_integer_constant(-1)));
  EXPECT_EQ(ef.get_integer_constant(minus->child(1)), integer(-1));
}

TEST_F(ExpressionFactoryTest, TwoOperandAndVectorFormsShareOnePayload) {
  Node* a = ef.make_boolean_constant(true);
  Node* b = ef.make_boolean_constant(false);
  // Both forms must reach the same node, otherwise equal expressions would differ depending on how
  // a caller happened to build them.
  EXPECT_EQ(ef.make_and(a, b), ef.make_and(std::vector<Node*>{a, b}));
  EXPECT_EQ(ef.make_or(a, b), ef.make_or(std::vector<Node*>{a, b}));
  // The operands are booleans even for a sum: the factory builds the node without checking operand
  // types.
  EXPECT_EQ(ef.make_plus(a, b), ef.make_plus(std::vector<Node*>{a, b}));
  EXPECT_EQ(ef.make_times(a, b), ef.make_times(std::vector<Node*>{a, b}));
  // Operand order is part of the identity; no reordering is done for commutative operators.
  EXPECT_NE(ef.make_and(a, b), ef.make_and(b, a));

  // An empty conjunction is a real node without children and is not replaced by the constant true.
  Node* empty = ef.make_and(std::vector<Node*>{});
  EXPECT_TRUE(ef.is_and(empty));
  EXPECT_EQ(empty->num_children, 0u);
  Node* single = ef.make_and(std::vector<Node*>{a});
  // A conjunction of one operand stays a conjunction and does not collapse into the operand, so
  // code that walks expressions has to cope with one child.
  EXPECT_NE(single, a);
  EXPECT_TRUE(ef.is_and(single));
  EXPECT_EQ(single->num_children, 1u);

  // Nested operators are kept as built.
  Node* nested = ef.make_and(ef.make_and(a, b), a);
  // Flattening would give three children here; the inner conjunction is kept as the first of two.
  EXPECT_EQ(nested->num_children, 2u);
}

TEST_F(ExpressionFactoryTest, LeavesAreUnique) {
  // Anchors carry no data, so one node of each kind is enough for the environment.
  EXPECT_EQ(ef.make_start_anchor(), ef.make_start_anchor());
  EXPECT_EQ(ef.make_end_anchor(), ef.make_end_anchor());
  EXPECT_EQ(ef.make_duration_anchor(), ef.make_duration_anchor());
  EXPECT_EQ(ef.make_time_anchor(), ef.make_time_anchor());
  EXPECT_EQ(ef.make_boolean_constant(true), ef.make_boolean_constant(true));
  EXPECT_NE(ef.make_boolean_constant(true), ef.make_boolean_constant(false));
  EXPECT_TRUE(ef.get_boolean_constant(ef.make_boolean_constant(true)));
  EXPECT_FALSE(ef.get_boolean_constant(ef.make_boolean_constant(false)));
}

TEST_F(ExpressionFactoryTest, NumericConstantsAreInternedByKindAndValue) {
  // Rationals are reduced, so 2/4 is the same value as 1/2 and finds the same node.
  EXPECT_EQ(ef.make_rational_constant(rational(1, 2)), ef.make_rational_constant(rational(2, 4)));
  // The kind counts as well as the value: the rational 1 and the integer 1 are different nodes,
  // and code that compares by pointer must not mix them.
  EXPECT_NE(ef.make_rational_constant(rational(1)), ef.make_integer_constant(integer(1)));
  EXPECT_NE(ef.make_rational_constant(rational(3)), ef.make_rational_constant(rational(-3)));
  EXPECT_EQ(ef.make_integer_constant(integer(7)), ef.make_integer_constant(integer(7)));
  EXPECT_NE(ef.make_integer_constant(integer(7)), ef.make_integer_constant(integer(-7)));
  EXPECT_EQ(ef.get_rational_constant(ef.make_rational_constant(rational(5, 2))), rational(5, 2));
  // An integral value stays a rational constant.
  EXPECT_TRUE(ef.is_rational_constant(ef.make_rational_constant(rational(4))));

  // Many fractions of one whole part: each is its own node, found again.
  std::vector<Node*> fractions;
  // Apart from 1/1, these values all have the whole part 0, so a lookup that relied on the whole
  // part alone would confuse them.
  for (int k = 1; k <= 500; ++k) fractions.push_back(ef.make_rational_constant(rational(1, k)));
  for (int k = 1; k <= 500; ++k) {
    // The same value is written with both signs negative: -1/-3 is normalised to 1/3 and must find
    // the node made in the first loop.
    Node* again = ef.make_rational_constant(rational(integer(-1), integer(-k)));
    ASSERT_EQ(again, fractions[k - 1]);
    // Reading the value back guards against a lookup that returns some other fraction's node.
    ASSERT_EQ(ef.get_rational_constant(again), rational(1, k));
  }
  for (int k = 1; k < 500; ++k) ASSERT_NE(fractions[k - 1], fractions[k]);
}

TEST_F(ExpressionFactoryTest, IntervalsSharePayloadsByEnds) {
  Node* a = ef.make_integer_constant(1);
  Node* b = ef.make_integer_constant(2);
  Node* closed = ef.make_closed_interval(a, b);
  Node* point = ef.make_point_interval(a);
  // The payload holds the closedness of the ends and not the ends themselves, which are children.
  // [1, 2] and the point at 1 therefore share a payload yet are different nodes.
  EXPECT_EQ(closed->payload, point->payload);
  EXPECT_NE(closed, point);
  // A point interval also counts as closed, so code that treats the two differently has to test
  // for the point first.
  EXPECT_TRUE(ef.is_closed_interval(point));
  EXPECT_TRUE(ef.is_point_interval(point));
  Node* closed_same = ef.make_closed_interval(a, a);
  EXPECT_TRUE(ef.is_closed_interval(closed_same));
  // An interval from 1 to 1 covers the same instant but is not a point interval. The way it was
  // built decides, not the values of its ends.
  EXPECT_FALSE(ef.is_point_interval(closed_same));

  // The four flags are the expected answers of the matching tests; in each row exactly one of them
  // is true.
  struct Case {
    Node* node;
    bool open, closed, left_open, right_open;
  };
  const std::vector<Case> cases = {
      {ef.make_open_interval(a, b), true, false, false, false},
      {ef.make_closed_interval(a, b), false, true, false, false},
      {ef.make_left_open_interval(a, b), false, false, true, false},
      {ef.make_right_open_interval(a, b), false, false, false, true},
  };
  for (const Case& k : cases) {
    // A half-open interval does not count as open: is_open_interval holds only when both ends are
    // excluded.
    EXPECT_EQ(ef.is_open_interval(k.node), k.open);
    EXPECT_EQ(ef.is_closed_interval(k.node), k.closed);
    EXPECT_EQ(ef.is_left_open_interval(k.node), k.left_open);
    EXPECT_EQ(ef.is_right_open_interval(k.node), k.right_open);
    EXPECT_FALSE(ef.is_point_interval(k.node));
    const auto* payload = static_cast<const IntervalPayload*>(k.node->payload);
    // The names tell which end is open, so the flags cross over: a right-open [1, 2) is closed on
    // the left, and a left-open (1, 2] is closed on the right.
    EXPECT_EQ(payload->left_closed, k.closed || k.right_open);
    EXPECT_EQ(payload->right_closed, k.closed || k.left_open);
  }
}

TEST_F(ExpressionFactoryTest, InAssignAcceptsOnlyDurationAndClosedInterval) {
  Node* duration = ef.make_duration_anchor();
  Node* a = ef.make_integer_constant(1);
  Node* b = ef.make_integer_constant(2);
  Node* in_assign = ef.make_in_assign(duration, ef.make_closed_interval(a, b));
  EXPECT_TRUE(ef.is_in_assign(in_assign));
  EXPECT_EQ(in_assign->child(0), duration);
  // A point interval is accepted too, since it is a closed interval with a single value.
  EXPECT_TRUE(ef.is_in_assign(ef.make_in_assign(duration, ef.make_point_interval(a))));

  // The start anchor is first made here, so its id is the newest one, and any node made after it
  // can be counted from there.
  const std::uint64_t nodes_before = ef.make_start_anchor()->id;
  EXPECT_EQ(error_text<InternalError>([&] {
              ef.make_in_assign(duration, ef.make_open_interval(a, b));
            }),
            "InternalError: Found an :in assign having non-compatible operands: (1, 2)");
  // The left operand is at fault this time, as the start anchor is not the duration, but the
  // message still prints the interval.
  EXPECT_EQ(error_text<InternalError>([&] {
              ef.make_in_assign(ef.make_start_anchor(), ef.make_closed_interval(a, b));
            }),
            "InternalError: Found an :in assign having non-compatible operands: [1, 2]");
  // Refused: no in-assign node was made (only the open interval is new).
  EXPECT_EQ(ef.make_time_anchor()->id, nodes_before + 2);
}

TEST_F(ExpressionFactoryTest, ContainsKeepsOptionalDurationAndLabel) {
  Node* e = ef.make_boolean_constant(true);
  Node* d = ef.make_integer_constant(3);
  // A null duration adds no child, so the number of children tells whether a duration was given.
  // The label is not a child in either case.
  Node* plain = ef.make_contains(e, nullptr, "");
  EXPECT_EQ(plain->num_children, 1u);
  EXPECT_EQ(ef.get_label_from_contains(plain), "");
  Node* timed = ef.make_contains(e, d, "l");
  ASSERT_EQ(timed->num_children, 2u);
  EXPECT_EQ(timed->child(0), e);
  EXPECT_EQ(timed->child(1), d);
  EXPECT_EQ(ef.get_label_from_contains(timed), "l");
  // The duration and the label are both part of the lookup, and the same three arguments lead to
  // the same node.
  EXPECT_EQ(ef.make_contains(e, d, "l"), timed);
}

TEST_F(ExpressionFactoryTest, TextPayloadsAreSeparatePerKind) {
  // Three kinds carry the same text "s". Their payloads must differ, because a payload belongs to
  // one kind even when the text is equal.
  Node* symbol = ef.make_unresolved_symbol("s", {});
  Node* label = ef.make_label_reference("s");
  Node* contains = ef.make_contains(symbol, nullptr, "s");
  EXPECT_NE(symbol->payload, label->payload);
  EXPECT_NE(label->payload, contains->payload);
  EXPECT_NE(symbol->payload, contains->payload);
  EXPECT_EQ(ef.make_unresolved_symbol("s", {}), symbol);
  // Arguments are children, so the symbol with an argument shares the payload of the bare symbol
  // while being another node.
  Node* applied = ef.make_unresolved_symbol("s", {label});
  EXPECT_EQ(applied->payload, symbol->payload);
  EXPECT_NE(applied, symbol);
  EXPECT_EQ(ef.get_name_from_unresolved_symbol(applied), "s");
  EXPECT_EQ(ef.get_name_from_label_reference(label), "s");
}

TEST_F(ExpressionFactoryTest, ModelReferencesAreInternedPerObject) {
  // The second fluent has the same name and type as `x`, so only the object itself can tell the
  // two apart.
  std::shared_ptr<FluentImpl> other_x = make_fluent("x");
  Node* xr = ef.make_fluent_reference(x, {});
  EXPECT_EQ(ef.make_fluent_reference(x, {}), xr);
  EXPECT_NE(ef.make_fluent_reference(other_x, {}), xr);  // same name, other object
  Node* xi = ef.make_fluent_reference(x, {ef.make_instance_reference(i)});
  // The payload identifies the fluent and the arguments are children: the references with and
  // without an argument differ as nodes but lead back to the same object.
  EXPECT_EQ(xi->payload, xr->payload);
  EXPECT_EQ(ef.get_fluent_from_reference(xi), x);
  EXPECT_EQ(ef.get_constant_from_reference(ef.make_constant_reference(c, {})), c);
  EXPECT_EQ(ef.get_parameter_from_reference(ef.make_parameter_reference(p)), p);
  EXPECT_EQ(ef.get_instance_from_reference(ef.make_instance_reference(i)), i);
  EXPECT_EQ(ef.make_parameter_reference(p), ef.make_parameter_reference(p));
  EXPECT_EQ(ef.make_instance_reference(i), ef.make_instance_reference(i));
}

TEST_F(ExpressionFactoryTest, ActionStatusIsWithAndWithoutInstance) {
  Node* bare = ef.make_action_status_is(act, "s");
  // Passing a null instance is the same as using the form without one, so both calls share a node.
  EXPECT_EQ(ef.make_action_status_is(nullptr, act, "s"), bare);
  EXPECT_EQ(ef.get_instance_from_action_status_is(bare), nullptr);
  EXPECT_EQ(ef.get_action_from_action_status_is(bare), act);
  EXPECT_EQ(ef.get_status_from_action_status_is(bare), "s");
  // The payload records whether an instance was given. This separates a node that never had one,
  // where the getter returns null, from one whose instance has died, where it throws.
  EXPECT_FALSE(static_cast<const ActionStatusIsPayload*>(bare->payload)->has_instance);

  Node* with_instance = ef.make_action_status_is(i, act, "s");
  EXPECT_NE(with_instance, bare);
  EXPECT_EQ(ef.get_instance_from_action_status_is(with_instance), i);
  // The status text is part of the identity, so another status of the same action is another node.
  EXPECT_NE(ef.make_action_status_is(act, "r"), bare);
  EXPECT_EQ(ef.make_action_status_is(i, act, "s"), with_instance);
}

TEST_F(ExpressionFactoryTest, ForallIsInternedPerParameterList) {
  auto q = std::make_shared<ParameterImpl>("q", t);
  Node* body = ef.make_boolean_constant(true);
  Node* pq = ef.make_forall({p, q}, {body});
  EXPECT_EQ(ef.make_forall({p, q}, {body}), pq);
  // The parameter list is kept in the payload and compared in order, so (q, p) differs from (p,
  // q), and so does the shorter list.
  EXPECT_NE(ef.make_forall({q, p}, {body})->payload, pq->payload);
  EXPECT_NE(ef.make_forall({p}, {body})->payload, pq->payload);
  // The body is held as children: the same parameters with an empty body give the same payload and
  // a node without children.
  Node* empty_body = ef.make_forall({p, q}, {});
  EXPECT_EQ(empty_body->payload, pq->payload);
  EXPECT_EQ(empty_body->num_children, 0u);
  EXPECT_EQ(ef.get_parameters_from_forall(pq),
            (std::vector<std::shared_ptr<ParameterImpl>>{p, q}));
}

TEST_F(ExpressionFactoryTest, QuantifiedParametersLiveAsLongAsTheFactory) {
  std::weak_ptr<ParameterImpl> weak;
  Node* forall = nullptr;
  {
    // The parameter's owner goes out of scope at the closing brace, so from then on nothing in
    // this test keeps it alive.
    auto v = std::make_shared<ParameterImpl>("v", t);
    weak = v;
    forall = ef.make_forall({v}, {});
  }
  // The forall holds a strong reference to its parameters, unlike the other model references,
  // whose objects can expire. Without it the getter below would have no object to return.
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(ef.get_parameters_from_forall(forall)[0]->name(), "v");
}

TEST_F(ExpressionFactoryTest, IsZeroAndIsConstant) {
  EXPECT_TRUE(ef.is_zero(ef.make_integer_constant(0)));
  EXPECT_TRUE(ef.is_zero(ef.make_rational_constant(rational(0))));
  // The zero is built from a double here and must be recognised like the exact one.
  EXPECT_TRUE(ef.is_zero(ef.make_rational_constant(rational(0.0))));
  EXPECT_FALSE(ef.is_zero(ef.make_rational_constant(rational(1, 1000))));
  EXPECT_FALSE(ef.is_zero(ef.make_integer_constant(1)));
  // The test is about numbers, so the constant false is not taken for zero.
  EXPECT_FALSE(ef.is_zero(ef.make_boolean_constant(false)));

  Node* xr = ef.make_fluent_reference(x, {});
  // A set constant counts as constant by its kind alone, even with a fluent reference among its
  // elements, so the answer does not promise that the elements are constant.
  EXPECT_TRUE(ef.is_constant(ef.make_set_constant({xr})));
  EXPECT_TRUE(ef.is_constant(ef.make_set_constant({})));
  EXPECT_TRUE(ef.is_constant(ef.make_boolean_constant(true)));
  EXPECT_TRUE(ef.is_constant(ef.make_boolean_constant(false)));
  EXPECT_TRUE(ef.is_constant(ef.make_integer_constant(2)));
  EXPECT_TRUE(ef.is_constant(ef.make_rational_constant(rational(2))));
  EXPECT_FALSE(ef.is_constant(xr));
  // An instance reference is not a constant in this sense, although it names a fixed object.
  EXPECT_FALSE(ef.is_constant(ef.make_instance_reference(i)));
}

// Every maker yields exactly the kind its name says, and each kind test
// accepts that kind only.
TEST_F(ExpressionFactoryTest, EachKindTestAcceptsItsOwnKindOnly) {
  using Test = bool (ExpressionFactory::*)(Node*) const;
  // The texts are keys that link this table to the one of nodes below. "constant" stands for
  // references to constant objects, which is a separate question from is_constant.
  const std::vector<std::pair<std::string, Test>> tests = {
      {"and", &ExpressionFactory::is_and},
      {"or", &ExpressionFactory::is_or},
      {"not", &ExpressionFactory::is_not},
      {"imply", &ExpressionFactory::is_imply},
      {"iff", &ExpressionFactory::is_iff},
      {"equals", &ExpressionFactory::is_equals},
      {"lt", &ExpressionFactory::is_lt},
      {"le", &ExpressionFactory::is_le},
      {"gt", &ExpressionFactory::is_gt},
      {"ge", &ExpressionFactory::is_ge},
      {"times", &ExpressionFactory::is_times},
      {"plus", &ExpressionFactory::is_plus},
      {"div", &ExpressionFactory::is_div},
      {"minus", &ExpressionFactory::is_minus},
      {"sqrt", &ExpressionFactory::is_sqrt},
      {"in", &ExpressionFactory::is_in},
      {"subset", &ExpressionFactory::is_subset},
      {"union", &ExpressionFactory::is_union},
      {"intersection", &ExpressionFactory::is_intersection},
      {"difference", &ExpressionFactory::is_difference},
      {"assign", &ExpressionFactory::is_assign},
      {"increase", &ExpressionFactory::is_increase},
      {"decrease", &ExpressionFactory::is_decrease},
      {"in_assign", &ExpressionFactory::is_in_assign},
      {"temporal_expression", &ExpressionFactory::is_temporal_expression},
      {"start", &ExpressionFactory::is_start_anchor},
      {"end", &ExpressionFactory::is_end_anchor},
      {"duration", &ExpressionFactory::is_duration_anchor},
      {"time", &ExpressionFactory::is_time_anchor},
      {"rational", &ExpressionFactory::is_rational_constant},
      {"integer", &ExpressionFactory::is_integer_constant},
      {"set_constant", &ExpressionFactory::is_set_constant},
      {"scoping", &ExpressionFactory::is_scoping},
      {"forall", &ExpressionFactory::is_forall},
      {"unresolved", &ExpressionFactory::is_unresolved_symbol},
      {"fluent", &ExpressionFactory::is_fluent_reference},
      {"constant", &ExpressionFactory::is_constant_reference},
      {"parameter", &ExpressionFactory::is_parameter_reference},
      {"instance", &ExpressionFactory::is_instance_reference},
      {"label", &ExpressionFactory::is_label_reference},
      {"contains", &ExpressionFactory::is_contains},
      {"action_status_is", &ExpressionFactory::is_action_status_is},
      {"boolean", &ExpressionFactory::is_boolean_constant},
  };
  Node* a = ef.make_integer_constant(1);
  Node* b = ef.make_integer_constant(2);
  // The duration anchor is kept in a variable because it appears both as a row of its own and as
  // the required left operand of the in-assign.
  Node* duration = ef.make_duration_anchor();
  // The vector forms of or and plus are used with one and three operands, so the kind must not
  // depend on the operand count. Both boolean values are listed because they are separate nodes of
  // one kind.
  const std::vector<std::pair<Node*, std::string>> nodes = {
      {ef.make_and(a, b), "and"},
      {ef.make_or({a}), "or"},
      {ef.make_not(a), "not"},
      {ef.make_imply(a, b), "imply"},
      {ef.make_iff(a, b), "iff"},
      {ef.make_equals(a, b), "equals"},
      {ef.make_lt(a, b), "lt"},
      {ef.make_le(a, b), "le"},
      {ef.make_gt(a, b), "gt"},
      {ef.make_ge(a, b), "ge"},
      {ef.make_times(a, b), "times"},
      {ef.make_plus({a, b, a}), "plus"},
      {ef.make_div(a, b), "div"},
      {ef.make_minus(a, b), "minus"},
      {ef.make_sqrt(a, b), "sqrt"},
      {ef.make_in(a, b), "in"},
      {ef.make_subset(a, b), "subset"},
      {ef.make_union(a, b), "union"},
      {ef.make_intersection(a, b), "intersection"},
      {ef.make_difference(a, b), "difference"},
      {ef.make_assign(a, b), "assign"},
      {ef.make_increase(a, b), "increase"},
      {ef.make_decrease(a, b), "decrease"},
      {ef.make_in_assign(duration, ef.make_closed_interval(a, b)), "in_assign"},
      {ef.make_temporal_expression(ef.make_point_interval(a), b), "temporal_expression"},
      {ef.make_start_anchor(), "start"},
      {ef.make_end_anchor(), "end"},
      {duration, "duration"},
      {ef.make_time_anchor(), "time"},
      {ef.make_rational_constant(rational(1)), "rational"},
      {a, "integer"},
      {ef.make_set_constant({a}), "set_constant"},
      {ef.make_scoping(a, b), "scoping"},
      {ef.make_forall({p}, {a}), "forall"},
      {ef.make_unresolved_symbol("u", {a}), "unresolved"},
      {ef.make_fluent_reference(x, {}), "fluent"},
      {ef.make_constant_reference(c, {a}), "constant"},
      {ef.make_parameter_reference(p), "parameter"},
      {ef.make_instance_reference(i), "instance"},
      {ef.make_label_reference("l"), "label"},
      {ef.make_contains(a, nullptr, ""), "contains"},
      {ef.make_action_status_is(act, "s"), "action_status_is"},
      {ef.make_boolean_constant(true), "boolean"},
      {ef.make_boolean_constant(false), "boolean"},
  };
  for (const auto& node : nodes) {
    for (const auto& test : tests) {
      // Each node goes through every test, and the answer must be true exactly when the keys
      // match. A test that accepts too much therefore fails as surely as one that refuses its own
      // kind.
      EXPECT_EQ((ef.*test.second)(node.first), test.first == node.second)
          << "is_" << test.first << " on a node made as " << node.second;
    }
  }
}

TEST_F(ExpressionFactoryTest, GettersRefuseOtherKinds) {
  Node* t_node = ef.make_boolean_constant(true);
  Node* two = ef.make_integer_constant(2);
  // The calls are stored as functions and run later inside error_text, where the exception can be
  // caught. Most rows use a node close to the expected one, such as a fluent reference where a
  // constant reference is wanted.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { ef.get_fluent_from_reference(t_node); }, "A fluent reference was expected"},
      {[&] { ef.get_constant_from_reference(ef.make_fluent_reference(x, {})); },
       "A constant reference was expected"},
      {[&] { ef.get_parameter_from_reference(ef.make_instance_reference(i)); },
       "A parameter reference was expected"},
      {[&] { ef.get_instance_from_reference(ef.make_parameter_reference(p)); },
       "An instance reference was expected"},
      {[&] { ef.get_boolean_constant(two); }, "A boolean constant was expected"},
      {[&] { ef.get_integer_constant(ef.make_rational_constant(rational(2))); },
       "An integer constant was expected"},
      {[&] { ef.get_rational_constant(two); }, "A rational constant was expected, got 2"},
      {[&] { ef.get_rational_constant(ef.make_and(t_node, two)); },
       "A rational constant was expected, got (true and 2)"},
      {[&] { ef.get_name_from_label_reference(ef.make_unresolved_symbol("l", {})); },
       "A label reference node was expected"},
      {[&] { ef.get_label_from_contains(ef.make_label_reference("l")); },
       "A contains node was expected"},
      {[&] { ef.get_instance_from_action_status_is(t_node); },
       "An 'action status is' node was expected"},
      {[&] { ef.get_action_from_action_status_is(t_node); },
       "An 'action status is' node was expected"},
      {[&] { ef.get_status_from_action_status_is(t_node); },
       "An 'action status is' node was expected"},
      {[&] { ef.get_parameters_from_forall(t_node); }, "A 'forall' node was expected"},
      {[&] { ef.get_name_from_unresolved_symbol(ef.make_label_reference("l")); },
       "An unresolved symbol was expected"},
  };
  for (const auto& k : cases) {
    // The rational 2 is refused by the integer getter and the integer 2 by the rational one: no
    // conversion takes place. The rational getter also prints the offending node, so its rows
    // include text such as "(true and 2)".
    EXPECT_EQ(error_text<InvalidParameterError>(k.first), "InvalidParameterError: " + k.second);
  }
}

TEST_F(ExpressionFactoryTest, GettersReportDeadObjects) {
  const std::string expired = "InternalError: Trying to lock an expired weak_ptr!";
  // The fluent is a temporary that dies at the end of this statement, so the node refers to a dead
  // object from the start. The parameter and instance below are handled the same way.
  Node* fluent_ref = ef.make_fluent_reference(make_fluent("gone"), {});
  auto dead_constant =
      std::make_shared<ConstantImpl>(*env.model_factory, "d", boolean, std::vector<std::string>{});
  Node* constant_ref = ef.make_constant_reference(dead_constant, {});
  // Dropping the last owner here also shows that the factory did not take a share when the
  // reference was made.
  dead_constant.reset();
  Node* parameter_ref = ef.make_parameter_reference(std::make_shared<ParameterImpl>("z", t));
  Node* instance_ref =
      ef.make_instance_reference(std::make_shared<InstanceImpl>(*env.model_factory, "j", t));
  auto dead_action = std::make_shared<ActionImpl>(env, "b", std::vector<std::string>{}, false);
  auto dead_instance = std::make_shared<InstanceImpl>(*env.model_factory, "k", t);
  // This node refers to two objects, and both are released below, so each of its object getters
  // has to detect the loss by itself.
  Node* status = ef.make_action_status_is(dead_instance, dead_action, "s");
  dead_action.reset();
  dead_instance.reset();

  EXPECT_EQ(error_text<InternalError>([&] { ef.get_fluent_from_reference(fluent_ref); }), expired);
  EXPECT_EQ(error_text<InternalError>([&] { ef.get_constant_from_reference(constant_ref); }),
            expired);
  EXPECT_EQ(error_text<InternalError>([&] { ef.get_parameter_from_reference(parameter_ref); }),
            expired);
  EXPECT_EQ(error_text<InternalError>([&] { ef.get_instance_from_reference(instance_ref); }),
            expired);
  EXPECT_EQ(error_text<InternalError>([&] { ef.get_action_from_action_status_is(status); }),
            expired);
  // The instance was given and has died, so this throws instead of returning the null used for a
  // status without an instance.
  EXPECT_EQ(error_text<InternalError>([&] { ef.get_instance_from_action_status_is(status); }),
            expired);
  // The status is plain text stored with the node, so it stays readable after the action and the
  // instance are gone.
  EXPECT_EQ(ef.get_status_from_action_status_is(status), "s");
}

TEST_F(ExpressionFactoryTest, StalePayloadNeverConfusesALaterObject) {
  // The first fluent is dead before the second is created, but its node remains in the factory. A
  // lookup by name alone would find that stale node for the new fluent.
  Node* old_ref = ef.make_fluent_reference(make_fluent("x"), {});
  std::shared_ptr<FluentImpl> fresh = make_fluent("x");
  Node* new_ref = ef.make_fluent_reference(fresh, {});
  EXPECT_NE(old_ref, new_ref);
  // The new reference must lead to the living fluent; resolving to the old entry would end in the
  // expired pointer error.
  EXPECT_EQ(ef.get_fluent_from_reference(new_ref), fresh);
}

// This needs two environments side by side, so it does not use the fixture, which provides one.
TEST(ExpressionFactoryEnvironments, TwoEnvironmentsShareNoNodes) {
  Environment first;
  Environment second;
  EXPECT_NE(first.expression_factory.make_boolean_constant(true),
            second.expression_factory.make_boolean_constant(true));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
