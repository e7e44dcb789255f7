#include "compilers/lifting/free_var_params_compiler.hpp"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "compilers/flat_problem_check.hpp"
#include "compilers/lifting/expression_fun_apply.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/expression_scope.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/free_vars.hpp"
#include "model/walkers/type_checker.hpp"

namespace ridaz {
namespace model {

namespace {

const char* const kUnknownAction = "Found an action that is unknown to the transformer!";
const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the transformer";

using NodeSet = std::unordered_set<Node*>;
using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

// Timed applications (anchor interval, application) to lift, by the number
// of fluent applications in the application, the largest first, so that an
// outer application is lifted before those inside it. Within one count the
// order is creation order, which keeps the numbering of the new parameters
// the same from run to run.
using LiftingTable = std::map<std::size_t, std::set<Node*, ExpressionLt>, std::greater<>>;

// The working state of one do_computation. The three analyses serve every
// action and keep their memos, so a sub-expression shared across actions is
// analysed once.
class Lifting {
 public:
  explicit Lifting(Environment& env)
      : env_(env),
        f_(env.expression_factory),
        mf_(*env.model_factory),
        free_vars_(env),
        fun_apply_(env),
        types_(env),
        start_(f_.make_point_interval(f_.make_start_anchor())) {}

  // The action with its state-dependent arguments lifted; the action itself
  // when there is nothing to lift.
  std::shared_ptr<ActionImpl> lift(const std::shared_ptr<ActionImpl>& action) {
    LiftingTable table = find_applications(*action);
    if (table.empty()) return action;

    ParameterList parameters = action->parameters();
    std::vector<Node*> body(action->expressions.begin(), action->expressions.end());
    std::vector<Node*> next;
    unsigned long number = 0;
    for (const auto& entry : table) {
      for (Node* timed : entry.second) {
        Node* anchor = timed->child(0);
        Node* application = timed->child(1);
        auto parameter = std::make_shared<ParameterImpl>(
            "_p" + std::to_string(number++),
            f_.get_fluent_from_reference(application)->type());
        parameters.push_back(parameter);
        Node* reference = f_.make_parameter_reference(parameter);
        // A substituter per application: no rewrite memoised for one
        // substitution is reused for another.
        ExpressionSubstituter substitute(env_, {{application, reference}}, {}, false);
        // Made after the rewritten expression it follows, so that the body,
        // kept in creation order, lists it second.
        auto tie = [&] {
          return f_.make_temporal_expression(anchor, f_.make_equals(application, reference));
        };
        next.clear();
        for (Node* e : body) {
          auto [at, inner] = split(e);
          if (at != anchor || free_vars_(inner).count(application) == 0) {
            next.push_back(e);
          } else if (f_.is_assign(inner) && inner->child(0) == application) {
            // The target stays: only the reads of the value are lifted.
            if (free_vars_(inner->child(1)).count(application) == 0) {
              next.push_back(e);
              continue;
            }
            next.push_back(f_.make_temporal_expression(
                anchor, f_.make_assign(application, substitute(inner->child(1)))));
            next.push_back(tie());
          } else {
            next.push_back(substitute(e));
            next.push_back(tie());
          }
        }
        body.swap(next);
      }
    }
    return mf_.make_action(action->name(), {}, action->is_process(), parameters, body,
                           action->simulated_effects());
  }

 private:
  // The anchor of an expression and the part it times; a bare expression
  // counts as timed at [start].
  std::pair<Node*, Node*> split(Node* e) const {
    if (f_.is_temporal_expression(e)) return {e->child(0), e->child(1)};
    return {start_, e};
  }

  bool has_finite_value(Node* application) const {
    std::shared_ptr<TypeBase> type = f_.is_fluent_reference(application)
                                         ? f_.get_fluent_from_reference(application)->type()
                                         : f_.get_constant_from_reference(application)->type();
    return type->is_finite_domain();
  }

  void record(LiftingTable& table, Node* anchor, Node* application) {
    table[free_vars_(application).size()].insert(
        f_.make_temporal_expression(anchor, application));
  }

  LiftingTable find_applications(const ActionImpl& action) {
    LiftingTable table;
    for (Node* e : action.expressions) {
      auto [anchor, inner] = split(e);
      const NodeSet& applications = fun_apply_(inner);
      bool finite = true;
      for (Node* application : applications) {
        if (!has_finite_value(application)) {
          finite = false;
          break;
        }
      }
      if (!finite || applications.empty()) continue;
      const bool boolean_assignment =
          f_.is_assign(inner) && types_(inner->child(0))->is_boolean();
      for (Node* application : applications) {
        if (boolean_assignment && free_vars_(inner->child(1)).count(application) != 0) {
          record(table, anchor, application);
        }
        for (Node* argument : application->children()) {
          if (f_.is_fluent_reference(argument)) record(table, anchor, argument);
        }
      }
    }
    return table;
  }

  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  ExpressionFreeVars free_vars_;
  ExpressionFunApply fun_apply_;
  ExpressionTypeChecker types_;
  Node* const start_;
};

}  // namespace

FreeVarParamsCompiler::FreeVarParamsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

FreeVarParamsCompiler::~FreeVarParamsCompiler() = default;

void FreeVarParamsCompiler::do_computation() {
  const ProblemInstanceImpl& source = *source_problem;
  require_flat_problem(source, "This phase can be only applied to flattened models!");
  if (!source.metrics().empty()) {
    throw InternalError("The free var params compiler does not support metrics");
  }

  const std::vector<std::shared_ptr<FluentImpl>> fluents = mapped_values(source.fluents);
  const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source.constants);
  const std::vector<std::shared_ptr<InstanceImpl>> instances =
      mapped_values(source.all_instances());
  const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source.user_types);

  Lifting lifting(source.env);
  std::vector<std::shared_ptr<ActionImpl>> actions;
  for (const auto& entry : source.actions) {
    std::shared_ptr<ActionImpl> lifted = lifting.lift(entry.second);
    new_to_input_action[lifted] = entry.second;
    actions.push_back(std::move(lifted));
  }

  std::vector<Node*> expressions(source.expressions.begin(), source.expressions.end());
  std::vector<std::pair<Node*, Node*>> orderings(source.labels_orderings().begin(),
                                                 source.labels_orderings().end());
  result_problem = source.env.model_factory->make_problem_instance(
      actions, fluents, constants, instances, user_types, expressions, orderings, {},
      source.interference_rule());
}

BasicTransformer::Step FreeVarParamsCompiler::map_back(std::shared_ptr<InstanceImpl> instance,
                                                       std::shared_ptr<ActionImpl> action,
                                                       std::vector<Node*> parameters) const {
  auto found = new_to_input_action.find(action);
  if (found == new_to_input_action.end()) throw InternalError(kUnknownAction);
  const std::shared_ptr<ActionImpl>& source = found->second;
  // The added parameters come last; a step with fewer values than the
  // source action has parameters keeps the values it has.
  if (parameters.size() > source->parameters().size()) {
    parameters.resize(source->parameters().size());
  }
  return Step(std::move(instance), source, std::move(parameters));
}

std::shared_ptr<Plan> FreeVarParamsCompiler::map_back(std::shared_ptr<Plan> plan) const {
  return map_plan_back(plan, kUnknownPlanKind);
}

std::vector<BasicTransformer::CandidateStep> FreeVarParamsCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  raise_not_supported();
}

std::shared_ptr<TimeTriggeredPlan> FreeVarParamsCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  ActionTable input_to_new;
  for (const auto& entry : new_to_input_action) input_to_new.emplace(entry.second, entry.first);
  return map_time_triggered_forward(
      plan,
      [&input_to_new](const std::shared_ptr<ActionImpl>& action) {
        const std::shared_ptr<ActionImpl>& rewritten =
            table_image(input_to_new, action, kUnknownAction);
        // The values of the added parameters are those of fluents at the
        // step's time, which a plan does not record.
        if (rewritten->parameters().size() != action->parameters().size()) {
          InternalError error("Cannot map forward a step of action '");
          error << action->name() << "': its lifted fluent applications have no values in the plan";
          throw error;
        }
        return rewritten;
      },
      kUnknownPlanKind);
}

}  // namespace model
}  // namespace ridaz
