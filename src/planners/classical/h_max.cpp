/*
 * Estimates how far a state is from the goals by letting fluents hold sets of values that grow,
 * and counting layers until every goal may hold. operator() answers through numbered fact layers
 * when they could be made and through value_set_layers() otherwise; assignments() explores in
 * place and returns the sets instead. The set loops add what apply_action() yields for each action
 * that may apply, and end when the goals may hold, the total of values stays the same or the cap
 * is met.
 */
#include "planners/classical/h_max.hpp"

#include "compilers/grounding/effect.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

// Whether pruning by this type can remove anything: only bounded numbers.
bool has_bounds(model::TypeBase const& type) {
  if (type.is_integer()) {
    auto const& range = static_cast<model::IntegerTypeBase const&>(type);
    return range.has_lower_bound() || range.has_upper_bound();
  }
  if (type.is_rational()) {
    auto const& range = static_cast<model::RationalTypeBase const&>(type);
    return range.has_lower_bound() || range.has_upper_bound();
  }
  return false;
}

// `values` restricted to what `type` can hold: the set itself when nothing
// can be removed, else a pruned copy kept in `scratch`.
ValueSet const& feasible(model::ExpressionFactory& f, ValueSet const& values,
                         std::shared_ptr<model::TypeBase> const& type, ValueSet& scratch) {
  if (!has_bounds(*type)) return values;
  // Pruning a copy leaves the caller's set whole. The returned reference may point into `scratch`,
  // so it must be used up before the next effect refills it.
  scratch = values;
  prune_impossible_values(f, scratch, type);
  return scratch;
}

}  // namespace

HMax::HMax(Environment& env, Interpretation const& interpretation, std::vector<Node*> const& goals,
           std::vector<ClassicalAction> const& actions)
    : Heuristic(env),
      interpretation_(interpretation),
      goals_(goals),
      actions_(actions),
      true_(env.expression_factory.make_boolean_constant(true)) {}

HMax::~HMax() = default;

AssignmentMap HMax::initial_assignments(SearchState const& state) {
  AssignmentMap result;
  result.reserve(interpretation_.size());
  for (auto const& entry : interpretation_) {
    result.emplace(entry.first, ValueSet{state.value(entry.second)});
  }
  return result;
}

unsigned long HMax::get_num_assignments(AssignmentMap& map) const {
  unsigned long count = 0;
  // The explorations only add to these sets, so an unchanged total means that no set changed; both
  // loops take that as their fixpoint.
  for (auto const& entry : map) count += entry.second.size();
  return count;
}

bool HMax::can_be_true(AllValuesEvaluator& evaluator, Node* condition) const {
  ValueSet const& values = evaluator(condition);
  // A condition is boolean, so two distinct values must be true and false. An empty set fails both
  // tests: the condition cannot hold yet.
  if (values.size() >= 2) return true;
  return values.count(true_) != 0;
}

bool HMax::can_be_true(AllValuesEvaluator& evaluator, std::vector<Node*> const& conditions) const {
  for (Node* condition : conditions) {
    // Each condition is judged alone: with p at {true, false}, both p and not p pass, though no
    // single state satisfies them together.
    if (!can_be_true(evaluator, condition)) return false;
  }
  return true;
}

void HMax::add_predicate_values(ClassicalAction& action, Node* reference, AssignmentMap& target) {
  model::ExpressionFactory& f = env.expression_factory;
  ValueSet& values = target[reference];
  for (Node* p : action.predicates_added(true)) {
    if (p == reference) {
      values.insert(f.make_boolean_constant(true));
    } else if (f.is_not(p) && p->child(0) == reference) {
      values.insert(f.make_boolean_constant(false));
    } else if (f.is_equals(p) && p->child(0) == reference) {
      values.insert(p->child(1));
    }
  }
}

void HMax::apply_action(ClassicalAction& action, AllValuesEvaluator& evaluator,
                        AssignmentMap& target, bool own_value_widens) {
  model::ExpressionFactory& f = env.expression_factory;
  ValueSet scratch;
  std::vector<ValueSet> arguments;
  for (auto const& entry : action.effects()) {
    Effect const& effect = *entry.second;
    // The table's key is the assigned reference over the effect's arguments.
    if (own_value_widens && effect.value == entry.first) {
      add_predicate_values(action, entry.first, target);
      continue;
    }
    model::FluentImpl const& fluent = *effect.fluent;
    // With a fluent bounded to 0..3, the value x + 1 over x in {2, 3} gives {3, 4}, and only 3 is
    // added.
    ValueSet const& values = feasible(f, evaluator(effect.value), fluent.type(), scratch);
    if (!fluent.has_parameters()) {
      ValueSet& slot = target[f.make_fluent_reference(effect.fluent, {})];
      slot.insert(values.begin(), values.end());
      continue;
    }
    arguments.clear();
    auto const& parameters = fluent.parameters();
    for (std::size_t i = 0; i < effect.arguments.size(); ++i) {
      arguments.push_back(evaluator(effect.arguments[i]));
      prune_impossible_values(f, arguments.back(), parameters.at(i)->type());
    }
    // Every combination of argument values names a ground fluent, and each takes all the values:
    // arguments with 2 and 3 values fill 6 slots.
    for (auto const& tuple : cartesian_product(arguments)) {
      ValueSet& slot = target[f.make_fluent_reference(effect.fluent, tuple)];
      slot.insert(values.begin(), values.end());
    }
  }
  for (auto const& simulated : action.simulated_effects()) {
    for (Node* reference : simulated->fluents) add_predicate_values(action, reference, target);
  }
}

std::vector<Node*> HMax::extra_references() const { return {}; }

unsigned long HMax::extra_facts(SearchState const&, FactLayers const&, std::vector<std::uint32_t>&) {
  return 0;
}

void HMax::log_cap() const {
  RIDAZ_LOG(LogLevel::DEBUG) << "Max heuristic stopped at its cap of " << kLayerCap << " layers";
}

AssignmentMap HMax::assignments(SearchState const& state) {
  AssignmentMap reached = initial_assignments(state);
  // Counted on the sets, not on the state: a subclass may value variables
  // the state does not hold.
  unsigned long previous = get_num_assignments(reached);
  if (previous == 0) return reached;
  for (unsigned long layer = 0;; ++layer) {
    // Expressions already valued keep their values within a layer, so each layer needs a new
    // evaluator to see the grown sets.
    AllValuesEvaluator evaluator(env, reached);
    if (can_be_true(evaluator, goals_)) return reached;
    if (layer == kLayerCap) {
      log_cap();
      return reached;
    }
    // In place: an expression not yet valued in this layer sees the values
    // added by the actions before it.
    for (ClassicalAction& action : actions_) {
      if (can_be_true(evaluator, action.condition())) {
        apply_action(action, evaluator, reached, false);
      }
    }
    unsigned long const count = get_num_assignments(reached);
    if (count == previous) return reached;
    previous = count;
  }
}

double HMax::operator()(SearchState const& state) {
  if (goals_.empty()) return 0.0;
  // Tried once, even when no layers come of it. This waits for the first estimate because
  // extra_references() is virtual: called from the constructor, it would not reach a subclass's
  // override.
  if (!facts_tried_) {
    if (fact_layers_allowed_) {
      facts_ = FactLayers::make(env, interpretation_, goals_, actions_, extra_references());
    }
    facts_tried_ = true;
  }
  if (facts_) {
    extra_scratch_.clear();
    unsigned long const extra_values = extra_facts(state, *facts_, extra_scratch_);
    // No value at all to start from, as the sets below.
    if (state.size() == 0 && extra_values == 0) return -1.0;
    FactLayers::Result const result = (*facts_)(state, kLayerCap, extra_scratch_);
    if (result.capped) log_cap();
    return result.layers;
  }
  return value_set_layers(state);
}

// Counts rounds in which all actions apply at once. With p true, q and g false, one action making
// q from p and another making g from q, the first round adds true to q, the second adds it to g,
// and the goal g is met at h = 2.
double HMax::value_set_layers(SearchState const& state) {
  AssignmentMap current = initial_assignments(state);
  // Counted on the sets, as above.
  unsigned long previous = get_num_assignments(current);
  if (previous == 0) return -1.0;
  AssignmentMap next;
  for (double h = 0.0;; h += 1.0) {
    AllValuesEvaluator evaluator(env, current);
    if (can_be_true(evaluator, goals_)) return h;
    if (h >= static_cast<double>(kLayerCap)) {
      log_cap();
      return h;
    }
    // Layered: every action reads the sets of the layer's start.
    next.clear();
    for (ClassicalAction& action : actions_) {
      if (can_be_true(evaluator, action.condition())) {
        apply_action(action, evaluator, next, true);
      }
    }
    for (auto& entry : next) {
      current[entry.first].insert(entry.second.begin(), entry.second.end());
    }
    unsigned long const count = get_num_assignments(current);
    // The goals were tested on these same sets at the top of the loop, and another round would add
    // nothing, so they are out of reach even when relaxed.
    if (count == previous) return -1.0;
    previous = count;
  }
}

}  // namespace ridaz
