#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "core/numbers.hpp"

namespace ridaz {

class Node;
class Plan;
class POTPlan;
class TimeTriggeredPlan;

namespace model {

class ActionImpl;
class InstanceImpl;

// One step of a plan as the compilers rewrite it: everything but its place
// in the plan (start time, delay, precedences), which the mapping keeps.
// Compilers differ in what they keep of the duration, the post-condition
// and the instance, so the whole record goes through their step mapping.
struct StepImage {
  std::shared_ptr<InstanceImpl> instance;
  std::shared_ptr<ActionImpl> action;
  std::vector<Node*> parameters;
  bool has_duration = false;
  rational duration;
  Node* post_condition = nullptr;
  // The step has no image: it is left out, with the precedences that
  // mention it (a compiler's own bookkeeping steps).
  bool dropped = false;
};

using StepImageMapping = std::function<StepImage(const StepImage& step)>;

// A new plan of the same kind on the plan's environment, with every step
// replaced by its image and the start times, delays, precedences and the
// order of simultaneous steps kept. Steps of a partial-order plan are
// renumbered from 1 in the order of their ids, dropped steps taking no
// number. Any other kind of plan, or none, raises InternalError with
// `unknown_kind_message`. With `skip_foreign_predecessors`, a predecessor
// that is not a step of the plan is left out instead of being reported by
// add_precedence.
std::shared_ptr<Plan> map_plan_steps(const std::shared_ptr<Plan>& plan,
                                     const StepImageMapping& map_step,
                                     const std::string& unknown_kind_message,
                                     bool skip_foreign_predecessors = false);

// The partial-order case of map_plan_steps.
std::shared_ptr<POTPlan> map_pot_steps(const POTPlan& plan, const StepImageMapping& map_step,
                                       bool skip_foreign_predecessors = false);

// The time-triggered case of map_plan_steps.
std::shared_ptr<TimeTriggeredPlan> map_time_triggered_steps(const TimeTriggeredPlan& plan,
                                                            const StepImageMapping& map_step);

// The forward image of a time-triggered plan that most compilers share: each
// step with the action `forward` gives for it, the same parameters and the
// same duration (or none), without post-condition or instance. A null plan
// raises InternalError with `null_plan_message`.
std::shared_ptr<TimeTriggeredPlan> map_time_triggered_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan,
    const std::function<std::shared_ptr<ActionImpl>(const std::shared_ptr<ActionImpl>&)>& forward,
    const std::string& null_plan_message);

// A step mapping of the transformer interface as an image mapping: instance,
// action and parameters come from `map_step`; a set post-condition goes
// through `map_post_condition` when one is given; the rest is kept.
StepImageMapping image_mapping(const BasicTransformer::StepMapping& map_step,
                               std::function<Node*(Node*)> map_post_condition = nullptr);

// A one-to-one correspondence of actions, as most compilers keep it between
// their source and result problems.
using ActionTable = std::unordered_map<std::shared_ptr<ActionImpl>, std::shared_ptr<ActionImpl>>;

// `table`'s image of `action`; InternalError `unknown_action_message` when it
// has none.
const std::shared_ptr<ActionImpl>& table_image(const ActionTable& table,
                                               const std::shared_ptr<ActionImpl>& action,
                                               const char* unknown_action_message);

// map_time_triggered_forward through a one-to-one table.
std::shared_ptr<TimeTriggeredPlan> map_time_triggered_forward(
    const std::shared_ptr<TimeTriggeredPlan>& plan, const ActionTable& table,
    const char* unknown_action_message, const std::string& null_plan_message);

// The forward image of one step through a one-to-one table: one candidate
// with the table's action (null for an action it does not know), the same
// parameters, no instance and no condition.
std::vector<BasicTransformer::CandidateStep> forward_candidates(
    const ActionTable& table, const std::shared_ptr<ActionImpl>& action,
    std::vector<Node*> parameters);

}  // namespace model
}  // namespace ridaz
