#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "plans/named_objects.hpp"
#include "plans/plan.hpp"

namespace ridaz {

// One step at an absolute start time. Never changed once made, so plans
// (and copies of plans) share step objects freely.
struct TimeTriggeredStep {
  // A step of a durative action.
  TimeTriggeredStep(rational const& start, std::shared_ptr<model::ActionImpl> action,
                    std::vector<Node*> const& parameters, rational const& duration,
                    Node* post_condition, std::shared_ptr<model::InstanceImpl> instance);
  // A step without a duration: duration 0, has_duration false.
  TimeTriggeredStep(rational const& start, std::shared_ptr<model::ActionImpl> action,
                    std::vector<Node*> const& parameters, Node* post_condition,
                    std::shared_ptr<model::InstanceImpl> instance);

  rational start;
  std::shared_ptr<model::ActionImpl> action;
  std::vector<Node*> parameters;
  rational duration;
  bool has_duration;
  Node* post_condition;  // may be null; carried along, never printed
  std::shared_ptr<model::InstanceImpl> instance;  // empty for a top-level action
  // The objects the parameters name, kept for the step's text.
  NamedObjects named_objects;
};

class TimeTriggeredPlan : public Plan {
 public:
  using StepPtr = std::shared_ptr<TimeTriggeredStep>;

  explicit TimeTriggeredPlan(Environment& env);
  // Copies a time-triggered plan or schedules a partial-order one; defined
  // with the plan conversions.
  explicit TimeTriggeredPlan(std::shared_ptr<Plan> plan);
  ~TimeTriggeredPlan() override;

  // Appends under the step's own start time, after the steps already there.
  void add_step(StepPtr step);

  std::size_t size() const override;
  std::string kind() const override;
  std::ostream& print(std::ostream& os) const override;

  // By start time ascending; a key is present only with at least one step.
  std::map<rational, std::vector<StepPtr>> steps;
};

}  // namespace ridaz
