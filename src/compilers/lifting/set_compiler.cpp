/*
 * Compiles set-valued fluents and constants into boolean ones over single elements, and maps plans
 * of the result back to the source problem. A Run holds the working state: it first compiles
 * constants and fluents, which fills the tables the expression walker needs, then rewrites
 * actions, problem expressions, orderings and metrics. What the mappings need later is stored in
 * the compiler's own tables, since the Run is gone once the result is built. The mapping methods
 * therefore depend on a computation having filled those tables.
 */
#include "compilers/lifting/set_compiler.hpp"

#include <string>
#include <utility>

#include "compilers/action_cost_table.hpp"
#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/lifting/expression_set_compiler.hpp"
#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeMap = std::unordered_map<Node*, Node*>;
using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

const char* const kUnknownAction = "Found an action that is unknown to the set compiler!";
const char* const kUnknownPlanKind = "Unknown plan kind to be converted by the set compiler";

// Makes new parameter objects with the same names and types in the same order. An expression that
// names the old objects does not name the copies, so a body has to be renamed to go with them.
ParameterList copies(const ParameterList& parameters) {
  ParameterList result;
  result.reserve(parameters.size());
  for (const auto& p : parameters) {
    result.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
  }
  return result;
}

// The cast is unchecked: callers must have tested is_set() on the type before.
std::shared_ptr<TypeBase> element_type(const std::shared_ptr<TypeBase>& set_type) {
  return static_cast<const SetTypeBase&>(*set_type).type();
}

}  // namespace

// The working state of one do_computation.
class SetCompiler::Run {
 public:
  explicit Run(SetCompiler& compiler)
      : sc_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory) {}

  std::shared_ptr<ProblemInstanceImpl> compile() {
    const std::vector<std::shared_ptr<InstanceImpl>> instances =
        mapped_values(source_.all_instances());
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);

    // Constants and fluents come before any rewriting, because compiling them fills set_constants_
    // and set_fluents_, from which the walker below is built.
    std::vector<std::shared_ptr<ConstantImpl>> constants;
    for (const auto& entry : source_.constants) constants.push_back(compile_constant(entry.second));
    std::vector<std::shared_ptr<FluentImpl>> fluents;
    for (const auto& entry : source_.fluents) fluents.push_back(compile_fluent(entry.second));

    ActionCostTable costs(source_.metrics());
    ExpressionSetCompiler walker(env_, set_fluents_, set_constants_, source_.all_instances());
    ExpressionSimplifier simplify(env_);
    // Rewrites one source expression and simplifies the outcome. A null result means the walker
    // has no boolean form for it, and the error then prints the source expression rather than a
    // partly rewritten one.
    auto rewrite = [&](Node* e) {
      Node* rewritten = walker(e).expression;
      if (rewritten == nullptr) {
        InternalError error("Set compiler is not able to handle");
        error << " this expression: " << print_expression{e};
        throw error;
      }
      return simplify(rewritten);
    };

    std::vector<std::shared_ptr<ActionImpl>> actions;
    std::vector<Node*> body;
    for (const auto& entry : source_.actions) {
      const std::shared_ptr<ActionImpl>& action = entry.second;
      if (!action->simulated_effects().empty()) {
        throw InternalError("Set compiler cannot be applied to problem with simulated effects");
      }
      ParameterList parameters = copies(action->parameters());
      NodeMap renamed;
      for (std::size_t i = 0; i < parameters.size(); ++i) {
        // Parameters are paired by position, so the i-th source reference is replaced by the i-th
        // new one.
        renamed[f_.make_parameter_reference(action->parameters()[i])] =
            f_.make_parameter_reference(parameters[i]);
      }
      // The rewriting is shared by all actions; the new parameters are put
      // in afterwards, so that the body names the parameters of its action.
      BorrowedMapSubstituter rename(env_, renamed, no_heads_);
      body.clear();
      // The order matters: the set operations are rewritten first, then the parameters are
      // renamed, and the split comes last because the conjunctions it takes apart exist only after
      // the rewriting.
      for (Node* e : action->expressions) split(rename(rewrite(e)), body);
      auto compiled = mf_.make_action(action->name(), {}, action->is_process(), parameters, body, {});
      actions.push_back(compiled);
      // Both directions are recorded: map_back looks actions up by the compiled one, map_forward
      // by the source one.
      sc_.input_to_new_action[action] = compiled;
      sc_.new_to_input_action[compiled] = action;
      // The cost goes through the same rewriting and renaming as the body, so that it reads the
      // element fluents and names the parameters of the compiled action.
      if (costs) costs.add(compiled, rename(rewrite(costs.cost_of(action))));
    }

    std::vector<Node*> expressions;
    // Problem-level expressions belong to no action, so they need no parameter renaming, but an
    // assignment to a set fluent is split here too.
    for (Node* e : source_.expressions) split(rewrite(e), expressions);
    std::vector<std::pair<Node*, Node*>> orderings;
    for (const auto& ordering : source_.labels_orderings()) {
      orderings.emplace_back(rewrite(ordering.first), rewrite(ordering.second));
    }

    std::vector<std::shared_ptr<PlanQualityMetric>> metrics;
    for (const auto& metric : source_.metrics()) {
      // The action cost metric refers to source actions and is rebuilt from the costs added in the
      // action loop, which must have finished by now. For other metrics, a null from
      // rewrite_final_value means that the source metric is kept.
      switch (metric->kind) {
        case MINIMIZE_ACTION_COST:
          metrics.push_back(costs.rebuilt_metric());
          break;
        default: {
          std::shared_ptr<PlanQualityMetric> rewritten = rewrite_final_value(*metric, rewrite);
          metrics.push_back(rewritten ? std::move(rewritten) : metric);
          break;
        }
      }
    }

    return mf_.make_problem_instance(actions, fluents, constants, instances, user_types,
                                     expressions, orderings, metrics, source_.interference_rule());
  }

 private:
  // One assignment to a set fluent became a conjunction of assignments, one
  // per element: each becomes an expression of its own, under the same
  // interval when there is one.
  void split(Node* r, std::vector<Node*>& out) const {
    // The first child decides for the whole conjunction, and the count test ensures that there is
    // one. An ordinary conjunction of conditions stays in one piece. For example, [end] (f(a) :=
    // true and f(b) := false) becomes [end] f(a) := true and [end] f(b) := false.
    auto is_assignments = [&](Node* e) {
      return f_.is_and(e) && e->num_children > 0 && f_.is_assign(e->child(0));
    };
    if (is_assignments(r)) {
      for (Node* c : r->children()) out.push_back(c);
    } else if (f_.is_temporal_expression(r) && is_assignments(r->child(1))) {
      for (Node* c : r->child(1)->children()) {
        out.push_back(f_.make_temporal_expression(r->child(0), c));
      }
    } else {
      out.push_back(r);
    }
  }

  // The element constant holds false for every tuple (the empty tuple is a
  // wildcard), and true for each member of each set value.
  std::shared_ptr<ConstantImpl> compile_constant(const std::shared_ptr<ConstantImpl>& constant) {
    const std::shared_ptr<TypeBase> type = constant->type();
    if (!type->is_set()) return constant;
    // The element comes first here and the constant's own parameters follow, so the argument
    // tuples built below must use the same order.
    ParameterList parameters{std::make_shared<ParameterImpl>("st", element_type(type))};
    for (const auto& p : copies(constant->parameters())) parameters.push_back(p);
    auto table = std::make_shared<FunctionValueImpl>();
    table->add_assignment({}, f_.make_boolean_constant(false));
    const std::shared_ptr<FunctionValueImpl>& values = constant->all_values().at("");
    // A null table adds no members, which leaves just the false default. Otherwise, a source value
    // c(k) = {a, b} adds the tuples (a, k) and (b, k), both true.
    if (values) {
      std::vector<Node*> arguments;
      for (const auto& assignment : values->assignments()) {
        Node* set = assignment.second;
        // The members are enumerated here, so a value has to be a literal set; any other
        // expression is refused.
        if (!f_.is_set_constant(set)) {
          InternalError error("Set compiler is not able to handle");
          error << " this expression: " << print_expression{set};
          throw error;
        }
        for (Node* member : set->children()) {
          // assign resets the reused vector to the one member before the source arguments are
          // appended.
          arguments.assign(1, member);
          arguments.insert(arguments.end(), assignment.first.begin(), assignment.first.end());
          table->add_assignment(arguments, f_.make_boolean_constant(true));
        }
      }
    }
    auto compiled =
        mf_.make_constant(constant->name(), mf_.make_boolean_type(), {}, parameters, {{"", table}});
    set_constants_[constant] = compiled;
    return compiled;
  }

  std::shared_ptr<FluentImpl> compile_fluent(const std::shared_ptr<FluentImpl>& fluent) {
    const std::shared_ptr<TypeBase> type = fluent->type();
    if (!type->is_set()) return fluent;
    std::shared_ptr<TypeBase> element = element_type(type);
    // An assignment to a set fluent turns into one assignment per element, which needs an element
    // type that can be enumerated.
    if (!element->is_finite_domain()) {
      InternalError error("Infinite sets are not supported: ");
      error << type;
      throw error;
    }
    ParameterList parameters = copies(fluent->parameters());
    // The element has to stay the last parameter: map_post_condition_back takes the last argument
    // as the member and the ones before it as the arguments of the set fluent.
    parameters.push_back(std::make_shared<ParameterImpl>("_st", element));
    auto compiled = mf_.make_fluent(fluent->name(), mf_.make_boolean_type(), {}, parameters);
    set_fluents_[fluent] = compiled;
    sc_.new_to_input_fluent[compiled] = fluent;
    return compiled;
  }

  SetCompiler& sc_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // Empty map passed as the second map of each renaming, which replaces parameter references and
  // no fluent heads.
  const NodeMap no_heads_;
  // Source set fluent or constant -> its element version, filled by compile_fluent and
  // compile_constant.
  ExpressionSetCompiler::FluentMap set_fluents_;
  ExpressionSetCompiler::ConstantMap set_constants_;
};

SetCompiler::SetCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

SetCompiler::~SetCompiler() = default;

void SetCompiler::do_computation() { result_problem = Run(*this).compile(); }

const std::shared_ptr<ActionImpl>& SetCompiler::input_action(
    const std::shared_ptr<ActionImpl>& action) const {
  return table_image(new_to_input_action, action, kUnknownAction);
}

// Groups true element atoms by the set application they belong to. For example, at(r, a) == true,
// at(r, b) == false and at(r, c) == true become at(r) == {a, c}.
Node* SetCompiler::map_post_condition_back(Node* post_condition) const {
  ExpressionFactory& f = source_problem->env.expression_factory;
  std::vector<Node*> kept;
  // Set values in the order their fluents were first met.
  std::vector<Node*> keys;
  std::unordered_map<Node*, std::vector<Node*>> members;
  auto map_member = [&](Node* c) {
    // An element fluent has at least the element as argument, so an application without arguments
    // cannot be one. Members that do not compare a fluent application with something are passed
    // through unchanged.
    Node* r = c->num_children > 0 ? c->child(0) : nullptr;
    if (r == nullptr || r->num_children == 0 || !f.is_fluent_reference(r) ||
        c->num_children < 2) {
      kept.push_back(c);
      return;
    }
    auto found = new_to_input_fluent.find(f.get_fluent_from_reference(r));
    if (found == new_to_input_fluent.end()) {
      kept.push_back(c);
      return;
    }
    if (!f.get_boolean_constant(c->child(1))) return;
    NodeChildren arguments = r->children();
    // The key is the source fluent applied to the arguments without the element. Atoms of one set
    // application yield the same node and so meet in one entry.
    Node* key = f.make_fluent_reference(
        found->second, std::vector<Node*>(arguments.begin(), arguments.end() - 1));
    auto inserted = members.try_emplace(key);
    // The order is kept separately because the unordered map would give the equalities in no fixed
    // order.
    if (inserted.second) keys.push_back(key);
    inserted.first->second.push_back(arguments[arguments.size() - 1]);
  };
  // A post-condition that is not a conjunction is its one member.
  if (f.is_and(post_condition)) {
    for (Node* c : post_condition->children()) map_member(c);
  } else {
    map_member(post_condition);
  }
  for (Node* key : keys) kept.push_back(f.make_equals(key, f.make_set_constant(members[key])));
  return f.make_and(kept);
}

std::shared_ptr<Plan> SetCompiler::map_back(std::shared_ptr<Plan> plan) const {
  return map_plan_steps(
      plan,
      [this](const StepImage& step) {
        StepImage image;
        image.action = input_action(step.action);
        image.parameters = step.parameters;
        // Always a step with a duration: zero for one that had none.
        image.has_duration = true;
        image.duration = step.duration;
        // Steps without a post-condition stay without one; map_post_condition_back reads its
        // argument's children and needs a node.
        if (step.post_condition != nullptr) {
          image.post_condition = map_post_condition_back(step.post_condition);
        }
        return image;
      },
      kUnknownPlanKind);
}

BasicTransformer::Step SetCompiler::map_back(std::shared_ptr<InstanceImpl>,
                                             std::shared_ptr<ActionImpl> action,
                                             std::vector<Node*> parameters) const {
  // The parameter values pass through as they are, since a compiled action has the same parameters
  // in the same order as its source. The result is flat, so no instance is named.
  return Step(nullptr, input_action(action), std::move(parameters));
}

std::vector<BasicTransformer::CandidateStep> SetCompiler::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl> action,
    std::vector<Node*> parameters) const {
  return forward_candidates(input_to_new_action, action, std::move(parameters));
}

std::shared_ptr<TimeTriggeredPlan> SetCompiler::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  return map_time_triggered_forward(plan, input_to_new_action, kUnknownAction, kUnknownPlanKind);
}

}  // namespace model
}  // namespace ridaz
