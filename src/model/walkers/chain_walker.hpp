#pragma once

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {

// A walker whose value of an and or an or with operands is made when it is
// first read, not when the walk passes it. Such a node read only by a parent
// of its own kind is never stored: the parent reads through it to its
// operands (members()). A flat disjunction or conjunction (a chain of binary
// ors or ands, as the parser builds them) thus costs memory in its length,
// not in the square of its length. The derived walker's walk_and and walk_or
// must combine the values of members(n), with an operation for which
// reading through is the same as combining the sub-chain first (one that is
// associative).
template <typename T>
class ChainWalker : public ExpressionWalker<T> {
 public:
  explicit ChainWalker(Environment& env) : ExpressionWalker<T>(env) {}
  ~ChainWalker() override {}

  // A deferred value is made here. The deferred operands it needs are made
  // first, innermost first, with an explicit stack: a deep alternation of
  // ands and ors would otherwise make each value from within the making of
  // its parent's, one call level per level of the expression.
  const T& memoized_value(Node* n) const override {
    auto known = this->memo.find(n);
    if (known != this->memo.end()) return known->second;
    if (deferred_.count(n) == 0) return ExpressionWalker<T>::memoized_value(n);
    std::vector<std::pair<Node*, bool>> stack = {{n, false}};
    while (!stack.empty()) {
      Node* node = stack.back().first;
      if (this->memo.find(node) != this->memo.end()) {
        stack.pop_back();
      } else if (!stack.back().second) {
        stack.back().second = true;
        for (Node* member : members(node)) {
          if (deferred_.count(member) != 0 && this->memo.find(member) == this->memo.end()) {
            stack.emplace_back(member, false);
          }
        }
      } else {
        ExpressionWalker<T>::evaluate_and_cache_expression(node);
        deferred_.erase(node);
        stack.pop_back();
      }
    }
    return this->memo.find(n)->second;
  }

  // An and or or without operands is made at once: its value may make a
  // node, which must come in the walk's order like every node the walk
  // makes.
  void evaluate_and_cache_expression(Node* n) const override {
    const ExpressionKind kind = expression_kind(n);
    if ((kind == AND || kind == OR) && n->num_children != 0) {
      deferred_.insert(n);
    } else {
      ExpressionWalker<T>::evaluate_and_cache_expression(n);
    }
  }

  bool is_memoized(Node* n) const override {
    return this->memo.find(n) != this->memo.end() || deferred_.count(n) != 0;
  }

  void clear_memoization() const override {
    ExpressionWalker<T>::clear_memoization();
    deferred_.clear();
  }

 protected:
  // The operands whose values make up n's, in order: n's children, read
  // through every child of n's own kind whose value was not made.
  std::vector<Node*> members(Node* n) const {
    const ExpressionKind kind = expression_kind(n);
    std::vector<Node*> result;
    std::vector<Node*> pending(n->children().begin(), n->children().end());
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
      Node* member = pending.back();
      pending.pop_back();
      if (expression_kind(member) == kind && deferred_.count(member) != 0) {
        for (std::size_t i = member->num_children; i-- > 0;) pending.push_back(member->child(i));
      } else {
        result.push_back(member);
      }
    }
    return result;
  }

 private:
  // Ands and ors walked whose value is not made yet.
  mutable std::unordered_set<Node*> deferred_;
};

}  // namespace model
}  // namespace ridaz
