#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/features/action_variant_table.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

class Environment;

namespace model {

class ExpressionSubstituter;
class ParameterImpl;

// New parameters with the names and types of an action's own, for a
// variant, and the rewriting of the action's expressions onto them. An
// action without parameters needs no rewriting, which spares ground
// problems a walk per expression and variant.
class FreshParameters {
 public:
  FreshParameters(Environment& env, const ActionImpl& action);
  ~FreshParameters();
  FreshParameters(const FreshParameters&) = delete;
  FreshParameters& operator=(const FreshParameters&) = delete;

  const std::vector<std::shared_ptr<ParameterImpl>>& parameters() const noexcept {
    return parameters_;
  }
  // `e` over the new parameters.
  Node* operator()(Node* e) const;

 private:
  std::vector<std::shared_ptr<ParameterImpl>> parameters_;
  std::unordered_map<Node*, Node*> renaming_;
  const std::unordered_map<Node*, Node*> no_heads_;
  std::unique_ptr<ExpressionSubstituter> rename_;
};

// A plan of the result problem over the source actions: a partial-order
// plan keeps its delays and precedences and is renumbered from 1, refusing
// an action the table does not know; a time-triggered plan keeps its start
// times and silently leaves such a step out. Durations, parameters,
// post-conditions and instances are kept.
std::shared_ptr<Plan> map_variants_back(const std::shared_ptr<Plan>& plan,
                                        const ActionVariantTable& table);

// (instance, source action, parameters); InternalError for an action the
// table does not know.
BasicTransformer::Step variant_step_back(const ActionVariantTable& table,
                                         std::shared_ptr<InstanceImpl> instance,
                                         const std::shared_ptr<ActionImpl>& action,
                                         std::vector<Node*> parameters);

// One candidate per variant of the action, in the order they were made,
// each with its guard; InternalError for an action the table does not know.
std::vector<BasicTransformer::CandidateStep> variant_candidates(
    const ActionVariantTable& table, const std::shared_ptr<InstanceImpl>& instance,
    const std::shared_ptr<ActionImpl>& action, const std::vector<Node*>& parameters);

// A time-triggered plan of the source problem over the variants: each step
// takes the first variant whose guard holds for its duration (0 for a step
// without one) and always has a duration, but no post-condition or instance;
// a step that no guard accepts is left out. InternalError for an action the
// table does not know.
std::shared_ptr<TimeTriggeredPlan> map_variants_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan, const ActionVariantTable& table);

}  // namespace model
}  // namespace ridaz
