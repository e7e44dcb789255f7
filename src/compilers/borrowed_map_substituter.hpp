#pragma once

#include <unordered_map>

#include "model/expression_identity.hpp"

namespace ridaz {
namespace model {

// The substitution of ExpressionSubstituter (rebuilt nodes matched against
// the node map, applications re-headed through the head map), reading maps
// that its caller owns instead of copies of them. Compilers that make one
// substituter per declaration over maps with an entry per instance would
// otherwise copy those maps once per declaration. The maps must outlive the
// walker, and an entry changed after a node was walked does not change that
// node's memoised value.
class BorrowedMapSubstituter : public ExpressionIdentity {
 public:
  using Map = std::unordered_map<Node*, Node*>;

  BorrowedMapSubstituter(Environment& env, const Map& substitutions,
                         const Map& head_substitutions);
  ~BorrowedMapSubstituter() override;

  Node* walk_unresolved_symbol(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  void do_memoize_value(Node* n, Node* value) const override;

 private:
  const Map& substitutions_;
  const Map& head_substitutions_;
};

}  // namespace model
}  // namespace ridaz
