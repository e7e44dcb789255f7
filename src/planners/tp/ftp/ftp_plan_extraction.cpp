// The plan of a goal state: its path replayed from a fresh root with exact
// times, the replayed network solved for its earliest times, one step per
// opened action, then mapped back through every compiler applied.

#include <algorithm>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "core/configuration.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/free_vars.hpp"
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

  std::shared_ptr<Plan> plan;
  {
    Configuration& options = env.configuration;
    RestoredOptions restore(options);
    // The path holds every applied event as a step of its own.
    options.set_value("simultaneity", false);
    if (options.get_boolean_value("ftp-deordering-plan")) options.set_value("ftp-deordering", true);
    plan = get_plan_from_event_list(events);
  }
  for (auto t = transformers.rbegin(); t != transformers.rend(); ++t) plan = (*t)->map_back(plan);
  return plan;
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
