#include "compilers/basic_transformer.hpp"

#include <unordered_map>
#include <utility>

#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

BasicTransformer::BasicTransformer(std::shared_ptr<ProblemInstanceImpl> const& problem)
    : source_problem(problem) {}

BasicTransformer::~BasicTransformer() = default;

std::shared_ptr<POTPlan> BasicTransformer::map_pot_plan(POTPlan const& plan,
                                                        StepMapping const& map_step) {
  auto result = std::make_shared<POTPlan>(plan.env);
  std::unordered_map<POTPlan::StepPtr, POTPlan::StepPtr> image;
  image.reserve(plan.steps.size());
  for (POTPlan::StepPtr const& step : plan.steps_by_id()) {
    Step mapped = map_step(step->instance, step->action, step->parameters);
    auto& [instance, action, parameters] = mapped;
    image[step] = step->has_duration
                      ? result->add_step(step->delay, std::move(action), parameters,
                                         step->duration, step->post_condition,
                                         std::move(instance))
                      : result->add_step(step->delay, std::move(action), parameters,
                                         step->post_condition, std::move(instance));
  }
  for (POTPlan::StepPtr const& step : plan.steps) {
    for (POTPlan::StepPtr const& before : plan.get_predecessors(step)) {
      // A predecessor outside the step set breaks the plan's invariant;
      // add_precedence then reports it.
      auto it = image.find(before);
      result->add_precedence(it == image.end() ? nullptr : it->second, image.at(step));
    }
  }
  return result;
}

std::shared_ptr<TimeTriggeredPlan> BasicTransformer::map_time_triggered_plan(
    TimeTriggeredPlan const& plan, StepMapping const& map_step) {
  auto result = std::make_shared<TimeTriggeredPlan>(plan.env);
  for (auto const& entry : plan.steps) {
    for (TimeTriggeredPlan::StepPtr const& step : entry.second) {
      Step mapped = map_step(step->instance, step->action, step->parameters);
      auto& [instance, action, parameters] = mapped;
      result->add_step(
          step->has_duration
              ? std::make_shared<TimeTriggeredStep>(step->start, std::move(action), parameters,
                                                    step->duration, step->post_condition,
                                                    std::move(instance))
              : std::make_shared<TimeTriggeredStep>(step->start, std::move(action), parameters,
                                                    step->post_condition, std::move(instance)));
    }
  }
  return result;
}

std::shared_ptr<Plan> BasicTransformer::map_plan(std::shared_ptr<Plan> const& plan,
                                                 StepMapping const& map_step,
                                                 std::string const& unknown_kind_message) {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) return map_pot_plan(*pot, map_step);
  if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    return map_time_triggered_plan(*tt, map_step);
  }
  throw InternalError(unknown_kind_message);
}

std::shared_ptr<Plan> BasicTransformer::map_plan_back(
    std::shared_ptr<Plan> const& plan, std::string const& unknown_kind_message) const {
  return map_plan(
      plan,
      [this](std::shared_ptr<InstanceImpl> const& instance,
             std::shared_ptr<ActionImpl> const& action, std::vector<Node*> const& parameters) {
        return map_back(instance, action, parameters);
      },
      unknown_kind_message);
}

void BasicTransformer::raise_not_supported() { throw InternalError("Not supported!"); }

void BasicTransformer::raise_not_implemented() { throw InternalError("Not implemented yet!"); }

}  // namespace model
}  // namespace ridaz
