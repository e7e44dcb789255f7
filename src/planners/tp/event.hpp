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
#include "model/expressions/node.hpp"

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

  EventKind kind() const noexcept {
    return static_cast<EventKind>((time_word_ >> kHigh) & kKindMask);
  }
  Node* expression() const noexcept {
    return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(expression_word_ & kAddress));
  }
  std::shared_ptr<model::ActionImpl> action() const {
    auto const* owner = action_owner();
    return owner != nullptr ? *owner : nullptr;
  }
  std::shared_ptr<model::SimulatedEffectImpl> simulated_effect() const {
    auto const* owner = simulated_effect_owner();
    return owner != nullptr ? *owner : nullptr;
  }
  // The owner's own pointer, null for none: held by reference, it costs no
  // count.
  std::shared_ptr<model::ActionImpl> const* action_holder() const noexcept { return action_owner(); }
  // The hot paths compare actions by identity; no reference count traffic.
  model::ActionImpl* action_ptr() const noexcept {
    auto const* owner = action_owner();
    return owner != nullptr ? owner->get() : nullptr;
  }
  model::SimulatedEffectImpl* simulated_effect_ptr() const noexcept {
    auto const* owner = simulated_effect_owner();
    return owner != nullptr ? owner->get() : nullptr;
  }
  unsigned long pos() const noexcept {
    return static_cast<unsigned long>((action_word_ >> kHigh) |
                                      ((link_word_ >> kHigh) << (64 - kHigh)));
  }
  bool is_start_durative() const noexcept { return ((time_word_ >> kFlagShift) & 1) != 0; }
  Event* start_time_point() const noexcept {
    return is_effect_like()
               ? nullptr
               : reinterpret_cast<Event*>(static_cast<std::uintptr_t>(link_word_ & kAddress));
  }

  EventTime const& time() const noexcept {
    return *reinterpret_cast<EventTime const*>(static_cast<std::uintptr_t>(time_word_ & kAddress));
  }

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
  // The planner's number for its stored copy of that set, 0 until the
  // planner gives one: the search asks for the set at every ordering it
  // weighs, and a number read from the event and an index cost less than a
  // hash lookup. The number rides in spare bits rather than a pointer in a
  // word of its own: 32 bytes an event rather than 40. InternalError beyond
  // kMaxFluentsSlot.
  static constexpr std::uint32_t kMaxFluentsSlot = (std::uint32_t(1) << 23) - 1;
  std::uint32_t fluents_slot() const noexcept {
    return static_cast<std::uint32_t>((expression_word_ >> kHigh) |
                                      ((time_word_ >> kSlotShift) << (64 - kHigh)));
  }
  void set_fluents_slot(std::uint32_t slot) const;

 private:
  // A ground problem has millions of events: the kind, the flag, the
  // position and the fluent set's number ride in the bits above the
  // addresses of the four words, which user-space addresses of the
  // platforms served leave free (an address that does not fit is refused).
  // 32 bytes an event rather than 48.
  static constexpr unsigned kHigh = 48;
  static constexpr std::uint64_t kAddress = (std::uint64_t(1) << kHigh) - 1;
  static constexpr std::uint64_t kLowPosition = 0xffff;
  static constexpr std::uint64_t kKindMask = 0xff;
  static constexpr unsigned kFlagShift = kHigh + 8;
  // The fluent set's number: its low 16 bits above the expression's
  // address, the rest above the flag.
  static constexpr unsigned kSlotShift = kFlagShift + 1;

  static std::uint64_t packed(void const* address, std::uint64_t high);
  std::shared_ptr<model::ActionImpl> const* action_owner() const noexcept {
    return reinterpret_cast<std::shared_ptr<model::ActionImpl> const*>(
        static_cast<std::uintptr_t>(action_word_ & kAddress));
  }
  std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect_owner() const noexcept {
    return is_effect_like() ? reinterpret_cast<std::shared_ptr<model::SimulatedEffectImpl> const*>(
                                  static_cast<std::uintptr_t>(link_word_ & kAddress))
                            : nullptr;
  }

  // The time's record, the kind, the flag and the fluent set's number's
  // high bits (mutable for the number alone).
  mutable std::uint64_t time_word_ = 0;
  // The expression (null for none) and the fluent set's number's low bits.
  mutable std::uint64_t expression_word_ = 0;
  // The owner's pointer of the action (null for none) and the position's
  // low 16 bits.
  std::uint64_t action_word_ = 0;
  // Only effect-like events have a simulated effect and only the others an
  // opening event, so the two share one word, chosen by the kind (null for
  // none); with the position's high 16 bits.
  std::uint64_t link_word_ = 0;
};

// SIMULATED_EFFECT, and any value outside the enumeration, print nothing.
std::ostream& operator<<(std::ostream& os, EventKind const& kind);
// "(KIND[, expression][, action][, start])".
std::ostream& operator<<(std::ostream& os, Event const& event);

}  // namespace tp
}  // namespace ridaz
