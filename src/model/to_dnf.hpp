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
};

}  // namespace model
}  // namespace ridaz
