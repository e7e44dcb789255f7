/*
 * Computes the set of values an expression can take when each fluent may hold any value from a
 * given set. The walk methods combine the sets memoized for their children: pairwise and fold
 * build new values, while pairwise_test and junction only collect which truth values can occur.
 * Operands are treated as independent, so the result can include values no single state gives:
 * with x in {1, 2}, x - x yields 0, 1 and -1. Fluent references take their sets from the
 * assignments, and constant references walk the value stored in the constant's table.
 */
#include "planners/classical/all_values_evaluator.hpp"

#include <cmath>
#include <iterator>
#include <string>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"

namespace ridaz {

namespace {

// Two integers stay integers; anything else is taken as a rational, and a
// value that is not a rational constant must then be an integer one (the
// accessor refuses other kinds).
rational as_rational(model::ExpressionFactory& f, Node* v) {
  if (f.is_rational_constant(v)) return f.get_rational_constant(v);
  return rational(f.get_integer_constant(v));
}

bool both_integers(model::ExpressionFactory& f, Node* x, Node* y) {
  return f.is_integer_constant(x) && f.is_integer_constant(y);
}

// Takes the operation twice, once for each number type, since the choice depends on the two values
// met and not on the expression. One rational operand is enough to send both through the rational
// version.
template <typename IntegerOp, typename RationalOp>
Node* arithmetic(model::ExpressionFactory& f, Node* x, Node* y, IntegerOp on_integers,
                 RationalOp on_rationals) {
  if (both_integers(f, x, y)) {
    return f.make_integer_constant(
        on_integers(f.get_integer_constant(x), f.get_integer_constant(y)));
  }
  return f.make_rational_constant(on_rationals(as_rational(f, x), as_rational(f, y)));
}

// `cmp` is called with two integers or with two rationals, never a mix, so it must accept both
// types.
template <typename Compare>
bool compare(model::ExpressionFactory& f, Node* x, Node* y, Compare cmp) {
  if (both_integers(f, x, y)) return cmp(f.get_integer_constant(x), f.get_integer_constant(y));
  return cmp(as_rational(f, x), as_rational(f, y));
}

[[noreturn]] void refuse(char const* message) { throw InvalidParameterError(message); }

// The error is a named object so that the constant's name can be streamed into it before it is
// thrown.
[[noreturn]] void unknown_constant(model::ConstantImpl const& constant) {
  InvalidParameterError error("Unknown value for constant: ");
  error << constant.name();
  throw error;
}

}  // namespace

AllValuesEvaluator::AllValuesEvaluator(Environment& env, AssignmentMap const& assignments)
    : model::ExpressionWalker<ValueSet>(env),
      assignments_(assignments),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)) {}

AllValuesEvaluator::~AllValuesEvaluator() = default;

// Applies `op` to every combination of a left and a right value, left operand first. {5} and {1,
// 2} under subtraction give 4 and 3. If either side has no values, neither has the result.
template <typename Op>
ValueSet AllValuesEvaluator::pairwise(Node* n, Op op) const {
  ValueSet const& xs = memoized_value(n->child(0));
  ValueSet const& ys = memoized_value(n->child(1));
  ValueSet result;
  for (Node* x : xs) {
    for (Node* y : ys) result.insert(op(x, y));
  }
  return result;
}

// Runs `test` on the combinations and keeps only which outcomes occurred. For {1, 3} < {2}, 1 < 2
// is true and 3 < 2 is false, so the result holds both truth values.
template <typename Test>
ValueSet AllValuesEvaluator::pairwise_test(Node* n, Test test) const {
  ValueSet const& xs = memoized_value(n->child(0));
  ValueSet const& ys = memoized_value(n->child(1));
  bool some_true = false;
  bool some_false = false;
  for (Node* x : xs) {
    for (Node* y : ys) {
      (test(x, y) ? some_true : some_false) = true;
      // Further pairs cannot add anything once both outcomes are known, so the remaining tests are
      // skipped.
      if (some_true && some_false) return truth_values(true, true);
    }
  }
  return truth_values(some_true, some_false);
}

// Both flags false gives an empty set, which is what a test over an operand without values
// produces.
ValueSet AllValuesEvaluator::truth_values(bool some_true, bool some_false) const {
  ValueSet result;
  if (some_true) result.insert(true_);
  if (some_false) result.insert(false_);
  return result;
}

// Combines any number of operands from left to right, keeping the set of partial results reached
// so far. A sum over {1, 2} and {10, 20} goes from {0} to {1, 2} and then to 11, 21, 12 and 22.
// With no operands the result is just `unit`; an operand without values empties it.
template <typename Op>
ValueSet AllValuesEvaluator::fold(Node* n, Node* unit, Op op) const {
  ValueSet result{unit};
  for (Node* operand : n->children()) {
    ValueSet const& vs = memoized_value(operand);
    ValueSet next;
    for (Node* s : result) {
      for (Node* v : vs) next.insert(op(s, v));
    }
    // The new partial results replace the old ones only after the loops above have finished
    // reading `result`.
    result.swap(next);
  }
  return result;
}

// Leaves that are their own value.
#define RIDAZ_SELF_VALUED(name) \
  ValueSet AllValuesEvaluator::name(Node* n) const { return ValueSet{n}; }
RIDAZ_SELF_VALUED(walk_true)
RIDAZ_SELF_VALUED(walk_false)
RIDAZ_SELF_VALUED(walk_integer_constant)
RIDAZ_SELF_VALUED(walk_rational_constant)
RIDAZ_SELF_VALUED(walk_instance_reference)
#undef RIDAZ_SELF_VALUED

// Kinds that have no value in a state.
#define RIDAZ_REFUSED(name, message) \
  ValueSet AllValuesEvaluator::name(Node*) const { refuse(message); }
RIDAZ_REFUSED(walk_in, "Trying to evaluate a set in expression")
RIDAZ_REFUSED(walk_subset, "Trying to evaluate a set subset expression")
RIDAZ_REFUSED(walk_union, "Trying to evaluate a set union expression")
RIDAZ_REFUSED(walk_intersection, "Trying to evaluate a set intersection expression")
RIDAZ_REFUSED(walk_difference, "Trying to evaluate a set difference expression")
RIDAZ_REFUSED(walk_set_constant, "Trying to evaluate a set constant expression")
RIDAZ_REFUSED(walk_assign, "Trying to evaluate an assign expression")
RIDAZ_REFUSED(walk_increase, "Trying to evaluate an increase expression")
RIDAZ_REFUSED(walk_decrease, "Trying to evaluate an decrease expression")
RIDAZ_REFUSED(walk_in_assign, "Trying to evaluate an in-assign expression")
RIDAZ_REFUSED(walk_interval, "Trying to evaluate an interval expression")
RIDAZ_REFUSED(walk_temporal_expression, "Trying to evaluate a temporal expression")
RIDAZ_REFUSED(walk_start, "Trying to evaluate a start expression")
RIDAZ_REFUSED(walk_end, "Trying to evaluate an end expression")
RIDAZ_REFUSED(walk_duration, "Trying to evaluate a duration expression")
RIDAZ_REFUSED(walk_time, "Trying to evaluate a #t expression")
RIDAZ_REFUSED(walk_dot, "Trying to evaluate a dot expression")
RIDAZ_REFUSED(walk_forall, "Trying to evaluate a forall expression")
RIDAZ_REFUSED(walk_unresolved_symbol, "Trying to evaluate an unresolved symbol expression")
RIDAZ_REFUSED(walk_parameter_reference, "Trying to evaluate a parameter reference")
RIDAZ_REFUSED(walk_label_reference, "Trying to evaluate a label expression")
RIDAZ_REFUSED(walk_contains, "Trying to evaluate a contains expression")
RIDAZ_REFUSED(walk_action_status_is, "Trying to evaluate an action status is expression")
#undef RIDAZ_REFUSED

ValueSet AllValuesEvaluator::walk_not(Node* n) const {
  // The flags are crossed: a true operand value makes false possible, and a false one makes true
  // possible. An operand that can be both gives both.
  model::ExpressionFactory& f = env.expression_factory;
  bool some_true = false;
  bool some_false = false;
  for (Node* v : memoized_value(n->child(0))) {
    (f.get_boolean_constant(v) ? some_false : some_true) = true;
  }
  return truth_values(some_true, some_false);
}

ValueSet AllValuesEvaluator::walk_imply(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  // A false left value makes the implication true whatever the right one is. With {true, false} on
  // the left and {false} on the right, both outcomes occur.
  return pairwise_test(n, [&f](Node* x, Node* y) {
    return !f.get_boolean_constant(x) || f.get_boolean_constant(y);
  });
}

ValueSet AllValuesEvaluator::walk_iff(Node* n) const {
  // Comparing nodes is enough here, as it relies on each truth value being represented by a single
  // node.
  return pairwise_test(n, [](Node* x, Node* y) { return x == y; });
}

// Evaluates "and" and "or" without enumerating combinations. `absorbing` is the value that decides
// the junction alone: false for "and", true for "or". The other value is possible only if each
// operand can avoid the absorbing one, and the absorbing value is possible if one operand can take
// it. For "and" over {true, false} and {true}, both results are possible; replace the second set
// by {false} and only false remains.
ValueSet AllValuesEvaluator::junction(Node* n, bool absorbing) const {
  model::ExpressionFactory& f = env.expression_factory;
  // truth_values expects the true flag first, so the two flags are swapped according to which
  // truth value absorbs.
  auto values = [&](bool other, bool absorbed) {
    return absorbing ? truth_values(absorbed, other) : truth_values(other, absorbed);
  };
  bool can_absorb = false;
  for (Node* operand : n->children()) {
    bool can_pass = false;
    for (Node* v : memoized_value(operand)) {
      if (f.get_boolean_constant(v) == absorbing) {
        can_absorb = true;
      } else {
        can_pass = true;
      }
    }
    // This operand offers nothing but the absorbing value, so the remaining operands cannot change
    // the result.
    if (!can_pass) return values(false, true);
  }
  // Each operand can pass, so the other value is reachable. With no operands this gives true for
  // "and" and false for "or".
  return values(true, can_absorb);
}

ValueSet AllValuesEvaluator::walk_and(Node* n) const { return junction(n, false); }

ValueSet AllValuesEvaluator::walk_or(Node* n) const { return junction(n, true); }

ValueSet AllValuesEvaluator::walk_equals(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  return pairwise_test(n, [&f](Node* x, Node* y) {
    if (x == y) return true;
    // An integer and a rational of one value are different nodes.
    bool const mixed = (f.is_integer_constant(x) && f.is_rational_constant(y)) ||
                       (f.is_rational_constant(x) && f.is_integer_constant(y));
    // The `mixed` guard comes first so that as_rational is not called on booleans or objects,
    // which its accessor refuses. Integer 2 and a rational constant of value 2 compare equal here.
    return mixed && as_rational(f, x) == as_rational(f, y);
  });
}

// The four orderings differ only in the operator. The inner lambda is generic because compare
// hands it integers for one pair and rationals for another.
#define RIDAZ_ORDERING_ROW(name, op)                                                \
  ValueSet AllValuesEvaluator::name(Node* n) const {                                \
    model::ExpressionFactory& f = env.expression_factory;                           \
    return pairwise_test(n, [&f](Node* x, Node* y) {                                \
      return compare(f, x, y, [](auto const& a, auto const& b) { return a op b; }); \
    });                                                                             \
  }
RIDAZ_ORDERING_ROW(walk_lt, <)
RIDAZ_ORDERING_ROW(walk_le, <=)
RIDAZ_ORDERING_ROW(walk_gt, >)
RIDAZ_ORDERING_ROW(walk_ge, >=)
#undef RIDAZ_ORDERING_ROW

ValueSet AllValuesEvaluator::walk_plus(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  // The unit is an integer so that a sum of integers stays an integer; the first rational operand
  // turns that partial result rational.
  return fold(n, f.make_integer_constant(integer(0)), [&f](Node* x, Node* y) {
    return arithmetic(
        f, x, y, [](integer const& a, integer const& b) { return a + b; },
        [](rational const& a, rational const& b) { return a + b; });
  });
}

ValueSet AllValuesEvaluator::walk_times(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  // Starting from integer 1 leaves the first operand's value unchanged and, as in walk_plus, does
  // not force the product to be rational.
  return fold(n, f.make_integer_constant(integer(1)), [&f](Node* x, Node* y) {
    return arithmetic(
        f, x, y, [](integer const& a, integer const& b) { return a * b; },
        [](rational const& a, rational const& b) { return a * b; });
  });
}

ValueSet AllValuesEvaluator::walk_minus(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  return pairwise(n, [&f](Node* x, Node* y) {
    return arithmetic(
        f, x, y, [](integer const& a, integer const& b) { return a - b; },
        [](rational const& a, rational const& b) { return a - b; });
  });
}

ValueSet AllValuesEvaluator::walk_div(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  // Two integers use integer division, so 7 / 2 gives 3, whereas a rational on either side gives
  // the exact quotient.
  return pairwise(n, [&f](Node* x, Node* y) {
    return arithmetic(
        f, x, y, [](integer const& a, integer const& b) { return a / b; },
        [](rational const& a, rational const& b) { return a / b; });
  });
}

ValueSet AllValuesEvaluator::walk_sqrt(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  // The digit count is read from the node itself, not from its value set.
  unsigned long const digits = static_cast<unsigned long>(f.get_integer_constant(n->child(1)));
  ValueSet result;
  for (Node* v : memoized_value(n->child(0))) {
    // The root is taken in double precision and only then converted and rounded, so `digits`
    // cannot add precision beyond a double's. The result is built as a rational constant even for
    // a perfect square: an input of 4 gives a rational 2, which walk_equals still matches with
    // integer 2.
    double const root = std::sqrt(static_cast<double>(as_rational(f, v)));
    result.insert(f.make_rational_constant(round(rational(root), digits)));
  }
  return result;
}

ValueSet AllValuesEvaluator::walk_fluent_reference(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<model::FluentImpl> fluent = f.get_fluent_from_reference(n);
  // Without arguments the reference is already ground, so the node itself is the key into the
  // assignments.
  if (n->num_children == 0) {
    auto found = assignments_.find(n);
    if (found == assignments_.end()) {
      InvalidParameterError error("Missing value for fluent: ");
      error << fluent->name();
      throw error;
    }
    return found->second;
  }
  auto const& parameters = fluent->parameters();
  std::vector<ValueSet> arguments;
  arguments.reserve(n->num_children);
  for (std::size_t i = 0; i < n->num_children; ++i) {
    // The set is copied because pruning erases from it, and the memoized one must stay intact for
    // other expressions that share this argument.
    arguments.push_back(memoized_value(n->child(i)));
    prune_impossible_values(f, arguments.back(), parameters.at(i)->type());
  }
  ValueSet result;
  // Each combination of argument values names one ground fluent, and the result is the union of
  // their sets. If f(a) can be 1 and f(b) can be 2, then f(x) with x in {a, b} gives {1, 2}. One
  // ground fluent missing from the assignments fails the whole evaluation.
  for (auto const& tuple : cartesian_product(arguments)) {
    // The lookup relies on the factory returning the same node for the same fluent and arguments
    // as the one used as key.
    Node* ground = f.make_fluent_reference(fluent, tuple);
    auto found = assignments_.find(ground);
    if (found == assignments_.end()) {
      InvalidParameterError error("Missing value for fluent function: ");
      error << print_expression{ground};
      throw error;
    }
    result.insert(found->second.begin(), found->second.end());
  }
  return result;
}

ValueSet AllValuesEvaluator::walk_constant_reference(Node* n) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<model::ConstantImpl> constant = f.get_constant_from_reference(n);
  // A constant declared without any value gets the same answer as one whose
  // table lacks the value asked for.
  std::shared_ptr<model::FunctionValueImpl> table = constant->value();
  if (!table) unknown_constant(*constant);
  // A value may name other constants (c := d): it is walked in turn.
  if (n->num_children == 0) {
    Node* value = table->default_value();
    if (value == nullptr) unknown_constant(*constant);
    // Walking the stored value follows a chain: with c := d and d := 3, evaluating c walks d and
    // ends at {3}.
    return (*this)(value);
  }
  auto const& parameters = constant->parameters();
  std::vector<ValueSet> arguments;
  arguments.reserve(n->num_children);
  for (std::size_t i = 0; i < n->num_children; ++i) {
    // Copied and then pruned as for fluent arguments, so the table is not asked about arguments
    // outside the parameter's bounds.
    arguments.push_back(memoized_value(n->child(i)));
    prune_impossible_values(f, arguments.back(), parameters.at(i)->type());
  }
  ValueSet result;
  for (auto const& tuple : cartesian_product(arguments)) {
    Node* value = table->assignment(tuple);
    // An entry for these exact arguments wins over the default, and only when both are missing is
    // the constant unknown.
    if (value == nullptr) value = table->default_value();
    if (value == nullptr) unknown_constant(*constant);
    ValueSet const& values = (*this)(value);
    result.insert(values.begin(), values.end());
  }
  return result;
}

// Erases from `values`, in place, the numbers outside the bounds of `type`. Bounds are inclusive
// and either may be absent: a range from 0 to 2 turns {-1, 0, 2, 3} into {0, 2}. Types that are
// neither integer nor rational leave the set as it is.
void prune_impossible_values(model::ExpressionFactory& factory, ValueSet& values,
                             std::shared_ptr<model::TypeBase> type) {
  if (type->is_integer()) {
    auto const& range = static_cast<model::IntegerTypeBase const&>(*type);
    if (!range.has_lower_bound() && !range.has_upper_bound()) return;
    for (auto it = values.begin(); it != values.end();) {
      bool outside;
      if (factory.is_integer_constant(*it)) {
        integer const& v = factory.get_integer_constant(*it);
        outside = (range.has_lower_bound() && v < range.lower_bound()) ||
                  (range.has_upper_bound() && v > range.upper_bound());
      } else {
        // A rational value is compared with the integer bounds converted to rationals, so no
        // rounding affects the test.
        rational const& v = factory.get_rational_constant(*it);
        outside = (range.has_lower_bound() && v < rational(range.lower_bound())) ||
                  (range.has_upper_bound() && v > rational(range.upper_bound()));
      }
      // erase returns the iterator after the removed element; advancing the erased one instead
      // would be undefined.
      it = outside ? values.erase(it) : std::next(it);
    }
  } else if (type->is_rational()) {
    auto const& range = static_cast<model::RationalTypeBase const&>(*type);
    if (!range.has_lower_bound() && !range.has_upper_bound()) return;
    for (auto it = values.begin(); it != values.end();) {
      // Integers can appear under a rational type too, so as_rational brings both kinds to the
      // type of the bounds.
      rational const v = as_rational(factory, *it);
      bool const outside = (range.has_lower_bound() && v < range.lower_bound()) ||
                           (range.has_upper_bound() && v > range.upper_bound());
      it = outside ? values.erase(it) : std::next(it);
    }
  }
}

}  // namespace ridaz
