#pragma once

#include <unordered_set>

#include "model/walkers/free_vars.hpp"

namespace ridaz {
namespace model {

// The function applications of an expression: every fluent application and
// every constant application with arguments, nested ones included. An
// argument-less constant is a value, not something read through arguments,
// so it is left out.
class ExpressionFunApply : public ExpressionFreeVars {
 public:
  explicit ExpressionFunApply(Environment& env);
  ~ExpressionFunApply() override;

  std::unordered_set<Node*> walk_fluent_reference(Node* n) const override;
  std::unordered_set<Node*> walk_constant_reference(Node* n) const override;
};

}  // namespace model
}  // namespace ridaz
