/*
 * Holds the plan translation that compilers share, so that a compiler need only say how one step
 * is mapped. map_plan finds the plan's kind and passes it to the mapper for that kind, which
 * adapts the step callback with image_mapping and leaves the walk to the step image helpers.
 * map_plan_back enters the same path with the compiler's own step translation as the callback.
 */
#include "compilers/basic_transformer.hpp"

#include "compilers/step_image.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

// result_problem starts empty, which tells the driver that do_computation() is still to be called.
BasicTransformer::BasicTransformer(std::shared_ptr<ProblemInstanceImpl> const& problem)
    : source_problem(problem) {}

BasicTransformer::~BasicTransformer() = default;

std::shared_ptr<POTPlan> BasicTransformer::map_pot_plan(POTPlan const& plan,
                                                        StepMapping const& map_step) {
  return map_pot_steps(plan, image_mapping(map_step));
}

std::shared_ptr<TimeTriggeredPlan> BasicTransformer::map_time_triggered_plan(
    TimeTriggeredPlan const& plan, StepMapping const& map_step) {
  return map_time_triggered_steps(plan, image_mapping(map_step));
}

std::shared_ptr<Plan> BasicTransformer::map_plan(std::shared_ptr<Plan> const& plan,
                                                 StepMapping const& map_step,
                                                 std::string const& unknown_kind_message) {
  // Casting an empty pointer gives an empty pointer, so a missing plan fails both tests and
  // reaches the throw.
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
        // The three arguments select the virtual overload for a step, not the one for a plan, so a
        // compiler may implement its plan overload through map_plan_back without calling itself.
        return map_back(instance, action, parameters);
      },
      unknown_kind_message);
}

void BasicTransformer::raise_not_supported() { throw InternalError("Not supported!"); }

void BasicTransformer::raise_not_implemented() { throw InternalError("Not implemented yet!"); }

}  // namespace model
}  // namespace ridaz
