#include "compilers/grounding/bound_expression_cache.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

namespace {

// Above this many value combinations a table would mostly hold empty
// entries; the hash map then keeps only those met.
constexpr std::uint64_t kDenseLimit = 1u << 16;

// Every node of the expression, each once.
template <typename Visit>
void visit_nodes(Node* root, Visit&& visit) {
  std::unordered_set<Node*> seen;
  std::vector<Node*> pending = {root};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    visit(n);
    for (Node* child : n->children()) pending.push_back(child);
  }
}

}  // namespace

BoundExpressionCache::BoundExpressionCache(Node* lifted, const std::vector<Node*>& finite,
                                           const std::vector<unsigned long>& sizes,
                                           const std::vector<Node*>& others)
    : lifted_(lifted), lowest_(finite.size()) {
  std::vector<bool> mentioned(finite.size(), false);
  visit_nodes(lifted, [&](Node* n) {
    for (std::size_t i = 0; i < finite.size(); ++i) {
      if (finite[i] == n) mentioned[i] = true;
    }
    if (std::find(others.begin(), others.end(), n) != others.end()) cacheable_ = false;
  });
  std::uint64_t space = 1;
  for (std::size_t i = 0; i < finite.size(); ++i) {
    if (!mentioned[i]) continue;
    if (positions_.empty()) lowest_ = i;
    positions_.push_back(i);
    strides_.push_back(space);
    // The product of the sizes of a subset of the parameters does not
    // exceed the number of combinations, which fits in 64 bits.
    space *= sizes[i];
  }
  use_dense_ = space <= kDenseLimit;
  if (cacheable_ && use_dense_) dense_.resize(static_cast<std::size_t>(space));
}

BoundOutcome& BoundExpressionCache::entry(const std::vector<unsigned long>& digits) {
  if (use_dense_) return dense_[static_cast<std::size_t>(key(digits))];
  return sparse_[key(digits)];
}

std::uint32_t BoundExpressionCache::add_text(std::string text) {
  texts_.push_back(std::move(text));
  return static_cast<std::uint32_t>(texts_.size() - 1);
}

}  // namespace model
}  // namespace ridaz
