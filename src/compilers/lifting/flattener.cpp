/*
 * Turns a problem whose user types declare their own fluents, constants, actions and nested types
 * into a flat one, where those members are problem-level declarations that take the owning object
 * as first parameter, and translates plans between the two. do_computation runs a short-lived Run,
 * which builds the types, then instances and problem-level declarations, then members, then action
 * bodies and the remaining expressions. That order matters, because the rewrites look up maps
 * filled by earlier steps. The maps held by Flattener outlive Run; map_back and map_forward read
 * them to drop or add the object argument and to swap instances, so the computation has to come
 * first.
 */
#include "compilers/lifting/flattener.hpp"

#include <string>
#include <utility>

#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/fresh_action_name.hpp"
#include "compilers/plan_rewriting.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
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
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;
using NodeMap = std::unordered_map<Node*, Node*>;

// "_", each enclosing name followed by "_", then the name.
std::string flat_name(const std::vector<std::string>& path, const std::string& name) {
  // For path {"A", "B"} and name "x" the result is "_A_B_x"; with an empty path, as for a
  // top-level type A, it is "_A".
  std::string result = "_";
  for (const std::string& element : path) {
    result += element;
    result += '_';
  }
  result += name;
  return result;
}

[[noreturn]] void refuse_simulated_effects() {
  throw InternalError("Flattening cannot be applied to problem with simulated effects");
}

}  // namespace

// The working state of one do_computation: the substitution maps, the
// action-cost data and the lists of the flat problem.
class Flattener::Run {
 public:
  // The initialisers build on each other: env_ is read from source_, and f_ and mf_ from env_.
  // This works because the members are declared in the same order. The source problem is
  // dereferenced here, so it must not be null.
  explicit Run(Flattener& flattener)
      : fl_(flattener),
        source_(*flattener.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory) {}

  std::shared_ptr<ProblemInstanceImpl> flatten() {
    RIDAZ_LOG(LogLevel::DEBUG) << "Flattener started!";

    RIDAZ_LOG(LogLevel::DEBUG)
        << "--> Re-introduce the user-types as a non-structured enumerations";
    // Types come first: type_map_ decides from here on which declarations get a flat type. path_
    // is empty before the call and empty again after it, since each push in the recursion has its
    // pop.
    fl_.build_types(path_, user_types_, source_);

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Re-introduce the top-level instances, fluents and constants";
    // Instances go before constants because the constant tables are rewritten through node_map_,
    // which make_instances fills. Fluents and constants in turn fill head_map_ for the action
    // bodies.
    make_instances();
    for (const auto& entry : source_.fluents) make_problem_fluent(entry.second);
    for (const auto& entry : source_.constants) make_problem_constant(entry.second);

    // Must run before the action passes, which check cost_metric_ to decide whether a cost has to
    // be rewritten along with each body.
    find_cost_metric();

    // Every member fluent and constant exists before any action body is
    // rewritten, so a body may name, through a scoping, a member of any user
    // type, wherever it is declared. Both passes visit the types in the same
    // order (problem-level types by name, each type before its nested ones).
    for (const auto& entry : source_.user_types) {
      path_.push_back(entry.first);
      make_members(entry.second);
      path_.pop_back();
    }
    for (const auto& entry : source_.user_types) {
      path_.push_back(entry.first);
      make_member_actions(entry.second);
      path_.pop_back();
    }

    // The last argument is null because problem-level expressions have no enclosing object; member
    // actions pass their object parameter in this place.
    InstantiateWalker instantiate(env_, fl_.type_map_, fl_.fluent_map_, fl_.constant_map_,
                                  nullptr);
    BorrowedMapSubstituter substitute(env_, node_map_, head_map_);
    // Instantiation runs first, with the maps of member fluents and constants; the substitution
    // then replaces references to instances and to problem-level fluents and constants.
    // make_member_actions applies the two in the same order.
    auto rewrite = [&](Node* e) { return substitute(instantiate(e)); };
    for (const auto& entry : source_.actions) make_problem_action(entry.second, rewrite);

    RIDAZ_LOG(LogLevel::DEBUG) << "--> Rewrite the expressions to get rid of scoping";
    std::vector<Node*> expressions;
    for (Node* e : source_.expressions) expressions.push_back(rewrite(e));
    std::vector<std::pair<Node*, Node*>> orderings;
    for (const auto& ordering : source_.labels_orderings()) {
      orderings.emplace_back(rewrite(ordering.first), rewrite(ordering.second));
    }
    std::vector<std::shared_ptr<PlanQualityMetric>> metrics;
    for (const auto& metric : source_.metrics()) {
      switch (metric->kind) {
        case MINIMIZE_ACTION_COST: {
          // The source metric is keyed by source actions, so a new one is built around
          // action_costs_, which the action passes have filled with flat actions and rewritten
          // costs by now.
          auto costs = std::make_shared<MinimizeActionCost>();
          costs->costs = action_costs_;
          metrics.push_back(std::move(costs));
          break;
        }
        default: {
          std::shared_ptr<PlanQualityMetric> rewritten = rewrite_final_value(*metric, rewrite);
          // A null result from rewrite_final_value means there is nothing to replace, and the
          // source metric object is then shared with the flat problem.
          metrics.push_back(rewritten ? std::move(rewritten) : metric);
          break;
        }
      }
    }

    auto result = mf_.make_problem_instance(actions_, fluents_, constants_, instances_,
                                            user_types_, expressions, orderings, metrics,
                                            source_.interference_rule());
    RIDAZ_LOG(LogLevel::DEBUG) << "Flattening completed!";
    return result;
  }

 private:
  void make_instances() {
    for (const auto& entry : source_.all_instances()) {
      const std::shared_ptr<InstanceImpl>& instance = entry.second;
      auto flat_type = fl_.type_map_.find(instance->type());
      // An instance whose type was not flattened is kept as the same object. It still enters
      // instance_map_, so that member constants can find it by name, but it needs no entry in the
      // reference maps.
      if (flat_type == fl_.type_map_.end()) {
        instances_.push_back(instance);
        fl_.instance_map_[entry.first] = instance;
        continue;
      }
      auto flat = mf_.make_instance(entry.first, flat_type->second);
      // The flat instance keeps its name but is a new object with a new reference. node_map_
      // serves the rewriting during this run, while source_references_ and flat_references_ stay
      // behind for mapping plans back and forward.
      Node* source_reference = f_.make_instance_reference(instance);
      Node* flat_reference = f_.make_instance_reference(flat);
      node_map_[source_reference] = flat_reference;
      fl_.source_references_[flat_reference] = source_reference;
      fl_.flat_references_[source_reference] = flat_reference;
      instances_.push_back(flat);
      fl_.instance_map_[entry.first] = flat;
    }
  }

  // The flat type of a user type of the problem; null for any other type.
  std::shared_ptr<UserTypeImpl> flat_type_of(const std::shared_ptr<TypeBase>& type) const {
    auto user_type = std::dynamic_pointer_cast<UserTypeImpl>(type);
    if (!user_type) return nullptr;
    auto found = fl_.type_map_.find(user_type);
    return found == fl_.type_map_.end() ? nullptr : found->second;
  }

  // Problem-level declarations keep a type that is not flattened.
  std::shared_ptr<TypeBase> problem_type(const std::shared_ptr<TypeBase>& type) const {
    std::shared_ptr<UserTypeImpl> flat = flat_type_of(type);
    return flat ? std::static_pointer_cast<TypeBase>(flat) : type;
  }

  // A member has no problem level to keep a user type at: its user types
  // must be flattened ones.
  std::shared_ptr<TypeBase> member_type(const std::shared_ptr<TypeBase>& type,
                                        const std::string& member) const {
    // The flat type is tried first, so the check below sees only user types without one. Other
    // types, which are no user types at all, pass through unchanged.
    if (std::shared_ptr<UserTypeImpl> flat = flat_type_of(type)) return flat;
    if (std::dynamic_pointer_cast<UserTypeImpl>(type)) {
      InternalError error("Cannot flatten member ");
      error << member << ": its type " << type->reference_name()
            << " is not a user type declared in the problem";
      throw error;
    }
    return type;
  }

  // Parameters of a problem-level declaration: a new parameter where the
  // type is flattened, the same object elsewhere; `renamed` collects the
  // references of the replaced ones.
  ParameterList problem_parameters(const ParameterList& parameters, NodeMap* renamed) const {
    ParameterList result;
    result.reserve(parameters.size());
    for (const auto& parameter : parameters) {
      std::shared_ptr<UserTypeImpl> flat = flat_type_of(parameter->type());
      if (!flat) {
        result.push_back(parameter);
        continue;
      }
      // Order and count of the parameters are kept, so argument positions stay valid. Expressions
      // that name a replaced parameter still hold the old reference until they are passed through
      // a substitution over `renamed`.
      result.push_back(std::make_shared<ParameterImpl>(parameter->name(), flat));
      // Fluents and constants pass null here since they have no body in which a parameter could be
      // named; only actions need the renaming.
      if (renamed != nullptr) {
        (*renamed)[f_.make_parameter_reference(parameter)] =
            f_.make_parameter_reference(result.back());
      }
    }
    return result;
  }

  // The object parameter, then a new parameter for each of the member's.
  ParameterList member_parameters(const std::shared_ptr<UserTypeImpl>& flat_owner,
                                  const ParameterList& parameters,
                                  const std::string& member) const {
    ParameterList result;
    result.reserve(parameters.size() + 1);
    // The object sits at index 0, which moves the member's parameter i to i + 1. For example,
    // at(x) in type R becomes _R_at(object, x). make_member_actions, map_step_back and flat_values
    // all rely on this layout.
    result.push_back(std::make_shared<ParameterImpl>("object", flat_owner));
    for (const auto& parameter : parameters) {
      result.push_back(std::make_shared<ParameterImpl>(parameter->name(),
                                                       member_type(parameter->type(), member)));
    }
    return result;
  }

  void make_problem_fluent(const std::shared_ptr<FluentImpl>& fluent) {
    auto flat = mf_.make_fluent(fluent->name(), problem_type(fluent->type()), fluent->path(),
                                problem_parameters(fluent->parameters(), nullptr));
    // Both references are built without arguments, even when the fluent has parameters, so the
    // entry stands for the fluent itself and not for one application of it.
    head_map_[f_.make_fluent_reference(fluent, {})] = f_.make_fluent_reference(flat, {});
    fluents_.push_back(flat);
  }

  [[noreturn]] static void refuse_valueless(const std::string& constant, const char* detail) {
    InternalError error("Cannot flatten constant ");
    error << constant << ": it has no parameters and no value" << detail;
    throw error;
  }

  // The global table is rewritten entry by entry; its default (the empty
  // tuple) is one of its entries.
  void make_problem_constant(const std::shared_ptr<ConstantImpl>& constant) {
    BorrowedMapSubstituter substitute(env_, node_map_, head_map_);
    auto table = std::make_shared<FunctionValueImpl>();
    const std::shared_ptr<FunctionValueImpl> global = constant->value();
    // A constant with parameters may lack a table and then gets an empty one. Without parameters
    // the single value is the whole constant, so its absence is an error.
    if (constant->has_parameters()) {
      if (global) {
        std::vector<Node*> arguments;
        for (const auto& entry : global->assignments()) {
          arguments.clear();
          // Argument tuples are rewritten as well as values: an entry given for a source instance
          // must be found under the flat instance that replaces it.
          for (Node* argument : entry.first) arguments.push_back(substitute(argument));
          table->add_assignment(arguments, substitute(entry.second));
        }
      }
    } else {
      Node* value = global ? global->default_value() : nullptr;
      if (value == nullptr) refuse_valueless(constant->name(), "");
      table->add_assignment({}, substitute(value));
    }
    auto flat = mf_.make_constant(constant->name(), problem_type(constant->type()),
                                  constant->path(),
                                  problem_parameters(constant->parameters(), nullptr),
                                  {{"", table}});
    head_map_[f_.make_constant_reference(constant, {})] = f_.make_constant_reference(flat, {});
    constants_.push_back(flat);
  }

  void find_cost_metric() {
    for (const auto& metric : source_.metrics()) {
      if (metric->kind != MINIMIZE_ACTION_COST) continue;
      // A second cost metric is refused, since only one cost per action is recorded. When there is
      // none, cost_metric_ stays null and costs are skipped throughout.
      if (cost_metric_) throw InternalError("Multiple MINIMIZE_ACTION_COST metrics");
      cost_metric_ = std::static_pointer_cast<MinimizeActionCost>(metric);
    }
  }

  Node* lifted_cost(const std::shared_ptr<ActionImpl>& action) const {
    // Callers check cost_metric_ first, as it is dereferenced here. Once the metric exists, each
    // action needs an entry; a missing one is an error and is not taken as zero.
    auto found = cost_metric_->costs.find(action);
    if (found == cost_metric_->costs.end()) {
      InternalError error("The following action does not have a cost: ");
      error << action->name();
      throw error;
    }
    return found->second;
  }

  // Member fluents and constants of `type` and of the types nested in it;
  // `path_` ends with the type's own name.
  void make_members(const std::shared_ptr<UserTypeImpl>& type) {
    // build_types has entered the nested types too, so the lookup succeeds at each level of the
    // recursion; `at` would throw for a type it had not visited.
    const std::shared_ptr<UserTypeImpl>& owner = fl_.type_map_.at(type);
    for (const auto& entry : type->fluents) {
      const std::shared_ptr<FluentImpl>& fluent = entry.second;
      // The name is taken before the types are checked, so an error from member_type or
      // member_parameters names the flat fluent and shows the path to its declaration.
      const std::string name = fl_.fresh_flat_name(path_, fluent->name());
      auto flat = mf_.make_fluent(name, member_type(fluent->type(), name), {},
                                  member_parameters(owner, fluent->parameters(), name));
      fluents_.push_back(flat);
      // fluent_map_ leads from source to flat for rewriting expressions; inverse_fluent_map_ leads
      // back, and map_post_condition_back uses it to recognise member fluents.
      fl_.fluent_map_[fluent] = flat;
      fl_.inverse_fluent_map_[flat] = fluent;
    }
    for (const auto& entry : type->constants) make_member_constant(owner, entry.second);
    for (const auto& entry : type->user_types) {
      path_.push_back(entry.first);
      make_members(entry.second);
      path_.pop_back();
    }
  }

  // The per-instance tables become one table whose tuples start with the
  // instance; a value given without an instance becomes its default.
  void make_member_constant(const std::shared_ptr<UserTypeImpl>& owner,
                            const std::shared_ptr<ConstantImpl>& constant) {
    const std::string name = fl_.fresh_flat_name(path_, constant->name());
    std::shared_ptr<TypeBase> type = member_type(constant->type(), name);
    ParameterList parameters = member_parameters(owner, constant->parameters(), name);
    BorrowedMapSubstituter substitute(env_, node_map_, head_map_);
    auto table = std::make_shared<FunctionValueImpl>();
    std::vector<Node*> arguments;
    for (const auto& entry : constant->all_values()) {
      const std::shared_ptr<FunctionValueImpl>& values = entry.second;
      if (!values) continue;
      if (entry.first.empty()) {
        // A value given without an instance can only become the default when it has no arguments,
        // because the flat table has one default for all tuples. Anything more specific would need
        // an object as first argument, so it is refused.
        for (const auto& assignment : values->assignments()) {
          if (!assignment.first.empty()) {
            InternalError error("Cannot flatten constant ");
            error << constant->name()
                  << ": values for its arguments are given without an instance";
            throw error;
          }
          table->default_value(substitute(assignment.second));
        }
        continue;
      }
      auto instance = fl_.instance_map_.find(entry.first);
      if (instance == fl_.instance_map_.end()) {
        InternalError error("Cannot flatten constant ");
        error << constant->name() << ": it has values for '" << entry.first
              << "', which is not an instance of the problem";
        throw error;
      }
      // instance_map_ holds the instance used in the flat problem, under its unchanged name, so
      // the tuples below start with a reference that belongs to the new problem.
      Node* object = substitute(f_.make_instance_reference(instance->second));
      if (!constant->has_parameters()) {
        Node* value = values->default_value();
        if (value == nullptr) {
          refuse_valueless(constant->name(), (" for instance " + entry.first).c_str());
        }
        // A parameterless member constant becomes a table over the object alone: the value 5 for
        // instance r1 turns into the entry (r1) -> 5.
        table->add_assignment({object}, substitute(value));
        continue;
      }
      for (const auto& assignment : values->assignments()) {
        // Resets the shared buffer to just the object before the arguments follow, so nothing is
        // left from the previous tuple. An entry (a) -> 5 of instance r1 becomes (r1, a) -> 5.
        arguments.assign(1, object);
        for (Node* argument : assignment.first) arguments.push_back(substitute(argument));
        table->add_assignment(arguments, substitute(assignment.second));
      }
    }
    auto flat = mf_.make_constant(name, type, {}, parameters, {{"", table}});
    constants_.push_back(flat);
    fl_.constant_map_[constant] = flat;
  }

  void make_member_actions(const std::shared_ptr<UserTypeImpl>& type) {
    const std::shared_ptr<UserTypeImpl>& owner = fl_.type_map_.at(type);
    for (const auto& entry : type->actions) {
      const std::shared_ptr<ActionImpl>& action = entry.second;
      if (!action->simulated_effects().empty()) refuse_simulated_effects();
      const std::string name = fl_.fresh_flat_name(path_, action->name());
      ParameterList parameters = member_parameters(owner, action->parameters(), name);
      for (std::size_t i = 0; i < action->parameters().size(); ++i) {
        // Index i + 1 skips the object parameter. The entries are added before the body is
        // rewritten, as the body still refers to the source parameters. They stay in node_map_
        // afterwards, keyed by references to this action's own parameters.
        node_map_[f_.make_parameter_reference(action->parameters()[i])] =
            f_.make_parameter_reference(parameters[i + 1]);
      }
      BorrowedMapSubstituter substitute(env_, node_map_, head_map_);
      // Inside a member action the enclosing object is whatever the flat action receives first, so
      // that parameter's reference is handed to the walker as the object for the type's own
      // members.
      InstantiateWalker instantiate(env_, fl_.type_map_, fl_.fluent_map_, fl_.constant_map_,
                                    f_.make_parameter_reference(parameters.front()));
      std::vector<Node*> body;
      body.reserve(action->expressions.size());
      for (Node* e : action->expressions) body.push_back(substitute(instantiate(e)));
      auto flat = mf_.make_action(name, {}, action->is_process(), parameters, body, {});
      actions_.push_back(flat);
      // Both directions are recorded for member actions only. flat_action and map_step_back treat
      // an action missing from these maps as a possible problem-level one.
      fl_.action_map_[action] = flat;
      fl_.inverse_action_map_[flat] = action;
      if (cost_metric_) {
        // The cost goes through the same two rewrites as the body, because it can name the
        // action's parameters and the members of its type. It is stored under the flat action, the
        // key the new metric needs.
        action_costs_.try_emplace(flat, substitute(instantiate(lifted_cost(action))));
      }
    }
    for (const auto& entry : type->user_types) {
      path_.push_back(entry.first);
      make_member_actions(entry.second);
      path_.pop_back();
    }
  }

  template <typename Rewrite>
  void make_problem_action(const std::shared_ptr<ActionImpl>& action, const Rewrite& rewrite) {
    if (!action->simulated_effects().empty()) refuse_simulated_effects();
    NodeMap renamed;
    ParameterList parameters = problem_parameters(action->parameters(), &renamed);
    // Renaming is a separate pass with a map that belongs to this action alone. It uses the empty
    // head_none_ because `rewrite` has already replaced the fluent and constant heads.
    BorrowedMapSubstituter rename(env_, renamed, head_none_);
    std::vector<Node*> body;
    body.reserve(action->expressions.size());
    for (Node* e : action->expressions) body.push_back(rename(rewrite(e)));
    auto flat = mf_.make_action(action->name(), action->path(), action->is_process(), parameters,
                                body, {});
    // The flat action keeps its source name and parameter count and is entered in no map;
    // flat_action later finds it by exactly these two properties.
    actions_.push_back(flat);
    if (cost_metric_) action_costs_.try_emplace(flat, rename(rewrite(lifted_cost(action))));
  }

  Flattener& fl_;
  ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;

  // Source names of the types enclosing the current declaration, outermost first. Each push is
  // matched by a pop, so the same vector serves all the passes.
  std::vector<std::string> path_;
  // From source to flat: references of flattened instances, then the parameters of member actions
  // as those are reached.
  NodeMap node_map_;
  // From source to flat: argument-free references of problem-level fluents and constants. Members
  // are not in it; they go through the maps of Flattener.
  NodeMap head_map_;
  const NodeMap head_none_;
  std::shared_ptr<MinimizeActionCost> cost_metric_;
  // Keyed by flat action, and left empty when the problem has no action-cost metric.
  std::unordered_map<std::shared_ptr<ActionImpl>, Node*> action_costs_;

  // The lists keep creation order: member actions come before problem-level ones, while
  // problem-level fluents and constants come before those of members.
  std::vector<std::shared_ptr<ActionImpl>> actions_;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<std::shared_ptr<ConstantImpl>> constants_;
  std::vector<std::shared_ptr<InstanceImpl>> instances_;
  std::vector<std::shared_ptr<UserTypeImpl>> user_types_;
};

Flattener::Flattener(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {
  // Starting from the names in the source problem keeps a generated name such as "_A_x" from
  // colliding with one that is already declared there.
  if (problem) taken_names_ = problem_names(*problem);
}

const std::string& Flattener::fresh_flat_name(const std::vector<std::string>& path,
                                              const std::string& name) {
  // Joining with "_" is ambiguous: path {"A_B"} with "x" and path {"A", "B"} with "x" both give
  // "_A_B_x". All flat names are therefore drawn against the same taken_names_.
  return fresh_name(flat_name(path, name), taken_names_);
}

Flattener::~Flattener() = default;

void Flattener::do_computation() { result_problem = Run(*this).flatten(); }

// Pre-order over the nesting: a type, then the types declared in it.
void Flattener::build_types(std::vector<std::string>& path,
                            std::vector<std::shared_ptr<UserTypeImpl>>& types,
                            const TypeScope& scope) {
  ModelFactory& mf = *source_problem->env.model_factory;
  for (const auto& entry : scope.user_types) {
    auto flat = mf.make_user_type(fresh_flat_name(path, entry.first));
    types.push_back(flat);
    type_map_[entry.second] = flat;
    // The path receives the source name, not the possibly altered flat one. The member passes push
    // the same names, so a type and its members share one prefix.
    path.push_back(entry.first);
    build_types(path, types, *entry.second);
    path.pop_back();
  }
}

Node* Flattener::source_value(Node* value) const {
  // Only a value that is itself a flat instance reference is replaced. Numbers, instances that
  // were kept and other nodes come back as they are.
  auto found = source_references_.find(value);
  return found == source_references_.end() ? value : found->second;
}

BasicTransformer::Step Flattener::map_step_back(const std::shared_ptr<ActionImpl>& action,
                                                const std::vector<Node*>& parameters) const {
  auto found = inverse_action_map_.find(action);
  // A problem-level action is recorded nowhere: it stands for itself.
  const std::shared_ptr<ActionImpl>& source = found == inverse_action_map_.end() ? action
                                                                                 : found->second;
  // A member's flat action has one parameter more than its source, and that difference marks the
  // object. For a problem-level action both names denote the same action, so the counts agree.
  // With source move(to) and flat _R_move(object, to), the values (r1, l2) give instance r1 and
  // parameters (l2).
  const bool has_object = source && source->parameters().size() != action->parameters().size() &&
                          !parameters.empty();
  ExpressionFactory& f = source_problem->env.expression_factory;
  // The first value is about to be read as an instance, so anything else, such as an unbound
  // parameter, has to be refused before get_instance_from_reference sees it.
  if (has_object && !f.is_instance_reference(parameters.front())) {
    InternalError error("Invalid object parameter for action ");
    error << action->name();
    throw error;
  }
  std::vector<Node*> values;
  values.reserve(parameters.size());
  for (std::size_t i = has_object ? 1 : 0; i < parameters.size(); ++i) {
    values.push_back(source_value(parameters[i]));
  }
  if (!has_object) return Step(nullptr, source, std::move(values));
  return Step(f.get_instance_from_reference(source_value(parameters.front())), source,
              std::move(values));
}

Node* Flattener::map_post_condition_back(Node* post_condition) const {
  ExpressionFactory& f = source_problem->env.expression_factory;
  // Undoes the flattening of one equality: _R_at(r1, x) == v becomes at(x) scoped to r1, == v.
  // Members that are no equality, or whose left side is no member fluent, are returned unchanged.
  auto map_member = [&](Node* member) {
    if (!f.is_equals(member)) return member;
    Node* target = member->child(0);
    // A flat member fluent takes at least the object, so a target without children cannot be one.
    // The check also guarantees that args[0] below exists.
    if (target->num_children == 0) return member;
    auto found = inverse_fluent_map_.find(f.get_fluent_from_reference(target));
    if (found == inverse_fluent_map_.end()) return member;
    NodeChildren args = target->children();
    Node* scoped = f.make_scoping(
        args[0], f.make_fluent_reference(found->second,
                                         std::vector<Node*>(args.begin() + 1, args.end())));
    return f.make_equals(scoped, member->child(1));
  };
  // Runs after map_member and replaces the flat instances left in arguments, scopes and values by
  // their source ones in one pass over the whole condition.
  BorrowedMapSubstituter to_source(source_problem->env, source_references_, no_heads_);
  // A post-condition that is a single member is mapped as that member.
  if (!f.is_and(post_condition)) return to_source(map_member(post_condition));
  std::vector<Node*> members;
  members.reserve(post_condition->num_children);
  for (Node* member : post_condition->children()) members.push_back(map_member(member));
  return to_source(f.make_and(members));
}

std::shared_ptr<Plan> Flattener::map_back(std::shared_ptr<Plan> plan) const {
  return rewrite_plan(
      plan,
      [this](const std::shared_ptr<InstanceImpl>&, const std::shared_ptr<ActionImpl>& action,
             const std::vector<Node*>& parameters) { return map_step_back(action, parameters); },
      [this](Node* post) { return map_post_condition_back(post); },
      "Unknown plan kind to be converted by flattener");
}

BasicTransformer::Step Flattener::map_back(std::shared_ptr<InstanceImpl>,
                                           std::shared_ptr<ActionImpl> action,
                                           std::vector<Node*> parameters) const {
  return map_step_back(action, parameters);
}

std::shared_ptr<ActionImpl> Flattener::flat_action(
    const std::shared_ptr<ActionImpl>& action) const {
  // Member actions are found by identity. A null action matches nothing here, skips the name
  // lookup below and ends in the error.
  auto found = action_map_.find(action);
  if (found != action_map_.end()) return found->second;
  // A problem-level action is known by its name: a plan written for the
  // source problem names the source action, a plan mapped back (by this or
  // another flattening of the source problem) a flat one.
  if (action && source_problem->actions.count(action->name()) != 0) {
    auto flat = result_problem->actions.find(action->name());
    // The parameter count is compared too, so that an action which merely shares the name but has
    // another shape is not accepted.
    if (flat != result_problem->actions.end() &&
        flat->second->parameters().size() == action->parameters().size()) {
      return flat->second;
    }
  }
  throw InternalError("Found an action that is unknown to the flattener!");
}

std::vector<Node*> Flattener::flat_values(const std::shared_ptr<InstanceImpl>& instance,
                                          const std::vector<Node*>& parameters) const {
  std::vector<Node*> values;
  values.reserve(parameters.size() + 1);
  auto flat_value = [&](Node* value) {
    auto found = flat_references_.find(value);
    return found == flat_references_.end() ? value : found->second;
  };
  // The inverse of map_step_back: instance r1 with parameters (l2) becomes the values (r1, l2), in
  // flat references. Without an instance the list keeps its length.
  if (instance) {
    values.push_back(
        flat_value(source_problem->env.expression_factory.make_instance_reference(instance)));
  }
  for (Node* value : parameters) values.push_back(flat_value(value));
  return values;
}

std::vector<BasicTransformer::CandidateStep> Flattener::map_forward(
    std::shared_ptr<InstanceImpl> instance, std::shared_ptr<ActionImpl> action,
    std::vector<Node*> parameters) const {
  // Flattening is one to one on steps, so there is exactly one candidate. It has no instance,
  // because the object has moved into the values.
  return {CandidateStep(nullptr, flat_action(action), flat_values(instance, parameters), nullptr)};
}

std::shared_ptr<TimeTriggeredPlan> Flattener::map_forward(
    std::shared_ptr<TimeTriggeredPlan> plan) const {
  if (!plan) throw InternalError("Unknown plan kind to be converted by flattener");
  auto result = std::make_shared<TimeTriggeredPlan>(plan->env);
  for (const auto& entry : plan->steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      std::shared_ptr<ActionImpl> flat = flat_action(step->action);
      std::vector<Node*> values = flat_values(step->instance, step->parameters);
      // Start times and durations carry over unchanged; only the action and its values are
      // translated. The two constructors keep a step without duration distinct from one that has a
      // duration.
      result->add_step(step->has_duration
                           ? std::make_shared<TimeTriggeredStep>(step->start, std::move(flat),
                                                                 values, step->duration,
                                                                 nullptr, nullptr)
                           : std::make_shared<TimeTriggeredStep>(step->start, std::move(flat),
                                                                 values, nullptr, nullptr));
    }
  }
  return result;
}

}  // namespace model
}  // namespace ridaz
