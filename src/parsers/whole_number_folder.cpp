/*
 * Folds constant arithmetic to an exact rational plus a flag saying whether the result is still
 * whole. is_zero asks fold, which walks the tree with an explicit stack and hands each node to
 * fold_node once the node's operands are in the memo. Values stay in the memo between calls, so a
 * subtree shared by several divisors is folded once until clear is called.
 */
#include "parsers/whole_number_folder.hpp"

#include <utility>

#include "model/expressions/expression.hpp"

namespace ridaz {

namespace {

bool is_arithmetic(Node* n) {
  switch (model::expression_kind(n)) {
    case model::PLUS:
    case model::MINUS:
    case model::TIMES:
    case model::DIV:
      return true;
    default:
      return false;
  }
}

template <typename P>
P const* payload(Node* n) {
  return static_cast<P const*>(n->payload);
}

}  // namespace

bool WholeNumberFolder::is_zero(Node* e) {
  const Value& value = fold(e);
  return value.constant && value.number == rational(0);
}

void WholeNumberFolder::clear() {
  memo_.clear();
  pending_.clear();
}

const WholeNumberFolder::Value& WholeNumberFolder::fold(Node* e) {
  // Each node is pushed with "children pushed" false, then valued once its
  // arithmetic children are.
  pending_.assign(1, {e, false});
  while (!pending_.empty()) {
    auto& [n, expanded] = pending_.back();
    if (memo_.count(n) != 0) {
      pending_.pop_back();
    } else if (!expanded && is_arithmetic(n)) {
      expanded = true;
      // The node is copied out because emplace_back may reallocate pending_ and leave the
      // references n and expanded dangling.
      Node* parent = n;
      for (Node* child : parent->children()) pending_.emplace_back(child, false);
    } else {
      Node* done = n;
      pending_.pop_back();
      memo_.emplace(done, fold_node(done));
    }
  }
  return memo_.at(e);
}

WholeNumberFolder::Value WholeNumberFolder::fold_node(Node* n) const {
  const model::ExpressionKind kind = model::expression_kind(n);
  if (kind == model::INTEGER_CONSTANT) {
    return {true, true, rational(payload<model::IntegerPayload>(n)->value)};
  }
  if (kind == model::RATIONAL_CONSTANT) {
    return {true, false, payload<model::RationalPayload>(n)->value};
  }
  if (!is_arithmetic(n) || n->num_children == 0) return {false, false, rational()};
  bool whole = true;
  rational number;
  for (std::size_t i = 0; i < n->num_children; ++i) {
    const Value& operand = memo_.at(n->child(i));
    // One operand without a value, such as a name, leaves the whole expression without one.
    if (!operand.constant) return {false, false, rational()};
    whole = whole && operand.whole;
    if (i == 0) {
      number = operand.number;
    } else if (kind == model::PLUS) {
      number += operand.number;
    } else if (kind == model::MINUS) {
      number -= operand.number;
    } else if (kind == model::TIMES) {
      number *= operand.number;
    } else {
      // A zero divisor below was refused when its division was read.
      if (operand.number == rational(0)) return {false, false, rational()};
      number /= operand.number;
    }
  }
  // Truncation happens once, after all operands: 7 / 2 is held as 7/2, then numerator 7 over
  // denominator 2 gives 3.
  if (kind == model::DIV && whole) number = rational(number.numerator() / number.denominator());
  return {true, whole, number};
}

}  // namespace ridaz
