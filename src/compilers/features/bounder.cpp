/*
 * Rebuilds a flat problem over the objects of a larger bounding problem, while keeping the extra
 * objects out of its plans. Run does the compilation: it sorts objects into active and inactive,
 * makes a boolean activity constant per user type, rebuilds the actions with activity conditions,
 * and pins fluents that have inactive arguments to default values. What map_back needs later, the
 * action map and the inactive objects, is written into the Bounder itself, since Run is gone once
 * the problem is built. Mapping a plan back swaps the actions through that map and filters the
 * post-conditions.
 */
#include "compilers/features/bounder.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/action_cost_table.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/fresh_action_name.hpp"
#include "compilers/plan_rewriting.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeMap = std::unordered_map<Node*, Node*>;

}  // namespace

// The working state of one do_computation.
class Bounder::Run {
 public:
  explicit Run(Bounder& bounder)
      : bounder_(bounder),
        source_(*bounder.source_problem),
        bounding_(*bounder.bounding_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory) {}

  // The steps depend on each other: objects are sorted before the activity constants read
  // inactive_instances, and those constants exist before bound_action looks them up.
  std::shared_ptr<ProblemInstanceImpl> compile() {
    require_flat_problem(source_, "The bounding phase can be only applied to flattened models!");
    taken_names_ = problem_names(source_);
    for (const auto& entry : bounding_.all_instances()) {
      taken_names_.insert(entry.first);
      // Activity goes by name. If the source has a and b and the bounding problem a, b and c, then
      // c alone becomes inactive, yet all three are declared in the result.
      if (!source_.has_instance(entry.first)) bounder_.inactive_instances.insert(entry.second);
      instances_.push_back(entry.second);
    }
    for (const auto& entry : source_.fluents) fluents_.push_back(entry.second);
    for (const auto& entry : source_.constants) constants_.push_back(entry.second);
    for (const auto& entry : source_.user_types) make_activity_constant(entry.second);

    ActionCostTable costs(source_.metrics());
    // Action costs are keyed by action, and the actions are replaced, so the cost metric is set
    // apart here and rebuilt after bound_action has registered the costs of the new actions.
    metrics_ = costs.other_metrics();
    for (const auto& entry : source_.actions) bound_action(entry.second, costs);
    if (costs) metrics_.push_back(costs.rebuilt_metric());

    expressions_.assign(source_.expressions.begin(), source_.expressions.end());
    orderings_.assign(source_.labels_orderings().begin(), source_.labels_orderings().end());
    // The problem is built twice. The first build serves to list the ground fluents over the
    // enlarged set of objects; the second adds the assignments derived from that list.
    std::vector<Node*> fixed = default_assignments(*make());
    expressions_.insert(expressions_.end(), fixed.begin(), fixed.end());
    return make();
  }

 private:
  // Builds from whatever the member vectors hold at the moment of the call, so they must be filled
  // first.
  std::shared_ptr<ProblemInstanceImpl> make() {
    return mf_.make_problem_instance(actions_, fluents_, constants_, instances_, user_types_,
                                     expressions_, orderings_, metrics_, source_.interference_rule());
  }

  // The start anchor takes its meaning from where the result is placed: the action's start inside
  // an action body, the problem's start among the problem's expressions.
  Node* at_start(Node* e) {
    return f_.make_temporal_expression(f_.make_point_interval(f_.make_start_anchor()), e);
  }

  void make_activity_constant(const std::shared_ptr<UserTypeImpl>& type) {
    user_types_.push_back(type);
    auto values = std::make_shared<FunctionValueImpl>();
    for (const auto& instance : instances_) {
      // Types are compared by pointer, so an object of the bounding problem counts here only if it
      // shares the type object with the source problem.
      if (instance->type() != type) continue;
      values->add_assignment(
          {f_.make_instance_reference(instance)},
          f_.make_boolean_constant(bounder_.inactive_instances.count(instance) == 0));
    }
    auto constant = mf_.make_constant(fresh_name("_is_active_" + type->name, taken_names_),
                                      mf_.make_boolean_type(), {},
                                      {std::make_shared<ParameterImpl>("p", type)}, {{"", values}});
    constants_.push_back(constant);
    activity_[type.get()] = constant;
  }

  void bound_action(const std::shared_ptr<ActionImpl>& action, ActionCostTable& costs) {
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    std::vector<Node*> body;
    NodeMap renamed;
    // An action move(r, l) over the user types Robot and Place gets [start] _is_active_Robot(r)
    // and [start] _is_active_Place(l) ahead of its own body. Parameters of other types get no
    // condition.
    for (const auto& p : action->parameters()) {
      parameters.push_back(std::make_shared<ParameterImpl>(p->name(), p->type()));
      Node* reference = f_.make_parameter_reference(parameters.back());
      renamed[f_.make_parameter_reference(p)] = reference;
      if (!p->type()->is_user_defined()) continue;
      auto found = activity_.find(p->type().get());
      if (found == activity_.end()) {
        InternalError error("The type of a parameter is not a user type of the problem: ");
        error << action->name() << "." << p->name();
        throw error;
      }
      body.push_back(at_start(f_.make_constant_reference(found->second, {reference})));
    }
    // The body and the cost still refer to the old parameters, so both must pass through this
    // renaming before they are attached to the new action.
    ExpressionSubstituter rename(env_, renamed, NodeMap{}, false);
    for (Node* e : action->expressions) body.push_back(rename(e));
    auto bounded = mf_.make_action(action->name(), {}, action->is_process(), parameters, body,
                                   action->simulated_effects());
    // The new action keeps the old name, so the way back goes by pointer through this map;
    // map_back refuses an action that has no entry in it.
    bounder_.action_map[bounded] = action;
    actions_.push_back(bounded);
    if (costs) costs.add(bounded, rename(costs.cost_of(action)));
  }

  // [start] g := default, for each ground fluent g with an inactive argument.
  std::vector<Node*> default_assignments(ProblemInstanceImpl& problem) {
    std::unordered_set<Node*> ground = problem.all_ground_fluents(false);
    std::vector<Node*> ordered(ground.begin(), ground.end());
    // The set has no fixed iteration order; sorting by node id makes the order of the added
    // expressions follow the nodes.
    std::sort(ordered.begin(), ordered.end(), [](Node* a, Node* b) { return a->id < b->id; });
    std::vector<Node*> result;
    for (Node* g : ordered) {
      for (Node* argument : g->children()) {
        if (f_.is_instance_reference(argument) &&
            bounder_.inactive_instances.count(f_.get_instance_from_reference(argument)) != 0) {
          result.push_back(
              at_start(f_.make_assign(g, default_value(*f_.get_fluent_from_reference(g)))));
          // One inactive argument is enough. Leaving the loop here keeps a fluent with two of them
          // from being assigned twice.
          break;
        }
      }
    }
    return result;
  }

  Node* default_value(const FluentImpl& fluent) {
    std::shared_ptr<TypeBase> type = fluent.type();
    if (type->is_boolean()) return f_.make_boolean_constant(false);
    if (type->is_integer()) return f_.make_integer_constant(integer(0));
    if (type->is_rational()) return f_.make_rational_constant(rational(0));
    if (type->is_user_defined()) {
      // Takes the first object of the type in the order of the bounding problem's objects, and
      // throws when there is none.
      for (const auto& instance : instances_) {
        if (instance->type() == type) return f_.make_instance_reference(instance);
      }
      InternalError error("The bounding problem has no object of the type of fluent ");
      error << fluent.name();
      throw error;
    }
    InternalError error("The bounder has no default value for fluent ");
    error << fluent.name() << " of type " << type->reference_name();
    throw error;
  }

  Bounder& bounder_;
  const ProblemInstanceImpl& source_;
  const ProblemInstanceImpl& bounding_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // Keyed by raw pointer; user_types_ holds the shared pointers that keep these types alive.
  std::unordered_map<TypeBase*, std::shared_ptr<ConstantImpl>> activity_;
  std::vector<std::shared_ptr<ActionImpl>> actions_;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<std::shared_ptr<ConstantImpl>> constants_;
  std::vector<std::shared_ptr<InstanceImpl>> instances_;
  std::vector<std::shared_ptr<UserTypeImpl>> user_types_;
  std::vector<Node*> expressions_;
  std::vector<std::pair<Node*, Node*>> orderings_;
  std::vector<std::shared_ptr<PlanQualityMetric>> metrics_;
  // The names the result declares: an activity constant takes a suffix
  // rather than the name of one of them.
  std::unordered_set<std::string> taken_names_;
};

Bounder::Bounder(const std::shared_ptr<ProblemInstanceImpl>& problem,
                 std::shared_ptr<ProblemInstanceImpl> bounding)
    : BasicTransformer(problem), bounding_problem(std::move(bounding)) {}

Bounder::~Bounder() = default;

// Run is a temporary that holds references into this object and its problems, so it must not
// outlive this call.
void Bounder::do_computation() { result_problem = Run(*this).compile(); }

Node* Bounder::map_post_condition_back(Node* post_condition) const {
  ExpressionFactory& f = source_problem->env.expression_factory;
  // Only the fluent's own arguments count: an inactive value stays.
  return filter_post_condition(f, post_condition, [&](Node* member) {
    // A member without children has no first child to inspect, so it is kept. With c inactive,
    // `at(c) == a` is dropped because c is an argument of the fluent, while `at(a) == c` stays
    // because c is merely the value.
    if (member->num_children == 0) return true;
    for (Node* argument : member->child(0)->children()) {
      if (f.is_instance_reference(argument) &&
          inactive_instances.count(f.get_instance_from_reference(argument)) != 0) {
        return false;
      }
    }
    return true;
  });
}

std::shared_ptr<Plan> Bounder::map_back(std::shared_ptr<Plan> plan) const {
  return map_plan_steps(
      plan,
      [this](const StepImage& step) {
        StepImage image = step;
        // The step's instance is cleared for both kinds of plan, whatever it was.
        image.instance = nullptr;
        auto found = action_map.find(step.action);
        if (found == action_map.end()) {
          InternalError error("Found an action that is unknown to the bounder: ");
          // The step may carry no action at all, so the message checks the pointer before asking
          // for a name.
          error << (step.action ? step.action->name() : std::string("(none)"));
          throw error;
        }
        image.action = found->second;
        if (step.post_condition != nullptr) {
          image.post_condition = map_post_condition_back(step.post_condition);
        }
        return image;
      },
      "Unknown plan kind to be converted by bounder");
}

BasicTransformer::Step Bounder::map_back(std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>,
                                         std::vector<Node*>) const {
  raise_not_supported();
}

std::vector<BasicTransformer::CandidateStep> Bounder::map_forward(std::shared_ptr<InstanceImpl>,
                                                                  std::shared_ptr<ActionImpl>,
                                                                  std::vector<Node*>) const {
  raise_not_supported();
}

std::shared_ptr<TimeTriggeredPlan> Bounder::map_forward(std::shared_ptr<TimeTriggeredPlan>) const {
  raise_not_supported();
}

}  // namespace model
}  // namespace ridaz
