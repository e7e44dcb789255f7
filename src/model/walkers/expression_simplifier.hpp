#pragma once

#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

// Folds constants and removes boolean units; the base of the planners' state
// evaluators, so its rules are part of the meaning of a plan.
class ExpressionSimplifier : public ExpressionIdentity {
 public:
  explicit ExpressionSimplifier(Environment& env);
  ~ExpressionSimplifier() override;

  Node* walk_and(Node* n) const override;
  Node* walk_or(Node* n) const override;
  Node* walk_not(Node* n) const override;
  Node* walk_imply(Node* n) const override;
  Node* walk_iff(Node* n) const override;
  Node* walk_equals(Node* n) const override;
  Node* walk_lt(Node* n) const override;
  Node* walk_le(Node* n) const override;
  Node* walk_gt(Node* n) const override;
  Node* walk_ge(Node* n) const override;
  Node* walk_times(Node* n) const override;
  Node* walk_plus(Node* n) const override;
  Node* walk_div(Node* n) const override;
  Node* walk_minus(Node* n) const override;
  Node* walk_sqrt(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
};

}  // namespace model
}  // namespace ridaz
