// The conversions between the two plan kinds: a constructor of each kind
// that takes any plan, copies a plan of its own kind and converts one of the
// other. The source plan is only read.

#include <unordered_map>
#include <utility>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "plans/plan_epsilon.hpp"
#include "plans/pot_plan.hpp"
#include "plans/temporal_network.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace {

// The environment of the plan to convert; an empty pointer has no kind to
// convert from.
Environment& env_of(std::shared_ptr<Plan> const& plan, char const* no_conversion) {
  if (!plan) throw InternalError(no_conversion);
  return plan->env;
}

char const* const no_tt_conversion = "No known conversion to TimeTriggeredPlan from the specified plan";
char const* const no_pot_conversion = "No known conversion to POTPlan from the specified plan";

void copy_steps(TimeTriggeredPlan const& from, TimeTriggeredPlan& to) {
  for (auto const& entry : from.steps)
    for (auto const& step : entry.second) to.add_step(step);
}

// Every step gets a release point and an end point fixed at delay + duration
// after it; each predecessor's end comes at least epsilon before the
// release. The earliest solution of that network is the schedule.
void schedule(POTPlan const& from, TimeTriggeredPlan& to) {
  using Key = std::pair<std::shared_ptr<POTStep>, bool>;  // (step, release point?)
  rational const epsilon = plan_epsilon(to.env.configuration);
  TNInterpreter<Key> names;
  TemporalNetwork<Key, rational> tn(epsilon);
  std::vector<std::shared_ptr<POTStep>> const ordered = from.steps_by_id();
  for (auto const& step : ordered) {
    rational const span = step->delay + step->duration;
    tn.add_le(names, Key(step, true), Key(step, false), -span);
    tn.add_le(names, Key(step, false), Key(step, true), span);
  }
  rational const separation = -epsilon;
  for (auto const& step : from.steps)
    for (auto const& before : from.get_predecessors(step))
      tn.add_le(names, Key(before, false), Key(step, true), separation);

  // Steps that start together keep the order of their ids.
  auto const solution = tn.get_min_makespan_solution(names);
  for (auto const& step : ordered) {
    rational const start = solution.at(Key(step, true)) + step->delay;
    // A step without a duration of its own that lasts all the same (an
    // uncertain one) is scheduled for that time and keeps none; one that
    // lasts nothing gets the duration 0.
    to.add_step(step->has_duration || step->duration == rational(0)
                    ? std::make_shared<TimeTriggeredStep>(start, step->action, step->parameters,
                                                          step->duration, step->post_condition,
                                                          step->instance)
                    : std::make_shared<TimeTriggeredStep>(start, step->action, step->parameters,
                                                          step->post_condition, step->instance));
  }
}

void copy_steps(POTPlan const& from, POTPlan& to) {
  std::unordered_map<POTPlan::StepPtr, POTPlan::StepPtr> image;
  image.reserve(from.steps.size());
  for (auto const& step : from.steps_by_id())
    image[step] = to.add_step(step->delay, step->action, step->parameters, step->duration,
                              step->post_condition, step->instance);
  for (auto const& step : from.steps)
    for (auto const& before : from.get_predecessors(step))
      to.add_precedence(image.at(before), image.at(step));
}

// Every step is released at 0 and waits its former start time.
void release_at_zero(TimeTriggeredPlan const& from, POTPlan& to) {
  for (auto const& entry : from.steps)
    for (auto const& step : entry.second)
      to.add_step(step->start, step->action, step->parameters, step->duration,
                  step->post_condition, step->instance);
}

}  // namespace

TimeTriggeredPlan::TimeTriggeredPlan(std::shared_ptr<Plan> plan)
    : Plan(env_of(plan, no_tt_conversion)) {
  if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    copy_steps(*tt, *this);
  } else if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    schedule(*pot, *this);
  } else {
    throw InternalError(no_tt_conversion);
  }
}

POTPlan::POTPlan(std::shared_ptr<Plan> plan) : Plan(env_of(plan, no_pot_conversion)) {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    copy_steps(*pot, *this);
  } else if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    release_at_zero(*tt, *this);
  } else {
    throw InternalError(no_pot_conversion);
  }
}

}  // namespace ridaz
