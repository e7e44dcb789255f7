#include "encoders/dur_simplifier.hpp"

#include "model/expressions/expression_factory.hpp"

namespace ridaz {

DurSimplifier::DurSimplifier(Environment& env,
                             std::unordered_map<Node*, Node*> const& substitutions,
                             rational const& epsilon)
    : ExpressionSimplifier(env), substitutions(substitutions), epsilon(epsilon) {}

DurSimplifier::~DurSimplifier() {}

// Only an operand that is the anchor itself counts: a tolerance on a larger
// operand (2 * duration) would be scaled, and is better left exact.
bool DurSimplifier::on_duration(Node* n) const {
  return factory().is_duration_anchor(n->child(0)) || factory().is_duration_anchor(n->child(1));
}

// The rewritten comparisons are walked anew: their operands are already in
// the memo, so only the new nodes are folded.
Node* DurSimplifier::walk_equals(Node* n) const {
  if (!on_duration(n)) return ExpressionSimplifier::walk_equals(n);
  model::ExpressionFactory& f = factory();
  Node* a = n->child(0);
  Node* b = n->child(1);
  return (*this)(f.make_and(f.make_le(a, b), f.make_ge(a, b)));
}

Node* DurSimplifier::walk_le(Node* n) const {
  if (!on_duration(n)) return ExpressionSimplifier::walk_le(n);
  model::ExpressionFactory& f = factory();
  return (*this)(f.make_lt(n->child(0), f.make_plus(n->child(1), f.make_rational_constant(epsilon))));
}

Node* DurSimplifier::walk_ge(Node* n) const {
  if (!on_duration(n)) return ExpressionSimplifier::walk_ge(n);
  model::ExpressionFactory& f = factory();
  return (*this)(
      f.make_gt(n->child(0), f.make_minus(n->child(1), f.make_rational_constant(epsilon))));
}

Node* DurSimplifier::walk_assign(Node* n) const { return walk_equals(n); }

void DurSimplifier::do_memoize_value(Node* n, Node* value) const {
  auto it = substitutions.find(value);
  ExpressionSimplifier::do_memoize_value(n, it == substitutions.end() ? value : it->second);
}

}  // namespace ridaz
