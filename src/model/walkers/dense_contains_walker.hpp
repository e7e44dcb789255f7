#pragma once

#include "model/expressions/node_verdicts.hpp"
#include "model/walkers/contains.hpp"

namespace ridaz {
namespace model {

// A contains-walker whose memo is a byte per node id (NodeVerdicts) instead
// of a hash-map entry per node. A pass over a whole problem walks millions
// of nodes, where the map paid an allocation and a cache miss or two per
// node. The table spans every id up to the largest node met, so it suits one
// walker over a large problem, not one walker per small expression.
class DenseContainsWalker : public CheckContainsWalker {
 public:
  DenseContainsWalker(Environment& env, ExpressionKind kind) : CheckContainsWalker(env, kind) {}

  // The walk's answer, read straight from the memo when the node has one:
  // most statements of a ground problem are shared by many actions, and a
  // walk costs a stack and several virtual calls even when its root is
  // known.
  bool contains(Node* n) const {
    const unsigned char value = n != nullptr ? verdicts_.get(n) : kUnknown;
    return value != kUnknown ? value == kTrue : (*this)(n);
  }

  const bool& memoized_value(Node* n) const override {
    static const bool kNo = false;
    static const bool kYes = true;
    const unsigned char value = verdicts_.get(n);
    if (value == kUnknown) return CheckContainsWalker::memoized_value(n);  // throws
    return value == kTrue ? kYes : kNo;
  }
  // The first value stored stays, as in the base memo.
  void do_memoize_value(Node* n, bool value) const override {
    if (verdicts_.get(n) == kUnknown) verdicts_.set(n, value ? kTrue : kFalse);
  }
  bool is_memoized(Node* n) const override { return verdicts_.get(n) != kUnknown; }
  void clear_memoization() const override { verdicts_ = NodeVerdicts(); }

 private:
  static constexpr unsigned char kUnknown = 0;
  static constexpr unsigned char kFalse = 1;
  static constexpr unsigned char kTrue = 2;

  mutable NodeVerdicts verdicts_;
};

}  // namespace model
}  // namespace ridaz
