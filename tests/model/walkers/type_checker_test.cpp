/*
 * Exercises expression type checking: which type a node gets, how numeric bounds are derived, when
 * two types are compatible, and what is thrown or warned when they are not. A fixture gives each
 * test a fresh environment with typed fluents to build expressions from; the checker types the
 * operands before the node that uses them and memoises the results. A range conflict ends in one
 * of two ways: a warning added to the environment's manager while the type is still produced, or
 * an error that leaves the failing node without a type.
 */
#include "model/walkers/type_checker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "model/factory_support.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::error_text;
using testing_support::parameter;

// Member order matters, because initialisers run from top to bottom and use earlier members: the
// references bind into env, and the instances need their user types. GoogleTest builds a new
// fixture for each test, so warnings and memoised types do not carry over.
class TypeCheckerTest : public ::testing::Test {
 protected:
  Environment env;
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& ef = env.expression_factory;
  ExpressionTypeChecker& checker = env.type_checker;
  // Has to stay above x and the other sample nodes: their initialisers call var(), which appends
  // here, and that must not happen before the vector is constructed.
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::shared_ptr<UserTypeImpl> vehicle = mf.make_user_type("Vehicle");
  std::shared_ptr<UserTypeImpl> truck = mf.make_user_type("Truck");
  std::shared_ptr<InstanceImpl> v1 = mf.make_instance("v1", vehicle);
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", truck);

  // Runs after the member initialisers and before the test body, so the tests see truck as a
  // subtype of vehicle. Some cases rely on that link to show that it does not make a Truck
  // acceptable where a Vehicle is required.
  void SetUp() override { truck->add_base_type(vehicle); }

  std::shared_ptr<IntegerTypeBase> ints(long lower, long upper) {
    return mf.make_integer_type(integer(lower), integer(upper));
  }
  std::shared_ptr<RationalTypeBase> rats(rational lower, rational upper) {
    return mf.make_rational_type(lower, upper);
  }

  // A reference to a fresh parameterless fluent of the given type.
  Node* var(const std::string& name, std::shared_ptr<TypeBase> type) {
    // The name ends up in the error texts that the tests compare, so renaming a fluent changes
    // expected messages. The member name plays no part: ints_0_9 prints as s.
    fluents_.push_back(mf.make_fluent(name, std::move(type), {}, {}));
    return ef.make_fluent_reference(fluents_.back(), {});
  }
  Node* i(long v) { return ef.make_integer_constant(integer(v)); }
  Node* r(rational v) { return ef.make_rational_constant(v); }
  Node* yes() { return ef.make_boolean_constant(true); }

  // The check happens here, so this throws for an ill-typed node and may add warnings. The text
  // carries the bounds, as in "integer [0, 10]", so one comparison covers both kind and range.
  std::string type_name(Node* n) { return checker(n)->reference_name(); }

  std::vector<std::string> warnings() const { return env.warning_manager.warnings(); }

  Node* x = var("x", ints(0, 10));
  Node* x7 = var("x7", ints(1, 7));
  Node* y = var("y", rats(rational(1, 2), rational(1)));
  // With a single bound, the flag says which end it is: true makes it the lower one, so z is 1 or
  // more; false, as in up_to_minus_5 below, makes it the upper one.
  Node* z = var("z", mf.make_integer_type(integer(1), true));
  Node* z5 = var("z5", ints(1, 5));
  Node* w = var("w", mf.make_rational_type());
  Node* b = var("b", mf.make_boolean_type());
  // The element ranges nest, 5 to 6 inside 0 to 9, so the set cases can show which range survives:
  // the union keeps [0, 9], and s2 intersected with s gives [5, 6]. Membership does not depend on
  // the range: 30 in s is still boolean. An empty set constant has type set(void), which gives way
  // to the other operand's type in a union.
  Node* ints_0_9 = var("s", mf.make_set_type(ints(0, 9)));
  Node* ints_5_6 = var("s2", mf.make_set_type(ints(5, 6)));
  Node* rationals = var("q", mf.make_set_type(mf.make_rational_type()));
};

// ------------------------------------------------------------ types and bounds

TEST_F(TypeCheckerTest, TypesAndBounds) {
  Node* whole = ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor());
  Node* effect = ef.make_assign(x, i(3));
  Node* condition = ef.make_lt(x, i(3));
  // The variable bound by the forall blocks. A block of bare conditions is boolean and can stand
  // inside an or; with an effect, a condition wrapped in a temporal expression, or no children at
  // all, it is void.
  auto p = parameter("p", vehicle);
  auto action = mf.make_action("go", {}, false, {}, {}, {});
  // Sums, differences and products take the extremes over the operands' bounds: x - x pairs 0 with
  // 10 for [-10, 10], ignoring that both sides are the same fluent, and x - z gives 10 - 1 = 9
  // above and no limit below. Zero times an unbounded operand counts as 0, hence [0, 0] for 0 * w.
  // Integer division truncates toward zero: 1 to 7 divided by -2 runs from -3.5 to -0.5 and
  // becomes [-3, 0]. Dividing by z5, which has a range and not one value, leaves the quotient
  // unbounded.
  const std::vector<std::pair<Node*, const char*>> cases = {
      {x, "integer [0, 10]"},
      {ef.make_plus(x, i(1)), "integer [1, 11]"},
      {ef.make_minus(x, x), "integer [-10, 10]"},
      {ef.make_times(x, x), "integer [0, 100]"},
      {ef.make_unary_minus(x), "integer [-10, 0]"},
      {ef.make_plus(x, y), "float [1/2, 11]"},
      {ef.make_times(x, z), "integer [0, infinity]"},
      {ef.make_minus(x, z), "integer [-infinity, 9]"},
      {ef.make_times(i(0), w), "float [0, 0]"},
      {ef.make_plus(w, i(1)), "float"},
      {ef.make_div(x, i(2)), "integer [0, 5]"},
      {ef.make_div(x7, i(2)), "integer [0, 3]"},
      {ef.make_div(x7, i(-2)), "integer [-3, 0]"},
      {ef.make_div(x, z5), "integer"},
      {ef.make_div(x, r(rational(1, 2))), "float [0, 20]"},
      {ef.make_plus(std::vector<Node*>{}), "integer"},
      {ef.make_times(std::vector<Node*>{}), "integer"},
      {ef.make_plus(std::vector<Node*>{x, i(1), y}), "float [3/2, 12]"},
      {ef.make_sqrt(x, i(0)), "float [0, infinity]"},
      {ef.make_sqrt(x, i(3)), "float [0, infinity]"},
      {i(3), "integer [3, 3]"},
      {r(rational(1, 2)), "float [1/2, 1/2]"},
      {yes(), "boolean"},
      {ef.make_boolean_constant(false), "boolean"},
      {ef.make_action_status_is(action, "running"), "boolean"},
      {ef.make_start_anchor(), "float"},
      {ef.make_duration_anchor(), "float"},
      {ef.make_time_anchor(), "float"},
      {ef.make_label_reference("l"), "float"},
      {condition, "boolean"},
      {ef.make_and(condition, b), "boolean"},
      {ef.make_not(b), "boolean"},
      {ef.make_equals(x, y), "boolean"},
      {ef.make_equals(y, x), "boolean"},
      {effect, "void"},
      {ef.make_in_assign(ef.make_duration_anchor(),
                         ef.make_closed_interval(i(1), ef.make_plus(x, i(2)))),
       "void"},
      {whole, "interval"},
      {ef.make_point_interval(y), "interval"},
      {ef.make_contains(whole, x, "l"), "interval"},
      {ef.make_temporal_expression(whole, condition), "boolean"},
      {ef.make_temporal_expression(whole, effect), "void"},
      {ef.make_forall({p}, {effect}), "void"},
      {ef.make_forall({p}, {condition, effect}), "void"},
      {ef.make_forall({p}, {ef.make_temporal_expression(whole, condition)}), "void"},
      {ef.make_forall({p}, {}), "void"},
      // A block of conditions is a condition.
      {ef.make_forall({p}, {condition, b}), "boolean"},
      {ef.make_or(b, ef.make_forall({p}, {condition})), "boolean"},
      {ef.make_parameter_reference(p), "Vehicle"},
      {ef.make_instance_reference(t1), "Truck"},
      {ef.make_scoping(ef.make_instance_reference(v1), x), "integer [0, 10]"},
      {ef.make_set_constant({ef.make_instance_reference(v1), ef.make_instance_reference(v1)}),
       "set(Vehicle)"},
      {ef.make_set_constant({}), "set(void)"},
      {ef.make_set_constant({i(1), i(1)}), "set(integer [1, 1])"},
      {ef.make_in(i(3), ints_0_9), "boolean"},
      {ef.make_in(i(30), ints_0_9), "boolean"},
      {ef.make_in(i(3), ef.make_set_constant({})), "boolean"},
      {ef.make_subset(ints_0_9, ints_5_6), "boolean"},
      {ef.make_union(ef.make_set_constant({}), ints_0_9), "set(integer [0, 9])"},
      {ef.make_union(ints_0_9, ef.make_set_constant({})), "set(integer [0, 9])"},
      {ef.make_union(ints_0_9, ints_5_6), "set(integer [0, 9])"},
      {ef.make_intersection(ints_5_6, ints_0_9), "set(integer [5, 6])"},
      {ef.make_difference(ints_0_9, ints_5_6), "set(integer [0, 9])"},
  };
  for (const auto& c : cases) {
    // The expected type doubles as the label of the case in a failure report.
    SCOPED_TRACE(c.second);
    EXPECT_EQ(type_name(c.first), c.second);
  }
}

TEST_F(TypeCheckerTest, TypesComeFromTheFactoryAndAreMemoised) {
  Node* sum = ef.make_plus(x, i(1));
  const std::shared_ptr<TypeBase>& first = checker(sum);
  // Compares pointers, not text: the factory hands back the same object for the same bounds, and 0
  // to 10 plus 1 gives 1 to 11.
  EXPECT_EQ(first.get(), static_cast<TypeBase*>(ints(1, 11).get()));
  // The checker returns a reference to its stored entry, so a second call has to yield the same
  // address.
  EXPECT_EQ(&checker(sum), &first);
  // Nothing checked x directly in this test; it was typed and kept as an operand of the sum.
  EXPECT_TRUE(checker.is_memoized(x));
  EXPECT_EQ(checker(yes()).get(), static_cast<TypeBase*>(mf.make_boolean_type().get()));
}

// Integer and boolean types are shared through the factory, but each checker has its own interval
// and void types. Across checkers, these two are recognised with is_interval() and is_void(), not
// by comparing pointers.
TEST_F(TypeCheckerTest, IntervalAndVoidTypesBelongToTheirChecker) {
  Node* interval = ef.make_point_interval(i(1));
  Node* effect = ef.make_assign(x, i(1));
  const auto interval_type = checker(interval);
  const auto void_type = checker(effect);
  EXPECT_TRUE(interval_type->is_interval());
  EXPECT_TRUE(void_type->is_void());
  EXPECT_FALSE(interval_type->is_finite_domain());
  EXPECT_FALSE(void_type->is_finite_domain());
  EXPECT_EQ(void_type->reference_name(), "void");
  ExpressionTypeChecker other(env);
  EXPECT_NE(other(interval), interval_type);
  EXPECT_NE(other(effect), void_type);
  // Both checkers work on one environment, and x has the type its fluent was given, so here the
  // pointers agree.
  EXPECT_EQ(other(x), checker(x));
}

// ------------------------------------------------------------ compatibility

struct Compatibility {
  const char* name;
  // The side that receives the value. The check is not symmetric: an integer range may go into a
  // rational target, but not the reverse.
  std::shared_ptr<TypeBase> target;
  std::shared_ptr<TypeBase> value;
  // Selects the range rule and the wording of the warning. True means a comparison: overlapping
  // ranges pass silently and disjoint ones pass with a warning. False means an assignment: a value
  // range inside the target passes silently, a partial overlap warns, and disjoint ranges are
  // incompatible.
  bool equality;
  bool compatible;
  std::string warning;  // empty: none
};

TEST_F(TypeCheckerTest, CompatibleOperands) {
  auto i0_10 = ints(0, 10);
  auto up_to_minus_5 = mf.make_integer_type(integer(-5), false);
  auto set_of = [&](std::shared_ptr<TypeBase> t) { return mf.make_set_type(std::move(t)); };
  // Void and interval types are obtained by checking a node of that sort. Assigning 1 stays within
  // x's range of 0 to 10, so this setup raises no warning of its own.
  const auto void_type = checker(ef.make_assign(x, i(1)));
  const auto interval_type = checker(ef.make_point_interval(i(1)));
  const std::string assignment = "Assignment operands bounds not compatible: ";
  const std::string equality = "Equality operands bounds not compatible: ";
  // For an assignment to 0 to 10, the value range 2 to 3 is silent, 0 to 20 warns, and 11 to 20 is
  // rejected although it misses by only one. Sets are treated differently: element ranges 0 to 3
  // and 5 to 6 are compatible without a warning, while integer and rational elements are not
  // compatible. A set over void, the type of an empty set constant, fits a set of vehicles. Truck
  // is refused against Vehicle even in an equality.
  const std::vector<Compatibility> cases = {
      {"same type", i0_10, i0_10, false, true, ""},
      {"contained", i0_10, ints(2, 3), false, true, ""},
      {"overlapping", i0_10, ints(0, 20), false, true,
       assignment + "integer [0, 10] and integer [0, 20]"},
      {"overlapping below", i0_10, ints(-5, 5), false, true,
       assignment + "integer [0, 10] and integer [-5, 5]"},
      {"disjoint", i0_10, ints(11, 20), false, false, ""},
      {"disjoint below", i0_10, ints(-20, -1), false, false, ""},
      {"disjoint equality", i0_10, ints(20, 20), true, true,
       equality + "integer [0, 10] and integer [20, 20]"},
      {"overlapping equality", i0_10, ints(5, 20), true, true, ""},
      {"unbounded value", up_to_minus_5, mf.make_integer_type(), false, true,
       assignment + "integer [-infinity, -5] and integer"},
      {"unbounded target", mf.make_integer_type(), i0_10, false, true, ""},
      {"integer into rational", rats(0, 10), ints(2, 3), false, true, ""},
      {"rational into integer", i0_10, rats(2, 3), false, false, ""},
      {"integer compared with rational", i0_10, rats(2, 3), true, true, ""},
      {"rational ranges", rats(0, 1), rats(rational(1, 2), 2), false, true,
       assignment + "float [0, 1] and float [1/2, 2]"},
      {"boolean and number", mf.make_boolean_type(), i0_10, true, false, ""},
      {"different user types", vehicle, truck, false, false, ""},
      {"subtype for base type", vehicle, truck, true, false, ""},
      {"sets over integer ranges", set_of(ints(0, 3)), set_of(ints(5, 6)), false, true, ""},
      {"sets over integer and rational", set_of(ints(0, 3)), set_of(rats(0, 3)), false, false, ""},
      {"empty set", set_of(vehicle), set_of(void_type), false, true, ""},
      {"set and element", set_of(vehicle), vehicle, false, false, ""},
      {"interval and number", interval_type, i0_10, true, false, ""},
      {"void and boolean", void_type, mf.make_boolean_type(), false, false, ""},
  };
  for (const Compatibility& c : cases) {
    SCOPED_TRACE(c.name);
    // The manager accumulates over the cases, so each one is measured from the count before it,
    // and a new warning then sits at that index.
    const std::size_t before = env.warning_manager.count();
    EXPECT_EQ(checker.compatible_operands(c.target, c.value, c.equality), c.compatible);
    if (c.warning.empty()) {
      // Incompatible pairs come through here too: the rejection shows only in the return value,
      // not as a warning.
      EXPECT_EQ(env.warning_manager.count(), before);
    } else {
      // An ASSERT, because the next line reads an entry that exists only if the count has grown.
      ASSERT_EQ(env.warning_manager.count(), before + 1);
      EXPECT_EQ(env.warning_manager.get(before), c.warning);
    }
  }
}

// The range rules seen through whole expressions. An increase is judged like an assignment of its
// amount: delta's -5 to 5 against x's 0 to 10 gives the assignment text, although the operation
// adds. The warnings are expected in the order of the checks.
TEST_F(TypeCheckerTest, RangeConflictsOnlyWarn) {
  EXPECT_EQ(type_name(ef.make_equals(x, i(20))), "boolean");
  EXPECT_EQ(type_name(ef.make_increase(x, var("delta", ints(-5, 5)))), "void");
  EXPECT_EQ(type_name(ef.make_assign(x, var("wide", ints(0, 20)))), "void");
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{
                "Equality operands bounds not compatible: integer [0, 10] and integer [20, 20]",
                "Assignment operands bounds not compatible: integer [0, 10] and integer [-5, 5]",
                "Assignment operands bounds not compatible: integer [0, 10] and integer [0, 20]"}));
}

// ------------------------------------------------------------ errors

TEST_F(TypeCheckerTest, ErrorTexts) {
  // Prefix for the ill-typed expressions. The table expects InternalError instead for unresolved
  // symbols, a zero divisor and inconsistent bounds.
  auto subject = std::string("TypeCheckingError: ");
  // An interval from the start anchor to the end anchor prints as [all] in the expected texts.
  Node* whole = ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor());
  // Takes one vehicle, as does the constant below, so two arguments, none, or one of another type
  // each trigger a different failure. The argument count is reported without the expression, a
  // type mismatch with it.
  auto unary = mf.make_fluent("at", mf.make_boolean_type(), {}, {parameter("v", vehicle)});
  auto constant = mf.make_constant("k", mf.make_boolean_type(), {}, {parameter("v", vehicle)}, {});
  // Kind and range can each cause a failure: x := far fails because 11 to 20 does not meet 0 to
  // 10, while x := y fails although 1/2 to 1 lies inside, because a rational cannot go into an
  // integer. The set {1, 2} fails because its elements have the different types [1, 1] and [2, 2].
  // Inverted bounds are accepted when the type is made and reported once arithmetic uses them: 5
  // to 1 plus 1 gives 6 to 2, a lower bound above the upper one.
  const std::vector<std::pair<Node*, std::string>> cases = {
      {ef.make_and(yes(), i(1)),
       subject + "Found an and having a non-boolean operand: (true and 1)"},
      {ef.make_or(x, yes()), subject + "Found an or having a non-boolean operand: (x or true)"},
      {ef.make_imply(yes(), x),
       subject + "Found an imply having a non-boolean operand: (true implies x)"},
      {ef.make_iff(yes(), x), subject + "Found an iff having a non-boolean operand: (true == x)"},
      {ef.make_not(x), subject + "Found a not having a non-boolean operand: (not x)"},
      {ef.make_lt(b, i(1)), subject + "Found a '<' having a non-numeric operand: (b < 1)"},
      {ef.make_le(i(1), b), subject + "Found a '<=' having a non-numeric operand: (1 <= b)"},
      {ef.make_gt(b, i(1)), subject + "Found a '>' having a non-numeric operand: (b > 1)"},
      {ef.make_ge(b, i(1)), subject + "Found a '>=' having a non-numeric operand: (b >= 1)"},
      {ef.make_equals(b, i(1)),
       subject + "Found an equality having non-compatible operands: (b == 1)"},
      {ef.make_plus(b, i(1)), subject + "Found a sum having a non-numeric operand: (b + 1)"},
      {ef.make_minus(i(1), b),
       subject + "Found a subtraction having a non-numeric operand: (1 - b)"},
      {ef.make_times(b, i(1)),
       subject + "Found a multiplication having a non-numeric operand: (b * 1)"},
      {ef.make_div(b, i(1)), subject + "Found a division having a non-numeric operand: (b / 1)"},
      {ef.make_sqrt(b, i(2)),
       subject + "Found a sqrt expression having a non-numeric first operand: (sqrt(b, 2))"},
      {ef.make_sqrt(x, i(-1)),
       subject +
           "Found a sqrt expression having a non-positive integer second operand: (sqrt(x, -1))"},
      {ef.make_sqrt(x, y),
       subject + "Found a sqrt expression having a non-positive integer second operand: (sqrt(x, "
                 "y))"},
      {ef.make_assign(x, var("far", ints(11, 20))),
       subject + "Found an assign having non-compatible operands: (x := far)"},
      {ef.make_assign(x, y), subject + "Found an assign having non-compatible operands: (x := y)"},
      {ef.make_increase(x, b),
       subject + "Found an increase having non-compatible operands: (x :+= b)"},
      {ef.make_decrease(x, b),
       subject + "Found an decrease having non-compatible operands: (x :-= b)"},
      {ef.make_closed_interval(yes(), i(1)),
       subject + "Found an interval having a non-numeric bound: [true, 1]"},
      {ef.make_temporal_expression(x, b),
       subject + "Found a temporal expression having a non-interval as first operand: x b"},
      {ef.make_temporal_expression(whole, x),
       subject + "Found a temporal expression having a non-boolean and non-void as second operand: "
                 "[all] x"},
      {ef.make_contains(x, nullptr, ""),
       subject + "Found a containment expression having a non-interval as first operand: x "
                 "contains"},
      {ef.make_contains(whole, b, ""),
       subject + "Found a containment expression having a non-numeric as second operand: [all] "
                 "contains [b]"},
      {ef.make_in(i(3), rationals),
       subject + "Found an expression having non-compatible operands: (3 in q)"},
      {ef.make_in(i(3), x),
       subject + "Found an expression having non-compatible operands: (3 in x)"},
      {ef.make_subset(x, ints_0_9),
       subject + "Found an expression having non-compatible operands: (x subset s)"},
      {ef.make_union(ints_0_9, rationals),
       subject + "Found an expression having non-compatible operands: (s union q)"},
      {ef.make_set_constant({i(1), i(2)}),
       subject + "Found an expression having non-compatible operands: {1, 2}"},
      {ef.make_set_constant({i(1), r(rational(3, 2))}),
       subject + "Found an expression having non-compatible operands: {1, 3/2}"},
      {ef.make_fluent_reference(unary,
                                {ef.make_instance_reference(v1), ef.make_instance_reference(v1)}),
       subject + "Found a fluent reference having wrong number of parameters"},
      {ef.make_constant_reference(constant, {}),
       subject + "Found a constant reference having wrong number of parameters"},
      {ef.make_fluent_reference(unary, {ef.make_instance_reference(t1)}),
       subject + "Found a fluent reference having non-compatible children: at(t1) type of "
                 "parameter 1 is Truck while it should be Vehicle"},
      {ef.make_constant_reference(constant, {i(1)}),
       subject + "Found a constant reference having non-compatible children: k(1) type of "
                 "parameter 1 is integer [1, 1] while it should be Vehicle"},
      {ef.make_unresolved_symbol("*", {}),
       "InternalError: Symbol '*' used in a not allowed position"},
      {ef.make_and(yes(), ef.make_unresolved_symbol("g", {x})),
       "InternalError: Not implemented 'unresolved_symbol': unresolved<g>(x)"},
      {ef.make_div(x, i(0)),
       "InternalError: Division having the divisor equal to 0 is not possible"},
      {ef.make_plus(var("inverted", ints(5, 1)), i(1)),
       "InternalError: Inconsistent upper-lower bound in type-checking sum"},
      {ef.make_minus(var("inverted2", ints(5, 1)), i(1)),
       "InternalError: Inconsistent upper-lower bound in type-checking subtraction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    EXPECT_EQ(error_text([&] { checker(c.first); }), c.second);
    // Nothing is kept for the failing node, so it fails again alike.
    EXPECT_FALSE(checker.is_memoized(c.first));
    EXPECT_EQ(error_text([&] { checker(c.first); }), c.second);
  }
  // The children typed before a failure keep their types.
  EXPECT_TRUE(checker.is_memoized(b));
  // A rejected pair raises the error alone. For x := far the ranges conflict as well, yet no
  // warning accompanies the exception.
  EXPECT_TRUE(env.warning_manager.warnings().empty());
}

// Both operands of the conjunction are ill-typed, and the expected message is that of the second
// one. "First" therefore means first in the order of the walk, which reaches b + 1 before not x,
// and not first in the written order.
TEST_F(TypeCheckerTest, TheFirstFailureBelowTheRootIsReported) {
  Node* inner = ef.make_not(x);
  Node* outer = ef.make_and(inner, ef.make_plus(b, i(1)));
  EXPECT_EQ(error_text([&] { checker(outer); }),
            "TypeCheckingError: Found a sum having a non-numeric operand: (b + 1)");
}

TEST_F(TypeCheckerTest, ArgumentsOfTheParameterTypeAreAccepted) {
  auto unary = mf.make_fluent("on", mf.make_integer_type(), {}, {parameter("v", vehicle)});
  EXPECT_EQ(type_name(ef.make_fluent_reference(unary, {ef.make_instance_reference(v1)})),
            "integer");
  // Arguments are judged like assignments to the parameter: 5 and x7's range of 1 to 7 lie inside
  // 0 to 10 and pass silently.
  auto numeric = mf.make_fluent("level", mf.make_boolean_type(), {}, {parameter("n", ints(0, 10))});
  EXPECT_EQ(type_name(ef.make_fluent_reference(numeric, {i(5)})), "boolean");
  EXPECT_EQ(type_name(ef.make_fluent_reference(numeric, {x7})), "boolean");
  EXPECT_TRUE(env.warning_manager.warnings().empty());
  // An argument range that only overlaps is accepted with a warning.
  EXPECT_EQ(type_name(ef.make_fluent_reference(numeric, {ef.make_plus(x, i(5))})), "boolean");
  // Adding 5 to 0 to 10 gives 5 to 15, which leaves the parameter's range at the top. The
  // parameter's type comes first in the text, as the target.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Assignment operands bounds not compatible: "
                                                  "integer [0, 10] and integer [5, 15]"}));
  // 20 to 20 shares nothing with 0 to 10, so this is an error and no longer a warning. The message
  // counts parameters from 1.
  EXPECT_EQ(error_text([&] { checker(ef.make_fluent_reference(numeric, {i(20)})); }),
            "TypeCheckingError: Found a fluent reference having non-compatible children: "
            "level(20) type of parameter 1 is integer [20, 20] while it should be integer [0, "
            "10]");
  // The element range 0 to 9 would fit the parameter, but a set is not a number, so the kind alone
  // decides.
  EXPECT_EQ(error_text([&] { checker(ef.make_fluent_reference(numeric, {ints_0_9})); }),
            "TypeCheckingError: Found a fluent reference having non-compatible children: "
            "level(s) type of parameter 1 is set(integer [0, 9]) while it should be integer [0, "
            "10]");
}

}  // namespace
}  // namespace model
}  // namespace ridaz
