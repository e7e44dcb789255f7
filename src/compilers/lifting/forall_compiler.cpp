#include "compilers/lifting/forall_compiler.hpp"

#include <utility>

#include "compilers/action_cost_table.hpp"
#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the transformer";
const char* const kUnknownAction = "Found an action that is unknown to the compiler!";

// Checks a quantified variable's domain before any instance is made: the
// lower bound of an integer range is asked for before the upper one, and a
// range whose upper bound lies more than one below the lower fails in the
// conversion of its negative size to a count.
void check_domain(FiniteDomains& domains, const std::shared_ptr<ParameterImpl>& variable) {
  const std::shared_ptr<TypeBase> type = variable->type();
  if (!type->is_integer()) {
    domains.size(type, variable->name());
    return;
  }
  const auto& range = static_cast<const IntegerTypeBase&>(*type);
  const integer lower = range.lower_bound();
  const integer upper = range.upper_bound();
  static_cast<void>(static_cast<unsigned long>(upper - lower + integer(1)));
}

}  // namespace

ForallCompiler::ForallCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

ForallCompiler::~ForallCompiler() = default;

std::vector<Node*> ForallCompiler::expand_forall(Node* e) {
  Environment& env = source_problem->env;
  ExpressionFactory& f = env.expression_factory;
  Node* forall = nullptr;
  Node* interval = nullptr;
  if (f.is_forall(e)) {
    forall = e;
  } else if (f.is_temporal_expression(e) && e->num_children == 2 && f.is_forall(e->child(1))) {
    forall = e->child(1);
    interval = e->child(0);
  } else {
    return {e};
  }

  const std::vector<std::shared_ptr<ParameterImpl>>& variables =
      f.get_parameters_from_forall(forall);
  if (!domains_) domains_ = std::make_unique<FiniteDomains>(env, source_problem->all_instances());
  for (const auto& variable : variables) check_domain(*domains_, variable);
  DomainCombinations combinations(*domains_, variables, "a forall");

  std::vector<Node*> references;
  references.reserve(variables.size());
  for (const auto& variable : variables) references.push_back(f.make_parameter_reference(variable));
  const BorrowedMapSubstituter::Map no_heads;
  BorrowedMapSubstituter::Map values;
  std::vector<Node*> instances;
  instances.reserve(combinations.count() * forall->num_children);
  for (unsigned long i = 0; i < combinations.count(); ++i) {
    for (std::size_t j = 0; j < references.size(); ++j) {
      values[references[j]] = combinations.values()[j];
    }
    // A substituter per combination: its memo holds that combination's
    // images only.
    BorrowedMapSubstituter substitute(env, values, no_heads);
    for (Node* body : forall->children()) instances.push_back(substitute(body));
    combinations.next();
  }

  if (interval == nullptr) return instances;
  for (Node*& instance : instances) {
    if (f.is_temporal_expression(instance)) {
      InternalError error("The forall expression has a double interval definition: ");
      error << print_expression{interval} << " and " << print_expression{instance->child(0)};
      throw error;
    }
    instance = f.make_temporal_expression(interval, instance);
  }
  return instances;
}

void ForallCompiler::do_computation() {
  const ProblemInstanceImpl& source = *source_problem;
  require_flat_problem(source, "The forall compiler can be only applied to flattened models!");
  ModelFactory& mf = *source.env.model_factory;

  const std::vector<std::shared_ptr<FluentImpl>> fluents = mapped_values(source.fluents);
  const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source.constants);
  const std::vector<std::shared_ptr<InstanceImpl>> instances =
      mapped_values(source.all_instances());
  const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source.user_types);

  ActionCostTable costs(source.metrics());

  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::vector<Node*> body;
  for (const auto& entry : source.actions) {
    const std::shared_ptr<ActionImpl>& action = entry.second;
    body.clear();
    for (Node* e : action->expressions) {
      std::vector<Node*> expanded = expand_forall(e);
      body.insert(body.end(), expanded.begin(), expanded.end());
    }
    // An action without a top-level quantifier comes back as itself, since
    // the factory returns the live equal action.
    std::shared_ptr<ActionImpl> made =
        mf.make_action(action->name(), {}, action->is_process(), action->parameters(), body,
                       action->simulated_effects());
    new_to_input_action[made] = action;
    input_to_new_action[action] = made;
    if (costs) costs.add(made, costs.cost_of(action));
    actions.push_back(std::move(made));
  }

  std::vector<std::shared_ptr<PlanQualityMetric>> metrics = costs.other_metrics();
  if (costs) metrics.push_back(costs.rebuilt_metric());

  std::vector<Node*> expressions;
  for (Node* e : source.expressions) {
    std::vector<Node*> expanded = expand_forall(e);
    expressions.insert(expressions.end(), expanded.begin(), expanded.end());
  }
  std::vector<std::pair<Node*, Node*>> orderings(source.labels_orderings().begin(),
                                                 source.labels_orderings().end());

  result_problem = mf.make_problem_instance(actions, fluents, constants, instances, user_types,
                                            expressions, orderings, metrics,
                                            source.interference_rule());
}

std::shared_ptr<Plan> ForallCompiler::map_back(std::shared_ptr<Plan> plan) const {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    return map_plan_steps(
        plan,
        [this](const StepImage& step) {
          StepImage image = step;
          image.action = table_image(new_to_input_action, step.action, kUnknownAction);
          return image;
        },
        kUnknownPlanKind, true);
  }
  if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    // Every step comes back with a duration, zero for one that had none,
    // but for a step of an uncertain action: its plan leaves the duration
    // open on purpose (the world picks it), and a zero would claim one the
    // action cannot take.
    return map_time_triggered_steps(*tt, [this](const StepImage& step) {
      StepImage image = step;
      image.action = table_image(new_to_input_action, step.action, kUnknownAction);
      image.has_duration = step.has_duration || !image.action->is_temporally_uncertain(true);
      image.instance = nullptr;
      return image;
    });
  }
  throw InternalError(kUnknownPlanKind);
}

BasicTransformer::Step ForallCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                                std::shared_ptr<ActionImpl>,
                                                std::vector<Node*>) const {
  raise_not_implemented();
}

std::vector<BasicTransformer::CandidateStep> ForallCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  raise_not_implemented();
}

std::shared_ptr<TimeTriggeredPlan> ForallCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  return map_time_triggered_forward(plan, input_to_new_action, kUnknownAction, kUnknownPlanKind);
}

}  // namespace model
}  // namespace ridaz
