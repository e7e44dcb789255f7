#pragma once

#include <memory>
#include <unordered_map>

#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

class SearchState;

namespace model {
class ExpressionFactory;
class TypeBase;
}  // namespace model

// Evaluates ground expressions in a search state: fluent references become
// their values in the state, constant references the values of their
// tables, and the simplifier folds the rest to one constant. Every argument
// of a reference is checked against its parameter's domain first, so an
// action applied out of bounds fails with OutOfBoundsValue instead of
// reading a fluent that does not exist. Results are memoised, so one
// evaluator serves one state.
class ExpressionEvaluator : public model::ExpressionSimplifier {
 public:
  ExpressionEvaluator(Environment& env, std::unordered_map<Node*, unsigned long> const& map,
                      SearchState const& state);
  ~ExpressionEvaluator() override;

  Node* walk_unresolved_symbol(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  Node* walk_parameter_reference(Node* n) const override;

 private:
  std::unordered_map<Node*, unsigned long> const& map_;
  SearchState const* state_;
};

// Whether a constant value lies within the bounds of a numeric type (bounds
// included); values of other types always do.
bool check_domain(model::ExpressionFactory& factory, Node* value,
                  std::shared_ptr<model::TypeBase> type);

}  // namespace ridaz
