/*
 * Rebuilds plans step by step for the compilers. Each step is copied into a StepImage, passed
 * through the compiler's mapping and added to a fresh plan, while the traversal carries over the
 * step's place: delay and precedences, or start time. map_plan_steps picks the traversal by the
 * dynamic type of the plan. The remaining functions build mappings for these traversals, from a
 * transformer's step mapping, a function on actions or an action table, or look up single actions
 * in such a table.
 */
#include "compilers/step_image.hpp"

#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

namespace {

// Works for both kinds of step because their fields have the same names. `dropped` keeps its
// default, so a mapping that starts from this record keeps the step unless it says otherwise.
template <typename PlanStep>
StepImage image_of(const PlanStep& step) {
  StepImage image;
  image.instance = step.instance;
  image.action = step.action;
  image.parameters = step.parameters;
  image.has_duration = step.has_duration;
  image.duration = step.duration;
  image.post_condition = step.post_condition;
  return image;
}

}  // namespace

// Works in two passes: a precedence needs the images of both its ends, so every kept step is added
// before the first precedence is.
std::shared_ptr<POTPlan> map_pot_steps(const POTPlan& plan, const StepImageMapping& map_step,
                                       bool skip_foreign_predecessors) {
  auto result = std::make_shared<POTPlan>(plan.env);
  std::unordered_map<POTPlan::StepPtr, POTPlan::StepPtr> image;
  image.reserve(plan.steps.size());
  POTPlan::StepSet dropped;
  // The new plan numbers its steps as they are added, so this order decides their ids: with ids 1,
  // 2, 3 and step 2 dropped, step 3 becomes 2.
  for (const POTPlan::StepPtr& step : plan.steps_by_id()) {
    StepImage mapped = map_step(image_of(*step));
    if (mapped.dropped) {
      // Remembered apart from `image`, so that the second pass can tell a dropped predecessor,
      // which is left out silently, from one that is not a step of the plan.
      dropped.insert(step);
      continue;
    }
    image[step] =
        mapped.has_duration
            ? result->add_step(step->delay, std::move(mapped.action), mapped.parameters,
                               mapped.duration, mapped.post_condition,
                               std::move(mapped.instance))
            : result->add_step(step->delay, std::move(mapped.action), mapped.parameters,
                               mapped.post_condition, std::move(mapped.instance));
    // A step without a duration of its own may still last, for its schedule.
    image[step]->duration = mapped.duration;
  }
  for (const POTPlan::StepPtr& step : plan.steps) {
    const POTPlan::StepSet& predecessors = plan.get_predecessors(step);
    if (dropped.count(step) != 0) continue;
    for (const POTPlan::StepPtr& before : predecessors) {
      // No precedence is carried across a dropped step.
      if (dropped.count(before) != 0) continue;
      auto it = image.find(before);
      if (it == image.end() && skip_foreign_predecessors) continue;
      // Otherwise add_precedence reports the broken plan.
      result->add_precedence(it == image.end() ? nullptr : it->second, image.at(step));
    }
  }
  return result;
}

// Steps that share a start time are added in the order in which their entry lists them, which
// keeps the order of simultaneous steps.
std::shared_ptr<TimeTriggeredPlan> map_time_triggered_steps(const TimeTriggeredPlan& plan,
                                                            const StepImageMapping& map_step) {
  auto result = std::make_shared<TimeTriggeredPlan>(plan.env);
  for (const auto& entry : plan.steps) {
    for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
      StepImage mapped = map_step(image_of(*step));
      if (mapped.dropped) continue;
      // The flag alone decides whether a duration is passed on. A mapping that clears has_duration
      // loses the duration here, whereas map_pot_steps still copies it to the new step.
      result->add_step(mapped.has_duration
                           ? std::make_shared<TimeTriggeredStep>(
                                 step->start, std::move(mapped.action), mapped.parameters,
                                 mapped.duration, mapped.post_condition,
                                 std::move(mapped.instance))
                           : std::make_shared<TimeTriggeredStep>(
                                 step->start, std::move(mapped.action), mapped.parameters,
                                 mapped.post_condition, std::move(mapped.instance)));
    }
  }
  return result;
}

std::shared_ptr<Plan> map_plan_steps(const std::shared_ptr<Plan>& plan,
                                     const StepImageMapping& map_step,
                                     const std::string& unknown_kind_message,
                                     bool skip_foreign_predecessors) {
  // The cast of a null pointer gives null, so a missing plan fails both tests and ends at the
  // throw below.
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) {
    return map_pot_steps(*pot, map_step, skip_foreign_predecessors);
  }
  // Time-triggered steps have no precedences to carry over, so skip_foreign_predecessors plays no
  // part in this case.
  if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) {
    return map_time_triggered_steps(*tt, map_step);
  }
  throw InternalError(unknown_kind_message);
}

std::shared_ptr<TimeTriggeredPlan> map_time_triggered_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan,
    const std::function<std::shared_ptr<ActionImpl>(const std::shared_ptr<ActionImpl>&)>& forward,
    const std::string& null_plan_message) {
  // Must come before the dereference in the call below.
  if (!plan) throw InternalError(null_plan_message);
  return map_time_triggered_steps(*plan, [&forward](const StepImage& step) {
    // Starts from an empty record rather than a copy of `step`: the instance and the
    // post-condition stay null because they are not filled in.
    StepImage image;
    image.action = forward(step.action);
    image.parameters = step.parameters;
    image.has_duration = step.has_duration;
    image.duration = step.duration;
    return image;
  });
}

StepImageMapping image_mapping(const BasicTransformer::StepMapping& map_step,
                               std::function<Node*(Node*)> map_post_condition) {
  // Both functions are captured by value, so the returned mapping can outlive the arguments it was
  // made from.
  return [map_step, map_post_condition](const StepImage& step) {
    // Copying the whole step first is what keeps the duration, its flag and an unmapped
    // post-condition; the lines below overwrite only what the mappings produce.
    StepImage image = step;
    std::tie(image.instance, image.action, image.parameters) =
        map_step(step.instance, step.action, step.parameters);
    // The test on `map_post_condition` also prevents calling an empty std::function, which would
    // throw.
    if (map_post_condition && step.post_condition != nullptr) {
      image.post_condition = map_post_condition(step.post_condition);
    }
    return image;
  };
}

// The result refers into `table`: it survives later insertions, but not the removal of the entry
// or the end of the table.
const std::shared_ptr<ActionImpl>& table_image(const ActionTable& table,
                                               const std::shared_ptr<ActionImpl>& action,
                                               const char* unknown_action_message) {
  auto found = table.find(action);
  if (found == table.end()) throw InternalError(unknown_action_message);
  return found->second;
}

std::shared_ptr<TimeTriggeredPlan> map_time_triggered_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan, const ActionTable& table,
    const char* unknown_action_message, const std::string& null_plan_message) {
  return map_time_triggered_forward(
      plan,
      [&](const std::shared_ptr<ActionImpl>& action) {
        return table_image(table, action, unknown_action_message);
      },
      null_plan_message);
}

std::vector<BasicTransformer::CandidateStep> forward_candidates(
    const ActionTable& table, const std::shared_ptr<ActionImpl>& action,
    std::vector<Node*> parameters) {
  auto found = table.find(action);
  // Unlike in table_image, an unknown action is no error: the caller still gets one candidate and
  // has to test its action for null.
  std::shared_ptr<ActionImpl> image = found == table.end() ? nullptr : found->second;
  return {BasicTransformer::CandidateStep(nullptr, std::move(image), std::move(parameters),
                                          nullptr)};
}

}  // namespace model
}  // namespace ridaz
