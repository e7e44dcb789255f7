#pragma once

#include <unordered_set>
#include <vector>

#include "model/walkers/chain_walker.hpp"

namespace ridaz {
namespace model {

// Disjunctive normal form of a condition already in negation normal form: a
// list of conjunctions, each a set of literals. Concatenation and product
// are associative, so ands and ors read through their sub-chains.
class ToDNF : public ChainWalker<std::vector<std::unordered_set<Node*>>> {
 public:
  explicit ToDNF(Environment& env);
  ~ToDNF() override;

  // A conjunction of plain literals (the goals and most action conditions
  // of a ground relaxation, tens of thousands of literals) is one
  // conjunction: it is made directly, without a stored form per literal.
  // The literals, the nodes made and the set's insertion order are those of
  // the walk; anything else is walked.
  const std::vector<std::unordered_set<Node*>>& operator()(Node* root) const override;

#define RIDAZ_TO_DNF_WALK(name) \
  std::vector<std::unordered_set<Node*>> name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_TO_DNF_WALK)
#undef RIDAZ_TO_DNF_WALK

 private:
  // The literals of `root`, an and read through its nested ands as the walk
  // reads them, when each is a plain literal; false otherwise.
  bool flat_literals(Node* root, std::vector<Node*>& literals) const;
};

}  // namespace model
}  // namespace ridaz
