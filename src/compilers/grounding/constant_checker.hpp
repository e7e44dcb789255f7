#pragma once

#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

// Finds constant applications that have no value. It runs on simplified
// expressions, where an application with a stored value has already become
// that value: what is left with value arguments (or no arguments) has none.
class ConstantChecker : public ExpressionIdentity {
 public:
  explicit ConstantChecker(Environment& env);
  ~ConstantChecker() override;

  // UndefinedConstantError "No value for constant " and the application.
  Node* walk_constant_reference(Node* n) const override;
};

}  // namespace model
}  // namespace ridaz
