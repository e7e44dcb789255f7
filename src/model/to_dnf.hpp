#pragma once

#include <unordered_set>
#include <vector>

#include "model/chain_walker.hpp"

namespace ridaz {
namespace model {

// Disjunctive normal form of a condition already in negation normal form: a
// list of conjunctions, each a set of literals. Concatenation and product
// are associative, so ands and ors read through their sub-chains.
class ToDNF : public ChainWalker<std::vector<std::unordered_set<Node*>>> {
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
