#include "plans/time_triggered_plan.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "core/configuration.hpp"
#include "model/environment.hpp"
#include "model/expressions/anml_number.hpp"

namespace ridaz {

TimeTriggeredStep::TimeTriggeredStep(rational const& start,
                                     std::shared_ptr<model::ActionImpl> action,
                                     std::vector<Node*> const& parameters,
                                     rational const& duration, Node* post_condition,
                                     std::shared_ptr<model::InstanceImpl> instance)
    : start(start),
      action(std::move(action)),
      parameters(parameters),
      duration(duration),
      has_duration(true),
      post_condition(post_condition),
      instance(std::move(instance)),
      named_objects(parameters) {}

TimeTriggeredStep::TimeTriggeredStep(rational const& start,
                                     std::shared_ptr<model::ActionImpl> action,
                                     std::vector<Node*> const& parameters,
                                     Node* post_condition,
                                     std::shared_ptr<model::InstanceImpl> instance)
    : start(start),
      action(std::move(action)),
      parameters(parameters),
      duration(0),
      has_duration(false),
      post_condition(post_condition),
      instance(std::move(instance)),
      named_objects(parameters) {}

TimeTriggeredPlan::TimeTriggeredPlan(Environment& env) : Plan(env) {}

TimeTriggeredPlan::~TimeTriggeredPlan() = default;

void TimeTriggeredPlan::add_step(StepPtr step) {
  std::vector<StepPtr>& at_start = steps[step->start];
  at_start.push_back(std::move(step));
}

std::size_t TimeTriggeredPlan::size() const {
  std::size_t n = 0;
  for (auto const& entry : steps) n += entry.second.size();
  return n;
}

std::string TimeTriggeredPlan::kind() const { return "Time-Triggered Plan"; }

namespace {

// Beyond this many decimal places a time is written as its fraction, which
// is shorter and which the plan-file reader takes as well.
constexpr std::size_t kMaxDecimalPlaces = 12;

// The exact text of the rational on request; otherwise a text the plan-file
// reader reads back as the same value: the integer, the decimal expansion
// when it is finite and short (3.5, 0.125, 2.675), else the fraction (1/3).
// Times that are whole hundredths keep their familiar short form.
void print_time(std::ostream& os, rational const& value, bool exact) {
  if (exact || value.denominator() == integer(1)) {
    os << value;
    return;
  }
  std::string const decimal = decimal_text(value);
  if (!decimal.empty() && decimal.size() - decimal.find('.') - 1 <= kMaxDecimalPlaces) {
    os << decimal;
  } else {
    os << value;
  }
}

}  // namespace

std::ostream& TimeTriggeredPlan::print(std::ostream& os) const {
  bool const exact = env.configuration.get_boolean_value("rational-precision");
  for (auto const& entry : steps) {
    for (StepPtr const& step : entry.second) {
      print_time(os, step->start, exact);
      os << ": ";
      print_action_call(os, step->instance, step->action, step->parameters);
      if (step->has_duration) {
        os << " [";
        print_time(os, step->duration, exact);
        os << "]";
      }
      os << std::endl;
    }
  }
  return os;
}

}  // namespace ridaz
