#pragma once

#include <unordered_set>
#include <vector>

#include "model/expression_walker.hpp"

namespace ridaz {
namespace model {

// Disjunctive normal form of a condition already in negation normal form: a
// list of conjunctions, each a set of literals.
class ToDNF : public ExpressionWalker<std::vector<std::unordered_set<Node*>>> {
 public:
  explicit ToDNF(Environment& env);
  ~ToDNF() override;

#define RIDAZ_TO_DNF_WALK(name) \
  std::vector<std::unordered_set<Node*>> name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_TO_DNF_WALK)
#undef RIDAZ_TO_DNF_WALK

  // The form of a disjunction or conjunction is made when it is first asked
  // for, not when the walk passes it: one that only its parent of the same
  // kind reads is never stored, and the parent reads its operands' forms
  // directly. A flat disjunction or conjunction (a chain of binary ors or
  // ands) thus costs memory in its length, not in the square of its length.
  const std::vector<std::unordered_set<Node*>>& memoized_value(Node* n) const override;
  void evaluate_and_cache_expression(Node* n) const override;
  bool is_memoized(Node* n) const override;
  void clear_memoization() const override;

 private:
  std::vector<Node*> members(Node* n) const;

  // Ands and ors walked whose form is not made yet.
  mutable std::unordered_set<Node*> deferred_;
};

}  // namespace model
}  // namespace ridaz
