#pragma once

// The happenings on the timeline of a temporal plan: the plan's start and
// end, each action's start and end, the points where conditions are checked
// or interval conditions open and close, and the points where effects (plain
// or simulated) take place. A planner builds its events once and refers to
// them by plain pointer; search states hold event instances, an event with
// the number of one occurrence.

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>

#include "core/numbers.hpp"
#include "model/node.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
class ExpressionFactory;
class ExpressionFreeVars;
struct SimulatedEffectImpl;
}  // namespace model

namespace tp {

enum EventKind : std::int32_t {
  START_PLAN = 0,
  END_PLAN = 1,
  START_ACTION = 2,
  END_ACTION = 3,
  CONDITION = 4,
  EFFECT = 5,
  SIMULATED_EFFECT = 6,
};

// Where an event happens relative to its anchor: the start of its action
// (or of the plan) when from_start, else the end. Worked out once when the
// planner builds the event, so placing an instance in a network costs no
// expression analysis; the double form serves the search's networks. The
// node is the closing point for the closing event of an interval condition,
// the opening point for every other interval event. Events without a time
// of their own (plan and action start and end) keep the default.
struct EventTime {
  Node* node = nullptr;
  bool from_start = true;
  rational offset;
  double offset_double = 0.0;
};

// Immutable once made. The expression of a CONDITION or EFFECT event is a
// temporal expression: child 0 the interval (or point), child 1 the
// condition or the conjunction of assignments. An interval condition is two
// events sharing that expression: the opening one (is_start_durative) and
// the closing one, which points back to the opening one.
class Event {
 public:
  Event();
  // `action` and `simulated_effect` are their owners' own pointers (the
  // problem's table of actions, the action's list of simulated effects),
  // which must outlive the event; null or empty for none. The event keeps
  // their address rather than a copy: a ground problem has millions of
  // events, and an address is half a shared pointer. An event without a
  // time of its own keeps the default one. A simulated effect belongs to an
  // effect-like event and an opening event to any other: InternalError for
  // one given to the wrong kind.
  Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
        std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect, unsigned long pos,
        bool is_start_durative, Event* start_time_point);
  // `time` is the maker's record, which must outlive the event: the events
  // of a ground problem share a handful of times, and a copy in each would
  // cost an exact number (an allocation) per event.
  Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
        std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect, unsigned long pos,
        bool is_start_durative, Event* start_time_point, EventTime const* time);

  EventKind kind() const noexcept { return static_cast<EventKind>(kind_); }
  Node* expression() const noexcept { return expression_; }
  std::shared_ptr<model::ActionImpl> action() const {
    return action_ != nullptr ? *action_ : nullptr;
  }
  std::shared_ptr<model::SimulatedEffectImpl> simulated_effect() const {
    auto const* owner = simulated_effect_owner();
    return owner != nullptr ? *owner : nullptr;
  }
  // The hot paths compare actions by identity; no reference count traffic.
  model::ActionImpl* action_ptr() const noexcept {
    return action_ != nullptr ? action_->get() : nullptr;
  }
  model::SimulatedEffectImpl* simulated_effect_ptr() const noexcept {
    auto const* owner = simulated_effect_owner();
    return owner != nullptr ? owner->get() : nullptr;
  }
  unsigned long pos() const noexcept { return pos_; }
  bool is_start_durative() const noexcept { return is_start_durative_; }
  Event* start_time_point() const noexcept {
    return is_effect_like() ? nullptr : link_.start_time_point;
  }

  EventTime const& time() const noexcept { return *time_; }

  bool is_effect_like() const noexcept { return kind() == EFFECT || kind() == SIMULATED_EFFECT; }

  // Shape of a CONDITION's interval; false for every other kind, whose
  // expression is not looked at.
  bool is_durative_condition(model::ExpressionFactory& factory) const;
  bool is_left_open_condition(model::ExpressionFactory& factory) const;
  bool is_right_open_condition(model::ExpressionFactory& factory) const;

  // The fluent references the event reads or writes: those among the free
  // variables of its expression and those its simulated effect assigns. The
  // walker is the caller's so that its memo serves many events.
  std::set<Node*> fluent(model::ExpressionFactory& factory,
                         model::ExpressionFreeVars& free_vars) const;
  // The planner's stored copy of that set, kept here once computed: the
  // search asks for it at every ordering it weighs, and a pointer read
  // costs less than a hash lookup. Null until the planner sets it; the set
  // must outlive the event's use.
  std::set<Node*> const* cached_fluents() const noexcept { return cached_fluents_; }
  void cache_fluents(std::set<Node*> const* fluents) const noexcept { cached_fluents_ = fluents; }

 private:
  std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect_owner() const noexcept {
    return is_effect_like() ? link_.simulated_effect : nullptr;
  }

  // The kind, the flag and the position share one word: a ground problem
  // has millions of events, and an action a handful of positions.
  std::uint8_t kind_ = START_PLAN;
  bool is_start_durative_ = false;
  std::uint32_t pos_ = 0;
  Node* expression_ = nullptr;
  // The owner's pointer; null for none.
  std::shared_ptr<model::ActionImpl> const* action_ = nullptr;
  // Only effect-like events have a simulated effect and only the others an
  // opening event, so the two share one word, chosen by the kind: a word
  // per event is tens of megabytes on a ground problem.
  union Link {
    std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect;  // null: none
    Event* start_time_point;                                             // null: none
  } link_;
  EventTime const* time_;
  mutable std::set<Node*> const* cached_fluents_ = nullptr;
};

// SIMULATED_EFFECT, and any value outside the enumeration, print nothing.
std::ostream& operator<<(std::ostream& os, EventKind const& kind);
// "(KIND[, expression][, action][, start])".
std::ostream& operator<<(std::ostream& os, Event const& event);

}  // namespace tp
}  // namespace ridaz
