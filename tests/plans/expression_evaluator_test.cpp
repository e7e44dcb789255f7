/*
 * Checks the evaluation of expressions to constant nodes, once against a search state and once
 * against a plain table of values, together with the domain test for arguments. The fixture builds
 * a small model, an index from ground fluents to slots and a state with some slots filled; the
 * tests then build expressions and compare the resulting nodes. Nodes are compared by pointer, so
 * the expectations rest on the factory giving the same node for the same expression. Arguments are
 * evaluated first, then tested against their parameter's domain when a search state is used, and
 * only then looked up.
 */
#include "plans/expression_evaluator.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "plans/expression_evaluator_from_map.hpp"
#include "plans/out_of_bounds_value.hpp"
#include "plans/search_state.hpp"

namespace ridaz {
namespace {

// A small ground model: level in 0..5, at(x) for x in 0..5, a constant
// c(x) known only at 2, a constant e(x) with a default, and a constant d
// without any table.
class EvaluatorTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, whatever the order here. The
  // factories need env, and the fluents need the types and x, so moving a declaration below can
  // break this constructor.
  EvaluatorTest()
      : ef(env.expression_factory),
        mf(*env.model_factory),
        int05(mf.make_integer_type(integer(0), integer(5))),
        boolean(mf.make_boolean_type()),
        x(std::make_shared<model::ParameterImpl>("x", int05)),
        level_fluent(mf.make_fluent("level", int05, {}, {})),
        at_fluent(mf.make_fluent("at", boolean, {}, {x})),
        level(ef.make_fluent_reference(level_fluent, {})),
        yes(ef.make_boolean_constant(true)),
        no(ef.make_boolean_constant(false)),
        state(5, 0) {
    // The value 7 lies outside the 0..5 of the constant's own type, and c(2) must still evaluate
    // to 7: the domain test applies to arguments, not to the value found.
    auto c_table = std::make_shared<model::FunctionValueImpl>();
    c_table->add_assignment({num(2)}, num(7));
    c = mf.make_constant("c", int05, {}, {std::make_shared<model::ParameterImpl>("x", int05)},
                         {{"", c_table}});
    // No assignments, just a default, so e gives 4 for each argument in its domain.
    e = mf.make_constant("e", int05, {}, {std::make_shared<model::ParameterImpl>("x", int05)},
                         {{"", std::make_shared<model::FunctionValueImpl>(num(4))}});
    d = mf.make_constant("d", int05, {}, {}, {});

    // Slots follow the order of this list, not the arguments: at(3) has slot 2. Two gaps are kept
    // for the error tests: at(1) has no slot, and at(4) has slot 4 but gets no value below.
    map = {{level, 0}, {at(num(0)), 1}, {at(num(3)), 2}, {at(num(5)), 3}, {at(num(4)), 4}};
    state.set_value(map, level, num(3));
    state.set_value(map, at(num(0)), yes);
    state.set_value(map, at(num(3)), no);
    state.set_value(map, at(num(5)), yes);
  }

  Node* num(int v) { return ef.make_integer_constant(integer(v)); }
  Node* at(Node* arg) { return ef.make_fluent_reference(at_fluent, {arg}); }
  Node* ref(std::shared_ptr<model::ConstantImpl> const& k, std::vector<Node*> const& args) {
    return ef.make_constant_reference(k, args);
  }

  // Makes a new evaluator for each expression, so nothing an evaluator may keep from one call can
  // affect the next.
  Node* evaluate(Node* expression) {
    ExpressionEvaluator evaluator(env, map, state);
    return evaluator(expression);
  }

  // Error is named by the caller and F is deduced. The whole text must match, including the class
  // name in front. An exception of another type is not caught here and fails the test.
  template <class Error, class F>
  static void expect_error(F&& f, std::string const& text) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (Error const& err) {
      EXPECT_EQ(std::string(err.what()), text);
    }
  }

  Environment env;
  model::ExpressionFactory& ef;
  model::ModelFactory& mf;
  std::shared_ptr<model::IntegerTypeBase> int05;
  std::shared_ptr<model::BooleanTypeBase> boolean;
  std::shared_ptr<model::ParameterImpl> x;
  std::shared_ptr<model::FluentImpl> level_fluent;
  std::shared_ptr<model::FluentImpl> at_fluent;
  std::shared_ptr<model::ConstantImpl> c;
  std::shared_ptr<model::ConstantImpl> e;
  std::shared_ptr<model::ConstantImpl> d;
  Node* level;
  Node* yes;
  Node* no;
  SearchState::FluentIndex map;
  SearchState state;
};

TEST_F(EvaluatorTest, FluentsBecomeTheirValues) {
  EXPECT_EQ(evaluate(level), num(3));
  EXPECT_EQ(evaluate(ef.make_plus(level, num(1))), num(4));
  EXPECT_EQ(evaluate(at(num(3))), no);
  // True and not false: at(0) is yes and at(3) is no.
  EXPECT_EQ(evaluate(ef.make_and(at(num(0)), ef.make_not(at(num(3))))), yes);
}

TEST_F(EvaluatorTest, ArgumentsAreEvaluatedFirst) {
  // at(level) with level = 3 reads at(3).
  EXPECT_EQ(evaluate(at(level)), no);
  // 3 + 2 = 5, and at(5) is true where at(3) is false, so reading the wrong slot would show.
  EXPECT_EQ(evaluate(at(ef.make_plus(level, num(2)))), yes);
}

// Both ends of the domain are inclusive.
TEST_F(EvaluatorTest, ArgumentsAtTheBoundsPass) {
  EXPECT_EQ(evaluate(at(num(0))), yes);
  EXPECT_EQ(evaluate(at(num(5))), yes);
}

// The text names neither the argument nor the parameter, so one string serves fluents and
// constants alike.
constexpr char const* kOutOfBounds =
    "OutOfBoundsValue: An argument lies outside the domain of its parameter";

TEST_F(EvaluatorTest, ArgumentsOutsideTheBoundsRaise) {
  // The last argument, 3 + 3 = 6, leaves the domain only once evaluated. None of these three has a
  // slot, so raising this error rather than the one for an unexpected fluent shows that the domain
  // test comes before the lookup.
  for (Node* argument : {num(-1), num(6), ef.make_plus(level, num(3))}) {
    expect_error<OutOfBoundsValue>([&] { evaluate(at(argument)); }, kOutOfBounds);
  }
  expect_error<OutOfBoundsValue>([&] { evaluate(ref(c, {num(6)})); }, kOutOfBounds);
}

TEST_F(EvaluatorTest, RationalArgumentIsComparedWithIntegerBounds) {
  // 5/2 lies within 0..5: the domain test passes and the lookup fails.
  expect_error<InternalError>(
      [&] { evaluate(at(ef.make_rational_constant(rational(5, 2)))); },
      "InternalError: Found an unexpected fluent: at(5/2)");
}

TEST_F(EvaluatorTest, FluentLookupErrors) {
  // 1 is within the domain, but the index has no entry for at(1).
  expect_error<InternalError>([&] { evaluate(at(num(1))); },
                              "InternalError: Found an unexpected fluent: at(1)");
  // at(4) is in the index, but its slot was never set.
  expect_error<InternalError>([&] { evaluate(at(num(4))); },
                              "InternalError: Found an uninitialized fluent: at(4)");
}

TEST_F(EvaluatorTest, ConstantsBecomeTheirValues) {
  EXPECT_EQ(evaluate(ref(c, {num(2)})), num(7));
  EXPECT_EQ(evaluate(ref(c, {ef.make_minus(level, num(1))})), num(7));
  EXPECT_EQ(evaluate(ref(e, {num(1)})), num(4));
  // 7 + 4 = 11, with level evaluated to 3 before e falls back on its default.
  EXPECT_EQ(evaluate(ef.make_plus(ref(c, {num(2)}), ref(e, {level}))), num(11));
}

// A value that names another constant stands for that constant's value, in
// both evaluators; one without a value is reported by its own name.
TEST_F(EvaluatorTest, ConstantsDefinedByConstantsBecomeTheLastValue) {
  // c(2) + -3 = 7 - 3 = 4. The definition is itself an expression, so evaluating via_c means
  // evaluating that too, and via_via adds one more step.
  auto via_c = mf.make_constant("via_c", int05, {}, {},
                                {{"", std::make_shared<model::FunctionValueImpl>(
                                          ef.make_plus(ref(c, {num(2)}), num(-3)))}});
  auto via_via = mf.make_constant(
      "via_via", int05, {}, {},
      {{"", std::make_shared<model::FunctionValueImpl>(ref(via_c, {}))}});
  EXPECT_EQ(evaluate(ref(via_via, {})), num(4));
  EXPECT_EQ(evaluate(ef.make_lt(level, ref(via_via, {}))), yes);
  std::unordered_map<Node*, Node*> values = {{level, num(3)}};
  // The table holds just level: constants are resolved from the model and need no entry of their
  // own.
  ExpressionEvaluatorFromMap from_map(env, values);
  EXPECT_EQ(from_map(ef.make_lt(level, ref(via_via, {}))), yes);
  // d has no value, so the error must name d, the end of the chain, and not via_d.
  auto via_d = mf.make_constant("via_d", int05, {}, {},
                                {{"", std::make_shared<model::FunctionValueImpl>(ref(d, {}))}});
  expect_error<InvalidParameterError>(
      [&] { evaluate(ref(via_d, {})); },
      "InvalidParameterError: Found uninitialized constant in the model: d");
}

// A table without a matching entry and a constant without any table give the same error. For
// c(level), level is 3 and c has no entry for 3, yet the text keeps c(level); a failed fluent
// lookup prints the evaluated arguments instead.
TEST_F(EvaluatorTest, ConstantWithoutValueRaises) {
  expect_error<InvalidParameterError>(
      [&] { evaluate(ref(c, {num(3)})); },
      "InvalidParameterError: Found uninitialized constant in the model: c(3)");
  // The reference is reported as written, arguments unevaluated.
  expect_error<InvalidParameterError>(
      [&] { evaluate(ref(c, {level})); },
      "InvalidParameterError: Found uninitialized constant in the model: c(level)");
  expect_error<InvalidParameterError>(
      [&] { evaluate(ref(d, {})); },
      "InvalidParameterError: Found uninitialized constant in the model: d");
}

TEST_F(EvaluatorTest, UnplannableLeavesRaise) {
  for (bool from_map : {false, true}) {
    // Left empty, since both leaves must raise before any table lookup matters.
    std::unordered_map<Node*, Node*> values;
    auto run = [&](Node* n) {
      if (from_map) {
        ExpressionEvaluatorFromMap evaluator(env, values);
        evaluator(n);
      } else {
        evaluate(n);
      }
    };
    expect_error<InternalError>(
        [&] { run(ef.make_and(yes, ef.make_unresolved_symbol("u", {}))); },
        "InternalError: Found an unresolved symbol while planning!");
    expect_error<InternalError>([&] { run(ef.make_parameter_reference(x)); },
                                "InternalError: Found a parameter reference while FTP planning!");
  }
}

TEST_F(EvaluatorTest, EvaluatorFromMapReadsTheTable) {
  std::unordered_map<Node*, Node*> values = {
      {level, num(3)}, {at(num(3)), no}, {at(num(6)), yes}, {at(num(1)), nullptr}};
  ExpressionEvaluatorFromMap evaluator(env, values);
  EXPECT_EQ(evaluator(level), num(3));
  EXPECT_EQ(evaluator(at(level)), no);
  // No domain test: at(6) is simply looked up.
  EXPECT_EQ(evaluator(at(ef.make_plus(level, num(3)))), yes);
  EXPECT_EQ(evaluator(ref(c, {ef.make_minus(level, num(1))})), num(7));
  // The evaluator over a search state raises OutOfBoundsValue for c(6). Without a domain test, 6
  // gets as far as the constant's table, which has no entry for it.
  expect_error<InvalidParameterError>(
      [&] { evaluator(ref(c, {num(6)})); },
      "InvalidParameterError: Found uninitialized constant in the model: c(6)");
}

TEST_F(EvaluatorTest, EvaluatorFromMapReportsMissingEntries) {
  // A null value marks a fluent that is known but not initialised, whereas a missing key is an
  // unexpected fluent; the two must be reported differently.
  std::unordered_map<Node*, Node*> values = {{level, num(3)}, {at(num(1)), nullptr}};
  ExpressionEvaluatorFromMap evaluator(env, values);
  expect_error<InternalError>([&] { evaluator(at(num(7))); },
                              "InternalError: Found an unexpected fluent: at(7)");
  // 3 + 4 = 7: the fluent is reported with its evaluated argument.
  expect_error<InternalError>([&] { evaluator(at(ef.make_plus(level, num(4)))); },
                              "InternalError: Found an unexpected fluent: at(7)");
  expect_error<InternalError>([&] { evaluator(at(num(1))); },
                              "InternalError: Found an uninitialized fluent: at(1)");
}

// A type, a value and whether the value lies in the type's domain.
struct DomainCase {
  std::shared_ptr<model::TypeBase> type;
  Node* value;
  bool inside;
};

TEST_F(EvaluatorTest, CheckDomain) {
  // half(n) is n/2, which puts values between and on integer bounds: half(5) is 5/2, inside 0..5,
  // half(10) is 5, on the bound, and half(11) is 11/2, outside. Only the bounds count, so a
  // fraction passes for an integer type.
  auto half = [&](int n) { return ef.make_rational_constant(rational(n, 2)); };
  auto rat = mf.make_rational_type(rational(1, 2), rational(3, 2));
  // Bounded on one side only: -1 is outside and 100 is inside.
  auto from_zero = mf.make_integer_type(integer(0), true);
  // Like the boolean type, a user type has no numeric bounds to compare, and its instance must be
  // accepted.
  auto location = mf.make_user_type("location");
  auto somewhere = mf.make_instance("somewhere", location);
  std::vector<DomainCase> const cases = {
      {int05, num(0), true},
      {int05, num(5), true},
      {int05, num(-1), false},
      {int05, num(6), false},
      {int05, half(5), true},
      {int05, half(11), false},
      {int05, half(-1), false},
      {int05, half(10), true},
      {rat, num(1), true},
      {rat, num(2), false},
      {rat, num(0), false},
      {rat, half(1), true},
      {rat, half(3), true},
      {rat, half(4), false},
      {mf.make_integer_type(), num(1000000), true},
      {mf.make_rational_type(), half(-7), true},
      {from_zero, num(-1), false},
      {from_zero, num(100), true},
      {boolean, yes, true},
      {location, ef.make_instance_reference(somewhere), true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(check_domain(ef, cases[i].value, cases[i].type), cases[i].inside) << "case " << i;
  }
}

}  // namespace
}  // namespace ridaz
