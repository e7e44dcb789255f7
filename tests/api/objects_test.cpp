/*
 * Checks the C interface to parameters, fluents, function values, constants and instances. Each
 * test builds handles from two user types, reads them back through the getters, then passes bad
 * input and compares the stored error text, read with slot(), to the expected one. Failure shows
 * up as an error handle or a nonzero return, and some failures store no text at all, so the tests
 * check both. The text is reset wherever a leftover message could satisfy or spoil a later check.
 * A few checks go through TO_CXX_PTR to look at the C++ object behind a handle.
 */
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"

namespace ridaz_api_test {
namespace {

class ObjectsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    robot = user_type("robot");
    place = user_type("place");
  }

  // Null until SetUp fills them. GoogleTest builds a new fixture object for each test, so no test
  // sees the types of another.
  ridaz_type robot{nullptr};
  ridaz_type place{nullptr};
};

// Equality of parameters is identity: a and b agree in name and type and still differ, while a
// equals itself.
TEST_F(ObjectsTest, ParametersAreNeverInterned) {
  ridaz_param a = param("r", robot);
  ridaz_param b = param("r", robot);
  EXPECT_EQ(ridaz_param_equality(a, b), 0);
  EXPECT_EQ(ridaz_param_equality(a, a), 1);
  EXPECT_STREQ(ridaz_param_get_name(a), "r");
  ridaz_type t = keep(ridaz_param_get_type(a));
  EXPECT_EQ(ridaz_type_equality(t, robot), 1);
  // The two refusals differ in text: a null C string is reported with the argument's name, a null
  // handle with the general kDeref text.
  EXPECT_TRUE(ridaz_param_is_error(ridaz_parameter_new(nullptr, robot)));
  EXPECT_EQ(slot(), null_text("name"));
  EXPECT_TRUE(ridaz_param_is_error(ridaz_parameter_new("r", ridaz_type{nullptr})));
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ObjectsTest, FluentsAreInternedByDeclaration) {
  ridaz_param r = param("r", robot);
  ridaz_param l = param("l", place);
  ridaz_fluent at = fluent("at", boolean(), {r, l});
  ridaz_fluent again = fluent("at", boolean(), {r, l});
  // Two handles to one fluent have different repr pointers, so fluents must be compared with
  // ridaz_fluent_equality. The expressions further down are compared by repr instead.
  EXPECT_NE(at.repr, again.repr);
  EXPECT_EQ(ridaz_fluent_equality(at, again), 1);
  EXPECT_EQ(ridaz_fluent_get_hash(at), ridaz_fluent_get_hash(again));

  // New parameter objects of the same names make another fluent.
  ridaz_fluent other = fluent("at", boolean(), {param("r", robot), param("l", place)});
  EXPECT_EQ(ridaz_fluent_equality(at, other), 0);

  EXPECT_STREQ(ridaz_fluent_get_name(at), "at");
  EXPECT_EQ(ridaz_fluent_get_arity(at), 2);
  EXPECT_EQ(take(ridaz_fluent_get_anml(at)), "at(robot r, place l)");
  ridaz_type t = keep(ridaz_fluent_get_type(at));
  EXPECT_EQ(ridaz_type_is_boolean(t), 1);

  ridaz_param_iter it = keep(ridaz_fluent_get_parameters(at));
  ridaz_param first = keep(ridaz_param_iter_next(it));
  ridaz_param second = keep(ridaz_param_iter_next(it));
  EXPECT_EQ(ridaz_param_equality(first, r), 1);
  EXPECT_EQ(ridaz_param_equality(second, l), 1);
  // The end of an iteration is an error handle without a message; the "<empty>" check at the end
  // of this test relies on that.
  EXPECT_TRUE(ridaz_param_is_error(ridaz_param_iter_next(it)));

  ridaz_fluent bare = fluent("ready", boolean());
  // Without parameters the text is the bare name, with no parentheses.
  EXPECT_EQ(take(ridaz_fluent_get_anml(bare)), "ready");
  EXPECT_EQ(ridaz_fluent_get_arity(bare), 0);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(ObjectsTest, FluentConstructionRefusals) {
  ridaz_param r = param("r", robot);
  ridaz_param r2 = param("r", place);
  // The types differ, robot and place, so the clash is found by name alone.
  ridaz_param pair[] = {r, r2};
  EXPECT_TRUE(ridaz_fluent_is_error(ridaz_fluent_new(env, "at", boolean(), nullptr, 0, pair, 2)));
  EXPECT_EQ(slot(), "RedefinitionError: Parameter 'r' already defined for this fluent");

  // Negative counts read nothing.
  ridaz_fluent f = keep(ridaz_fluent_new(env, "f", boolean(), nullptr, -1, nullptr, -5));
  EXPECT_EQ(ridaz_fluent_get_arity(f), 0);

  // The null sits at index 1, and the expected message names that index: path[1].
  const char* path[] = {"robot", nullptr};
  ridaz_param with_error[] = {r, ridaz_param{nullptr}};
  // Each call is wrapped in a lambda so that it runs inside the loop, after the reset, and not
  // while the table is being built.
  const std::pair<std::function<ridaz_fluent()>, std::string> cases[] = {
      {[&] { return ridaz_fluent_new(env, "g", boolean(), path, 2, nullptr, 0); }, null_text("path[1]")},
      {[&] { return ridaz_fluent_new(env, "g", boolean(), nullptr, 0, with_error, 2); }, kDeref},
      {[&] { return ridaz_fluent_new(env, nullptr, boolean(), nullptr, 0, nullptr, 0); },
       null_text("name")},
      {[&] { return ridaz_fluent_new(env, "g", ridaz_type{nullptr}, nullptr, 0, nullptr, 0); },
       kDeref},
      {[&] { return ridaz_fluent_new(ridaz_env{nullptr}, "g", boolean(), nullptr, 0, nullptr, 0); },
       kDeref},
      {[&] { return ridaz_fluent_new(env, "g", boolean(), nullptr, 1, nullptr, 0); },
       "InvalidParameterError: A null array was given for 1 entries"},
  };
  for (const auto& c : cases) {
    // Several cases expect the same kDeref text, two of them in a row; without the reset a call
    // that stored nothing would pass on the message of the one before.
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_fluent_is_error(c.first()));
    EXPECT_EQ(slot(), c.second);
  }
  // The path is read before the parameters: a bad path wins.
  EXPECT_TRUE(ridaz_fluent_is_error(ridaz_fluent_new(env, "g", boolean(), path, 2, with_error, 2)));
  EXPECT_EQ(slot(), null_text("path[1]"));
  EXPECT_TRUE(ridaz_fluent_is_error(
      ridaz_fluent_new(ridaz_env{nullptr}, nullptr, boolean(), nullptr, 0, with_error, 2)));
  // The null name is not what gets reported here. The null environment and the null parameter
  // share this text, so the check does not tell them apart.
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ObjectsTest, FunctionValueLookups) {
  ridaz_instance r1 = instance("r1", robot);
  ridaz_expr a = ref(r1);
  ridaz_expr b = integer_constant(2);
  ridaz_expr c = integer_constant(3);
  ridaz_expr v = integer_constant(10);
  ridaz_expr d = integer_constant(0);
  // A reference to a parameter, not a constant: as a key it makes the lookup fail where an unknown
  // constant falls back to the default.
  ridaz_expr x = ref(param("x", robot));

  ridaz_function_value fv = keep(ridaz_function_value_new());
  // A new table has no default, and asking for it gives an error handle but stores no message.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_function_value_get_default_value(fv)));
  ridaz_expr ab[] = {a, b};
  EXPECT_EQ(ridaz_function_value_add_assignment(fv, ab, 2, v), 0);
  EXPECT_EQ(ridaz_function_value_set_default_value(fv, d), 0);

  ridaz_expr ac[] = {a, c};
  ridaz_expr ax[] = {a, x};
  // With a = r1, b = 2 and c = 3: the key (a, b) was assigned and gives v, 10; (a, c) was not and
  // gives the default d, 0; (a, x) gives an error even though a default is set.
  EXPECT_EQ(ridaz_function_value_get_assignment(fv, ab, 2).repr, v.repr);
  EXPECT_EQ(ridaz_function_value_get_assignment(fv, ac, 2).repr, d.repr);
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_function_value_get_assignment(fv, ax, 2)));
  EXPECT_EQ(ridaz_function_value_get_default_value(fv).repr, d.repr);
  // The empty key finds the default, because the default is stored as the entry with no
  // parameters.
  EXPECT_EQ(ridaz_function_value_get_assignment(fv, nullptr, 0).repr, d.repr);
  EXPECT_EQ(slot(), "<empty>");

  // The entries in the table's own order; the default has the empty tuple.
  std::set<void*> firsts;
  // The table holds two entries, (a, b) and the empty tuple, in an order the test does not assume.
  // Asking for parameter 0 tells them apart, and exactly one must have it.
  int with_tuple = 0;
  for (unsigned i = 0; i < 2; ++i) {
    ridaz_expr p0 = ridaz_function_value_get_jth_param_of_ith_assignment(fv, i, 0);
    if (ridaz_expr_is_error(p0)) {
      EXPECT_EQ(slot(),
                "InvalidParameterError: Parameter index 0 is out of range for an "
                "assignment of 0 parameters");
      // Clears the expected message, so that the "<empty>" check after the loop speaks for the
      // last call only.
      ridaz_reset_error_message();
      continue;
    }
    ++with_tuple;
    EXPECT_EQ(p0.repr, a.repr);
    EXPECT_EQ(ridaz_function_value_get_jth_param_of_ith_assignment(fv, i, 1).repr, b.repr);
    EXPECT_TRUE(
        ridaz_expr_is_error(ridaz_function_value_get_jth_param_of_ith_assignment(fv, i, 2)));
    EXPECT_EQ(slot(),
              "InvalidParameterError: Parameter index 2 is out of range for an "
              "assignment of 2 parameters");
    ridaz_reset_error_message();
  }
  EXPECT_EQ(with_tuple, 1);
  // An entry index past the end stores no message, unlike a parameter index past the end.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_function_value_get_jth_param_of_ith_assignment(fv, 2, 0)));
  EXPECT_EQ(slot(), "<empty>");
}

// The setters return 1 on failure and 0 on success, and a refused call must leave the table as it
// was.
TEST_F(ObjectsTest, FunctionValueSettersReportOne) {
  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(integer_constant(4)));
  ridaz_expr with_error[] = {integer_constant(1), ridaz_expr{nullptr}};
  EXPECT_EQ(ridaz_function_value_add_assignment(fv, with_error, 2, integer_constant(5)), 1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_function_value_set_default_value(fv, ridaz_expr{nullptr}), 1);
  EXPECT_EQ(
      ridaz_function_value_set_default_value(ridaz_function_value{nullptr}, integer_constant(1)),
      1);
  // Comparing repr works because two calls of integer_constant(4) yield the same expression.
  EXPECT_EQ(ridaz_function_value_get_default_value(fv).repr, integer_constant(4).repr);
  // The one entry is the default itself; the refused assignment added nothing.
  EXPECT_EQ(TO_CXX_PTR(fv)->assignments().size(), 1u);
  EXPECT_TRUE(
      ridaz_function_value_is_error(ridaz_function_value_new_default_value(ridaz_expr{nullptr})));
}

TEST_F(ObjectsTest, Constants) {
  ridaz_param r = param("r", robot);
  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(integer_constant(7)));
  // &r with a count of 1 passes the single parameter as an array of one.
  ridaz_constant speed = keep(ridaz_constant_new(env, "speed", integer(), nullptr, 0, &r, 1, fv));
  EXPECT_STREQ(ridaz_constant_get_name(speed), "speed");
  EXPECT_EQ(ridaz_constant_get_arity(speed), 1);
  EXPECT_EQ(take(ridaz_constant_get_anml(speed)), "speed(robot r)");
  ridaz_type t = keep(ridaz_constant_get_type(speed));
  EXPECT_EQ(ridaz_type_is_integer(t), 1);
  ridaz_function_value value = keep(ridaz_constant_get_value(speed));
  EXPECT_EQ(ridaz_function_value_get_default_value(value).repr, integer_constant(7).repr);
  ridaz_param_iter params = keep(ridaz_constant_get_parameters(speed));
  ridaz_param first = keep(ridaz_param_iter_next(params));
  EXPECT_EQ(ridaz_param_equality(first, r), 1);

  // Equal declarations with the same value table are one constant.
  ridaz_constant again = keep(ridaz_constant_new(env, "speed", integer(), nullptr, 0, &r, 1, fv));
  EXPECT_EQ(ridaz_constant_equality(speed, again), 1);
  EXPECT_EQ(ridaz_constant_get_hash(speed), ridaz_constant_get_hash(again));
  EXPECT_TRUE(ridaz_constant_is_error(ridaz_constant_new(env, "c", integer(), nullptr, 0, nullptr,
                                                         0, ridaz_function_value{nullptr})));
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ObjectsTest, ConstantFields) {
  ridaz_instance a = instance("a", robot);
  ridaz_instance a_again = instance("a", robot);
  ridaz_function_value one = keep(ridaz_function_value_new_default_value(integer_constant(1)));
  ridaz_function_value two = keep(ridaz_function_value_new_default_value(integer_constant(2)));
  // Both handles stand for the same instance, so the two entries share the key "a".
  ridaz_instance instances[] = {a, a_again};
  // Paired with the instances by index: "a" gets one, then two.
  ridaz_function_value values[] = {one, two};
  const char* path[] = {"robot"};
  ridaz_constant field = keep(
      ridaz_constant_field_new(env, "size", integer(), path, 1, nullptr, 0, instances, values, 2));
  ASSERT_FALSE(ridaz_constant_is_error(field));
  auto tables = TO_CXX_PTR(field)->all_values();
  ASSERT_EQ(tables.size(), 1u);
  // The later entry replaces the earlier, so the single table left is two.
  EXPECT_EQ(tables.at("a").get(), TO_CXX_PTR(two).get());

  // No table under the empty name: a handle that holds nothing.
  ridaz_function_value none = ridaz_constant_get_value(field);
  // The handle itself is no error and stores no message; the failure comes only when it is used,
  // as the next getter shows.
  EXPECT_EQ(ridaz_function_value_is_error(none), 0);
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_function_value_get_default_value(none)));
  EXPECT_EQ(slot(), kDeref);
  // This handle was not given to keep, so the test destroys it itself, which succeeds although it
  // holds nothing.
  EXPECT_EQ(ridaz_function_value_destroy(none), 0);

  ridaz_function_value bad_values[] = {one, ridaz_function_value{nullptr}};
  EXPECT_TRUE(ridaz_constant_is_error(ridaz_constant_field_new(
      env, "size2", integer(), nullptr, 0, nullptr, 0, instances, bad_values, 2)));
  EXPECT_EQ(slot(), kDeref);
  // With a count of 0 the null arrays are accepted, and the constant has no tables.
  ridaz_constant empty = keep(ridaz_constant_field_new(env, "size3", integer(), nullptr, 0, nullptr,
                                                       0, nullptr, nullptr, 0));
  EXPECT_TRUE(TO_CXX_PTR(empty)->all_values().empty());
}

TEST_F(ObjectsTest, Instances) {
  ridaz_instance r1 = instance("r1", robot);
  ridaz_instance again = instance("r1", robot);
  EXPECT_EQ(ridaz_instance_equality(r1, again), 1);
  EXPECT_EQ(ridaz_instance_get_hash(r1), ridaz_instance_get_hash(again));
  EXPECT_STREQ(ridaz_instance_get_name(r1), "r1");
  ridaz_type t = keep(ridaz_instance_get_type(r1));
  EXPECT_EQ(ridaz_type_equality(t, robot), 1);
  // The type is part of an instance's identity: the name r1 under place is another instance.
  EXPECT_EQ(ridaz_instance_equality(r1, instance("r1", place)), 0);

  // Only a user type can have instances.
  EXPECT_TRUE(ridaz_instance_is_error(ridaz_instance_new(env, "n", integer())));
  EXPECT_EQ(slot(), "InvalidParameterError: The type 'integer' is not a user type");
  EXPECT_TRUE(ridaz_instance_is_error(ridaz_instance_new(env, nullptr, robot)));
  EXPECT_EQ(slot(), null_text("name"));
}

// Objects hold their types weakly: a dead user type makes the getter fail.
TEST_F(ObjectsTest, TypeOfADeadUserType) {
  // Created directly because the test destroys this handle itself, before the end.
  ridaz_type ghost = ridaz_user_type_new(env, "ghost");
  ridaz_param p = param("p", ghost);
  ridaz_instance i = instance("i", ghost);
  // Drops the last owner of the type while p and i live on. Another handle to ghost kept anywhere
  // would keep the type alive and the getters below would succeed.
  ridaz_type_destroy(ghost);
  EXPECT_TRUE(ridaz_type_is_error(ridaz_param_get_type(p)));
  EXPECT_EQ(slot(), "InternalError: Trying to lock an expired weak_ptr!");
  // Both getters fail with the same text, so the reset proves that the second one stored its own.
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_type_is_error(ridaz_instance_get_type(i)));
  EXPECT_EQ(slot(), "InternalError: Trying to lock an expired weak_ptr!");
}

}  // namespace
}  // namespace ridaz_api_test
