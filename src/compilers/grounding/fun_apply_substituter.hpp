#pragma once

#include <memory>
#include <vector>

#include "compilers/grounding/ground_tables.hpp"
#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

class ExpressionSimplifier;

// Replaces each application of a grounded fluent or constant whose
// finite-domain arguments are values by the ground declaration made for
// those values, applied to the remaining arguments as they were written.
// Disabled (the grounder keeps fluents lifted), it returns every expression
// as it is.
class FunApplySubstituter : public ExpressionIdentity {
 public:
  // The tables belong to the caller and must outlive the walker. Arguments
  // are evaluated with `simplifier` when one is given (the grounder shares
  // its own), else with a simplifier of the walker's own.
  FunApplySubstituter(Environment& env, bool enabled, const FluentGroundTable* fluents,
                      const ConstantGroundTable* constants,
                      ExpressionSimplifier* simplifier = nullptr);
  ~FunApplySubstituter() override;

  Node* const& operator()(Node* e) const override;

  // GroundingFailedError when a finite-domain argument does not simplify to
  // a value.
  Node* walk_fluent_reference(Node* n) const override;
  // As above; UndefinedConstantError (empty message) when the values have no
  // ground constant.
  Node* walk_constant_reference(Node* n) const override;

 private:
  // Splits n's own (unrewritten) arguments by the finite domain of the
  // parameter at their position into the simplified values and the rest.
  void split_arguments(Node* n, const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
                       std::vector<Node*>& values, std::vector<Node*>& rest) const;

  const bool enabled_;
  const FluentGroundTable* fluents_;
  const ConstantGroundTable* constants_;
  std::unique_ptr<ExpressionSimplifier> own_simplifier_;
  ExpressionSimplifier* simplifier_;
  // Lookup keys reused between applications so that a lookup allocates
  // nothing once the vectors have grown.
  mutable GroundKey<FluentImpl> fluent_key_;
  mutable GroundKey<ConstantImpl> constant_key_;
  mutable std::vector<Node*> rest_;
};

}  // namespace model
}  // namespace ridaz
