/*
 * Prepares the per-problem tables behind the learner's state vector and reports how long each part
 * of that vector is. The constructor builds them once, from the planner's problem and its fluent
 * positions: action numbers, object numbers, goals, temporal-network slots and value bounds first,
 * then the optional parts that read them. Goal and constant values are scaled by the bounds of
 * their types. Each size method answers 0 for a part that is switched off, and get_state_size adds
 * them up, so the layout stays fixed for the simulator's lifetime.
 */
#include "planners/rl/rl_simulator.hpp"

#include <algorithm>

#include "compilers/features/temporally_aware_relaxer.hpp"
#include "compilers/grounding/finite_domains.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/type.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/classical/classical_action.hpp"
#include "planners/tp/h_max.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// (lower, upper) of a value type: integer and rational ranges need both
// bounds (the upper one is asked for first, so its error wins), a user type
// ranges over the numbers of all instances, a boolean over 0 and 1. Any
// other type has none.
bool type_bounds(std::shared_ptr<model::TypeBase> const& type, float instance_count,
                 std::pair<float, float>& bounds) {
  if (type->is_integer()) {
    auto const& t = static_cast<model::IntegerTypeBase const&>(*type);
    float const upper = static_cast<float>(t.upper_bound());
    bounds = {static_cast<float>(t.lower_bound()), upper};
    return true;
  }
  if (type->is_rational()) {
    auto const& t = static_cast<model::RationalTypeBase const&>(*type);
    float const upper = static_cast<float>(t.upper_bound());
    bounds = {static_cast<float>(t.lower_bound()), upper};
    return true;
  }
  if (type->is_user_defined()) {
    // Objects are numbered from 0, so the upper bound itself is not reached: with 3 objects the
    // numbers 0, 1 and 2 scale to 0, 1/3 and 2/3.
    bounds = {0.0f, instance_count};
    return true;
  }
  if (type->is_boolean()) {
    bounds = {0.0f, 1.0f};
    return true;
  }
  // `bounds` is left as the caller set it.
  return false;
}

}  // namespace

// `input_problem_` keeps the problem as the caller gave it, which the SMT run solves; the tables
// below are built from the planner's own `problem`.
RLSimulator::RLSimulator(Environment& env,
                         std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                         unsigned long max_plan_size, bool use_fluents, bool use_actions,
                         bool use_is_applicable, bool use_was_applied,
                         bool use_will_be_applicable, bool use_constants, bool use_goals,
                         bool use_tn, bool use_heuristic, bool use_makespan,
                         unsigned long cache_capacity)
    : FtpPlanner(env, problem, nullptr),
      input_problem_(problem),
      max_plan_size_(max_plan_size),
      use_fluents_as_input_(use_fluents),
      use_actions_as_input_(use_actions),
      use_is_applicable_as_input_(use_is_applicable),
      use_was_applied_as_input_(use_was_applied),
      use_will_be_applicable_as_input_(use_will_be_applicable),
      use_constants_as_input_(use_constants),
      use_goals_as_input_(use_goals),
      use_tn_as_input_(use_tn),
      use_heuristic_as_input_(use_heuristic),
      use_makespan_as_input_(use_makespan),
      step_cache_(cache_capacity) {
  // The order matters: analyse_actions walks actions_, build_goal_values reads goals_, the object
  // numbers and the bounds, and build_constant_values reads the object numbers. The last two throw
  // on values they cannot encode, so a problem with such values can still be used with those
  // inputs switched off.
  build_action_table();
  build_instance_indices();
  build_goal_table();
  analyse_actions();
  build_normalisation_bounds();
  if (use_will_be_applicable_as_input_) build_relaxed_heuristic();
  if (use_goals_as_input_) build_goal_values();
  if (use_constants_as_input_) build_constant_values();
}

RLSimulator::~RLSimulator() = default;

// The place in this table is the action number used throughout the simulator, so its order must
// not change once it is built.
void RLSimulator::build_action_table() {
  actions_.reserve(problem->actions.size());
  for (auto const& entry : problem->actions) actions_.push_back(entry.second);
}

// Numbers the objects 0, 1, 2, ... in the order of all_instances(). The numbers are stored as
// rational constants, which is why number_of reads them back with get_rational_constant.
void RLSimulator::build_instance_indices() {
  model::ExpressionFactory& f = env.expression_factory;
  unsigned long i = 0;
  for (auto const& entry : problem->all_instances()) {
    instance_indices_[f.make_instance_reference(entry.second)] =
        f.make_rational_constant(rational(i++));
  }
}

void RLSimulator::build_goal_table() {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* s : problem->expressions) {
    if (!f.is_temporal_expression(s)) continue;
    Node* interval = s->child(0);
    // Only an equality required exactly at the end of the plan becomes a goal: its child 0 is
    // later looked up as a fluent and its child 1 read as a value. Other end conditions, such as a
    // comparison or a disjunction, get no goal slot and no share of the subgoal reward.
    if (f.is_point_interval(interval) && model::is_end_point(f, interval->child(0)) &&
        f.is_equals(s->child(1))) {
      goals_.push_back(s->child(1));
    }
  }
}

// The block of an action in the temporal-network part has one slot per
// position its events take (the start event at 0, then 1, 2, ... in the
// order the planner numbered them), so every event has a slot of its own.
// The relaxed applicability condition gathers the condition bodies that do
// not speak of the duration.
void RLSimulator::analyse_actions() {
  model::ExpressionFactory& f = env.expression_factory;
  model::CheckContainsWalker has_duration(env, model::DURATION_ANCHOR);
  unsigned long total = 0;
  for (auto const& a : actions_) {
    // The block starts where the previous action's ended. If the first action's highest event
    // position is 2, it takes slots 0 to 2 and the next action's offset is 3.
    tn_offsets_[a] = total;
    std::vector<Node*> conditions;
    for (Node* s : a->expressions) {
      if (!f.is_temporal_expression(s)) continue;
      Node* body = s->child(1);
      // Assignments are effects, not conditions, and a body that mentions the duration has no
      // value before the action's length is chosen.
      if (has_duration(body) || f.is_assign(body)) continue;
      conditions.push_back(body);
    }
    relaxed_conditions_[a] = f.make_and(conditions);
    unsigned long positions = 0;
    // Without a layout the action keeps just the slot of its start.
    if (ActionLayout const* layout = layout_of(*a)) {
      for (Event* e : layout->events) positions = std::max(positions, e->pos());
    }
    total += 1 + positions;
  }
  // The sum of all blocks is the length of the temporal-network part.
  tn_size_ = total;
}

// Keyed by the fluent's position in the state, so that bounds_of needs no expression. Fluents
// whose type has no bounds get no entry.
void RLSimulator::build_normalisation_bounds() {
  model::ExpressionFactory& f = env.expression_factory;
  float const instance_count = static_cast<float>(problem->all_instances().size());
  for (auto const& entry : interpretation_) {
    std::shared_ptr<model::FluentImpl> fluent = f.get_fluent_from_reference(entry.first);
    std::pair<float, float> bounds;
    if (type_bounds(fluent->type(), instance_count, bounds)) {
      normalisation_bounds_[entry.second] = bounds;
    }
  }
}

// The pair (0, 0) stands for a fluent without recorded bounds.
std::pair<float, float> RLSimulator::bounds_of(unsigned long position) const {
  auto found = normalisation_bounds_.find(position);
  return found == normalisation_bounds_.end() ? std::pair<float, float>(0.0f, 0.0f)
                                              : found->second;
}

namespace {

// The first assignment met depth first, children in reverse order (as a
// stack hands them out); null when there is none.
Node* first_assignment(model::ExpressionFactory& f, Node* e) {
  std::vector<Node*> stack{e};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (f.is_assign(n)) return n;
    for (Node* child : n->children()) stack.push_back(child);
  }
  return nullptr;
}

}  // namespace

// The max relaxation over the phase-action relaxation of the compiled
// problem, aimed at its timed conditions and at every action resting in its
// idle first phase.
void RLSimulator::build_relaxed_heuristic() {
  model::ExpressionFactory& f = env.expression_factory;
  auto relaxer = std::make_shared<model::TemporallyAwareRelaxer>(problem);
  // The relaxation is computed only if the relaxer does not hold a result yet.
  if (!relaxer->result_problem) relaxer->do_computation();
  std::shared_ptr<model::ProblemInstanceImpl> const relaxed = relaxer->result_problem;
  std::vector<Node*> goals;
  for (Node* e : relaxed->expressions) {
    Node* assignment = first_assignment(f, e);
    // An assignment to anything but the duration makes the expression an effect or an initial
    // value, which is nothing to aim at.
    if (assignment != nullptr && !f.is_duration_anchor(assignment->child(0))) continue;
    if (f.is_temporal_expression(e)) goals.push_back(e->child(1));
  }
  for (auto const& action : relaxer->get_new_fluent()) {
    for (auto const& phase : action.second) {
      // Phase 1 is the idle one: for an action with phases 1, 2 and 3 the goals are p1, not p2 and
      // not p3, so a relaxed plan must also bring running actions to their end.
      goals.push_back(phase.first == 1 ? phase.second : f.make_not(phase.second));
    }
  }
  std::vector<ClassicalAction> actions;
  actions.reserve(relaxed->actions.size());
  for (auto const& entry : relaxed->actions) actions.emplace_back(relaxed, entry.second);
  // Shares the planner's fluent positions, so the heuristic can be asked about the planner's own
  // states.
  relaxed_heuristic_ =
      std::make_shared<HMax>(env, relaxer->get_new_fluent(), interpretation_, goals, actions);
}

// Booleans become 0 or 1, numbers are narrowed to float and objects become their number from
// instance_indices_. Anything else throws, including an expression that has not been simplified to
// a constant.
float RLSimulator::number_of(Node* value) const {
  model::ExpressionFactory& f = env.expression_factory;
  if (f.is_boolean_constant(value)) return f.get_boolean_constant(value) ? 1.0f : 0.0f;
  if (f.is_integer_constant(value)) return static_cast<float>(f.get_integer_constant(value));
  if (f.is_rational_constant(value)) return static_cast<float>(f.get_rational_constant(value));
  if (f.is_instance_reference(value)) {
    return static_cast<float>(f.get_rational_constant(instance(value)));
  }
  InternalError error("The state vector holds truth values, numbers and objects, not ");
  error << print_expression{value};
  throw error;
}

void RLSimulator::build_goal_values() {
  // A slot of -1 means that no goal is set on the fluent; it cannot be mistaken for a goal within
  // its bounds, which scales to a value from 0 to 1.
  goal_values_.assign(interpretation_.size(), -1.0f);
  for (auto const& entry : interpretation_) {
    // Every fluent gets a name entry, not only those with goals.
    fluent_names_[expression_text(entry.first)] = entry.second;
  }
  for (Node* goal : goals_) {
    float const v = number_of(goal->child(1));
    auto position = interpretation_.find(goal->child(0));
    if (position == interpretation_.end()) {
      // Only fluents with an initial value have a slot; a goal on any
      // other would silently be lost.
      InternalError error("Found a goal on a fluent without a position in the state: ");
      error << print_expression{goal->child(0)};
      throw error;
    }
    std::pair<float, float> const b = bounds_of(position->second);
    // Scales the goal to its type's range: for a fluent over 2 to 10, a goal of 4 gives (4 - 2) /
    // (10 - 2) = 0.25. If two goals name the same fluent, the later one stays.
    goal_values_[position->second] = (v - b.first) / (b.second - b.first);
  }
}

// Lists every constant for every combination of its arguments, scaled to the range of its type.
// The values are worked out once here, as constants do not change from state to state.
void RLSimulator::build_constant_values() {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplify(env);
  auto const& instances = problem->all_instances();
  float const instance_count = static_cast<float>(instances.size());
  for (auto const& entry : problem->constants) {
    std::shared_ptr<model::ConstantImpl> const& c = entry.second;
    std::pair<float, float> bounds(0.0f, 0.0f);
    type_bounds(c->type(), instance_count, bounds);
    std::shared_ptr<model::FunctionValueImpl> table = c->value();
    auto const& parameters = c->parameters();
    for (auto const& p : parameters) {
      // Checked before any domain is counted, because the enumeration below needs a size for each
      // parameter.
      if (!p->type()->is_finite_domain()) {
        InternalError error("The state vector cannot hold the constant ");
        error << c->name() << ": its parameter " << p->name() << " has no finite domain";
        throw error;
      }
    }
    std::vector<unsigned long> sizes;
    // Starts at 1 so that a constant without parameters still yields its single value.
    unsigned long n = 1;
    for (auto const& p : parameters) {
      sizes.push_back(model::domain_size(instances, p));
      n *= sizes.back();
    }
    std::vector<Node*> arguments(parameters.size());
    for (unsigned long i = 0; i < n; ++i) {
      // Reads i as a number with one digit per parameter, the first parameter changing fastest.
      // With sizes 2 and 3, i = 5 gives 5 % 2 = 1, then r = 2 and 2 % 3 = 2, that is items 1 and
      // 2; i from 0 to 5 meets each combination once.
      unsigned long r = i;
      for (std::size_t j = 0; j < parameters.size(); ++j) {
        arguments[j] = model::domain_item(env, instances, parameters[j], r % sizes[j]);
        r /= sizes[j];
      }
      Node* reference = f.make_constant_reference(c, arguments);
      constant_names_[expression_text(reference)] = i;
      Node* value = table ? table->assignment(arguments) : nullptr;
      // A combination without a value is an error, since leaving it out would shift the place of
      // every later constant.
      if (value == nullptr) {
        InternalError error("Found no value for the constant ");
        error << print_expression{reference};
        throw error;
      }
      // A value may name other constants (c := d): the simplifier resolves it.
      value = simplify(value);
      constant_values_.push_back((number_of(value) - bounds.first) /
                                 (bounds.second - bounds.first));
    }
  }
}

unsigned long RLSimulator::fluents_number() const {
  return use_fluents_as_input_ ? interpretation_.size() : 0;
}

unsigned long RLSimulator::actions_number() const {
  // One slot more than there are actions; the last belongs to none of them.
  return use_actions_as_input_ ? actions_.size() + 1 : 0;
}

unsigned long RLSimulator::is_applicable_number() const {
  return use_is_applicable_as_input_ ? actions_.size() : 0;
}

unsigned long RLSimulator::was_applied_number() const {
  return use_was_applied_as_input_ ? actions_.size() : 0;
}

unsigned long RLSimulator::will_be_applicable_number() const {
  return use_will_be_applicable_as_input_ ? actions_.size() : 0;
}

unsigned long RLSimulator::constants_number() const {
  return use_constants_as_input_ ? constant_values_.size() : 0;
}

unsigned long RLSimulator::goals_number() const {
  // One slot per fluent, not per goal, to match goal_values_, where fluents without a goal hold
  // -1.
  return use_goals_as_input_ ? interpretation_.size() : 0;
}

unsigned long RLSimulator::tn_vec_size() const { return use_tn_as_input_ ? tn_size_ : 0; }

// RLHeuristic reads this once, when it is built, and shapes the network's input by it, so a model
// fits only the switches and the problem size it was trained with. With 5 fluents, 3 actions and
// only the fluent, action and applicability parts on, the size is 5 + 4 + 3 = 12.
unsigned long RLSimulator::get_state_size() const {
  return fluents_number() + actions_number() + is_applicable_number() + was_applied_number() +
         will_be_applicable_number() + constants_number() + goals_number() + tn_vec_size() +
         (use_heuristic_as_input_ ? 1 : 0) + (use_makespan_as_input_ ? 1 : 0);
}

// Returns the object's number as a constant node. A reference outside the planner's problem
// throws, as any number given to it could clash with another object's.
Node* RLSimulator::instance(Node* reference) const {
  auto found = instance_indices_.find(reference);
  if (found == instance_indices_.end()) {
    InternalError error("Found an instance '");
    error << print_expression{reference} << "' that has not been translated";
    throw error;
  }
  return found->second;
}

namespace {

// The table's entry for a name; InternalError naming what was looked for.
unsigned long entry_of(std::unordered_map<std::string, unsigned long> const& table,
                       std::string const& name, char const* what) {
  // The name must match the printed form of the expression exactly, as the tables are keyed by
  // expression_text.
  auto found = table.find(name);
  if (found == table.end()) {
    InternalError error("Found an unknown ");
    error << what << ": " << name;
    throw error;
  }
  return found->second;
}

}  // namespace

// The names are recorded by build_goal_values, so with the goal part switched off every name is
// reported as unknown.
unsigned long RLSimulator::get_goal_index(std::string const& name) const {
  return entry_of(fluent_names_, name, "fluent");
}

unsigned long RLSimulator::get_constant_index(std::string const& name) const {
  return entry_of(constant_names_, name, "constant");
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
