#pragma once

#include <unordered_map>

#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

// Evaluates ground expressions against an explicit table from ground fluent
// references to their values. Unlike ExpressionEvaluator it checks no
// argument against its domain: the table is the whole truth. Results are
// memoised, so one evaluator serves one content of the table.
class ExpressionEvaluatorFromMap : public model::ExpressionSimplifier {
 public:
  ExpressionEvaluatorFromMap(Environment& env, std::unordered_map<Node*, Node*> const& values);
  ~ExpressionEvaluatorFromMap() override;

  Node* walk_unresolved_symbol(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  Node* walk_parameter_reference(Node* n) const override;

 private:
  std::unordered_map<Node*, Node*> const& values_;
};

}  // namespace ridaz
