/*
 * Exercises type handles: how types are made in an environment, compared, named, classified and
 * asked for their bounds, and how a user type takes in members. Types come from the environment of
 * the fixture, and calls report through their return value, with an explanation in the fixture's
 * error slot. A later failure may replace that message, so the tests read it right after the call
 * of interest. Bound getters write through pointers, which the tests preload with marker values to
 * see whether a failed call touched them. Where the C functions cannot show the contents of a user
 * type, the tests look at the C++ object behind the handle.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/user_type.hpp"

namespace ridaz_api_test {
namespace {

using TypesTest = ApiTest;

TEST_F(TypesTest, NumericTypesAreKeptPerBounds) {
  ridaz_type a = keep(ridaz_integer_type_lub(env, 0, 10));
  // Equal types come in separate handles: the repr pointers differ, yet equality and hash agree,
  // so callers must not compare repr. This handle is not passed to keep() because the test
  // destroys it itself, after which the first one must still work.
  ridaz_type b = ridaz_integer_type_lub(env, 0, 10);
  ASSERT_NE(a.repr, b.repr);
  EXPECT_EQ(ridaz_type_equality(a, b), 1);
  EXPECT_EQ(ridaz_type_get_hash(a), ridaz_type_get_hash(b));
  EXPECT_EQ(ridaz_type_destroy(b), 0);
  EXPECT_STREQ(ridaz_type_get_name(a), "integer [0, 10]");

  // One-bound types are kept apart from each other and from two-bound ones.
  ridaz_type lb = keep(ridaz_integer_type_lb(env, 3));
  ridaz_type ub = keep(ridaz_integer_type_ub(env, 3));
  EXPECT_EQ(ridaz_type_equality(lb, ub), 0);
  EXPECT_STREQ(ridaz_type_get_name(lb), "integer [3, infinity]");
  EXPECT_STREQ(ridaz_type_get_name(ub), "integer [-infinity, 3]");
  EXPECT_EQ(ridaz_type_equality(boolean(), boolean()), 1);
  EXPECT_EQ(ridaz_type_equality(integer(), a), 0);
  EXPECT_EQ(slot(), "<empty>");
}

// Names show the bounds exactly as stored. A reversed range such as [10, 0] is accepted and not
// swapped, and a missing bound is written as an infinity. Rational bounds arrive as floats and are
// converted without rounding: 0.5f gives 1/2, while 0.1f gives 13421773/134217728, the binary
// fraction nearest to 0.1.
TEST_F(TypesTest, NamesOfEveryShape) {
  struct Case {
    ridaz_type type;
    const char* name;
  } cases[] = {
      {boolean(), "boolean"},
      {integer(), "integer"},
      {keep(ridaz_integer_type_lub(env, 10, 0)), "integer [10, 0]"},
      {keep(ridaz_rational_type(env)), "float"},
      {keep(ridaz_rational_type_lub(env, 0.5f, 2.0f)), "float [1/2, 2]"},
      {keep(ridaz_rational_type_lb(env, 0.1f)), "float [13421773/134217728, infinity]"},
      {keep(ridaz_rational_type_ub(env, -2.5f)), "float [-infinity, -5/2]"},
      {user_type("robot"), "robot"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ridaz_type_get_name(c.type), c.name);
}

// A domain is finite for booleans, user types and integers bounded on both sides. A rational type
// needs equal bounds: [0, 1] still holds infinitely many values, while [2, 2] holds one.
TEST_F(TypesTest, KindTestsAndFiniteDomains) {
  ridaz_type robot = user_type("robot");
  struct Case {
    ridaz_type type;
    int boolean, integer, rational, user, finite, lower, upper;
  } cases[] = {
      {boolean(), 1, 0, 0, 0, 1, 0, 0},
      {integer(), 0, 1, 0, 0, 0, 0, 0},
      {keep(ridaz_integer_type_lub(env, 0, 3)), 0, 1, 0, 0, 1, 1, 1},
      {keep(ridaz_integer_type_lb(env, 0)), 0, 1, 0, 0, 0, 1, 0},
      {keep(ridaz_integer_type_ub(env, 0)), 0, 1, 0, 0, 0, 0, 1},
      {keep(ridaz_rational_type_lub(env, 0, 1)), 0, 0, 1, 0, 0, 1, 1},
      {keep(ridaz_rational_type_lub(env, 2, 2)), 0, 0, 1, 0, 1, 1, 1},
      {keep(ridaz_rational_type_ub(env, 2)), 0, 0, 1, 0, 0, 0, 1},
      {robot, 0, 0, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Names the type in any failure message, since the checks below are the same for all rows.
    SCOPED_TRACE(ridaz_type_get_name(c.type));
    EXPECT_EQ(ridaz_type_is_boolean(c.type), c.boolean);
    EXPECT_EQ(ridaz_type_is_integer(c.type), c.integer);
    EXPECT_EQ(ridaz_type_is_rational(c.type), c.rational);
    EXPECT_EQ(ridaz_type_is_user(c.type), c.user);
    EXPECT_EQ(ridaz_type_is_finite_domain(c.type), c.finite);
    EXPECT_EQ(ridaz_type_has_lower_bound(c.type), c.lower);
    EXPECT_EQ(ridaz_type_has_upper_bound(c.type), c.upper);
  }
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(TypesTest, IntegerBounds) {
  // 99 is none of the bounds used here, so finding it later proves that a failed call wrote
  // nothing.
  long value = 99;
  // The range is reversed on purpose: lower gives 10 and upper gives 0, so the getters return the
  // bounds as they were given, without sorting them.
  ridaz_type t = keep(ridaz_integer_type_lub(env, 10, 0));
  EXPECT_EQ(ridaz_type_get_integer_lower_bound(t, &value), 0);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(ridaz_type_get_integer_upper_bound(t, &value), 0);
  EXPECT_EQ(value, 0);

  value = 99;
  ridaz_type ub = keep(ridaz_integer_type_ub(env, -4));
  EXPECT_EQ(ridaz_type_get_integer_lower_bound(ub, &value), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: No lower bound exists.");
  EXPECT_EQ(value, 99);
  EXPECT_EQ(ridaz_type_get_integer_upper_bound(ub, &value), 0);
  EXPECT_EQ(value, -4);
  EXPECT_EQ(ridaz_type_get_integer_upper_bound(keep(ridaz_integer_type_lb(env, 1)), &value), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: No upper bound exists.");

  value = 99;
  // The type does have a lower bound, but of the wrong kind. The kind is refused with its own
  // message, and no conversion from rational to integer is tried.
  EXPECT_EQ(ridaz_type_get_integer_lower_bound(keep(ridaz_rational_type_lb(env, 1)), &value), -1);
  EXPECT_EQ(slot(), "The given type is not an integer!");
  EXPECT_EQ(value, 99);
}

TEST_F(TypesTest, RationalBounds) {
  long num = 7, den = 7;
  ridaz_type t = keep(ridaz_rational_type_lb(env, 0.1f));
  // Numerator and denominator come back separately and in full, so the caller sees the exact value
  // of the float and not 1/10.
  EXPECT_EQ(ridaz_type_get_rational_lower_bound(t, &num, &den), 0);
  EXPECT_EQ(num, 13421773);
  EXPECT_EQ(den, 134217728);
  EXPECT_EQ(ridaz_type_get_rational_upper_bound(t, &num, &den), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: No upper bound exists.");

  ridaz_type whole = keep(ridaz_rational_type_lub(env, -3, 8));
  EXPECT_EQ(ridaz_type_get_rational_upper_bound(whole, &num, &den), 0);
  EXPECT_EQ(num, 8);
  EXPECT_EQ(den, 1);

  // Beyond the range of long each part saturates.
  ridaz_type huge = keep(ridaz_rational_type_lb(env, 1e30f));
  EXPECT_EQ(ridaz_type_get_rational_lower_bound(huge, &num, &den), 0);
  EXPECT_EQ(num, LONG_MAX);
  EXPECT_EQ(den, 1);

  num = den = 7;
  EXPECT_EQ(ridaz_type_get_rational_lower_bound(integer(), &num, &den), -1);
  EXPECT_EQ(slot(), "The given type is not an rational!");
  EXPECT_EQ(num, 7);
  EXPECT_EQ(den, 7);
}

TEST_F(TypesTest, NullOutParametersAreRefused) {
  long value = 0;
  ridaz_type i = keep(ridaz_integer_type_lub(env, 0, 1));
  ridaz_type r = keep(ridaz_rational_type_lub(env, 0, 1));
  const std::string refused = "InvalidParameterError: A null pointer was given for a result";
  EXPECT_EQ(ridaz_type_get_integer_lower_bound(i, nullptr), -1);
  EXPECT_EQ(slot(), refused);
  EXPECT_EQ(ridaz_type_get_integer_upper_bound(i, nullptr), -1);
  // Either pointer being null is enough for a refusal, and the other is then left alone. Had it
  // been written, value would be 1 in both calls: the denominator of 0/1 or the numerator of 1/1.
  // The final check for 0 rules that out.
  EXPECT_EQ(ridaz_type_get_rational_lower_bound(r, nullptr, &value), -1);
  EXPECT_EQ(ridaz_type_get_rational_upper_bound(r, &value, nullptr), -1);
  EXPECT_EQ(slot(), refused);
  EXPECT_EQ(value, 0);
}

TEST_F(TypesTest, NonFiniteBoundsAreRefused) {
  // An infinite float is no way to ask for an open side. One-sided types have makers of their own.
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_type_is_error(ridaz_rational_type_lb(env, bad)));
    EXPECT_EQ(slot(), "Cannot convert a non-finite number to an integer.");
  }
  // The lower bound is fine here, so the upper one is checked as well.
  EXPECT_TRUE(ridaz_type_is_error(ridaz_rational_type_lub(env, 0, std::nanf(""))));
}

TEST_F(TypesTest, MakersRefuseTheErrorEnvironment) {
  // Makers answer a null environment with an error type and kDeref. A null name in a valid
  // environment gets the message that names the parameter.
  const ridaz_env none{nullptr};
  EXPECT_TRUE(ridaz_type_is_error(ridaz_boolean_type(none)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_type_is_error(ridaz_integer_type_lub(none, 0, 1)));
  EXPECT_TRUE(ridaz_type_is_error(ridaz_user_type_new(none, "t")));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_type_is_error(ridaz_user_type_new(env, nullptr)));
  EXPECT_EQ(slot(), null_text("name"));
}

TEST_F(TypesTest, UserTypesAreInternedByName) {
  // Destroyed by hand below, so it is not passed to keep(). The name pointer is taken from this
  // handle and must outlive it, because both handles share one type per name and environment.
  ridaz_type a = ridaz_user_type_new(env, "robot");
  ridaz_type b = keep(ridaz_user_type_new(env, "robot"));
  EXPECT_EQ(ridaz_type_equality(a, b), 1);
  const char* name = ridaz_type_get_name(a);
  EXPECT_EQ(ridaz_type_destroy(a), 0);
  // The name lives in the type, which b still holds.
  EXPECT_STREQ(name, "robot");
  EXPECT_EQ(name, ridaz_type_get_name(b));
}

TEST_F(TypesTest, UserTypeContents) {
  ridaz_type robot = user_type("robot");
  ridaz_fluent first = fluent("charge", integer());
  ridaz_fluent second = fluent("charge", boolean());
  // The two fluents share a name but are different objects, so the refusal below is about the name
  // being taken and not about adding one fluent twice.
  ASSERT_EQ(ridaz_fluent_equality(first, second), 0);
  EXPECT_EQ(ridaz_user_type_add_fluent(robot, first), 0);
  EXPECT_EQ(ridaz_user_type_add_fluent(robot, second), -1);
  EXPECT_EQ(slot(), "RedefinitionError: Name 'charge' already defined in this scope");
  // This is the live C++ type, not a snapshot: the user type and base type added further down are
  // visible through the same pointer.
  auto scope = ridaz::api::to_user_type(robot);
  ASSERT_EQ(scope->fluents.count("charge"), 1u);
  EXPECT_EQ(scope->fluents.at("charge").get(), TO_CXX_PTR(first).get());

  // Fluents and actions share one set of names within a user type, so an action called charge is
  // refused although no other action has that name.
  ridaz_action move =
      keep(ridaz_action_new(env, "charge", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(ridaz_user_type_add_action(robot, move), -1);
  EXPECT_EQ(slot(), "RedefinitionError: Name 'charge' already defined in this scope");

  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(integer_constant(1)));
  ridaz_constant speed =
      keep(ridaz_constant_new(env, "speed", integer(), nullptr, 0, nullptr, 0, fv));
  EXPECT_EQ(ridaz_user_type_add_constant(robot, speed), 0);
  ridaz_type arm = user_type("arm");
  EXPECT_EQ(ridaz_user_type_add_user_type(robot, arm), 0);
  EXPECT_EQ(scope->user_types.count("arm"), 1u);

  ridaz_type machine = user_type("machine");
  EXPECT_EQ(ridaz_user_type_add_base_type(robot, machine), 0);
  // Repeating a base type succeeds and changes nothing, unlike repeating a member name, which is
  // an error.
  EXPECT_EQ(ridaz_user_type_add_base_type(robot, machine), 0);
  EXPECT_EQ(scope->base_types().size(), 1u);
}

// Only user types have a scope: any other type is refused before use.
TEST_F(TypesTest, UserTypeContentsRefuseOtherKinds) {
  const std::string refused = "InvalidParameterError: The type 'integer' is not a user type";
  ridaz_type robot = user_type("robot");
  ridaz_fluent f = fluent("f", boolean());
  EXPECT_EQ(ridaz_user_type_add_fluent(integer(), f), -1);
  EXPECT_EQ(slot(), refused);
  EXPECT_EQ(ridaz_user_type_add_base_type(integer(), robot), -1);
  EXPECT_EQ(slot(), refused);
  // The type being added must be a user type too, not just the one that receives it. A null handle
  // fails earlier, with kDeref.
  EXPECT_EQ(ridaz_user_type_add_user_type(robot, integer()), -1);
  EXPECT_EQ(slot(), refused);
  EXPECT_EQ(ridaz_user_type_add_user_type(robot, ridaz_type{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_user_type_add_fluent(robot, ridaz_fluent{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  // None of the refused calls left anything behind in robot.
  EXPECT_TRUE(ridaz::api::to_user_type(robot)->user_types.empty());
  EXPECT_TRUE(ridaz::api::to_user_type(robot)->fluents.empty());
}

}  // namespace
}  // namespace ridaz_api_test
