// Plans and paths replayed through the simulator: a time-triggered plan made
// into the planner's state at its end, and a state's path walked again from
// the initial state, recording the memories of every state on the way.

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/rl/rl_simulator.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/state_operations.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// Sets an option for the length of a replay and gives the earlier value
// back afterwards, also when the replay throws.
class BooleanOptionScope {
 public:
  BooleanOptionScope(Configuration& configuration, std::string name, bool value)
      : configuration_(configuration),
        name_(std::move(name)),
        previous_(configuration.get_boolean_value(name_)) {
    configuration_.set_value(name_, value);
  }
  ~BooleanOptionScope() { configuration_.set_value(name_, previous_); }
  BooleanOptionScope(BooleanOptionScope const&) = delete;
  BooleanOptionScope& operator=(BooleanOptionScope const&) = delete;

 private:
  Configuration& configuration_;
  std::string name_;
  bool previous_;
};

// Events of one time in an order that is the same from run to run, unlike
// that of their addresses: by action name (the problem's own events first),
// then by place within the action, then by instance.
struct ReplayOrder {
  bool operator()(EventInstance const& a, EventInstance const& b) const {
    static std::string const none;
    std::string const& a_action = a.first->action_ptr() ? a.first->action_ptr()->name() : none;
    std::string const& b_action = b.first->action_ptr() ? b.first->action_ptr()->name() : none;
    if (a_action != b_action) return a_action < b_action;
    if (a.first->pos() != b.first->pos()) return a.first->pos() < b.first->pos();
    if (a.second != b.second) return a.second < b.second;
    return std::less<Event const*>()(a.first, b.first);
  }
};

class LogScope {
 public:
  explicit LogScope(int level) : level_(Log::reporting_level_), stream_(Log::stream_) {
    Log::enable(level);
  }
  ~LogScope() {
    Log::reporting_level_ = level_;
    Log::stream_ = stream_;
  }
  LogScope(LogScope const&) = delete;
  LogScope& operator=(LogScope const&) = delete;

 private:
  int level_;
  std::ostream* stream_;
};

}  // namespace

SearchState<double>* RLSimulator::goal_state(std::shared_ptr<TimeTriggeredPlan> plan) {
  for (auto const& transformer : transformers) plan = transformer->map_forward(plan);

  std::unique_ptr<State> state;
  {
    std::unique_ptr<State> initial(FtpPlanner::initial_state<double>());
    if (!initial) throw InternalError("The initial state breaks a condition due at its start");
    state = std::make_unique<State>(*initial);
  }
  EventInstance const plan_start(start_plan_, 0);
  for (auto const& at_time : plan->steps) {
    double const s = static_cast<double>(at_time.first);
    for (auto const& step : at_time.second) {
      EventInstance const start = add_action(state.get(), step->action);
      state->tn_->add_le(tn_interpreter_, plan_start, start, -s);
      state->tn_->add_le(tn_interpreter_, start, plan_start, s);
    }
  }

  std::map<rational, std::set<EventInstance, ReplayOrder>> timeline;
  for (auto const& entry : state->tn_->get_min_makespan_solution(tn_interpreter_)) {
    timeline[rational(entry.second)].insert(entry.first);
  }

  // Every instance of the schedule is pending in some todo list, so every
  // condition instance joins the path, openings at the start included: the
  // conditions the start checks, and openings closed at the start, have no
  // instance of their own, and an opening left open at the start is one
  // that the path's replay must meet. Such an opening is passed just after
  // its time, as the planner orders it: after that time's effects.
  model::ExpressionFactory& f = env.expression_factory;
  auto left_open_opening = [&](Event const* e) {
    return e->kind() == CONDITION && e->is_start_durative() && e->is_left_open_condition(f);
  };
  auto pass_condition = [&](EventInstance const& ei) {
    Event* e = ei.first;
    if (e->is_durative_condition(f) &&
        state->active_conditions_.erase(e->start_time_point()) == 0) {
      state->active_conditions_.insert(e);
    }
    state->add_to_path(ei);
  };
  for (auto const& at_time : timeline) {
    for (EventInstance const& ei : at_time.second) {
      if (ei.first->kind() == START_ACTION) state->add_to_path(ei);
    }
    for (EventInstance const& ei : at_time.second) {
      if (ei.first->kind() == CONDITION && !left_open_opening(ei.first)) pass_condition(ei);
    }
    for (EventInstance const& ei : at_time.second) {
      if (ei.first->kind() != EFFECT) continue;
      // An effect that breaks its fluent's bounds writes nothing; the
      // event happened all the same.
      apply(env, *state, ei.first->expression()->child(1), interpretation_);
      state->add_to_path(ei);
    }
    for (EventInstance const& ei : at_time.second) {
      if (left_open_opening(ei.first)) pass_condition(ei);
    }
  }
  return state.release();
}

std::vector<MemoryEntry> RLSimulator::get_memory(std::vector<State*> states) {
  std::vector<std::unique_ptr<State>> owned;
  owned.reserve(states.size());
  for (State* s : states) owned.emplace_back(s);

  // Every state is evaluated as the bounded run evaluates it, so that both
  // sources give one state the same vector, heuristic entry included, and a
  // dead end is no successor in either.
  initialize_heuristic();
  std::vector<MemoryEntry> memories;
  model::ExpressionFreeVars free_vars(env);
  for (auto const& target : owned) {
    BooleanOptionScope const no_simultaneity(env.configuration, "simultaneity", false);
    std::unique_ptr<State> s(FtpPlanner::initial_state<double>());
    if (!s) return {};
    // A dead end is destroyed by the evaluation itself.
    if (!set_heuristics(s.get())) {
      s.release();
      return {};
    }

    std::vector<EventInstance> events;
    for (StatePath const* p = target->path_.get(); p != nullptr; p = p->parent_ptr()) {
      events.push_back(p->event_instance());
    }
    std::reverse(events.begin(), events.end());

    for (EventInstance const& ei : events) {
      Event const* e = ei.first;
      MemoryEntry memory{get_state_as_float_vec(s.get()), {}};
      std::unique_ptr<State> next;
      auto record = [&](std::unique_ptr<State> t, bool matches) {
        if (!t) {
          memory.successors.push_back({-1.0, {}});
        } else {
          memory.successors.push_back({is_final(*t) ? 1.0 : 0.0, get_state_as_float_vec(t.get())});
        }
        if (matches && t) next = std::move(t);
      };
      bool const applies = e->kind() == CONDITION || e->kind() == EFFECT;
      for (auto const& list : s->todo_) {
        if (list.empty()) continue;
        Event const* pending = list.front().first;
        bool const matches = applies && pending->expression() == e->expression() &&
                             pending->action_ptr() == e->action_ptr();
        record(
            std::unique_ptr<State>(get_new_state<double>(s.get(), list.front(), free_vars, true)),
            matches);
      }
      for (auto const& action : actions_) {
        bool const matches = e->kind() == START_ACTION && e->action_ptr() == action.get();
        record(std::unique_ptr<State>(get_new_state<double>(s.get(), action, free_vars, true)),
               matches);
      }
      memories.push_back(std::move(memory));
      if (!next) throw InternalError("The replayed path leaves the simulator's successors");
      s = std::move(next);
    }
  }
  return memories;
}

std::vector<MemoryEntry> RLSimulator::get_memory_from_a_smt_run(long max_horizon) {
  env.configuration.set_value("smt-max-horizon", max_horizon);
  SmtPlanner planner(env, input_problem_);
  std::shared_ptr<Plan> plan;
  {
    // The planner reports its errors on the standard error stream; the
    // caller's own log settings come back afterwards, whatever happens.
    LogScope const log(1);
    plan = planner.solve();
  }
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  if (!tt) return {};
  return get_memory({goal_state(tt)});
}

std::string RLSimulator::dump_memory_from_a_smt_run(long max_horizon) {
  std::ostringstream out;
  dump_memory(out, get_memory_from_a_smt_run(max_horizon));
  return out.str();
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
