// The root state of a search or a replay, and the opening of an action in
// a state: its instances numbered from the state's counter and placed in
// the state's network relative to its own start and end.

#include <memory>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/ftp/time_value.hpp"
#include "planners/tp/state_operations.hpp"
#include "plans/duration_bounds.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// t(x) = t(anchor) + c.
template <class T>
void place(TemporalNetwork<EventInstance, T>& tn, TNInterpreter<EventInstance>& interpreter,
           EventInstance const& x, EventInstance const& anchor, T const& c) {
  tn.add_le(interpreter, anchor, x, -c);
  tn.add_le(interpreter, x, anchor, c);
}

// A duration bound's value in the network's number form.
template <class T>
T bound_value(Bound<rational> const& bound, double value_double);

template <>
double bound_value<double>(Bound<rational> const&, double value_double) {
  return value_double;
}

template <>
rational bound_value<rational>(Bound<rational> const& bound, double) {
  return bound.value;
}

// An event's offset from its anchor, signed, in the network's number form:
// the double one kept at hand, the exact one from the event's time.
template <class T>
T signed_offset(Event const* event, double offset);

template <>
double signed_offset<double>(Event const*, double offset) {
  return offset;
}

template <>
rational signed_offset<rational>(Event const* event, double) {
  EventTime const& t = event->time();
  return t.from_start ? t.offset : -t.offset;
}

}  // namespace

template <class T>
FtpPlanner::Opening const& FtpPlanner::opening_of(std::shared_ptr<model::ActionImpl> const& action,
                                                  SearchState<T> const& state) {
  std::uint32_t const known = opening_rows_.find(action.get());
  if (known != ActionIndex::kNone) return openings_[known];
  model::ExpressionFactory& f = env.expression_factory;
  ActionLayout const& layout = layout_at(action);
  Opening opening{layout.start, layout.end(), {}, false, nullptr, {rational(0), false},
                  {rational(-1), false}, 0.0, 0.0, false};
  opening.steps.reserve(layout.events.size());
  for (Event* e : layout.events) {
    EventTime const& t = e->time();
    bool open = false;
    if (e->kind() != SIMULATED_EFFECT) {
      Node* interval = e->expression()->child(0);
      open = f.is_open_interval(interval) || f.is_left_open_interval(interval);
    }
    // Closed at the action's start: checked there with the other start
    // conditions.
    bool const in_force =
        !open && t.from_start && t.offset == rational(0) && e->is_start_durative();
    double const offset = offset_of<double>(t);
    opening.steps.push_back(Opening::Step{e, t.from_start ? offset : -offset, t.from_start,
                                          in_force});
    opening.pending = opening.pending || !in_force;
  }
  auto bounds = duration_bounds_.find(action);
  if (bounds != duration_bounds_.end()) {
    opening.lower = bounds->second.first;
    opening.upper = bounds->second.second;
  } else {
    Span<Node*> const& constraints = layout.duration_constraints;
    if (!constraints.empty()) {
      model::ExpressionFreeVars fluents(env);
      bool fixed = true;
      for (Node* constraint : constraints) {
        for (Node* fluent : fluents(constraint)) fixed = fixed && !may_change(fluent);
      }
      if (fixed) {
        // Reading no fluent that an event may change, the evaluation gives
        // the same at every opening of every search.
        ExpressionEvaluator evaluate(env, interpretation_, state);
        for (Node* constraint : constraints) {
          update_duration_bound(f, evaluate(constraint), opening.lower, opening.upper);
        }
      } else {
        opening.constraints = &constraints;
      }
    }
  }
  auto const before_start = read_before_start_.find(action.get());
  if (before_start != read_before_start_.end()) opening.before_start = &before_start->second;
  opening.lower_double = static_cast<double>(opening.lower.value);
  opening.upper_double = static_cast<double>(opening.upper.value);
  opening.bounded = opening.upper.value != rational(-1);
  auto const row = static_cast<std::uint32_t>(openings_.size());
  openings_.push_back(std::move(opening));
  opening_rows_.insert(action.get(), row);
  return openings_.back();
}

template <class T>
void FtpPlanner::prefetch_ids(Opening const& opening, SearchState<T> const& state) const {
  unsigned long n = state.next_instance_;
  tn_interpreter_.prefetch(EventInstance(opening.end, n + 1));
  tn_interpreter_.prefetch(EventInstance(opening.start, n));
  n += 2;
  for (Opening::Step const& step : opening.steps) {
    if (!step.in_force) tn_interpreter_.prefetch(EventInstance(step.event, n++));
  }
}

bool FtpPlanner::may_change(Node* fluent) {
  if (!written_known_) {
    model::ExpressionFactory& f = env.expression_factory;
    written_known_ = true;
    written_any_ = false;
    // A target is known when its arguments are instances or constants;
    // any other target may be any reference.
    auto note = [&](Node* reference) {
      if (!fixed_reference(reference)) written_any_ = true;
      written_.insert(reference);
    };
    auto note_event = [&](Event const* e) {
      if (model::SimulatedEffectImpl const* se = e->simulated_effect_ptr()) {
        for (Node* reference : se->fluents) note(reference);
      } else if (e->kind() == SIMULATED_EFFECT) {
        written_any_ = true;
      }
      if (e->kind() != EFFECT) return;
      Node* body = e->expression()->child(1);
      std::vector<Node*> const parts =
          f.is_and(body) ? body->children().to_vector() : std::vector<Node*>{body};
      for (Node* part : parts) {
        if (f.is_assign(part) && f.is_fluent_reference(part->child(0))) {
          note(part->child(0));
        } else {
          written_any_ = true;
        }
      }
    };
    for (ActionLayout const& layout : layouts_) {
      for (Event const* e : layout.events) note_event(e);
    }
    for (Event const* e : global_start_events_) note_event(e);
    for (Event const* e : global_end_events_) note_event(e);
  }
  // A reference whose arguments are read from the state names whichever
  // fluent they give.
  return written_any_ || !fixed_reference(fluent) || written_.count(fluent) != 0;
}

bool FtpPlanner::fixed_reference(Node* reference) const {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* argument : reference->children()) {
    if (!f.is_instance_reference(argument) && !f.is_constant(argument)) return false;
  }
  return true;
}

template <class T>
SearchState<T>* FtpPlanner::initial_state() {
  model::ExpressionFactory& f = env.expression_factory;
  unsigned long const slots = heuristics_.empty() ? 1 : heuristics_.size();
  std::unique_ptr<SearchState<T>> state(
      new SearchState<T>(interpretation_.size(), slots, epsilon_));

  {
    ExpressionEvaluator evaluate(env, interpretation_, *state);
    for (Node* s : problem->expressions) {
      TimedAssignment const found = find_timed_assignment(f, s);
      if (found.assignment == nullptr) continue;
      if (!model::is_initial_value_time(f, found.time)) continue;
      if (replaced_initial_values_.count(s) != 0) continue;  // a later value stands
      state->set_value(interpretation_, found.assignment->child(0),
                       evaluate(found.assignment->child(1)));
    }
  }

  auto& tn = *state->tn_;
  EventInstance const plan_start(start_plan_, 0);
  EventInstance const plan_end(end_plan_, 0);
  typename SearchState<T>::TodoList pending;
  for (Event* e : global_start_events_) {
    EventTime const& t = e->time();
    if (t.offset == rational(0) && e->kind() == CONDITION &&
        (!e->is_durative_condition(f) || e->is_start_durative())) {
      // Due at the plan's start: checked on the initial values at once.
      if (!check(env, *state, e->expression()->child(1), interpretation_)) return nullptr;
      if (e->is_durative_condition(f)) state->active_conditions_.insert(e);
      continue;
    }
    EventInstance x(e, state->next_instance_++);
    pending.push_back(x);
    place<T>(tn, tn_interpreter_, x, plan_start, offset_of<T>(t));
    // A timed effect happens within the plan, as an action's end does: the
    // plan ends a full time unit after it, so the goals are read after it
    // and never in a state it still has to undo.
    // A window opening or closing after the end is met, or missed, in the
    // state the end effects leave; the replay of the plan judges it.
    if (e->kind() == EFFECT && !(end_meets_timed_conditions_ && window_effect(e, nullptr))) {
      tn.add_le(tn_interpreter_, x, plan_end, -T(1) - tn.epsilon);
    }
  }
  if (!pending.empty()) state->todo_.push_back(std::move(pending));

  pending.clear();
  for (Event* e : global_end_events_) {
    EventInstance x(e, state->next_instance_++);
    pending.push_back(x);
    place<T>(tn, tn_interpreter_, x, plan_end, -offset_of<T>(e->time()));
  }
  if (!pending.empty()) state->todo_.push_back(std::move(pending));
  return state.release();
}

template <class T>
EventInstance FtpPlanner::add_action(SearchState<T>* state,
                                     std::shared_ptr<model::ActionImpl> const& action) {
  return add_action(state, opening_of(action, *state));
}

template <class T>
EventInstance FtpPlanner::add_action(SearchState<T>* state, Opening const& opening) {
  model::ExpressionFactory& f = env.expression_factory;
  unsigned long const n = state->next_instance_;
  state->next_instance_ += 2;
  EventInstance const start(opening.start, n);
  EventInstance const end(opening.end, n + 1);
  auto& tn = *state->tn_;
  T const epsilon = tn.epsilon;

  // By ids, numbered in the order add_le by keys would number them.
  unsigned const end_id = tn_interpreter_.get_id(end);
  // The plan ends a full time unit after every action, not just epsilon.
  // A compiled window's action is no step of the caller's plan: where the
  // plan's end is tied to the caller's last happening, it may outlast that
  // end, since a window closing soon after that happening is met only by
  // an action started after it.
  if (end_plan_id_ == StatePath::kNoId) {
    end_plan_id_ = tn_interpreter_.get_id(EventInstance(end_plan_, 0));
  }
  if (!end_meets_timed_conditions_ || !window_action(opening.end)) {
    tn.add_le(end_id, end_plan_id_, -T(1) - epsilon);
  }
  unsigned const start_id = tn_interpreter_.get_id(start);

  T l;
  T u;
  bool lower_strict;
  bool upper_strict;
  bool bounded;
  if (opening.constraints == nullptr) {
    l = bound_value<T>(opening.lower, opening.lower_double);
    u = bound_value<T>(opening.upper, opening.upper_double);
    lower_strict = opening.lower.strict;
    upper_strict = opening.upper.strict;
    bounded = opening.bounded;
  } else {
    Bound<rational> lower{rational(0), false};
    Bound<rational> upper{rational(-1), false};
    ExpressionEvaluator evaluate(env, interpretation_, *state);
    for (Node* constraint : *opening.constraints) {
      update_duration_bound(f, evaluate(constraint), lower, upper);
    }
    l = as_time<T>(lower.value);
    u = as_time<T>(upper.value);
    lower_strict = lower.strict;
    upper_strict = upper.strict;
    bounded = upper.value != rational(-1);
  }
  tn.add_le(start_id, end_id, lower_strict ? -l - epsilon : -l);
  if (bounded) tn.add_le(end_id, start_id, upper_strict ? u - epsilon : u);

  typename SearchState<T>::TodoList pending = state->take_list();
  if (!opening.steps.empty()) {
    pending.reserve(opening.steps.size());
    for (Opening::Step const& step : opening.steps) {
      Event* const e = step.event;
      if (step.in_force) {
        state->active_conditions_.insert(e);
        continue;
      }
      EventInstance x(e, state->next_instance_++);
      pending.push_back(x);
      unsigned const x_id = tn_interpreter_.get_id(x);
      // t(x) = t(anchor) + c.
      unsigned const anchor = step.from_start ? start_id : end_id;
      T const c = signed_offset<T>(e, step.offset);
      tn.add_le(anchor, x_id, -c);
      tn.add_le(x_id, anchor, c);
    }
  }
  // A list is never left empty: an action is open exactly while it has
  // something pending.
  if (!pending.empty()) state->todo_.push_back(std::move(pending));
  return start;
}

#define RIDAZ_FTP_STATE_BUILDING(T)                                                       \
  template SearchState<T>* FtpPlanner::initial_state<T>();                                \
  template EventInstance FtpPlanner::add_action<T>(SearchState<T>*,                       \
                                                   std::shared_ptr<model::ActionImpl> const&); \
  template EventInstance FtpPlanner::add_action<T>(SearchState<T>*, Opening const&);      \
  template FtpPlanner::Opening const& FtpPlanner::opening_of<T>(                          \
      std::shared_ptr<model::ActionImpl> const&, SearchState<T> const&);                  \
  template void FtpPlanner::prefetch_ids<T>(Opening const&, SearchState<T> const&) const

RIDAZ_FTP_STATE_BUILDING(double);
RIDAZ_FTP_STATE_BUILDING(rational);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
