#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/expressions/expression.hpp"

namespace ridaz {

class Node;

namespace model {

// What rewriting one lifted expression under one combination of parameter
// values gave: a node, or the text of the undefined constant that dropped
// the combination. For a node that assigns a fluent at a time point, that
// time and the assigned application (the key of the duplicate-effect test).
struct BoundOutcome {
  enum State : std::uint8_t { UNKNOWN, VALUE, UNDEFINED };
  State state = UNKNOWN;
  // The kind of the truth value: the node's own, or that of the body of a
  // temporal expression.
  ExpressionKind truth = TRUE;
  Node* result = nullptr;
  Node* effect_time = nullptr;
  Node* effect_target = nullptr;
  std::uint32_t undefined = 0;  // index into the cache's texts
  // A condition a static fact rules out (when the grounder is told of them).
  bool denied = false;
  // Already taken by a caller that reads each form once, however many
  // combinations share it.
  bool noted = false;
};

// The rewritten forms of one lifted expression of an action, one per
// combination of values of the finite-domain parameters that the expression
// mentions. Rewriting depends on nothing else, so the combinations of an
// action that agree on those values share one rewriting: the grounder walks
// and interns each distinct form once, the first time a combination needs
// it, which is also when a fresh walk would have made its new nodes.
class BoundExpressionCache {
 public:
  // `finite` holds the references to the action's finite-domain parameters,
  // `sizes` their domain sizes. An expression that mentions one of `others`
  // is not cacheable: its rewriting holds the fresh copies of the other
  // parameters made for each combination.
  BoundExpressionCache(Node* lifted, const std::vector<Node*>& finite,
                       const std::vector<unsigned long>& sizes, const std::vector<Node*>& others);

  Node* lifted() const noexcept { return lifted_; }
  bool cacheable() const noexcept { return cacheable_; }
  // The lowest position, among the finite-domain parameters, of one that
  // the expression mentions; the number of those parameters when it
  // mentions none.
  std::size_t lowest_position() const noexcept { return lowest_; }
  // The positions of the finite-domain parameters the expression mentions,
  // in increasing order.
  const std::vector<std::size_t>& positions() const noexcept { return positions_; }
  // What each of those positions' digit is multiplied by in the key of an
  // entry, in the same order.
  const std::vector<std::uint64_t>& strides() const noexcept { return strides_; }
  // The table of entries indexed by key, for a caller that computes keys
  // itself; null when the entries are hashed instead (or not cached).
  const BoundOutcome* dense_entries() const noexcept {
    return use_dense_ && !dense_.empty() ? dense_.data() : nullptr;
  }

  // The entry for the combination with these digits (one per finite-domain
  // parameter); UNKNOWN until it is filled. Only for a cacheable expression.
  BoundOutcome& entry(const std::vector<unsigned long>& digits);
  // The filled entry for these digits; null while it is unknown. Adds none.
  // Inline: the walks over the combinations look entries up in their
  // innermost loops.
  const BoundOutcome* find(const std::vector<unsigned long>& digits) const {
    const BoundOutcome* out;
    if (use_dense_) {
      out = &dense_[static_cast<std::size_t>(key(digits))];
    } else {
      auto found = sparse_.find(key(digits));
      if (found == sparse_.end()) return nullptr;
      out = &found->second;
    }
    return out->state == BoundOutcome::UNKNOWN ? nullptr : out;
  }
  BoundOutcome* find(const std::vector<unsigned long>& digits) {
    return const_cast<BoundOutcome*>(static_cast<const BoundExpressionCache*>(this)->find(digits));
  }
  // Stores the text of an undefined constant and returns its index.
  std::uint32_t add_text(std::string text);
  const std::string& text(std::uint32_t index) const { return texts_[index]; }
  // Drops the stored texts, for a caller that does not keep entries.
  void forget_texts() noexcept { texts_.clear(); }
  // Calls `visit` on every entry filled so far, in no particular order.
  template <typename Visit>
  void for_each_filled(Visit&& visit) const {
    for_each_filled_key([&](std::uint64_t, const BoundOutcome& out) { visit(out); });
  }
  // The same, with the entry's digits written at positions() into `digits`
  // (one per finite-domain parameter) before each visit.
  template <typename Visit>
  void for_each_filled(std::vector<unsigned long>& digits, Visit&& visit) const {
    for_each_filled_key([&](std::uint64_t k, const BoundOutcome& out) {
      for (std::size_t t = positions_.size(); t-- > 0;) {
        digits[positions_[t]] = static_cast<unsigned long>(k / strides_[t]);
        k %= strides_[t];
      }
      visit(out);
    });
  }
  // The same, for a caller that marks the entries again.
  template <typename Visit>
  void for_each_filled(Visit&& visit) {
    for (BoundOutcome& out : dense_) {
      if (out.state != BoundOutcome::UNKNOWN) visit(out);
    }
    for (auto& entry : sparse_) {
      if (entry.second.state != BoundOutcome::UNKNOWN) visit(entry.second);
    }
  }

 private:
  Node* lifted_;
  bool cacheable_ = true;
  std::size_t lowest_;
  std::vector<std::size_t> positions_;
  std::vector<std::uint64_t> strides_;
  // Small value spaces get a table indexed by the combined digits, larger
  // ones a hash map holding only the combinations met.
  std::vector<BoundOutcome> dense_;
  std::unordered_map<std::uint64_t, BoundOutcome> sparse_;
  bool use_dense_ = true;
  std::vector<std::string> texts_;

  std::uint64_t key(const std::vector<unsigned long>& digits) const noexcept {
    std::uint64_t k = 0;
    for (std::size_t t = 0; t < positions_.size(); ++t) k += digits[positions_[t]] * strides_[t];
    return k;
  }
  template <typename Visit>
  void for_each_filled_key(Visit&& visit) const {
    for (std::size_t k = 0; k < dense_.size(); ++k) {
      if (dense_[k].state != BoundOutcome::UNKNOWN) visit(k, dense_[k]);
    }
    for (const auto& entry : sparse_) {
      if (entry.second.state != BoundOutcome::UNKNOWN) visit(entry.first, entry.second);
    }
  }
};

}  // namespace model
}  // namespace ridaz
