/*
 * Carries plans and steps between a source problem and its rewritten form, using the action
 * variant table for the correspondence. Going back, a variant is replaced by its source action;
 * going forward, an action yields its variants, and the guard over the duration decides which one
 * a timed step takes. The file also gives a variant its own copies of an action's parameters and
 * moves expressions onto them. The functions read the table without changing it, so it must be
 * filled before they are called.
 */
#include "compilers/features/action_variants.hpp"

#include <optional>
#include <utility>

#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/parameter.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

const char* const kUnknownAction = "Found an action that is unknown to the transformer!";
const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the transformer";

std::shared_ptr<ActionImpl> source_or_refuse(const ActionVariantTable& table,
                                             const std::shared_ptr<ActionImpl>& action) {
  std::shared_ptr<ActionImpl> source = table.source_of(action);
  if (!source) throw InternalError(kUnknownAction);
  return source;
}

}  // namespace

// Parameter references are mapped old to new by node pointer, and the substituter is built after
// the loop, when the map is complete. Without parameters rename_ stays null and operator() hands
// expressions back untouched.
FreshParameters::FreshParameters(Environment& env, const ActionImpl& action) {
  ExpressionFactory& f = env.expression_factory;
  for (const auto& p : action.parameters()) {
    parameters_.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
    renaming_[f.make_parameter_reference(p)] = f.make_parameter_reference(parameters_.back());
  }
  if (!renaming_.empty())
    rename_ = std::make_unique<BorrowedMapSubstituter>(env, renaming_, no_heads_);
}

// Defined here, where ExpressionSubstituter is a complete type, because the unique_ptr member has
// to delete it.
FreshParameters::~FreshParameters() = default;

Node* FreshParameters::operator()(Node* e) const { return rename_ ? (*rename_)(e) : e; }

std::shared_ptr<Plan> map_variants_back(const std::shared_ptr<Plan>& plan,
                                        const ActionVariantTable& table) {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    return map_pot_steps(*pot, [&table](const StepImage& step) {
      StepImage image = step;
      image.action = source_or_refuse(table, step.action);
      return image;
    });
  }
  // A null plan fails both casts and ends in this error too.
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  if (!tt) throw InternalError(kUnknownPlanKind);
  // Unlike a partial-order plan, a step of an action the table does not
  // know is left out rather than refused.
  return map_time_triggered_steps(*tt, [&table](const StepImage& step) {
    StepImage image = step;
    std::shared_ptr<ActionImpl> source = table.source_of(step.action);
    if (!source) {
      image.dropped = true;
    } else {
      image.action = std::move(source);
    }
    return image;
  });
}

BasicTransformer::Step variant_step_back(const ActionVariantTable& table,
                                         std::shared_ptr<InstanceImpl> instance,
                                         const std::shared_ptr<ActionImpl>& action,
                                         std::vector<Node*> parameters) {
  return BasicTransformer::Step(std::move(instance),
                                source_or_refuse(table, action),
                                std::move(parameters));
}

std::vector<BasicTransformer::CandidateStep> variant_candidates(
    const ActionVariantTable& table, const std::shared_ptr<InstanceImpl>& instance,
    const std::shared_ptr<ActionImpl>& action, const std::vector<Node*>& parameters) {
  // An empty optional means an unknown action and is refused. An action that was split without
  // receiving a variant has an empty list instead, and gives no candidates and no error.
  const std::optional<VariantList> found = table.variants_of(action);
  if (!found) throw InternalError(kUnknownAction);
  std::vector<BasicTransformer::CandidateStep> candidates;
  candidates.reserve(found->size());
  for (const auto& variant : *found) {
    candidates.emplace_back(instance, variant.first, parameters, variant.second);
  }
  return candidates;
}

std::shared_ptr<TimeTriggeredPlan> map_variants_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan, const ActionVariantTable& table) {
  if (!plan) throw InternalError(kUnknownPlanKind);
  Environment& env = plan->env;
  ExpressionFactory& f = env.expression_factory;
  ExpressionSimplifier simplify(env);
  Node* duration = f.make_duration_anchor();
  auto result = std::make_shared<TimeTriggeredPlan>(env);
  for (const auto& entry : plan->steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      const std::optional<VariantList> found = table.variants_of(step->action);
      if (!found) throw InternalError(kUnknownAction);
      const ExpressionSubstituter::Map at_duration{
          {duration, f.make_rational_constant(step->duration)}};
      // Built anew for each step, since the constant put in place of the duration anchor is that
      // step's own.
      ExpressionSubstituter substitute(env, at_duration, {}, false);
      for (const auto& variant : *found) {
        // With the guards `duration <= 2` and `duration > 2`, a step of duration 3 turns them into
        // `3 <= 2` and `3 > 2`; the first simplifies to false and is passed over, the second to
        // true and is taken.
        Node* holds = simplify(substitute(variant.second));
        // A guard that does not reduce to a boolean constant counts as not holding.
        if (!f.is_boolean_constant(holds) || !f.get_boolean_constant(holds)) continue;
        result->add_step(std::make_shared<TimeTriggeredStep>(
            step->start, variant.first, step->parameters, step->duration, nullptr, nullptr));
        // Stops at the first match, so overlapping guards cannot turn one step into several.
        break;
      }
    }
  }
  return result;
}

}  // namespace model
}  // namespace ridaz
