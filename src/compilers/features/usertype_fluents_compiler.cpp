/*
 * Compiles object-valued fluents away: it first gives each one a boolean replacement, then passes
 * actions, problem statements, label orderings, costs and metrics through a
 * UserTypeFluentsSubstituter. Run holds the working state of one computation and fills the
 * compiler's source_actions and source_fluents as it goes. Mapping a plan back reads these two
 * tables, so do_computation must have run before: the first table leads from result actions to
 * source actions, the second lets boolean post-conditions be read as object equalities again.
 */
#include "compilers/features/usertype_fluents_compiler.hpp"

#include <string>
#include <utility>
#include <vector>

#include "compilers/action_cost_table.hpp"
#include "compilers/features/usertype_fluents_substituter.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/type.hpp"

namespace ridaz {
namespace model {

// The working state of one do_computation.
class UserTypeFluentsCompiler::Run {
 public:
  explicit Run(UserTypeFluentsCompiler& compiler)
      : compiler_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory) {}

  // The order of steps matters. Replacing the fluents fills refs_, and each substituter takes its
  // own copy of refs_ and instances_, so both must be complete before the first action is
  // compiled.
  std::shared_ptr<ProblemInstanceImpl> compile() {
    const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source_.constants);
    instances_ = mapped_values(source_.all_instances());
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);
    std::vector<std::shared_ptr<FluentImpl>> fluents;
    for (const auto& entry : source_.fluents) fluents.push_back(replace(entry.second));

    // Compiling the actions adds their rewritten costs to this table, so the cost metric is
    // rebuilt only after the loop over the actions.
    ActionCostTable costs(source_.metrics());
    std::vector<std::shared_ptr<ActionImpl>> actions;
    for (const auto& entry : source_.actions)
      actions.push_back(compile_action(entry.second, costs));

    UserTypeFluentsSubstituter rewrite(env_, refs_, instances_);
    std::vector<Node*> statements;
    // One statement may become several: assigning a fluent that has three candidate objects gives
    // three boolean assignments, each its own entry.
    for (Node* e : source_.expressions) split_into(statements, rewrite(e));
    std::vector<std::pair<Node*, Node*>> orderings;
    for (const auto& ordering : source_.labels_orderings()) {
      orderings.emplace_back(rewrite(ordering.first), rewrite(ordering.second));
    }
    std::vector<std::shared_ptr<PlanQualityMetric>> metrics;
    for (const auto& metric : source_.metrics()) {
      if (metric->kind == MINIMIZE_ACTION_COST) {
        metrics.push_back(costs.rebuilt_metric());
      } else if (auto rebuilt = rewrite_final_value(*metric, [&](Node* e) { return rewrite(e); })) {
        metrics.push_back(rebuilt);
      } else {
        // When rewrite_final_value gives no metric back, the source's metric object is shared with
        // the result as it stands.
        metrics.push_back(metric);
      }
    }
    return mf_.make_problem_instance(actions, fluents, constants, instances_, user_types,
                                     statements, orderings, metrics, source_.interference_rule());
  }

 private:
  // A fluent with any other value type is returned as the same object and gets no entry in refs_
  // or source_fluents, so later lookups leave it alone.
  std::shared_ptr<FluentImpl> replace(const std::shared_ptr<FluentImpl>& fluent) {
    if (!fluent->type()->is_user_defined()) return fluent;
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    for (const auto& p : fluent->parameters()) {
      parameters.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
    }
    // The object must be the last parameter: the substituter appends it after the source
    // arguments, and map_post_condition_back takes it off the end.
    parameters.push_back(std::make_shared<ParameterImpl>("ut", fluent->type()));
    auto replacement = mf_.make_fluent(fluent->name(), mf_.make_boolean_type(), {}, parameters);
    compiler_.source_fluents[replacement] = fluent;
    // Keys are node pointers of argument-less references, so one entry serves all applications of
    // the fluent. The substituter finds it by building the same reference again.
    refs_[f_.make_fluent_reference(fluent, {})] = f_.make_fluent_reference(replacement, {});
    return replacement;
  }

  // A conjunction of assignments (an expanded object assignment) becomes
  // one entry per assignment, on the same interval.
  void split_into(std::vector<Node*>& entries, Node* rewritten) const {
    Node* interval = nullptr;
    Node* body = rewritten;
    if (f_.is_temporal_expression(rewritten)) {
      interval = rewritten->child(0);
      body = rewritten->child(1);
    }
    // The first member tells an expanded assignment from an expanded comparison, which is a
    // conjunction of equalities and stays whole as one condition. The count is tested first
    // because an empty conjunction has no child 0.
    if (!f_.is_and(body) || body->num_children == 0 || !f_.is_assign(body->child(0))) {
      entries.push_back(rewritten);
      return;
    }
    for (Node* member : body->children()) {
      entries.push_back(interval == nullptr ? member
                                            : f_.make_temporal_expression(interval, member));
    }
  }

  std::shared_ptr<ActionImpl> compile_action(const std::shared_ptr<ActionImpl>& action,
                                             ActionCostTable& costs) {
    // Without action parameters, no fluent argument in the body can be one, which the
    // substituter's demand for constant arguments relies on.
    if (action->has_parameters()) {
      throw InternalError("UserTypeFluentsCompiler transformer only works with ground actions!");
    }
    if (!action->simulated_effects().empty()) {
      throw InternalError(
          "Usertype fluents compiler cannot be applied to problem with simulated effects");
    }
    UserTypeFluentsSubstituter rewrite(env_, refs_, instances_);
    std::vector<Node*> body;
    for (Node* e : action->expressions) split_into(body, rewrite(e));
    auto compiled = mf_.make_action(action->name(), {}, action->is_process(), {}, body, {});
    compiler_.source_actions[compiled] = action;
    // The cost is registered under the compiled action, and its expression is rewritten too
    // because it may mention replaced fluents.
    if (costs) costs.add(compiled, rewrite(costs.cost_of(action)));
    return compiled;
  }

  // Members are initialised in declaration order, and source_, env_, f_ and mf_ each depend on an
  // earlier one, so this order must be kept.
  UserTypeFluentsCompiler& compiler_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  std::vector<std::shared_ptr<InstanceImpl>> instances_;
  UserTypeFluentsSubstituter::Map refs_;
};

UserTypeFluentsCompiler::UserTypeFluentsCompiler(
    const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

UserTypeFluentsCompiler::~UserTypeFluentsCompiler() = default;

void UserTypeFluentsCompiler::do_computation() { result_problem = Run(*this).compile(); }

// Folds boolean equalities back into object equalities, member by member. For a fluent at with
// objects l1 and l2, at(r1, l1) == false and at(r1, l2) == true become the single member at(r1) ==
// l2.
Node* UserTypeFluentsCompiler::map_post_condition_back(Node* post_condition) const {
  ExpressionFactory& f = source_problem->env.expression_factory;
  std::vector<Node*> members;
  auto map_member = [&](Node* member) {
    Node* first = member->num_children > 0 ? member->child(0) : nullptr;
    // A replacement has at least its object argument, so a reference without arguments cannot be
    // one. Such members, and those whose first child is no fluent reference, pass through
    // unchanged.
    if (first == nullptr || !f.is_fluent_reference(first) || first->num_children == 0) {
      members.push_back(member);
      return;
    }
    auto found = source_fluents.find(f.get_fluent_from_reference(first));
    if (found == source_fluents.end()) {
      members.push_back(member);
      return;
    }
    // A replacement is true for the one object its source fluent holds.
    if (member->num_children < 2 || !f.is_boolean_constant(member->child(1)) ||
        !f.get_boolean_constant(member->child(1))) {
      // A false value only says which object is not held, so the member is dropped rather than
      // translated.
      return;
    }
    // The last argument becomes the right-hand side and the rest are the source fluent's own
    // arguments. A source fluent without parameters ends up with an empty list.
    std::vector<Node*> arguments = first->children().to_vector();
    Node* value = arguments.back();
    arguments.pop_back();
    members.push_back(f.make_equals(f.make_fluent_reference(found->second, arguments), value));
  };
  if (f.is_and(post_condition)) {
    for (Node* member : post_condition->children()) map_member(member);
  } else {
    map_member(post_condition);
  }
  return f.make_and(members);
}

std::shared_ptr<Plan> UserTypeFluentsCompiler::map_back(std::shared_ptr<Plan> plan) const {
  // The image gets no arguments because both the compiled and the source actions are ground. The
  // duration is copied unchanged, and a step without a post-condition stays without one.
  return map_plan_steps(
      plan,
      [this](const StepImage& step) {
        StepImage image;
        image.action = table_image(source_actions, step.action,
                                   "Found an action that is unknown to the usertype fluents "
                                   "compiler!");
        image.has_duration = true;
        image.duration = step.duration;
        if (step.post_condition != nullptr) {
          image.post_condition = map_post_condition_back(step.post_condition);
        }
        return image;
      },
      "Unknown plan kind to be converted by the usertype fluents compiler");
}

BasicTransformer::Step UserTypeFluentsCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                                         std::shared_ptr<ActionImpl>,
                                                         std::vector<Node*>) const {
  raise_not_supported();
}

std::vector<BasicTransformer::CandidateStep> UserTypeFluentsCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  raise_not_supported();
}

std::shared_ptr<TimeTriggeredPlan> UserTypeFluentsCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan>) const {
  raise_not_supported();
}

}  // namespace model
}  // namespace ridaz
