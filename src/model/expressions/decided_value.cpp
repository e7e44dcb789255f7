#include "model/expressions/decided_value.hpp"

#include <utility>
#include <vector>

#include "model/expressions/expression_factory.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"

namespace ridaz {
namespace model {

DecidedValue::DecidedValue(ExpressionFactory& f, std::function<Node*(Node*)> valued)
    : f_(f), valued_(std::move(valued)) {}

Node* DecidedValue::operator()(Node* expression) {
  // Children first, without recursion (conditions may nest deeply), each
  // shared part once.
  std::vector<std::pair<Node*, bool>> pending{{expression, false}};
  while (!pending.empty()) {
    auto const [n, expanded] = pending.back();
    if (memo_.count(n) != 0) {
      pending.pop_back();
      continue;
    }
    if (!expanded) {
      pending.back().second = true;
      for (Node* child : n->children()) {
        if (child != nullptr) pending.emplace_back(child, false);
      }
      continue;
    }
    pending.pop_back();
    memo_.emplace(n, of_node(n));
  }
  return decided(expression);
}

Node* DecidedValue::of_node(Node* n) {
  if (f_.is_and(n) || f_.is_or(n)) return of_connective(n, f_.is_and(n));
  if (f_.is_imply(n)) return of_implication(n);
  // A part equal to itself, as `x == x`, is true unread.
  if (f_.is_equals(n) && n->child(0) == n->child(1)) return nullptr;
  std::vector<Node*> parts;
  for (Node* child : n->children()) {
    if (child != nullptr) parts.push_back(decided(child));
  }
  if (f_.is_constant_reference(n)) parts.push_back(valued_(n));
  return all(parts);
}

// A conjunction is decided by any member decided false, or by all of them
// decided; a disjunction likewise with true.
Node* DecidedValue::of_connective(Node* n, bool is_and) {
  std::vector<Node*> every;
  std::vector<Node*> deciding;
  std::size_t undecided = 0;
  for (Node* child : n->children()) {
    Node* d = decided(child);
    every.push_back(d);
    if (d != nullptr) ++undecided;
  }
  if (undecided == 0) return nullptr;
  deciding.push_back(all(every));
  for (Node* child : n->children()) {
    Node* d = decided(child);
    // With one member that may be undecided, that member deciding the
    // whole already lies within all of them decided.
    if (d != nullptr && undecided == 1) continue;
    Node* value = known(child);
    if (value == nullptr) value = child;
    deciding.push_back(all({d, is_and ? negated(value) : value}));
  }
  return any(deciding);
}

// An implication is decided by a premise decided false, a conclusion
// decided true, or both decided.
Node* DecidedValue::of_implication(Node* n) {
  Node* premise = n->child(0);
  Node* conclusion = n->child(1);
  Node* p = decided(premise);
  Node* c = decided(conclusion);
  if (p == nullptr && c == nullptr) return nullptr;
  Node* premise_value = known(premise);
  Node* conclusion_value = known(conclusion);
  return any({all({p, c}), all({p, negated(premise_value ? premise_value : premise)}),
              all({c, conclusion_value ? conclusion_value : conclusion})});
}

Node* DecidedValue::known(Node* n) const {
  if (f_.is_boolean_constant(n)) return n;
  if (!f_.is_constant_reference(n)) return nullptr;
  for (Node* argument : n->children()) {
    if (!f_.is_constant(argument) && !f_.is_instance_reference(argument)) return nullptr;
  }
  auto const table = f_.get_constant_from_reference(n)->value();
  if (!table) return nullptr;
  std::vector<Node*> const arguments = n->children().to_vector();
  Node* value = arguments.empty() ? table->default_value() : table->assignment(arguments);
  return value != nullptr && f_.is_boolean_constant(value) ? value : nullptr;
}

Node* DecidedValue::negated(Node* n) const {
  if (f_.is_boolean_constant(n)) return f_.make_boolean_constant(!f_.get_boolean_constant(n));
  return f_.make_not(n);
}

// Null stands for true; a false part makes the whole false.
Node* DecidedValue::all(std::vector<Node*> const& parts) const {
  std::vector<Node*> kept;
  for (Node* part : parts) {
    if (part == nullptr) continue;
    if (f_.is_boolean_constant(part)) {
      if (!f_.get_boolean_constant(part)) return part;
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return nullptr;
  return kept.size() == 1 ? kept.front() : f_.make_and(kept);
}

Node* DecidedValue::any(std::vector<Node*> const& parts) const {
  std::vector<Node*> kept;
  for (Node* part : parts) {
    if (part == nullptr) return nullptr;
    if (f_.is_boolean_constant(part)) {
      if (f_.get_boolean_constant(part)) return nullptr;
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return f_.make_boolean_constant(false);
  return kept.size() == 1 ? kept.front() : f_.make_or(kept);
}

}  // namespace model
}  // namespace ridaz
