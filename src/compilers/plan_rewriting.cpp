#include "compilers/plan_rewriting.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

std::shared_ptr<POTPlan> rewrite_pot_plan(const POTPlan& plan,
                                          const BasicTransformer::StepMapping& map_step,
                                          const PostConditionMapping& map_post_condition) {
  auto result = std::make_shared<POTPlan>(plan.env);
  std::unordered_map<POTPlan::StepPtr, POTPlan::StepPtr> image;
  image.reserve(plan.steps.size());
  for (const POTPlan::StepPtr& step : plan.steps_by_id()) {
    BasicTransformer::Step mapped = map_step(step->instance, step->action, step->parameters);
    auto& [instance, action, parameters] = mapped;
    Node* post = step->post_condition == nullptr ? nullptr
                                                 : map_post_condition(step->post_condition);
    image[step] = step->has_duration
                      ? result->add_step(step->delay, std::move(action), parameters,
                                         step->duration, post, std::move(instance))
                      : result->add_step(step->delay, std::move(action), parameters, post,
                                         std::move(instance));
  }
  for (const POTPlan::StepPtr& step : plan.steps) {
    for (const POTPlan::StepPtr& before : plan.get_predecessors(step)) {
      // A predecessor outside the step set breaks the plan's invariant;
      // add_precedence reports it.
      auto it = image.find(before);
      result->add_precedence(it == image.end() ? nullptr : it->second, image.at(step));
    }
  }
  return result;
}

std::shared_ptr<TimeTriggeredPlan> rewrite_time_triggered_plan(
    const TimeTriggeredPlan& plan, const BasicTransformer::StepMapping& map_step,
    const PostConditionMapping& map_post_condition) {
  auto result = std::make_shared<TimeTriggeredPlan>(plan.env);
  for (const auto& entry : plan.steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      BasicTransformer::Step mapped = map_step(step->instance, step->action, step->parameters);
      auto& [instance, action, parameters] = mapped;
      Node* post = step->post_condition == nullptr ? nullptr
                                                   : map_post_condition(step->post_condition);
      result->add_step(step->has_duration
                           ? std::make_shared<TimeTriggeredStep>(step->start, std::move(action),
                                                                 parameters, step->duration,
                                                                 post, std::move(instance))
                           : std::make_shared<TimeTriggeredStep>(step->start, std::move(action),
                                                                 parameters, post,
                                                                 std::move(instance)));
    }
  }
  return result;
}

}  // namespace

std::shared_ptr<Plan> rewrite_plan(const std::shared_ptr<Plan>& plan,
                                   const BasicTransformer::StepMapping& map_step,
                                   const PostConditionMapping& map_post_condition,
                                   const std::string& unknown_kind_message) {
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    return rewrite_pot_plan(*pot, map_step, map_post_condition);
  }
  if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    return rewrite_time_triggered_plan(*tt, map_step, map_post_condition);
  }
  throw InternalError(unknown_kind_message);
}

}  // namespace model
}  // namespace ridaz
