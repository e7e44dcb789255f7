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
#include "model/walkers/contains.hpp"
#include "model/walkers/expression_identity.hpp"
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

// Makes every quantifier inside an expression the conjunction of its
// instances, innermost first, so that an outer variable is replaced in the
// conjunctions of the quantifiers within. Such a quantifier stands for a
// truth value: a body that is an effect or has a time of its own has no
// place in it and is refused.
class ForallCompiler::QuantifiedConditions : public ExpressionIdentity {
 public:
  QuantifiedConditions(Environment& env, ForallCompiler& compiler)
      : ExpressionIdentity(env), compiler_(compiler), has_forall_(env, FORALL) {}

  // Only an expression that holds a quantifier is rebuilt: the identity
  // would also rewrite the sums and products of one that holds none.
  Node* conjoined(Node* e) { return has_forall_(e) ? (*this)(e) : e; }

  Node* walk_forall(Node* n) const override {
    ExpressionFactory& f = factory();
    std::vector<Node*> parts = compiler_.instances(ExpressionIdentity::walk_forall(n));
    for (Node* part : parts) {
      if (f.is_temporal_expression(part) || f.is_assign(part) || f.is_increase(part) ||
          f.is_decrease(part) || f.is_in_assign(part)) {
        InternalError error("A forall inside an expression quantifies conditions only, not ");
        error << print_expression{part} << ", in " << print_expression{n};
        throw error;
      }
    }
    if (parts.empty()) return f.make_boolean_constant(true);
    return parts.size() == 1 ? parts.front() : f.make_and(parts);
  }

 private:
  ForallCompiler& compiler_;
  CheckContainsWalker has_forall_;
};

ForallCompiler::ForallCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

ForallCompiler::~ForallCompiler() = default;

std::vector<Node*> ForallCompiler::instances(Node* forall) {
  Environment& env = source_problem->env;
  ExpressionFactory& f = env.expression_factory;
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
  std::vector<Node*> result;
  result.reserve(combinations.count() * forall->num_children);
  for (unsigned long i = 0; i < combinations.count(); ++i) {
    for (std::size_t j = 0; j < references.size(); ++j) {
      values[references[j]] = combinations.values()[j];
    }
    // A substituter per combination: its memo holds that combination's
    // images only.
    BorrowedMapSubstituter substitute(env, values, no_heads);
    for (Node* body : forall->children()) result.push_back(substitute(body));
    combinations.next();
  }
  return result;
}

void ForallCompiler::expand_statement(Node* statement, Node* interval, std::vector<Node*>& out) {
  ExpressionFactory& f = source_problem->env.expression_factory;
  Node* forall = nullptr;
  Node* own = nullptr;
  if (f.is_forall(statement)) {
    forall = statement;
  } else if (f.is_temporal_expression(statement) && statement->num_children == 2 &&
             f.is_forall(statement->child(1))) {
    forall = statement->child(1);
    own = statement->child(0);
  }
  if (forall == nullptr || (own != nullptr && interval != nullptr)) {
    if (interval == nullptr) {
      out.push_back(statement);
      return;
    }
    if (f.is_temporal_expression(statement)) {
      InternalError error("The forall expression has a double interval definition: ");
      error << print_expression{interval} << " and " << print_expression{statement->child(0)};
      throw error;
    }
    out.push_back(f.make_temporal_expression(interval, statement));
    return;
  }
  // A block inside a block is read as the outer one's instances spelt out:
  // its statements stand under the interval above it.
  Node* under = own != nullptr ? own : interval;
  for (Node* instance : instances(forall)) expand_statement(instance, under, out);
}

Node* ForallCompiler::conjoin_quantified_conditions(Node* statement) {
  if (!conditions_) {
    conditions_ = std::make_unique<QuantifiedConditions>(source_problem->env, *this);
  }
  return conditions_->conjoined(statement);
}

std::vector<Node*> ForallCompiler::expand_forall(Node* e) {
  std::vector<Node*> statements;
  expand_statement(e, nullptr, statements);
  for (Node*& statement : statements) statement = conjoin_quantified_conditions(statement);
  return statements;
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
