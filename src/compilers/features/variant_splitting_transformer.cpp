/*
 * Common half of the compilers that split actions into variants: it names variants, assembles the
 * result problem and translates plans both ways. Naming works on `counter_` and `used_names_`,
 * which a subclass hook seeds. The mappings hold no logic of their own but read `variants_`, so
 * that table must be filled before a plan is mapped.
 */
#include "compilers/features/variant_splitting_transformer.hpp"

#include <utility>

#include "compilers/action_cost_table.hpp"
#include "compilers/features/action_variants.hpp"
#include "compilers/fresh_action_name.hpp"
#include "model/environment.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz {
namespace model {

VariantSplittingTransformer::VariantSplittingTransformer(
    const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

VariantSplittingTransformer::~VariantSplittingTransformer() = default;

const std::string& VariantSplittingTransformer::get_action_fresh_name(
    const std::shared_ptr<ActionImpl>& action) {
  // Has to come first: the naming below avoids only what `used_names_` already holds. It runs on
  // every call, so an override should do its work once.
  take_pending_names();
  // With `counter_` at 0 and move0 declared, the insertion fails, the counter rises to 1 and move1
  // is returned; pick would then try pick1. The reference points into `used_names_` and survives
  // later insertions.
  return fresh_action_name(action->name(), counter_, used_names_);
}

void VariantSplittingTransformer::take_declared_names() {
  std::unordered_set<std::string> declared = problem_names(*source_problem);
  // Mostly nothing is taken yet: the set is adopted, not copied.
  if (used_names_.empty()) {
    used_names_.swap(declared);
  } else {
    // Names already handed out stay in the set, and duplicates are ignored.
    used_names_.insert(declared.begin(), declared.end());
  }
}

std::shared_ptr<ProblemInstanceImpl> VariantSplittingTransformer::make_result_problem(
    std::vector<std::shared_ptr<ActionImpl>> actions, const ActionCostTable& costs) const {
  const ProblemInstanceImpl& source = *source_problem;
  std::vector<std::shared_ptr<PlanQualityMetric>> metrics = costs.other_metrics();
  // The rebuilt cost metric goes last, after the others.
  if (costs) metrics.push_back(costs.rebuilt_metric());
  std::vector<Node*> expressions(source.expressions.begin(), source.expressions.end());
  std::vector<std::pair<Node*, Node*>> orderings(source.labels_orderings().begin(),
                                                 source.labels_orderings().end());
  // The source's actions are not added here, so `actions` must also contain those kept unsplit.
  return source.env.model_factory->make_problem_instance(
      std::move(actions), mapped_values(source.fluents), mapped_values(source.constants),
      mapped_values(source.all_instances()), mapped_values(source.user_types), expressions,
      orderings, metrics, source.interference_rule());
}

std::shared_ptr<Plan> VariantSplittingTransformer::map_back(std::shared_ptr<Plan> plan) const {
  return map_variants_back(plan, variants_);
}

BasicTransformer::Step VariantSplittingTransformer::map_back(std::shared_ptr<InstanceImpl> instance,
                                                             std::shared_ptr<ActionImpl> action,
                                                             std::vector<Node*> parameters) const {
  return variant_step_back(variants_, std::move(instance), action, std::move(parameters));
}

std::vector<BasicTransformer::CandidateStep> VariantSplittingTransformer::map_forward(
    std::shared_ptr<InstanceImpl> instance, std::shared_ptr<ActionImpl> action,
    std::vector<Node*> parameters) const {
  return variant_candidates(variants_, instance, action, parameters);
}

std::shared_ptr<TimeTriggeredPlan> VariantSplittingTransformer::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  return map_variants_forward(plan, variants_);
}

}  // namespace model
}  // namespace ridaz
