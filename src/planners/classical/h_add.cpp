#include "planners/classical/h_add.hpp"

#include <algorithm>
#include <deque>

#include "model/action.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/free_vars.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

// A predicate the state answers by one slot: a boolean fluent, its
// negation, or a fluent equal to an instance, over at most one reference.
bool is_simple(model::ExpressionFactory& f, model::ExpressionFreeVars& walker, Node* p) {
  if (walker(p).size() > 1) return false;
  if (f.is_fluent_reference(p)) return true;
  if (f.is_not(p)) return f.is_fluent_reference(p->child(0));
  return f.is_equals(p) && f.is_fluent_reference(p->child(0)) &&
         f.is_instance_reference(p->child(1));
}

}  // namespace

HAdd::HAdd(Environment& env, Interpretation const& interpretation, Dnf const& goals,
           std::vector<ClassicalAction> const& actions)
    : Heuristic(env),
      goals_(goals),
      interpretation_(interpretation),
      actions_(actions),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)),
      added_(actions_.size(), nullptr),
      scheduled_in_(actions_.size(), 0) {
  model::ExpressionFactory& f = env.expression_factory;
  for (ClassicalAction& action : actions_) {
    auto const& predicates = action.predicates_conditions();
    if (predicates.empty()) {
      predicate_index_[action.condition()].push_back(&action);
      continue;
    }
    for (Node* p : predicates) predicate_index_[p].push_back(&action);
  }

  model::ExpressionFreeVars walker(env);
  std::unordered_set<Node*> seen;
  auto consider = [&](Node* p) {
    if (seen.insert(p).second && !is_simple(f, walker, p)) evaluated_predicates_.push_back(p);
  };
  for (ClassicalAction const& action : actions_) {
    for (Node* p : action.predicates_conditions()) consider(p);
  }
  for (auto const& disjunct : goals_) {
    for (Node* p : disjunct) consider(p);
  }
}

HAdd::~HAdd() = default;

std::unordered_set<Node*> const& HAdd::added_by(std::size_t action) {
  if (added_[action] == nullptr) added_[action] = &actions_[action].predicates_added(false);
  return *added_[action];
}

HAdd::CostTable HAdd::initial_predicates_cost(SearchState const& state,
                                              ExpressionEvaluator& evaluator) {
  model::ExpressionFactory& f = env.expression_factory;
  CostTable costs;
  costs.reserve(interpretation_.size() + evaluated_predicates_.size());
  for (auto const& entry : interpretation_) {
    Node* value = state.value(entry.second);
    if (value == true_) {
      costs[entry.first] = 0.0;
    } else if (value == false_) {
      costs[f.make_not(entry.first)] = 0.0;
    } else if (f.is_instance_reference(value)) {
      costs[f.make_equals(entry.first, value)] = 0.0;
    }
  }
  for (Node* p : evaluated_predicates_) {
    costs[p] = f.get_boolean_constant(evaluator(p)) ? 0.0 : 1.0;
  }
  return costs;
}

std::pair<std::size_t, double> HAdd::cost(CostTable const& table, Dnf const& dnf) const {
  if (dnf.empty()) return {0, 0.0};
  std::size_t best = 0;
  double best_cost = -1.0;
  for (std::size_t i = 0; i < dnf.size(); ++i) {
    double sum = 0.0;
    bool costed = true;
    for (Node* literal : dnf[i]) {
      auto found = table.find(literal);
      if (found == table.end()) {
        costed = false;
        break;
      }
      sum += found->second;
    }
    if (!costed || sum == -1.0) continue;
    if (best_cost == -1.0 || sum < best_cost) {
      best = i;
      best_cost = sum;
    }
  }
  return {best, best_cost};
}

void HAdd::schedule(Node* key) {
  auto found = predicate_index_.find(key);
  if (found == predicate_index_.end()) return;
  for (ClassicalAction* action : found->second) {
    std::size_t const i = static_cast<std::size_t>(action - actions_.data());
    if (scheduled_in_[i] == pass_number_) continue;
    scheduled_in_[i] = pass_number_;
    pass_.push_back(i);
  }
}

double HAdd::operator()(SearchState const& state) { return (*this)(state, false); }

double HAdd::operator()(SearchState const& state, bool collect) {
  if (goals_.empty()) return 0.0;
  best_supporters_.clear();
  ExpressionEvaluator evaluator(env, interpretation_, state);
  CostTable costs = initial_predicates_cost(state, evaluator);

  frontier_.clear();
  for (auto const& entry : costs) {
    if (entry.second == 0.0 || entry.second == 1.0) frontier_.push_back(entry.first);
  }
  while (true) {
    // The actions to cost again: those without conditions and those whose
    // conditions mention a predicate improved by the last pass. Action
    // order makes ties between supporters fall the same way every run.
    ++pass_number_;
    pass_.clear();
    schedule(true_);
    for (Node* p : frontier_) schedule(p);
    std::sort(pass_.begin(), pass_.end());
    frontier_.clear();
    updated_.clear();

    for (std::size_t i : pass_) {
      ClassicalAction& action = actions_[i];
      std::pair<std::size_t, double> const best = cost(costs, action.dnf_condition());
      if (best.second == -1.0) continue;
      if (collect) reachable_.insert(action.action());
      double const candidate = action.cost() + best.second;
      for (Node* p : added_by(i)) {
        Update& update = updates_[p];
        bool improves;
        if (update.pass == pass_number_) {
          improves = update.cost > candidate;
        } else {
          auto known = costs.find(p);
          improves = known == costs.end() || known->second > candidate;
        }
        if (!improves) continue;
        if (update.pass != pass_number_) updated_.push_back(p);
        update = {candidate, pass_number_};
        best_supporters_[p] = {&action, best.first};
        frontier_.push_back(p);
      }
    }
    // Every action of a pass reads the costs of the pass's start.
    for (Node* p : updated_) costs[p] = updates_[p].cost;
    if (frontier_.empty()) break;
  }

  std::pair<std::size_t, double> const result = cost(costs, goals_);
  chosen_goal_disjunct_ = result.first;
  return result.second;
}

double HAdd::relaxed_plan_cost() {
  plan_stack_.clear();
  plan_visited_.clear();
  plan_.clear();
  if (goals_.empty()) return 0.0;
  for (Node* literal : goals_[chosen_goal_disjunct_]) plan_stack_.push_back(literal);
  // A predicate needed by several actions is followed once: what it brings
  // to the plan is the same every time, and without the mark the walk could
  // grow exponentially with the depth of the supporters.
  while (!plan_stack_.empty()) {
    Node* p = plan_stack_.back();
    plan_stack_.pop_back();
    if (!plan_visited_.insert(p).second) continue;
    auto supporter = best_supporters_.find(p);
    if (supporter == best_supporters_.end()) continue;
    ClassicalAction const* action = supporter->second.first;
    plan_.insert(action);
    auto const& dnf = action->dnf_condition();
    if (dnf.empty()) continue;
    for (Node* literal : dnf[supporter->second.second]) plan_stack_.push_back(literal);
  }
  double total = 0.0;
  for (ClassicalAction const* action : plan_) total += action->cost();
  return total;
}

std::vector<std::shared_ptr<model::FluentImpl>> HAdd::subgoals(model::ExpressionFreeVars& walker) {
  model::ExpressionFactory& f = env.expression_factory;
  std::vector<std::shared_ptr<model::FluentImpl>> result;
  for (auto const& disjunct : goals_) {
    for (Node* literal : disjunct) {
      for (Node* reference : walker(literal))
        result.push_back(f.get_fluent_from_reference(reference));
    }
  }
  return result;
}

HAdd::ActionSet HAdd::useful_actions() {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionFreeVars walker(env);
  std::vector<std::shared_ptr<model::FluentImpl>> initial = subgoals(walker);
  std::deque<model::FluentImpl*> queue;
  std::unordered_set<model::FluentImpl*> queued;
  std::unordered_set<model::FluentImpl*> handled;
  // The subgoals come first in the queue whether or not they repeat; only
  // fluents found later are queued once.
  for (auto const& fluent : initial) {
    queue.push_back(fluent.get());
    queued.insert(fluent.get());
  }

  // The fluents each action writes, gathered once for the whole call.
  std::vector<std::unordered_set<model::FluentImpl*>> writes(actions_.size());
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    for (auto const& entry : actions_[i].effects()) {
      writes[i].insert(f.get_fluent_from_reference(entry.first).get());
    }
    for (auto const& simulated : actions_[i].simulated_effects()) {
      for (Node* reference : simulated->fluents) {
        writes[i].insert(f.get_fluent_from_reference(reference).get());
      }
    }
  }

  std::vector<char> useful(actions_.size(), 0);
  ActionSet result;
  while (!queue.empty()) {
    model::FluentImpl* fluent = queue.front();
    queue.pop_front();
    if (!handled.insert(fluent).second) continue;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
      if (useful[i] || writes[i].count(fluent) == 0) continue;
      for (auto const& disjunct : actions_[i].dnf_condition()) {
        for (Node* literal : disjunct) {
          for (Node* reference : walker(literal)) {
            // The fluent object lives in the model, which outlives the call.
            model::FluentImpl* read = f.get_fluent_from_reference(reference).get();
            if (queued.insert(read).second) queue.push_back(read);
          }
        }
      }
      useful[i] = 1;
      result.insert(actions_[i].action());
    }
  }
  return result;
}

}  // namespace ridaz
