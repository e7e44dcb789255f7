// The state vector: fluents, actions, is-applicable, was-applied,
// will-be-applicable, constants, goals, temporal network, makespan and
// heuristic, each present when its switch is on, in that order.

#include <algorithm>
#include <map>
#include <sstream>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/print_expression.hpp"
#include "planners/classical/all_values_evaluator.hpp"
#include "planners/rl/rl_simulator.hpp"
#include "planners/tp/h_max.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// The latest time of the state's network; 0 when it has no time point.
float makespan(RLSimulator::State const& state) {
  if (!state.tn_->consistent) refuse_inconsistent_network();
  double latest = 0.0;
  bool any = false;
  for (auto const& entry : state.tn_->potentials) {
    if (!any || entry.second > latest) latest = entry.second;
    any = true;
  }
  return static_cast<float>(latest);
}

}  // namespace

std::vector<float> RLSimulator::get_state_as_float_vec(StatePtr state) {
  return get_state_as_float_vec(state.get());
}

std::vector<float> RLSimulator::get_state_as_float_vec(State const* state) {
  std::vector<float> v;
  v.reserve(get_state_size());

  if (use_fluents_as_input_) {
    auto const& values = state->assignments();
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::pair<float, float> const b = bounds_of(i);
      v.push_back((number_of(values[i]) - b.first) / (b.second - b.first));
    }
  }

  if (use_actions_as_input_) {
    // The problem's own events stand in up to two lists (those timed from
    // the plan's start and from its end): their lengths are added.
    float own = 0.0f;
    std::unordered_map<model::ActionImpl const*, float> running;
    for (auto const& list : state->todo_) {
      if (list.empty()) continue;
      Event const* front = list.front().first;
      if (front->action_ptr() == nullptr) {
        own += static_cast<float>(list.size());
      } else {
        running[front->action_ptr()] += static_cast<float>(list.size());
      }
    }
    v.push_back(own);
    for (auto const& a : actions_) {
      auto found = running.find(a.get());
      v.push_back(found == running.end() ? 0.0f : found->second);
    }
  }

  if (use_is_applicable_as_input_) {
    for (auto const& a : actions_) {
      v.push_back(FtpPlanner::is_applicable<double>(state, a) ? 1.0f : 0.0f);
    }
  }

  if (use_was_applied_as_input_) {
    std::unordered_set<model::ActionImpl const*> applied;
    for (StatePath const* p = state->path_.get(); p != nullptr; p = p->parent_ptr()) {
      if (Event const* e = p->event_instance().first) applied.insert(e->action_ptr());
    }
    for (auto const& a : actions_) v.push_back(applied.count(a.get()) != 0 ? 1.0f : 0.0f);
  }

  if (use_will_be_applicable_as_input_) {
    auto reachable = relaxed_heuristic_->assignments(*state);
    AllValuesEvaluator evaluator(env, reachable);
    for (auto const& a : actions_) {
      v.push_back(relaxed_heuristic_->can_be_true(evaluator, relaxed_conditions_.at(a)) ? 1.0f
                                                                                        : 0.0f);
    }
  }

  if (use_constants_as_input_) v.insert(v.end(), constant_values_.begin(), constant_values_.end());
  if (use_goals_as_input_) v.insert(v.end(), goal_values_.begin(), goal_values_.end());
  if (use_tn_as_input_) {
    std::vector<float> tn = tn_representation(state);
    v.insert(v.end(), tn.begin(), tn.end());
  }
  if (use_makespan_as_input_) v.push_back(makespan(*state));
  if (use_heuristic_as_input_) v.push_back(static_cast<float>(state->f(0)));
  return v;
}

// Each slot tells how long after the start of the current run of
// overlapping actions the latest earlier occurrence of its event happens:
// time points are grouped by time, the groups at and after the time of the
// state's newest event are left out (they are the present, not the past),
// and a run starts at each group before which no action was open.
std::vector<float> RLSimulator::tn_representation(State const* state) {
  std::vector<float> result(tn_size_, 0.0f);
  if (!state->tn_->consistent) refuse_inconsistent_network();

  std::map<double, std::vector<EventInstance>> groups;
  for (auto const& entry : state->tn_->potentials) {
    groups[entry.second].push_back(tn_interpreter_.get_key(entry.first));
  }

  double cut_off = -1.0;
  if (state->path_) {
    unsigned const id = tn_interpreter_.get_id(state->path_->event_instance());
    auto found = state->tn_->potentials.find(id);
    cut_off = found == state->tn_->potentials.end() ? 0.0 : found->second;
  }

  std::unordered_map<Event const*, double> times;
  // Signed: an end whose start lies past the cut-off leaves the count
  // below zero, which no later group brings back to zero by itself.
  long open = 0;
  double reference = 0.0;
  for (auto const& group : groups) {
    double const t = group.first;
    if (t == cut_off) break;
    long starts = 0;
    long ends = 0;
    for (EventInstance const& instance : group.second) {
      Event const* e = instance.first;
      if (e->action_ptr() == nullptr) continue;
      EventKind const kind = e->kind();
      if (kind == START_ACTION || kind == CONDITION || kind == EFFECT) times[e] = t;
      if (kind == START_ACTION) ++starts;
      if (kind == END_ACTION) ++ends;
    }
    long const before = open - ends;
    if (before == 0) reference = t;
    open = before + starts;
  }

  double const tolerance = static_cast<double>(-1e-7f);
  for (auto const& entry : times) {
    Event const* e = entry.first;
    auto offset = tn_offsets_.find(e->action());
    unsigned long const slot =
        (offset == tn_offsets_.end() ? tn_size_ : offset->second) + e->pos();
    if (slot >= tn_size_) {
      std::ostringstream os;
      os << "Found an event without a slot in the temporal-network part: " << *e;
      throw InternalError(os.str());
    }
    double const t = entry.second;
    result[slot] = (t - reference < tolerance)
                       ? 0.0f
                       : static_cast<float>(t) - static_cast<float>(reference) + 1.0f;
  }
  return result;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
