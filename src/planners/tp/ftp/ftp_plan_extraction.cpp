// The plan of a goal state: its path replayed from a fresh root with exact
// times, the replayed network solved for its earliest times, one step per
// opened action, then mapped back through every compiler applied.

#include <algorithm>
#include <memory>
#include <sstream>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/features/contains_compiler.hpp"
#include "core/configuration.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// The options the replay changes, given back on every way out.
class RestoredOptions {
 public:
  explicit RestoredOptions(Configuration& options)
      : options_(options),
        simultaneity_(options.get_boolean_value("simultaneity")),
        deordering_(options.get_boolean_value("ftp-deordering")) {}
  ~RestoredOptions() {
    options_.set_value("simultaneity", simultaneity_);
    options_.set_value("ftp-deordering", deordering_);
  }
  RestoredOptions(RestoredOptions const&) = delete;
  RestoredOptions& operator=(RestoredOptions const&) = delete;

 private:
  Configuration& options_;
  bool simultaneity_;
  bool deordering_;
};

[[noreturn]] void replay_failed(Event const* e) {
  InternalError error("FTP plan replay failed at event ");
  error << *e;
  throw error;
}

}  // namespace

std::shared_ptr<Plan> FtpPlanner::build_plan(SearchState<double>* goal) {
  std::vector<Event*> events;
  for (StatePath const* node = goal->path_.get(); node != nullptr; node = node->parent_ptr()) {
    events.push_back(node->event_instance().first);
  }
  std::reverse(events.begin(), events.end());

  bool const deordered = env.configuration.get_boolean_value("ftp-deordering-plan");
  std::shared_ptr<Plan> plan = replay_path(events, deordered);
  if (plan || !end_meets_timed_conditions_ || deordered) return plan;
  // The path's chain may tie the caller's steps to timed effects they share
  // no fluent with (a window closing at 4 applied after an action's start
  // keeps that start before 4), so that no schedule of the chain ends the
  // plan where the replay does; ordered only where they share a fluent, the
  // same events may be placed so.
  return replay_path(events, true);
}

std::shared_ptr<Plan> FtpPlanner::replay_path(std::vector<Event*> const& events, bool deordered) {
  std::shared_ptr<Plan> plan;
  {
    Configuration& options = env.configuration;
    RestoredOptions restore(options);
    // The path holds every applied event as a step of its own.
    options.set_value("simultaneity", false);
    if (deordered) options.set_value("ftp-deordering", true);
    plan = get_plan_from_event_list(events);
  }
  if (!plan) return nullptr;
  for (auto t = transformers.rbegin(); t != transformers.rend(); ++t) plan = (*t)->map_back(plan);
  return replays(plan) ? plan : nullptr;
}

bool FtpPlanner::is_horizon_event(Event const* e) const {
  if (e->action_ptr() == nullptr) {
    // The problem's own timed effects; those of a compiled window are not
    // the caller's.
    return e->kind() == EFFECT && e->time().from_start && !window_effect(e, nullptr);
  }
  return (e->kind() == END_ACTION || e->kind() == EFFECT) && !window_action(e);
}

bool FtpPlanner::window_action(Event const* e) const {
  return windows_ != nullptr && windows_->generated_actions.count(e->action()) != 0;
}

bool FtpPlanner::window_effect(Event const* e, bool const* value) const {
  if (windows_ == nullptr) return false;
  model::ExpressionFactory& f = env.expression_factory;
  Node* body = e->expression()->child(1);
  std::vector<Node*> const parts =
      f.is_and(body) ? body->children().to_vector() : std::vector<Node*>{body};
  for (Node* part : parts) {
    if (!f.is_assign(part) || windows_->generated_fluent_refs.count(part->child(0)) == 0) {
      return false;
    }
    Node* v = part->child(1);
    if (value != nullptr && (!f.is_boolean_constant(v) || f.get_boolean_constant(v) != *value)) {
      return false;
    }
  }
  return true;
}

bool FtpPlanner::end_after_last_happening(SearchState<rational>& state,
                                          std::vector<Event*> const& events) {
  // The problem's timed conditions the path reads before the end's effects.
  std::unordered_set<Event const*> before_end;
  for (Event const* e : events) {
    if (e->action_ptr() != nullptr) continue;
    if (e->kind() == EFFECT && !e->time().from_start) break;
    if (e->kind() == CONDITION && e->time().from_start) before_end.insert(e);
  }
  auto const earliest = state.tn_->get_min_makespan_solution(tn_interpreter_);
  // The latest happening first: it is the one a schedule keeps last unless
  // the timed conditions push another one past it.
  std::vector<std::pair<rational, EventInstance>> happenings{
      {rational(0), EventInstance(start_plan_, 0)}};
  std::vector<EventInstance> conditions;
  for (auto const& entry : earliest) {
    if (is_horizon_event(entry.first.first)) happenings.emplace_back(entry.second, entry.first);
    if (before_end.count(entry.first.first) != 0) conditions.push_back(entry.first);
  }
  std::stable_sort(happenings.begin(), happenings.end(),
                   [](auto const& a, auto const& b) { return b.first < a.first; });
  EventInstance const plan_end(end_plan_, 0);
  rational const one(1);
  for (auto const& happening : happenings) {
    // The end lies at least 1 and epsilon after every happening already;
    // no more than that after this one makes it the plan's horizon, and the
    // conditions read before the end effects lie at most 1 after it, where
    // the replay's end is.
    auto tight = std::make_shared<SearchState<rational>::Network>(*state.tn_);
    tight->add_le(tn_interpreter_, plan_end, happening.second, one + tight->epsilon);
    for (EventInstance const& c : conditions) tight->add_le(tn_interpreter_, c, happening.second, one);
    if (!tight->consistent) continue;
    state.tn_ = tight;
    return true;
  }
  return false;
}

bool FtpPlanner::replays(std::shared_ptr<Plan> const& plan) {
  if (!replay_) {
    std::shared_ptr<model::ProblemInstanceImpl> const& caller =
        transformers.empty() ? problem : transformers.front()->source_problem;
    replay_ = std::make_shared<PlanReplay>(env, caller, name());
  }
  return replay_->accepts(plan);
}

std::shared_ptr<TimeTriggeredPlan> FtpPlanner::get_plan_from_event_list(
    std::vector<Event*> const& events) {
  SearchOptionsScope options(*this);
  model::ExpressionFreeVars free_vars(env);
  std::unique_ptr<SearchState<rational>> state(initial_state<rational>());
  if (!state) throw InternalError("FTP plan replay found no initial state");

  auto advance = [&](SearchState<rational>* next, Event const* e) {
    if (next == nullptr) replay_failed(e);
    state.reset(next);
  };
  for (Event* e : events) {
    if (e->kind() == START_ACTION) {
      std::shared_ptr<model::ActionImpl> const& action = problem->actions.at(e->action()->name());
      advance(get_new_state(state.get(), action, free_vars, false), e);
    } else if (e->action_ptr() != nullptr) {
      std::string const& name = e->action_ptr()->name();
      bool found = false;
      for (auto const& list : state->todo_) {
        if (list.empty()) continue;
        model::ActionImpl const* owner = list.front().first->action_ptr();
        if (owner == nullptr || owner->name() != name) continue;
        EventInstance const first = list.front();
        advance(get_new_state(state.get(), first, free_vars, false), e);
        found = true;
        break;
      }
      (void)found;  // an event of an action no longer open is passed over
    } else {
      // The plan's own events are due from its start and from its end, in
      // two lists; the search may have taken either first, so the event is
      // taken from the list it heads (the first list, but for that).
      EventInstance first;
      bool found = false;
      for (auto const& list : state->todo_) {
        if (list.empty() || list.front().first != e) continue;
        first = list.front();
        found = true;
        break;
      }
      if (!found) replay_failed(e);
      advance(get_new_state(state.get(), first, free_vars, false), e);
    }
  }
  if (!state->todo_.empty()) {
    std::vector<EventInstance> const rest = state->todo_.front();
    for (EventInstance const& x : rest) advance(get_new_state(state.get(), x, free_vars, false), x.first);
  }

  if (end_meets_timed_conditions_ && !end_after_last_happening(*state, events)) return nullptr;
  auto const solution = state->tn_->get_min_makespan_solution(tn_interpreter_);
  // Steps by start time, then by instance number, so that a plan reads the
  // same from run to run.
  std::vector<std::tuple<rational, unsigned long, Event*>> starts;
  for (auto const& entry : solution) {
    if (entry.first.first->kind() == START_ACTION) {
      starts.emplace_back(entry.second, entry.first.second, entry.first.first);
    }
  }
  std::sort(starts.begin(), starts.end(),
            [](std::tuple<rational, unsigned long, Event*> const& a,
               std::tuple<rational, unsigned long, Event*> const& b) {
              if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
              return std::get<1>(a) < std::get<1>(b);
            });
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  for (auto const& start : starts) {
    Event* e = std::get<2>(start);
    Event* end = start_end_events(e->action()).second;
    rational const& t = std::get<0>(start);
    rational const duration = solution.at(EventInstance(end, std::get<1>(start) + 1)) - t;
    plan->add_step(std::make_shared<TimeTriggeredStep>(t, e->action(), std::vector<Node*>(),
                                                       duration, nullptr, nullptr));
  }
  return plan;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
