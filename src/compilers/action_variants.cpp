/*
 * Translates plans and steps between a source problem and a compiled one in which a source action
 * may be replaced by several variants, each with a condition on the duration. The way back looks
 * up each variant's source action in one table; the way forward looks up an action's list of
 * variants and conditions in another. FreshParameters serves the building of variants: it gives an
 * action new parameter objects and rewrites expressions to refer to them.
 */
#include "compilers/action_variants.hpp"

#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "model/action.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/expression_simplifier.hpp"
#include "model/expression_substituter.hpp"
#include "model/parameter.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

const char* const kUnknownAction = "Found an action that is unknown to the transformer!";
const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the transformer";

}  // namespace

// The new parameters keep the names, types and order of the old ones but are distinct objects, so
// an expression over the old parameters has to pass through operator() before it fits the new
// action.
FreshParameters::FreshParameters(Environment& env, const ActionImpl& action) {
  ExpressionFactory& f = env.expression_factory;
  for (const auto& p : action.parameters()) {
    parameters_.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
    renaming_[f.make_parameter_reference(p)] = f.make_parameter_reference(parameters_.back());
  }
  // The substituter reads renaming_ without copying it, so it is made only after the map is
  // filled, and the map must live as long as it does. An action without parameters gets no
  // substituter, and operator() then returns its expression unchanged.
  if (!renaming_.empty())
    rename_ = std::make_unique<BorrowedMapSubstituter>(env, renaming_, no_heads_);
}

// Defined here because destroying the unique_ptr needs the complete substituter type.
FreshParameters::~FreshParameters() = default;

Node* FreshParameters::operator()(Node* e) const { return rename_ ? (*rename_)(e) : e; }

std::shared_ptr<Plan> map_variants_back(const std::shared_ptr<Plan>& plan,
                                        const SourceActionTable& source_actions) {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    return map_pot_steps(*pot, [&source_actions](const StepImage& step) {
      // The image starts as a copy of the step, so only its action changes.
      StepImage image = step;
      image.action = table_image(source_actions, step.action, kUnknownAction);
      return image;
    });
  }
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  if (!tt) throw InternalError(kUnknownPlanKind);
  // Unlike a partial-order plan, a step of an action the table does not
  // know is left out rather than refused.
  auto result = std::make_shared<TimeTriggeredPlan>(tt->env);
  for (const auto& entry : tt->steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      auto found = source_actions.find(step->action);
      if (found == source_actions.end()) continue;
      result->add_step(
          step->has_duration
              ? std::make_shared<TimeTriggeredStep>(step->start, found->second, step->parameters,
                                                    step->duration, step->post_condition,
                                                    step->instance)
              : std::make_shared<TimeTriggeredStep>(step->start, found->second, step->parameters,
                                                    step->post_condition, step->instance));
    }
  }
  return result;
}

BasicTransformer::Step variant_step_back(const SourceActionTable& source_actions,
                                         std::shared_ptr<InstanceImpl> instance,
                                         const std::shared_ptr<ActionImpl>& action,
                                         std::vector<Node*> parameters) {
  return BasicTransformer::Step(std::move(instance),
                                table_image(source_actions, action, kUnknownAction),
                                std::move(parameters));
}

std::vector<BasicTransformer::CandidateStep> variant_candidates(
    const VariantTable& variants, const std::shared_ptr<InstanceImpl>& instance,
    const std::shared_ptr<ActionImpl>& action, const std::vector<Node*>& parameters) {
  auto found = variants.find(action);
  if (found == variants.end()) throw InternalError(kUnknownAction);
  std::vector<BasicTransformer::CandidateStep> candidates;
  candidates.reserve(found->second.size());
  // No duration is known for a lone step, so its conditions cannot be decided here: every variant
  // is offered together with its condition, in table order.
  for (const auto& variant : found->second) {
    candidates.emplace_back(instance, variant.first, parameters, variant.second);
  }
  return candidates;
}

std::shared_ptr<TimeTriggeredPlan> map_variants_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan, const VariantTable& variants) {
  if (!plan) throw InternalError(kUnknownPlanKind);
  Environment& env = plan->env;
  ExpressionFactory& f = env.expression_factory;
  ExpressionSimplifier simplify(env);
  Node* duration = f.make_duration_anchor();
  auto result = std::make_shared<TimeTriggeredPlan>(env);
  for (const auto& entry : plan->steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      auto found = variants.find(step->action);
      if (found == variants.end()) throw InternalError(kUnknownAction);
      // Built anew for each step because the constant that replaces the duration anchor is that
      // step's own duration. With a duration of 5 and variants conditioned on at most 3 and on
      // more than 3, the first condition simplifies to false and the second to true, so the second
      // variant is taken.
      const ExpressionSubstituter::Map at_duration{
          {duration, f.make_rational_constant(step->duration)}};
      ExpressionSubstituter substitute(env, at_duration, {}, false);
      for (const auto& variant : found->second) {
        Node* holds = simplify(substitute(variant.second));
        // Only a condition that simplifies to the constant true selects a variant; one that stays
        // undecided is passed over like a false one. The kind test has to come first, since the
        // value is read only from a boolean constant.
        if (!f.is_boolean_constant(holds) || !f.get_boolean_constant(holds)) continue;
        result->add_step(std::make_shared<TimeTriggeredStep>(
            step->start, variant.first, step->parameters, step->duration, nullptr, nullptr));
        // The first variant that holds wins, so table order decides between overlapping conditions
        // and a source step never yields two steps.
        break;
      }
    }
  }
  return result;
}

}  // namespace model
}  // namespace ridaz
