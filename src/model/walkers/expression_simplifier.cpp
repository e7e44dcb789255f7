#include "model/walkers/expression_simplifier.hpp"

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"

namespace ridaz {
namespace model {

namespace {

// The value of a numeric constant as a rational. Anything but a rational
// constant is read as an integer constant, so a boolean or set constant in
// arithmetic is refused by the factory's accessor.
rational as_rational(const ExpressionFactory& f, Node* c) {
  if (f.is_rational_constant(c)) return f.get_rational_constant(c);
  return rational(f.get_integer_constant(c));
}

enum class Order { LT, LE, GT, GE };

template <typename N>
bool holds(Order order, const N& a, const N& b) {
  switch (order) {
    case Order::LT:
      return a < b;
    case Order::LE:
      return a <= b;
    case Order::GT:
      return a > b;
    case Order::GE:
      return a >= b;
  }
  return false;
}

// Two integers compare as integers, any pair involving a rational as
// rationals. Null when the operands are not both constants.
Node* fold_comparison(ExpressionFactory& f, Order order, Node* a, Node* b) {
  if (!f.is_constant(a) || !f.is_constant(b)) return nullptr;
  if (f.is_integer_constant(a) && f.is_integer_constant(b)) {
    return f.make_boolean_constant(
        holds(order, f.get_integer_constant(a), f.get_integer_constant(b)));
  }
  return f.make_boolean_constant(holds(order, as_rational(f, a), as_rational(f, b)));
}

}  // namespace

ExpressionSimplifier::ExpressionSimplifier(Environment& env) : ExpressionIdentity(env) {}

ExpressionSimplifier::~ExpressionSimplifier() {}

// A double negation is kept: only a constant operand folds.
Node* ExpressionSimplifier::walk_not(Node* n) const {
  Node* x = memoized_value(n->child(0));
  switch (expression_kind(x)) {
    case TRUE:
      return factory().make_boolean_constant(false);
    case FALSE:
      return factory().make_boolean_constant(true);
    default:
      return ExpressionIdentity::walk_not(n);
  }
}

// The absorbing element ends the scan at once; units are dropped; what is
// kept stays in order, duplicates included. A connective left with one
// operand gives that operand, with none the unit.
#define RIDAZ_SIMPLIFY_CONNECTIVE(name, make, ABSORBING, UNIT, unit_value) \
  Node* ExpressionSimplifier::name(Node* n) const {                        \
    std::vector<Node*> kept;                                               \
    kept.reserve(n->num_children);                                         \
    for (Node* child : n->children()) {                                    \
      Node* value = memoized_value(child);                                 \
      const ExpressionKind kind = expression_kind(value);                  \
      if (kind == ABSORBING) return value;                                 \
      if (kind != UNIT) kept.push_back(value);                             \
    }                                                                      \
    if (kept.empty()) return factory().make_boolean_constant(unit_value);  \
    if (kept.size() == 1) return kept.front();                             \
    if (same_children(n, kept)) return n;                                  \
    return factory().make(kept);                                           \
  }
RIDAZ_SIMPLIFY_CONNECTIVE(walk_and, make_and, FALSE, TRUE, true)
RIDAZ_SIMPLIFY_CONNECTIVE(walk_or, make_or, TRUE, FALSE, false)
#undef RIDAZ_SIMPLIFY_CONNECTIVE

Node* ExpressionSimplifier::walk_imply(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = memoized_value(n->child(0));
  Node* b = memoized_value(n->child(1));
  if (expression_kind(a) == TRUE) return b;
  if (expression_kind(a) == FALSE) return f.make_boolean_constant(true);
  if (expression_kind(b) == FALSE) return f.make_not(a);
  if (expression_kind(b) == TRUE) return b;
  return ExpressionIdentity::walk_imply(n);
}

// With a false side the result is not(other side), simplified by this very
// walker, so that a derived evaluator applies its own rules to it too.
Node* ExpressionSimplifier::walk_iff(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = memoized_value(n->child(0));
  Node* b = memoized_value(n->child(1));
  Node* known;
  Node* other;
  if (f.is_boolean_constant(a)) {
    known = a;
    other = b;
  } else if (f.is_boolean_constant(b)) {
    known = b;
    other = a;
  } else {
    return ExpressionIdentity::walk_iff(n);
  }
  if (expression_kind(known) == TRUE) return other;
  return (*this)(f.make_not(other));
}

// Distinct constant nodes are distinct values, except an integer and a
// rational of the same value; distinct instances are distinct objects.
Node* ExpressionSimplifier::walk_equals(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = memoized_value(n->child(0));
  Node* b = memoized_value(n->child(1));
  if (a == b) return f.make_boolean_constant(true);
  if (!f.is_constant(a) || !f.is_constant(b)) {
    if (f.is_instance_reference(a) && f.is_instance_reference(b)) {
      return f.make_boolean_constant(false);
    }
    return ExpressionIdentity::walk_equals(n);
  }
  const bool mixed = (f.is_integer_constant(a) && f.is_rational_constant(b)) ||
                     (f.is_rational_constant(a) && f.is_integer_constant(b));
  return f.make_boolean_constant(mixed && as_rational(f, a) == as_rational(f, b));
}

#define RIDAZ_SIMPLIFY_COMPARISON(name, ORDER)                                           \
  Node* ExpressionSimplifier::name(Node* n) const {                                      \
    Node* folded = fold_comparison(factory(), Order::ORDER, memoized_value(n->child(0)), \
                                   memoized_value(n->child(1)));                         \
    return folded != nullptr ? folded : ExpressionIdentity::name(n);                     \
  }
RIDAZ_SIMPLIFY_COMPARISON(walk_lt, LT)
RIDAZ_SIMPLIFY_COMPARISON(walk_le, LE)
RIDAZ_SIMPLIFY_COMPARISON(walk_gt, GT)
RIDAZ_SIMPLIFY_COMPARISON(walk_ge, GE)
#undef RIDAZ_SIMPLIFY_COMPARISON

// Constants are gathered in two accumulators, one for rational constants and
// one for everything else (read as integers), and come back as one constant
// placed after the operands that were kept. The kind of that constant follows
// the rational accumulator: it is rational exactly when the rational part is
// not neutral. A neutral result disappears but the node stays, with the kept
// operands only; with nothing kept the node becomes the constant (or the
// neutral integer).
#define RIDAZ_SIMPLIFY_FOLD(name, make, OP, NEUTRAL)                                \
  Node* ExpressionSimplifier::name(Node* n) const {                                 \
    ExpressionFactory& f = factory();                                               \
    const rational neutral_rational(NEUTRAL);                                       \
    const integer neutral_integer(NEUTRAL);                                         \
    rational rational_part(NEUTRAL);                                                \
    integer integer_part(NEUTRAL);                                                  \
    std::vector<Node*> kept;                                                        \
    kept.reserve(n->num_children + 1);                                              \
    for (Node* child : n->children()) {                                             \
      Node* value = memoized_value(child);                                          \
      if (!f.is_constant(value)) {                                                  \
        kept.push_back(value);                                                      \
      } else if (f.is_rational_constant(value)) {                                   \
        rational_part = rational_part OP f.get_rational_constant(value);            \
      } else {                                                                      \
        integer_part = integer_part OP f.get_integer_constant(value);               \
      }                                                                             \
    }                                                                               \
    Node* folded = nullptr;                                                         \
    if (rational_part != neutral_rational) {                                        \
      folded = f.make_rational_constant(rational_part OP rational(integer_part));   \
    } else if (integer_part != neutral_integer) {                                   \
      folded = f.make_integer_constant(integer_part);                               \
    }                                                                               \
    if (kept.empty())                                                               \
      return folded != nullptr ? folded : f.make_integer_constant(neutral_integer); \
    if (folded != nullptr) kept.push_back(folded);                                  \
    return f.make(kept);                                                            \
  }
RIDAZ_SIMPLIFY_FOLD(walk_plus, make_plus, +, 0)
RIDAZ_SIMPLIFY_FOLD(walk_times, make_times, *, 1)
#undef RIDAZ_SIMPLIFY_FOLD

Node* ExpressionSimplifier::walk_minus(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = memoized_value(n->child(0));
  Node* b = memoized_value(n->child(1));
  if (!f.is_constant(a) || !f.is_constant(b)) return ExpressionIdentity::walk_minus(n);
  if (f.is_integer_constant(a) && f.is_integer_constant(b)) {
    return f.make_integer_constant(f.get_integer_constant(a) - f.get_integer_constant(b));
  }
  return f.make_rational_constant(as_rational(f, a) - as_rational(f, b));
}

// Two integers divide as integers (truncating), yet the quotient is carried
// by a rational constant: evaluators downstream rely on that kind.
Node* ExpressionSimplifier::walk_div(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = memoized_value(n->child(0));
  Node* b = memoized_value(n->child(1));
  if (!f.is_constant(a) || !f.is_constant(b)) return ExpressionIdentity::walk_div(n);
  if (f.is_integer_constant(a) && f.is_integer_constant(b)) {
    return f.make_rational_constant(
        rational(f.get_integer_constant(a) / f.get_integer_constant(b)));
  }
  return f.make_rational_constant(as_rational(f, a) / as_rational(f, b));
}

// The root is taken in double precision and then rounded exactly to the
// requested number of decimal digits, so equal inputs give equal constants on
// every platform with IEEE doubles. The digit count is the node's own second
// child, checked even when the radicand does not fold.
Node* ExpressionSimplifier::walk_sqrt(Node* n) const {
  ExpressionFactory& f = factory();
  Node* digits_node = n->child(1);
  const integer& digits = f.get_integer_constant(digits_node);
  Node* x = memoized_value(n->child(0));
  if (!f.is_rational_constant(x) && !f.is_integer_constant(x)) {
    return x == n->child(0) ? n : f.make_sqrt(x, digits_node);
  }
  const double radicand = f.is_rational_constant(x)
                              ? static_cast<double>(f.get_rational_constant(x))
                              : static_cast<double>(f.get_integer_constant(x));
  if (radicand < 0) {
    std::ostringstream text;
    text << "Square root of the negative constant " << print_expression{x};
    throw InvalidParameterError(text.str());
  }
  const unsigned long places = static_cast<unsigned long>(digits);
  return f.make_rational_constant(ridaz::round(rational(std::sqrt(radicand)), places));
}

// An application of a constant folds to the value its global table gives for
// the rewritten arguments (the exact tuple, else for constant arguments the
// longest matching prefix down to the default value), simplified in turn: a
// value may name other constants (c := d), whose values it stands for.
Node* ExpressionSimplifier::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = factory();
  std::shared_ptr<ConstantImpl> constant = f.get_constant_from_reference(n);
  std::vector<Node*> args = children_values(n);
  if (std::shared_ptr<FunctionValueImpl> table = constant->value()) {
    if (Node* value = table->assignment(args)) return (*this)(value);
  }
  return f.make_constant_reference(constant, args);
}

}  // namespace model
}  // namespace ridaz
