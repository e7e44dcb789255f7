#pragma once

#include <unordered_map>

#include "model/expression_identity.hpp"

namespace ridaz {
namespace model {

// Replaces whole sub-expressions (node map) and the heads of applications
// (head map) while rebuilding an expression.
class ExpressionSubstituter : public ExpressionIdentity {
 public:
  ExpressionSubstituter(Environment& env, const std::unordered_map<Node*, Node*>& substitutions,
                        const std::unordered_map<Node*, Node*>& head_substitutions,
                        bool match_input);
  ~ExpressionSubstituter() override;

  Node* walk_unresolved_symbol(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  void do_memoize_value(Node* n, Node* value) const override;

 protected:
  const std::unordered_map<Node*, Node*> substitutions;
  const std::unordered_map<Node*, Node*> head_substitutions;
  const bool match_input;
};

}  // namespace model
}  // namespace ridaz
