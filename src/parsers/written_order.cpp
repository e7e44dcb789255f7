/*
 * Records the position at which each scope's statements were last made and lists them in that
 * order. made stamps a statement from a running counter, add files it under a scope with that
 * stamp, and of sorts the entries and matches them against what the scope holds. So made must come
 * before add for a statement to keep the place where the text made it.
 */
#include "parsers/written_order.hpp"

#include <algorithm>
#include <unordered_set>

#include "model/expressions/expression_scope.hpp"

namespace ridaz {

void WrittenOrder::made(Node* statement) {
  last_made_[statement] = next_++;
  clock_.meet(statement);
}

void WrittenOrder::add(const model::ExpressionScope* scope, Node* statement) {
  auto found = last_made_.find(statement);
  // A statement with no stamp takes the next free position, as if it were made now.
  const std::uint64_t position = found != last_made_.end() ? found->second : next_++;
  orders_[scope].emplace_back(position, statement);
}

void WrittenOrder::carry(const model::ExpressionScope* from, const model::ExpressionScope* to) {
  auto found = orders_.find(from);
  if (found == orders_.end() || from == to) return;
  // Copied first, since the insertion below may rehash the map and invalidate `found`.
  auto copy = found->second;
  orders_[to] = std::move(copy);
}

std::vector<Node*> WrittenOrder::of(const model::ExpressionScope& scope) const {
  auto found = orders_.find(&scope);
  if (found == orders_.end()) return {scope.expressions.begin(), scope.expressions.end()};
  auto made = found->second;
  std::stable_sort(made.begin(), made.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Only what the scope holds, once: a statement written twice counts where
  // it came first, and a record that outlived its scope's content cannot add
  // or drop a statement.
  std::vector<Node*> result;
  result.reserve(scope.expressions.size());
  std::unordered_set<Node*> taken;
  for (const auto& entry : made) {
    Node* e = entry.second;
    if (scope.expressions.count(e) != 0 && taken.insert(e).second) result.push_back(e);
  }
  for (Node* e : scope.expressions) {
    if (taken.count(e) == 0) result.push_back(e);
  }
  return result;
}

void WrittenOrder::clear() {
  next_ = 0;
  last_made_.clear();
  orders_.clear();
  clock_.clear();
}

}  // namespace ridaz
