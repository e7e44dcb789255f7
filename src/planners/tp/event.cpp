#include "planners/tp/event.hpp"

#include <utility>

#include "core/errors.hpp"
#include "model/action.hpp"
#include "model/expression_factory.hpp"
#include "model/free_vars.hpp"
#include "model/print_expression.hpp"

namespace ridaz {
namespace tp {

namespace {

// The time of the events without one of their own, shared by all of them.
EventTime const* no_time() {
  static EventTime const none;
  return &none;
}

// Millions of events per ground problem: the fields stay packed.
static_assert(sizeof(void*) != 8 || sizeof(Event) <= 48, "an event grew");

}  // namespace

Event::Event() : time_(no_time()) { link_.start_time_point = nullptr; }

Event::Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
             std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect,
             unsigned long pos, bool is_start_durative, Event* start_time_point)
    : Event(kind, expression, action, simulated_effect, pos, is_start_durative, start_time_point,
            no_time()) {}

Event::Event(EventKind kind, Node* expression, std::shared_ptr<model::ActionImpl> const* action,
             std::shared_ptr<model::SimulatedEffectImpl> const* simulated_effect,
             unsigned long pos, bool is_start_durative, Event* start_time_point,
             EventTime const* time)
    : kind_(static_cast<std::uint8_t>(kind)),
      is_start_durative_(is_start_durative),
      pos_(static_cast<std::uint32_t>(pos)),
      expression_(expression),
      // An empty pointer is no action: action_ptr() is then null without
      // a second look.
      action_(action != nullptr && *action ? action : nullptr),
      time_(time) {
  if (pos_ != pos || kind_ != kind) {
    InternalError error("Event out of range: kind ");
    error << static_cast<long>(kind) << ", position " << pos;
    throw error;
  }
  bool const has_simulated_effect = simulated_effect != nullptr && *simulated_effect;
  if (is_effect_like()) {
    if (start_time_point != nullptr) {
      throw InternalError("Found an effect event with an opening event");
    }
    link_.simulated_effect = has_simulated_effect ? simulated_effect : nullptr;
  } else {
    if (has_simulated_effect) {
      InternalError error("Found a simulated effect on an event of kind ");
      error << static_cast<long>(kind);
      throw error;
    }
    link_.start_time_point = start_time_point;
  }
}

bool Event::is_durative_condition(model::ExpressionFactory& factory) const {
  if (kind_ != CONDITION) return false;
  return !factory.is_point_interval(expression_->child(0));
}

bool Event::is_left_open_condition(model::ExpressionFactory& factory) const {
  if (kind_ != CONDITION) return false;
  Node* interval = expression_->child(0);
  return factory.is_left_open_interval(interval) || factory.is_open_interval(interval);
}

bool Event::is_right_open_condition(model::ExpressionFactory& factory) const {
  if (kind_ != CONDITION) return false;
  Node* interval = expression_->child(0);
  return factory.is_right_open_interval(interval) || factory.is_open_interval(interval);
}

std::set<Node*> Event::fluent(model::ExpressionFactory& factory,
                              model::ExpressionFreeVars& free_vars) const {
  std::set<Node*> result;
  if (expression_ != nullptr) {
    for (Node* n : free_vars(expression_)) {
      if (factory.is_fluent_reference(n)) result.insert(n);
    }
  }
  if (model::SimulatedEffectImpl const* se = simulated_effect_ptr()) {
    result.insert(se->fluents.begin(), se->fluents.end());
  }
  return result;
}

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
