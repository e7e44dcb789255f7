/*
 * Packs each event into four 64-bit words, an address in the low 48 bits of each and small fields
 * in the 16 bits above, which the accessors in the class take apart again. The constructors check
 * that every value fits and that the optional pointers suit the kind, throwing InternalError
 * otherwise. After construction only the fluent set's number changes, written into spare bits of
 * two words without disturbing their other fields. The remaining functions answer questions about
 * a condition's interval, collect fluents and print.
 */
#include "planners/tp/event.hpp"

#include <cstdint>
#include <utility>

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/walkers/free_vars.hpp"

namespace ridaz {
namespace tp {

namespace {

// The time of the events without one of their own, shared by all of them.
EventTime const* no_time() {
  // A function-local static is built once and lives until the program exits, so events can keep
  // its address without owning it.
  static EventTime const none;
  return &none;
}

// Millions of events per ground problem: the fields stay packed.
static_assert(sizeof(void*) != 8 || sizeof(Event) <= 32, "an event grew");

}  // namespace

// The word of an address with `high` in the 16 bits above it. An address
// beyond 48 bits would be cut: refused.
std::uint64_t Event::packed(void const* address, std::uint64_t high) {
  auto const word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  if ((word & ~kAddress) != 0) {
    InternalError error("Event out of range: address ");
    error << static_cast<void const*>(address);
    throw error;
  }
  // Bits of `high` beyond the lowest 16 would be shifted out and lost without an error, so callers
  // must cut or check their fields first.
  return word | (high << kHigh);
}

// The other three words stay zero, which reads back as no expression, no action, no opening event
// and position 0.
Event::Event() : time_word_(packed(no_time(), START_PLAN)) {}

Event::Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
             std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect,
             unsigned long pos, bool is_start_durative, Event* start_time_point)
    : Event(kind, expression, action, simulated_effect, pos, is_start_durative, start_time_point,
            no_time()) {}

// `time` must not be null, because time() dereferences the stored address unchecked.
Event::Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
             std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect,
             unsigned long pos, bool is_start_durative, Event* start_time_point,
             EventTime const* time)
    : expression_word_(packed(expression, 0)) {
  // The position has two 16-bit halves to live in, so it must fit 32 bits. A kind above 255 would
  // spill into the flag bit next to it.
  if (static_cast<std::uint32_t>(pos) != pos ||
      (static_cast<std::uint64_t>(kind) & ~kKindMask) != 0) {
    InternalError error("Event out of range: kind ");
    error << static_cast<long>(kind) << ", position " << pos;
    throw error;
  }
  std::uint64_t const flag = is_start_durative ? 1 : 0;
  // Written before the link word because is_effect_like() below reads the kind from here. The flag
  // sits just above the kind's 8 bits: an opening CONDITION (4) gives 0x104.
  time_word_ = packed(time, static_cast<std::uint64_t>(kind) | (flag << (kFlagShift - kHigh)));
  // An empty pointer is no action: action_ptr() is then null without a
  // second look.
  action_word_ = packed(action != nullptr && *action ? action : nullptr, pos & kLowPosition);
  bool const has_simulated_effect = simulated_effect != nullptr && *simulated_effect;
  // The position's upper half. Position 70000 is stored as 4464 in the action word and 1 here, and
  // pos() rebuilds it as 4464 + 1 * 65536.
  std::uint64_t const high_position = static_cast<std::uint64_t>(pos) >> (64 - kHigh);
  if (is_effect_like()) {
    // The link word has room for one address, and for these kinds it is read back as the simulated
    // effect's owner.
    if (start_time_point != nullptr) {
      throw InternalError("Found an effect event with an opening event");
    }
    link_word_ = packed(has_simulated_effect ? simulated_effect : nullptr, high_position);
  } else {
    if (has_simulated_effect) {
      InternalError error("Found a simulated effect on an event of kind ");
      error << static_cast<long>(kind);
      throw error;
    }
    link_word_ = packed(start_time_point, high_position);
  }
}

// The number has 23 bits: 16 above the expression's address and 7 at the top of the time word.
// Slot 70000 splits into 4464 and 1.
void Event::set_fluents_slot(std::uint32_t slot) const {
  if (slot > kMaxFluentsSlot) {
    InternalError error("Event fluent set number out of range: ");
    error << slot;
    throw error;
  }
  std::uint64_t const low = slot & kLowPosition;
  std::uint64_t const high = static_cast<std::uint64_t>(slot) >> (64 - kHigh);
  // Old bits are cleared before the new ones go in, so a second call replaces the number. The time
  // word loses only its top 7 bits, keeping address, kind and flag.
  expression_word_ = (expression_word_ & kAddress) | (low << kHigh);
  time_word_ = (time_word_ & ~(~std::uint64_t(0) << kSlotShift)) | (high << kSlotShift);
}

bool Event::is_durative_condition(model::ExpressionFactory& factory) const {
  // The kind is tested first because other events may have a null expression, which must not be
  // dereferenced.
  if (kind() != CONDITION) return false;
  return !factory.is_point_interval(expression()->child(0));
}

bool Event::is_left_open_condition(model::ExpressionFactory& factory) const {
  if (kind() != CONDITION) return false;
  Node* interval = expression()->child(0);
  // An interval open at both ends answers true here and in is_right_open_condition as well.
  return factory.is_left_open_interval(interval) || factory.is_open_interval(interval);
}

bool Event::is_right_open_condition(model::ExpressionFactory& factory) const {
  if (kind() != CONDITION) return false;
  Node* interval = expression()->child(0);
  return factory.is_right_open_interval(interval) || factory.is_open_interval(interval);
}

// The set merges duplicates, so a fluent both read and assigned appears once. It is ordered by
// node address, so iteration order can differ between runs.
std::set<Node*> Event::fluent(model::ExpressionFactory& factory,
                              model::ExpressionFreeVars& free_vars) const {
  std::set<Node*> result;
  if (Node* expression = this->expression()) {
    for (Node* n : free_vars(expression)) {
      if (factory.is_fluent_reference(n)) result.insert(n);
    }
  }
  if (model::SimulatedEffectImpl const* se = simulated_effect_ptr()) {
    result.insert(se->fluents.begin(), se->fluents.end());
  }
  return result;
}

// Without this overload the unscoped enum would convert to an integer and print as a number.
std::ostream& operator<<(std::ostream& os, EventKind const& kind) {
  switch (kind) {
    case START_PLAN:
      return os << "START_PLAN";
    case END_PLAN:
      return os << "END_PLAN";
    case START_ACTION:
      return os << "START_ACTION";
    case END_ACTION:
      return os << "END_ACTION";
    case CONDITION:
      return os << "CONDITION";
    case EFFECT:
      return os << "EFFECT";
    default:
      return os;
  }
}

std::ostream& operator<<(std::ostream& os, Event const& event) {
  os << "(" << event.kind();
  if (event.expression() != nullptr) os << ", " << print_expression{event.expression()};
  if (event.action_ptr() != nullptr) os << ", " << event.action_ptr()->name();
  if (event.is_start_durative()) os << ", start";
  return os << ")";
}

}  // namespace tp
}  // namespace ridaz
