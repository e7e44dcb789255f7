// The conversions between the two plan kinds: a constructor of each kind
// that takes any plan, copies a plan of its own kind and converts one of the
// other. The source plan is only read.

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The precedences (before, after), each step's after those of every step
// before it, a step's own by the ids of its predecessors. The network
// raises each point as a constraint arrives; in this order a step's release
// is raised once its predecessors' ends are final, and the raise stops at
// its end, where in any other order a late constraint raises a whole chain
// of steps again (quadratic in a sequential plan). Steps on a cycle, which
// no schedule has, still give every precedence, for the network to refuse.
std::vector<std::pair<POTPlan::StepPtr, POTPlan::StepPtr>> precedences_in_order(
    POTPlan const& plan) {
  using StepPtr = POTPlan::StepPtr;
  auto const by_id = [](StepPtr const& a, StepPtr const& b) { return a->id < b->id; };
  std::vector<std::pair<StepPtr, StepPtr>> result;
  std::unordered_set<POTStep const*> seen;
  // Depth first, without recursion: a plan may be a chain of thousands.
  struct Visit {
    StepPtr step;
    std::vector<StepPtr> before;
    std::size_t next;
  };
  std::vector<Visit> path;
  auto enter = [&](StepPtr const& step) {
    seen.insert(step.get());
    auto const& set = plan.get_predecessors(step);
    std::vector<StepPtr> before(set.begin(), set.end());
    std::sort(before.begin(), before.end(), by_id);
    path.push_back(Visit{step, std::move(before), 0});
  };
  for (StepPtr const& root : plan.steps_by_id()) {
    if (seen.count(root.get()) != 0) continue;
    enter(root);
    while (!path.empty()) {
      Visit& top = path.back();
      if (top.next < top.before.size()) {
        StepPtr const next = top.before[top.next++];
        if (seen.count(next.get()) == 0) enter(next);
        continue;
      }
      for (StepPtr const& before : top.before) result.emplace_back(before, top.step);
      path.pop_back();
    }
  }
  return result;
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
  for (auto const& link : precedences_in_order(from))
    tn.add_le(names, Key(link.first, false), Key(link.second, true), separation);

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
