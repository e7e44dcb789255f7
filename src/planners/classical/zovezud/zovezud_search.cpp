// The best-first loop of the ZOvezud planner and its successor generator.

#include <algorithm>

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/classical/zovezud/state_set.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/out_of_bounds_value.hpp"
#include "plans/pot_plan.hpp"

namespace ridaz {
namespace zovezud {

namespace {

// A state waiting in the open list with its rank, kept beside the pointer so
// that the heap compares without reaching into the states. The heap
// algorithms see the same comparisons as with the states themselves.
struct OpenEntry {
  double f;
  SearchState* state;
};

// As the comparison of the heap algorithms: the smallest f on top.
struct OpenLater {
  bool operator()(OpenEntry const& a, OpenEntry const& b) const { return a.f > b.f; }
};

// The progress fields shared by the periodic line and the final one. With no
// heuristic the weight is 0 and H is not a number.
void write_progress(char const* head, SearchState const& state, std::size_t open,
                    std::size_t closed, double weight) {
  double const g = state.g();
  RIDAZ_LOG(LogLevel::INFO) << head << g << ", Open size: " << open << ", Closed size: " << closed
                            << ", Ratio: "
                            << static_cast<double>(open) / static_cast<double>(closed)
                            << ", H: " << (state.f(0) - (1 - weight) * g) / weight;
}

}  // namespace

std::shared_ptr<Plan> ZOvezudPlanner::solve() {
  PlanReplay replay(env, given_, name());
  std::shared_ptr<Plan> plan =
      search([&replay](std::shared_ptr<Plan> const& found) { return replay.accepts(found); });
  if (!plan) replay.refuse_rejected_step_view();
  return plan;
}

std::shared_ptr<Plan> ZOvezudPlanner::search(Acceptance const& accepted) {
  RIDAZ_LOG(LogLevel::DEBUG) << "Start Zovezud";
  RIDAZ_LOG(LogLevel::DEBUG) << "Goals " << goals_.size();
  RIDAZ_LOG(LogLevel::DEBUG) << "Landmarks " << landmarks_.size();
  model::ExpressionFactory& f = env.expression_factory;

  // Every state of this search lives in the pool, which is emptied however
  // the search ends (a heuristic that throws included).
  struct PoolGuard {
    StatePool& pool;
    ~PoolGuard() { pool.clear(); }
  } guard{states_};
  states_.clear();

  SearchState* initial = states_.adopt(initial_state());
  double h0 = 0.0;
  double weight = 0.0;
  if (heuristic_) {
    h0 = (*heuristic_)(*initial);
    weight = heuristic_->weight();
  }
  // The initial state is expanded whatever its estimate.
  initial->set_f(h0 * weight, 0);
  RIDAZ_LOG(LogLevel::INFO) << "Initial H=" << h0;

  // `seen` holds the open states and the closed ones: a state leaves the
  // open list only to be expanded, and is never opened twice.
  std::vector<OpenEntry> open;
  StateSet seen;
  open.push_back({initial->f(0), initial});
  std::push_heap(open.begin(), open.end(), OpenLater());
  seen.insert(initial);
  unsigned long expanded = 0;

  SearchState* goal = nullptr;
  std::shared_ptr<Plan> plan;
  while (goal == nullptr) {
    if (open.empty()) {
      RIDAZ_LOG(LogLevel::DEBUG) << "No Plan Exists!";
      RIDAZ_LOG(LogLevel::DEBUG) << "Explored " << expanded << " states";
      return nullptr;
    }
    std::pop_heap(open.begin(), open.end(), OpenLater());
    SearchState* current = open.back().state;
    open.pop_back();
    ++expanded;
    if (expanded % 1000 == 0 && Log::reporting_level_ >= LogLevel::INFO) {
      write_progress("Current depth: ", *current, open.size(), expanded, weight);
      RIDAZ_LOG(LogLevel::TRACE) << "Current state:\n"
                                 << print_expression{current->as_expression(interpretation_, f, 0)};
    }
    // One evaluator, if any, for the goal test and the whole expansion: what
    // one action's conditions and values read, the next ones find memoised.
    LazyEvaluator evaluator(env, interpretation_, *current);
    bool const at_goals = satisfies_goals(*current, evaluator);
    if (at_goals) {
      plan = map_back(build_plan(*current));
      if (!accepted || accepted(plan)) {
        goal = current;
        break;
      }
      // A state whose plan fails is no goal: the search goes on from it,
      // and from the states still open.
    }

    // Goal serialisation: a state that achieved more goals than its parent
    // starts the search over from itself.
    SearchState const* parent = current->parent();
    if (!at_goals && parent != nullptr && current->achieved_goals() > parent->achieved_goals() &&
        env.configuration.get_boolean_value("zovezud-goals-serialization")) {
      reset_novelty_table();
      for (OpenEntry const& dropped : open) {
        seen.erase(dropped.state);
        states_.release(dropped.state);
      }
      open.clear();
      if (width_ > 0 &&
          !env.configuration.get_boolean_value("iw-disable-tuple-computation-in-initial-states")) {
        add_all_tuple_combinations(current, width_, 0, nullptr);
      }
    }

    // Most actions fail on a condition that one slot decides; they are told
    // apart without a walk of the evaluator, most without even a look.
    generator_->candidates(*current, candidates_);
    for (std::uint32_t i : candidates_) {
      Verdict const verdict = generator_->check(i, *current);
      if (verdict == Verdict::FAILS) continue;
      // A step never lasts less than 0, nor assigns one reference twice at
      // one instant, where its duration is read here.
      if (!durations_.none_read() &&
          durations_.not_a_step(f, actions_[i].action().get(), *evaluator)) {
        continue;
      }
      SearchState* successor =
          verdict == Verdict::HOLDS && generator_->fully_tested(i) && generator_->plain_writes(i)
              ? apply_plain(i, current)
              : apply(actions_[i], current, *evaluator);
      if (successor == nullptr) continue;
      // Neither reopened nor re-keyed, even when reached more cheaply.
      if (seen.contains(successor)) {
        states_.release(successor);
        continue;
      }
      double h = 0.0;
      if (heuristic_) {
        h = (*heuristic_)(*successor);
        if (!(h >= 0.0)) {  // a dead end, or not a number
          states_.release(successor);
          continue;
        }
      }
      successor->set_f(h * weight + (1 - weight) * successor->g(), 0);
      open.push_back({successor->f(0), successor});
      std::push_heap(open.begin(), open.end(), OpenLater());
      seen.insert(successor);
    }
  }

  if (Log::reporting_level_ >= LogLevel::INFO) {
    write_progress("Final depth: ", *goal, open.size(), expanded, weight);
  }
  RIDAZ_LOG(LogLevel::DEBUG) << "Plan Found!";
  RIDAZ_LOG(LogLevel::DEBUG) << "Explored " << expanded << " states";
  states_.clear();
  return plan;
}

bool ZOvezudPlanner::check(SearchState const& state) const {
  LazyEvaluator evaluator(env, interpretation_, state);
  return satisfies_goals(state, evaluator);
}

bool ZOvezudPlanner::satisfies_goals(SearchState const& state, LazyEvaluator& evaluator) const {
  model::ExpressionFactory& f = env.expression_factory;
  for (unsigned long i = 0; i < goals_.size(); ++i) {
    if (goal_tests_[i]) {
      Verdict const verdict = judge_all(*goal_tests_[i], state.view());
      if (verdict == Verdict::FAILS) return false;
      if (verdict == Verdict::HOLDS) continue;
    }
    Node* value = (*evaluator)(goals_[i]);
    if (!f.is_boolean_constant(value)) {
      InternalError error("Unreachable code, a condition evaluates to ");
      error << print_expression{value};
      throw error;
    }
    if (!f.get_boolean_constant(value)) return false;
  }
  return true;
}

bool ZOvezudPlanner::is_applicable(ClassicalAction& action, ExpressionEvaluator& evaluator) {
  model::ExpressionFactory& f = env.expression_factory;
  try {
    for (Node* condition : action.conditions()) {
      if (!f.get_boolean_constant(evaluator(condition))) return false;
    }
  } catch (OutOfBoundsValue const&) {
    return false;
  }
  return true;
}

SearchState* ZOvezudPlanner::apply(ClassicalAction& action, SearchState* state,
                                   ExpressionEvaluator& evaluator) {
  if (!is_applicable(action, evaluator)) return nullptr;
  model::ExpressionFactory& f = env.expression_factory;
  SearchState* successor = states_.copy_of(*state);
  changed_.clear();
  try {
    for (auto const& entry : action.effects()) {
      Node* reference = entry.first;
      Effect const& effect = *entry.second;
      // Values come from the parent: no effect sees another of the action.
      Node* value = evaluator(effect.value);
      if (!f.is_fluent_reference(reference)) {
        throw InternalError("Found an effect over an unknown fluent");
      }
      std::shared_ptr<model::FluentImpl> fluent = f.get_fluent_from_reference(reference);
      std::shared_ptr<model::TypeBase> type = fluent->type();
      if (type->is_integer() && !check_domain(f, value, type)) {
        states_.release(successor);
        return nullptr;
      }
      arguments_.clear();
      bool same_arguments = true;
      for (Node* argument : reference->children()) {
        arguments_.push_back(evaluator(argument));
        same_arguments = same_arguments && arguments_.back() == argument;
      }
      Node* ground = same_arguments ? reference : f.make_fluent_reference(fluent, arguments_);
      auto slot = interpretation_.find(ground);
      // The state's own lookup reports a reference outside the state.
      if (slot == interpretation_.end()) successor->override_value(interpretation_, ground, value);
      changed_.push_back(slot->second);
      successor->write(slot->second, value);
    }
  } catch (OutOfBoundsValue const&) {
    states_.release(successor);
    return nullptr;
  }

  for (auto const& simulated : action.simulated_effects()) {
    std::vector<Node*> values = simulated->function(state, interpretation_, {});
    if (values.size() != simulated->fluents.size()) {
      InternalError error("A simulated effect of action ");
      error << action.action()->name() << " gave " << values.size() << " values for "
            << simulated->fluents.size() << " fluents";
      throw error;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      successor->override_value(interpretation_, simulated->fluents[i], values[i]);
    }
  }

  return finish_successor(action, state, successor);
}

SearchState* ZOvezudPlanner::apply_plain(std::size_t action, SearchState* state) {
  SearchState* successor = states_.copy_of(*state);
  std::uint64_t hash = state->cached_hash();
  changed_.clear();
  for (SuccessorGenerator::Write const& write : *generator_->plain_writes(action)) {
    hash += SearchState::slot_hash(write.first, write.second) -
            SearchState::slot_hash(write.first, successor->value(write.first));
    changed_.push_back(write.first);
    successor->write(write.first, write.second);
  }
  successor->set_hash(hash);
  return finish_successor(actions_[action], state, successor);
}

SearchState* ZOvezudPlanner::finish_successor(ClassicalAction const& action, SearchState* state,
                                              SearchState* successor) {
  successor->set_last_action(action.action());
  successor->set_parent(state);
  successor->set_g(state->g() + 1.0);

  LazyEvaluator after(env, interpretation_, *successor);
  record_landmarks(*successor, after);
  successor->set_achieved_goals(count_achieved_goals(*successor, after));

  if (width_ > 0 && !novelty_.record_changes(values_of(*successor), width_, changed_)) {
    states_.release(successor);
    return nullptr;
  }
  return successor;
}

}  // namespace zovezud
}  // namespace ridaz
