/*
 * Exercises the expression part of the C interface: making nodes, reading them back and refusing
 * bad input. A fixture prepares a few typed references and constants in one environment, and the
 * tests combine them, often from tables whose rows pair a closure with its expected outcome.
 * Failure shows in two places that are checked together: the returned value (an error handle or
 * -1) and the last error text, read through slot(). That text outlives later successful calls, so
 * loops over failing calls reset it first, and tests of good input end by checking that it is
 * still "<empty>".
 */
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "api/call_frame.hpp"
#include "api_fixture.hpp"

namespace ridaz_api_test {
namespace {

// Pairs a predicate with its name, because the name is what the expected sets in
// MakersAndPredicates are matched against.
struct Predicate {
  const char* name;
  int (*test)(ridaz_env, ridaz_expr);
};

// Builds the text and the function name from one token, so a row cannot pair the name of one
// predicate with the function of another.
#define RIDAZ_TEST_PREDICATE(name) \
  { #name, ridaz_expr_##name }
// MakersAndPredicates runs the whole table on every node, so a predicate added here is also
// checked to answer 0 on each form that does not list it.
const Predicate kPredicates[] = {
    RIDAZ_TEST_PREDICATE(is_or),
    RIDAZ_TEST_PREDICATE(is_and),
    RIDAZ_TEST_PREDICATE(is_not),
    RIDAZ_TEST_PREDICATE(is_imply),
    RIDAZ_TEST_PREDICATE(is_iff),
    RIDAZ_TEST_PREDICATE(is_equals),
    RIDAZ_TEST_PREDICATE(is_lt),
    RIDAZ_TEST_PREDICATE(is_le),
    RIDAZ_TEST_PREDICATE(is_gt),
    RIDAZ_TEST_PREDICATE(is_ge),
    RIDAZ_TEST_PREDICATE(is_times),
    RIDAZ_TEST_PREDICATE(is_plus),
    RIDAZ_TEST_PREDICATE(is_div),
    RIDAZ_TEST_PREDICATE(is_minus),
    RIDAZ_TEST_PREDICATE(is_assign),
    RIDAZ_TEST_PREDICATE(is_in_assign),
    RIDAZ_TEST_PREDICATE(is_open_interval),
    RIDAZ_TEST_PREDICATE(is_closed_interval),
    RIDAZ_TEST_PREDICATE(is_left_open_interval),
    RIDAZ_TEST_PREDICATE(is_right_open_interval),
    RIDAZ_TEST_PREDICATE(is_point_interval),
    RIDAZ_TEST_PREDICATE(is_temporal_expression),
    RIDAZ_TEST_PREDICATE(is_start_anchor),
    RIDAZ_TEST_PREDICATE(is_end_anchor),
    RIDAZ_TEST_PREDICATE(is_duration_anchor),
    RIDAZ_TEST_PREDICATE(is_boolean_constant),
    RIDAZ_TEST_PREDICATE(is_rational_constant),
    RIDAZ_TEST_PREDICATE(is_integer_constant),
    RIDAZ_TEST_PREDICATE(is_fluent_reference),
    RIDAZ_TEST_PREDICATE(is_constant_reference),
    RIDAZ_TEST_PREDICATE(is_parameter_reference),
    RIDAZ_TEST_PREDICATE(is_instance_reference),
    RIDAZ_TEST_PREDICATE(is_contains),
};
#undef RIDAZ_TEST_PREDICATE

// Holds the operands the tests share. Expression handles are kept as plain values and are not
// destroyed by the tests, unlike the handles of fluents, parameters, instances and constants,
// which are owners.
class ExpressionsTest : public ApiTest {
 protected:
  // The base set-up has to come first, since the helpers called after it work on the fixture's
  // environment. The two boolean references, the integer one and the two integer constants give
  // each maker operands of a type it accepts.
  void SetUp() override {
    ApiTest::SetUp();
    robot = user_type("robot");
    p = ref(fluent("p", boolean()));
    q = ref(fluent("q", boolean()));
    level = ref(fluent("level", integer()));
    one = integer_constant(1);
    two = integer_constant(2);
  }

  // Passes the pair on unreduced and unchecked, so tests can hand in forms such as 4/2 or 1/-2 and
  // see what the library makes of them.
  ridaz_expr rational(long n, long d) { return ridaz_expr_make_rational_constant(env, n, d); }
  // Does not check the result either: MakerRefusals relies on getting the error handle back for
  // NaN and the infinities.
  ridaz_expr from_double(double v) { return ridaz_expr_make_rational_constant_from_float(env, v); }
  std::string anml(ridaz_expr e) { return take(ridaz_expr_get_anml(e)); }

  // Null until SetUp has run; the library treats a null handle as the error value.
  ridaz_type robot{nullptr};
  ridaz_expr p{nullptr}, q{nullptr}, level{nullptr}, one{nullptr}, two{nullptr};
};

// Every maker: the node it makes, its arity and the one form the predicates
// recognise (a point interval is also a closed one; scoping has no test).
TEST_F(ExpressionsTest, MakersAndPredicates) {
  ridaz_param x = param("x", robot);
  ridaz_instance r1 = instance("r1", robot);
  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(one));
  ridaz_param k = param("k", robot);
  // Takes one robot parameter, so that a reference to it needs one argument and has arity 1, like
  // the reference to the fluent below.
  ridaz_constant weight = keep(ridaz_constant_new(env, "weight", integer(), nullptr, 0, &k, 1, fv));
  ridaz_fluent holds = fluent("holds", boolean(), {param("r", robot)});
  ridaz_expr r1_ref = ref(r1);
  ridaz_expr span = ridaz_expr_make_closed_interval(env, one, two);

  // The maker is a closure because the loop calls it twice to compare the handles. The forms are
  // names from kPredicates that must answer 1; a name left out, or misspelt, means that 0 is
  // expected from that predicate.
  struct Case {
    const char* name;
    std::function<ridaz_expr()> make;
    std::set<std::string> forms;
    int arity;
  };
  // The arity counts child expressions. A point interval has one bound and so arity 1, where the
  // other intervals have 2; a label adds no child to a contains, but a duration does. The rational
  // 4/2 has a whole value and is still expected to be a rational constant, not an integer one.
  const Case cases[] = {
      {"or", [&] { return ridaz_expr_make_or(env, p, q); }, {"is_or"}, 2},
      {"and", [&] { return ridaz_expr_make_and(env, p, q); }, {"is_and"}, 2},
      {"not", [&] { return ridaz_expr_make_not(env, p); }, {"is_not"}, 1},
      {"imply", [&] { return ridaz_expr_make_imply(env, p, q); }, {"is_imply"}, 2},
      {"iff", [&] { return ridaz_expr_make_iff(env, p, q); }, {"is_iff"}, 2},
      {"equals", [&] { return ridaz_expr_make_equals(env, level, one); }, {"is_equals"}, 2},
      {"lt", [&] { return ridaz_expr_make_lt(env, level, one); }, {"is_lt"}, 2},
      {"le", [&] { return ridaz_expr_make_le(env, level, one); }, {"is_le"}, 2},
      {"gt", [&] { return ridaz_expr_make_gt(env, level, one); }, {"is_gt"}, 2},
      {"ge", [&] { return ridaz_expr_make_ge(env, level, one); }, {"is_ge"}, 2},
      {"times", [&] { return ridaz_expr_make_times(env, level, two); }, {"is_times"}, 2},
      {"plus", [&] { return ridaz_expr_make_plus(env, level, two); }, {"is_plus"}, 2},
      {"div", [&] { return ridaz_expr_make_div(env, level, two); }, {"is_div"}, 2},
      {"minus", [&] { return ridaz_expr_make_minus(env, level, two); }, {"is_minus"}, 2},
      {"assign", [&] { return ridaz_expr_make_assign(env, level, two); }, {"is_assign"}, 2},
      {"in_assign",
       [&] { return ridaz_expr_make_in_assign(env, ridaz_expr_make_duration_anchor(env), span); },
       {"is_in_assign"},
       2},
      {"open",
       [&] { return ridaz_expr_make_open_interval(env, one, two); },
       {"is_open_interval"},
       2},
      {"closed", [&] { return span; }, {"is_closed_interval"}, 2},
      {"left open",
       [&] { return ridaz_expr_make_left_open_interval(env, one, two); },
       {"is_left_open_interval"},
       2},
      {"right open",
       [&] { return ridaz_expr_make_right_open_interval(env, one, two); },
       {"is_right_open_interval"},
       2},
      {"point",
       [&] { return ridaz_expr_make_point_interval(env, one); },
       {"is_closed_interval", "is_point_interval"},
       1},
      {"temporal",
       [&] {
         // The two children are the interval and the expression that holds over it; the anchor
         // sits one level down, inside the interval, and does not count.
         return ridaz_expr_make_temporal_expression(
             env, ridaz_expr_make_point_interval(env, ridaz_expr_make_start_anchor(env)), p);
       },
       {"is_temporal_expression"},
       2},
      {"start", [&] { return ridaz_expr_make_start_anchor(env); }, {"is_start_anchor"}, 0},
      {"end", [&] { return ridaz_expr_make_end_anchor(env); }, {"is_end_anchor"}, 0},
      {"duration", [&] { return ridaz_expr_make_duration_anchor(env); }, {"is_duration_anchor"}, 0},
      {"true", [&] { return ridaz_expr_make_true(env); }, {"is_boolean_constant"}, 0},
      {"false", [&] { return ridaz_expr_make_false(env); }, {"is_boolean_constant"}, 0},
      {"integer", [&] { return integer_constant(-4); }, {"is_integer_constant"}, 0},
      {"rational", [&] { return rational(4, 2); }, {"is_rational_constant"}, 0},
      {"from float", [&] { return from_double(0.25); }, {"is_rational_constant"}, 0},
      {"fluent reference", [&] { return ref(holds, {r1_ref}); }, {"is_fluent_reference"}, 1},
      {"constant reference",
       [&] { return ridaz_expr_make_constant_reference(env, weight, &r1_ref, 1); },
       {"is_constant_reference"},
       1},
      {"parameter reference", [&] { return ref(x); }, {"is_parameter_reference"}, 0},
      {"instance reference", [&] { return r1_ref; }, {"is_instance_reference"}, 0},
      {"contains", [&] { return ridaz_expr_make_contains(env, span); }, {"is_contains"}, 1},
      {"contains with label",
       [&] { return ridaz_expr_make_contains_with_label(env, span, "l"); },
       {"is_contains"},
       1},
      {"contains with duration",
       [&] { return ridaz_expr_make_contains_with_duration(env, span, two); },
       {"is_contains"},
       2},
      {"scoping", [&] { return ridaz_expr_make_scoping(env, r1_ref, level); }, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ridaz_expr e = c.make();
    // Stops the test at the first maker that fails, printing the error text, since the checks
    // below would mean nothing on an error handle.
    ASSERT_FALSE(ridaz_expr_is_error(e)) << slot();
    EXPECT_EQ(ridaz_expr_get_arity(e), c.arity);
    EXPECT_EQ(c.make().repr, e.repr);  // interned
    // Checks the answers of 0 as well as those of 1: for the point interval, is_closed_interval
    // and is_point_interval must give 1 and all other predicates 0.
    for (const Predicate& predicate : kPredicates)
      EXPECT_EQ(predicate.test(env, e), c.forms.count(predicate.name) ? 1 : 0) << predicate.name;
  }
  // An answer of 0 is a result and not a failure, so neither the makers nor the predicates may
  // have written an error text.
  EXPECT_EQ(slot(), "<empty>");

  // A null expression and a null environment both give -1, a third answer that a caller must not
  // read as true. The reset between the two calls matters because both leave the same text:
  // without it, the second check could pass on the message of the first.
  for (const Predicate& predicate : kPredicates) {
    ridaz_reset_error_message();
    EXPECT_EQ(predicate.test(env, ridaz_expr{nullptr}), -1);
    EXPECT_EQ(slot(), kDeref);
    ridaz_reset_error_message();
    EXPECT_EQ(predicate.test(ridaz_env{nullptr}, p), -1);
    EXPECT_EQ(slot(), kDeref);
  }
}

// Interning works on the structure as written: the same operands in the same order give the same
// handle, while operands are not reordered, so "p and q" and "q and p" stay two nodes.
TEST_F(ExpressionsTest, InterningIdentities) {
  ridaz_expr ab = ridaz_expr_make_and(env, p, q);
  ridaz_expr ba = ridaz_expr_make_and(env, q, p);
  EXPECT_EQ(ridaz_expr_make_and(env, p, q).repr, ab.repr);
  EXPECT_NE(ba.repr, ab.repr);
  // The children come back in the order they were given, which shows that the maker did not sort
  // them.
  EXPECT_EQ(ridaz_expr_get_child(ba, 0).repr, q.repr);
  EXPECT_EQ(ridaz_expr_get_child(ba, 1).repr, p.repr);
  EXPECT_EQ(ridaz_expr_equality(ridaz_expr_make_plus(env, level, one),
                                ridaz_expr_make_plus(env, level, one)),
            1);
  // Addition is not normalised either: level + 1 and 1 + level are equal in value but not as
  // expressions.
  EXPECT_EQ(ridaz_expr_equality(ridaz_expr_make_plus(env, level, one),
                                ridaz_expr_make_plus(env, one, level)),
            0);
  EXPECT_EQ(ridaz_expr_get_hash(ab), ridaz_expr_get_hash(ridaz_expr_make_and(env, p, q)));
  // A handle is the expression itself: making it again gives the same
  // handle, and equality is the comparison of the two.
  ridaz_expr again = ridaz_expr_make_and(env, p, q);
  EXPECT_EQ(again.repr, ab.repr);
  EXPECT_EQ(ridaz_expr_equality(again, ab), 1);
  EXPECT_EQ(take(ridaz_expr_get_anml(ab)), "(p and q)");
  EXPECT_EQ(slot(), "<empty>");

  EXPECT_EQ(ridaz_expr_make_start_anchor(env).repr, ridaz_expr_make_start_anchor(env).repr);
  EXPECT_EQ(ridaz_expr_make_true(env).repr, ridaz_expr_make_true(env).repr);
  EXPECT_NE(ridaz_expr_make_true(env).repr, ridaz_expr_make_false(env).repr);

  // Rationals are reduced before they are interned, so 2/4 meets 1/2. A double joins them through
  // its exact value: 0.5 is exactly 1/2, and both zeros, like 0/7, become the one rational zero.
  EXPECT_EQ(rational(2, 4).repr, rational(1, 2).repr);
  EXPECT_EQ(from_double(0.5).repr, rational(1, 2).repr);
  EXPECT_EQ(from_double(-0.0).repr, from_double(0.0).repr);
  EXPECT_EQ(rational(0, 7).repr, from_double(0.0).repr);
  // The kind of a constant is part of its identity: 4/2 reduces to the rational 2, which is a
  // different node from the integer 2.
  EXPECT_NE(rational(4, 2).repr, two.repr);

  ridaz_expr span = ridaz_expr_make_closed_interval(env, one, two);
  EXPECT_EQ(ridaz_expr_make_contains(env, span).repr,
            ridaz_expr_make_contains_with_label(env, span, "").repr);
  // The label takes part in the identity of the node, although it is not counted as a child.
  EXPECT_NE(ridaz_expr_make_contains(env, span).repr,
            ridaz_expr_make_contains_with_label(env, span, "x").repr);
  // Both cover just the instant 1, but the point has one child and the closed interval two, so
  // they are not merged.
  EXPECT_NE(ridaz_expr_make_point_interval(env, one).repr,
            ridaz_expr_make_closed_interval(env, one, one).repr);
}

// A rational with a whole value is written with ".0", which keeps 4/2 ("2.0") apart from the
// integer 2 ("2"). The sign of a negative denominator moves to the numerator, so 1/-2 reads
// "-1/2".
TEST_F(ExpressionsTest, Texts) {
  EXPECT_EQ(anml(ridaz_expr_make_true(env)), "true");
  EXPECT_EQ(anml(ridaz_expr_make_false(env)), "false");
  EXPECT_EQ(anml(two), "2");
  EXPECT_EQ(anml(rational(4, 2)), "2.0");
  EXPECT_EQ(anml(rational(1, 2)), "1/2");
  EXPECT_EQ(anml(rational(1, -2)), "-1/2");
  EXPECT_EQ(anml(ridaz_expr{nullptr}), "<null>");
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ExpressionsTest, ConstantValues) {
  // The value 11 is a marker that none of the reads below would store, so a result written by a
  // failing call would show.
  long num = 11, den = 11, value = 11;
  EXPECT_EQ(ridaz_expr_get_boolean_constant(env, ridaz_expr_make_true(env)), 1);
  EXPECT_EQ(ridaz_expr_get_boolean_constant(env, ridaz_expr_make_false(env)), 0);
  EXPECT_EQ(ridaz_expr_get_boolean_constant(env, two), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: A boolean constant was expected");

  // Reads back reduced, as 2 over 1, and remains a rational: the integer reader refuses it and
  // leaves its result at 11.
  ridaz_expr whole = rational(4, 2);
  EXPECT_EQ(ridaz_expr_get_rational_constant(env, whole, &num, &den), 0);
  EXPECT_EQ(num, 2);
  EXPECT_EQ(den, 1);
  EXPECT_EQ(ridaz_expr_get_integer_constant(env, whole, &value), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: An integer constant was expected");
  EXPECT_EQ(value, 11);

  // Sets the markers again, because the successful read above left 2 and 1 in them.
  num = den = 11;
  // There is no widening from integer to rational; a caller that accepts both has to ask for the
  // kind first.
  EXPECT_EQ(ridaz_expr_get_rational_constant(env, integer_constant(5), &num, &den), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: A rational constant was expected, got 5");
  EXPECT_EQ(num, 11);
  EXPECT_EQ(den, 11);

  // Values outside the range of long are clamped and the read still returns 0, so a caller cannot
  // tell from the return value. For 2^-70 the denominator 2^70 becomes LONG_MAX, and for -2^70 the
  // numerator becomes LONG_MIN. The double nearest 0.1 is given exactly, over 2^55, and not as
  // 1/10. The figures need a 64-bit long.
  struct Case {
    ridaz_expr e;
    long num, den;
  } cases[] = {
      {rational(1, -2), -1, 2},
      {rational(0, 7), 0, 1},
      {rational(LONG_MIN, -1), LONG_MAX, 1},  // 2^63 saturates
      {from_double(0.1), 3602879701896397L, 36028797018963968L},
      {from_double(3.0), 3, 1},
      {from_double(std::ldexp(1.0, -70)), 1, LONG_MAX},
      {from_double(-std::ldexp(1.0, 70)), LONG_MIN, 1},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(ridaz_expr_is_error(c.e)) << slot();
    EXPECT_EQ(ridaz_expr_get_rational_constant(env, c.e, &num, &den), 0);
    EXPECT_EQ(num, c.num);
    EXPECT_EQ(den, c.den);
  }
  // Both ends of the range come back exact, so for an integer constant LONG_MAX is a true value
  // here and not the mark of a clamp.
  for (long v : {0L, -7L, LONG_MAX, LONG_MIN}) {
    EXPECT_EQ(ridaz_expr_get_integer_constant(env, integer_constant(v), &value), 0);
    EXPECT_EQ(value, v);
  }
}

// A null result pointer is refused with an error text instead of being written through, and a
// refused call stores nothing in the other result.
TEST_F(ExpressionsTest, NullOutParametersAreRefused) {
  long value = 3;
  const std::string refused = "InvalidParameterError: A null pointer was given for a result";
  EXPECT_EQ(ridaz_expr_get_integer_constant(env, two, nullptr), -1);
  EXPECT_EQ(slot(), refused);
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_expr_get_rational_constant(env, rational(1, 3), nullptr, &value), -1);
  EXPECT_EQ(slot(), refused);
  ridaz_reset_error_message();
  // The numerator pointer is good here. Had it been filled before the denominator pointer was
  // checked, the value would now be 1, the numerator of 1/3, and the last check would fail.
  EXPECT_EQ(ridaz_expr_get_rational_constant(env, rational(1, 3), &value, nullptr), -1);
  EXPECT_EQ(slot(), refused);
  EXPECT_EQ(value, 3);
}

// Valid indices run from 0 to the arity minus one. For level + 1 that means 0 and 1, so index 2
// gives an error handle, and a constant, with no children, refuses even index 0.
TEST_F(ExpressionsTest, Children) {
  ridaz_expr sum = ridaz_expr_make_plus(env, level, one);
  EXPECT_EQ(ridaz_expr_get_child(sum, 0).repr, level.repr);
  EXPECT_EQ(ridaz_expr_get_child(sum, 1).repr, one.repr);
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_expr_get_child(sum, 2)));
  EXPECT_EQ(slot(),
            "InvalidParameterError: Child index 2 is out of range for an expression with 2 "
            "children");
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_expr_get_child(one, 0)));
  EXPECT_EQ(slot(),
            "InvalidParameterError: Child index 0 is out of range for an expression with 0 "
            "children");
  // A null expression answers -1, which keeps it apart from a leaf, whose arity is 0.
  EXPECT_EQ(ridaz_expr_get_arity(ridaz_expr{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_expr_get_child(ridaz_expr{nullptr}, 0)));
}

TEST_F(ExpressionsTest, NamedObjects) {
  // Made with the plain constructor because the test destroys this handle itself further down, at
  // a chosen moment.
  ridaz_fluent f = ridaz_fluent_new(env, "gone", boolean(), nullptr, 0, nullptr, 0);
  ridaz_expr gone = ref(f);
  ridaz_fluent back1 = ridaz_expr_get_fluent(env, gone);
  ridaz_fluent back2 = ridaz_expr_get_fluent(env, gone);
  // Unlike expression handles, each call gives a new handle to the same fluent, so the pointers
  // differ and only ridaz_fluent_equality can compare them.
  EXPECT_NE(back1.repr, back2.repr);
  EXPECT_EQ(ridaz_fluent_equality(back1, f), 1);
  EXPECT_EQ(ridaz_fluent_equality(back1, back2), 1);
  // Each handle is an owner: the fluent dies with the last of them.
  ridaz_fluent_destroy(f);
  ridaz_fluent_destroy(back1);
  // Two of the three owners are gone and the name can still be read through the third.
  EXPECT_STREQ(ridaz_fluent_get_name(back2), "gone");
  // The last owner goes here. The expression does not keep its fluent alive, so from now on
  // looking up the fluent of "gone" fails; the expired case in the table below depends on this
  // having happened.
  ridaz_fluent_destroy(back2);

  ridaz_param x = param("x", robot);
  ridaz_instance r1 = instance("r1", robot);
  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(one));
  ridaz_constant c = keep(ridaz_constant_new(env, "c", integer(), nullptr, 0, nullptr, 0, fv));
  // Looking up a parameter, an instance or a constant also hands out a handle to be released,
  // which is why each result goes through keep().
  ridaz_param x_back = keep(ridaz_expr_get_parameter(env, ref(x)));
  ridaz_instance r1_back = keep(ridaz_expr_get_instance(env, ref(r1)));
  ridaz_constant c_back =
      keep(ridaz_expr_get_constant(env, ridaz_expr_make_constant_reference(env, c, nullptr, 0)));
  EXPECT_EQ(ridaz_param_equality(x_back, x), 1);
  EXPECT_EQ(ridaz_instance_equality(r1_back, r1), 1);
  EXPECT_EQ(ridaz_constant_equality(c_back, c), 1);

  // The getters return different handle types, so each row reduces its result to a bool with the
  // matching error test.
  struct Case {
    std::function<bool()> fails;
    std::string text;
  } cases[] = {
      {[&] { return ridaz_fluent_is_error(ridaz_expr_get_fluent(env, two)) != 0; },
       "InvalidParameterError: A fluent reference was expected"},
      {[&] { return ridaz_constant_is_error(ridaz_expr_get_constant(env, two)) != 0; },
       "InvalidParameterError: A constant reference was expected"},
      {[&] { return ridaz_param_is_error(ridaz_expr_get_parameter(env, two)) != 0; },
       "InvalidParameterError: A parameter reference was expected"},
      {[&] { return ridaz_instance_is_error(ridaz_expr_get_instance(env, two)) != 0; },
       "InvalidParameterError: An instance reference was expected"},
      {[&] { return ridaz_fluent_is_error(ridaz_expr_get_fluent(env, gone)) != 0; },
       "InternalError: Trying to lock an expired weak_ptr!"},
      {[&] { return ridaz_fluent_is_error(ridaz_expr_get_fluent(ridaz_env{nullptr}, p)) != 0; },
       kDeref},
  };
  for (const Case& c : cases) {
    ridaz_reset_error_message();
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(slot(), c.text);
  }
}

TEST_F(ExpressionsTest, MakerRefusals) {
  ridaz_fluent holds = fluent("holds", boolean(), {param("r", robot)});
  // The null comes second, after a good argument, so the whole array has to be looked at. The
  // count of 2 is also wrong for this one-parameter fluent, and the expected text shows that the
  // null is reported first.
  ridaz_expr with_error[] = {one, ridaz_expr{nullptr}};
  const ridaz_expr none{nullptr};
  // The call is delayed in a closure so that the loop can clear the error text just before it.
  // Some rows fix which check wins: with a null environment, 1/0 reports the zero denominator,
  // while 1/2 reports the null.
  struct Case {
    std::function<ridaz_expr()> make;
    std::string text;  // the whole text, or its beginning when it ends in "..."
  } cases[] = {
      {[&] { return ridaz_expr_make_and(ridaz_env{nullptr}, p, q); }, kDeref},
      {[&] { return ridaz_expr_make_and(env, p, none); }, kDeref},
      {[&] { return ridaz_expr_make_not(env, none); }, kDeref},
      {[&] { return ridaz_expr_make_start_anchor(ridaz_env{nullptr}); }, kDeref},
      {[&] { return ridaz_expr_make_and(env, ridaz_expr_make_true(env), two); },
       "TypeCheckingError: ..."},
      {[&] { return ridaz_expr_make_rational_constant(ridaz_env{nullptr}, 1, 0); },
       "Divide by zero."},
      {[&] { return ridaz_expr_make_rational_constant(ridaz_env{nullptr}, 1, 2); }, kDeref},
      {[&] { return from_double(std::numeric_limits<double>::quiet_NaN()); },
       "Cannot convert a non-finite number to an integer."},
      {[&] { return from_double(std::numeric_limits<double>::infinity()); },
       "Cannot convert a non-finite number to an integer."},
      {[&] { return from_double(-std::numeric_limits<double>::infinity()); },
       "Cannot convert a non-finite number to an integer."},
      {[&] { return ridaz_expr_make_fluent_reference(env, holds, nullptr, 0); },
       "TypeCheckingError: ..."},
      {[&] { return ridaz_expr_make_fluent_reference(env, holds, with_error, 2); }, kDeref},
      {[&] { return ridaz_expr_make_fluent_reference(env, ridaz_fluent{nullptr}, nullptr, 0); },
       kDeref},
      {[&] { return ridaz_expr_make_constant_reference(env, ridaz_constant{nullptr}, nullptr, 0); },
       kDeref},
      {[&] { return ridaz_expr_make_parameter_reference(env, ridaz_param{nullptr}); }, kDeref},
      {[&] { return ridaz_expr_make_instance_reference(env, ridaz_instance{nullptr}); }, kDeref},
      {[&] {
         // The interval is acceptable, so the refusal comes from the left side: a start anchor
         // cannot be assigned this way, while a duration anchor can.
         return ridaz_expr_make_in_assign(env, ridaz_expr_make_start_anchor(env),
                                          ridaz_expr_make_point_interval(env, one));
       },
       "InternalError: Found an :in assign having non-compatible operands: ..."},
      {[&] {
         // Here the left side is right and the interval is at fault: an open one is refused, while
         // the closed one in MakersAndPredicates and the point in the last test are accepted.
         return ridaz_expr_make_in_assign(env, ridaz_expr_make_duration_anchor(env),
                                          ridaz_expr_make_open_interval(env, one, two));
       },
       "InternalError: Found an :in assign having non-compatible operands: ..."},
      {[&] { return ridaz_expr_make_contains_with_label(env, one, nullptr); },
       null_text("label")},
      {[&] { return ridaz_expr_make_contains_with_duration(env, one, none); }, kDeref},
  };
  for (const Case& c : cases) {
    // Needed for each row, since many expect the same text and a success would not clear an old
    // one.
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_expr_is_error(c.make()));
    // Cuts the last three characters, so "TypeCheckingError: ..." leaves "TypeCheckingError: " to
    // compare with the start of the message. It is used only when those characters are the dots.
    const std::string prefix = c.text.substr(0, c.text.size() - 3);
    // The length is tested first because compare() throws when its start position lies beyond the
    // end of the string.
    if (c.text.size() > 3 && c.text.compare(c.text.size() - 3, 3, "...") == 0)
      EXPECT_EQ(slot().substr(0, prefix.size()), prefix) << slot();
    else
      EXPECT_EQ(slot(), c.text);
  }

  // A later success leaves the failure's text in place.
  ridaz_set_last_error_message("kept");
  // For callers this means that the returned handle decides whether a call failed; a text in the
  // slot alone may come from an earlier call.
  EXPECT_FALSE(ridaz_expr_is_error(ridaz_expr_make_or(env, p, q)));
  EXPECT_EQ(slot(), "kept");
}

// A null array with a count of 0 is a valid argument list for a fluent without parameters.
// MakerRefusals makes the same call on a fluent with one parameter and gets a type error, so it is
// the missing argument that is refused there, not the null array.
TEST_F(ExpressionsTest, ReferencesToArgumentFreeObjects) {
  ridaz_fluent ready = fluent("ready", boolean());
  ridaz_expr r = ridaz_expr_make_fluent_reference(env, ready, nullptr, 0);
  ASSERT_FALSE(ridaz_expr_is_error(r));
  EXPECT_EQ(ridaz_expr_get_arity(r), 0);
  // A point range passes the closed-interval test of an :in assignment.
  EXPECT_FALSE(ridaz_expr_is_error(ridaz_expr_make_in_assign(
      env, ridaz_expr_make_duration_anchor(env), ridaz_expr_make_point_interval(env, one))));
  EXPECT_EQ(slot(), "<empty>");
}

}  // namespace
}  // namespace ridaz_api_test
