#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ridaz {

class Node;
class Plan;
class POTPlan;
class TimeTriggeredPlan;

namespace model {

class ActionImpl;
class InstanceImpl;
class ProblemInstanceImpl;

// The interface of every problem compiler: build a problem without some
// feature, and translate plans and steps between it and the source problem.
// Drive it as: construct on the source problem; if `result_problem` is empty
// call do_computation(); read `result_problem`.
//
// A compiler declares the whole interface with RIDAZ_TRANSFORMER_OVERRIDES
// (below) and says beside it what its operations do differently.
class BasicTransformer {
 public:
  // A step of one of the two problems: who performs it (empty for a
  // top-level action), the action and one constant argument per parameter.
  using Step =
      std::tuple<std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>>;
  // A candidate image of a source step, with the condition on the step's
  // duration under which it applies (null: always).
  using CandidateStep = std::tuple<std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>,
                                   std::vector<Node*>, Node*>;
  using StepMapping = std::function<Step(std::shared_ptr<InstanceImpl> const& instance,
                                         std::shared_ptr<ActionImpl> const& action,
                                         std::vector<Node*> const& parameters)>;

  explicit BasicTransformer(std::shared_ptr<ProblemInstanceImpl> const& problem);
  virtual ~BasicTransformer();

  // A plan of the result problem as a plan of the source problem.
  virtual std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const = 0;
  virtual Step map_back(std::shared_ptr<InstanceImpl> instance,
                        std::shared_ptr<ActionImpl> action,
                        std::vector<Node*> parameters) const = 0;
  virtual std::vector<CandidateStep> map_forward(std::shared_ptr<InstanceImpl> instance,
                                                 std::shared_ptr<ActionImpl> action,
                                                 std::vector<Node*> parameters) const = 0;
  virtual std::shared_ptr<TimeTriggeredPlan> map_forward(
      std::shared_ptr<TimeTriggeredPlan> plan) const = 0;
  // Builds the result problem; called once, while the result is empty.
  virtual void do_computation() = 0;

  std::shared_ptr<ProblemInstanceImpl> result_problem;
  std::shared_ptr<ProblemInstanceImpl> source_problem;

 protected:
  // Plan mapping shared by the compilers. Each builds a new plan on the
  // given plan's environment with every step replaced by `map_step`'s image
  // and everything else (times, delays, durations, post-conditions,
  // precedences, order of simultaneous steps) kept; the given plan is left
  // as it is. `map_step` raises the compiler's own error for an action it
  // does not know.
  static std::shared_ptr<POTPlan> map_pot_plan(POTPlan const& plan, StepMapping const& map_step);
  static std::shared_ptr<TimeTriggeredPlan> map_time_triggered_plan(
      TimeTriggeredPlan const& plan, StepMapping const& map_step);
  // Dispatches on the plan's kind; any other kind, or no plan, raises
  // InternalError with `unknown_kind_message`.
  static std::shared_ptr<Plan> map_plan(std::shared_ptr<Plan> const& plan,
                                        StepMapping const& map_step,
                                        std::string const& unknown_kind_message);
  // map_plan through this compiler's own map_back of a step: the whole of
  // map_back of a plan for most compilers.
  std::shared_ptr<Plan> map_plan_back(std::shared_ptr<Plan> const& plan,
                                      std::string const& unknown_kind_message) const;

  // The texts of the operations a compiler does not offer.
  [[noreturn]] static void raise_not_supported();
  [[noreturn]] static void raise_not_implemented();
};

// The overrides of every compiler: the two map_back operations, the two
// map_forward operations and do_computation.
#define RIDAZ_TRANSFORMER_OVERRIDES                                                           \
  std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const override;                  \
  Step map_back(std::shared_ptr<InstanceImpl> instance, std::shared_ptr<ActionImpl> action,   \
                std::vector<Node*> parameters) const override;                                \
  std::vector<CandidateStep> map_forward(std::shared_ptr<InstanceImpl> instance,              \
                                         std::shared_ptr<ActionImpl> action,                  \
                                         std::vector<Node*> parameters) const override;       \
  std::shared_ptr<TimeTriggeredPlan> map_forward(std::shared_ptr<TimeTriggeredPlan> plan)     \
      const override;                                                                         \
  void do_computation() override

}  // namespace model
}  // namespace ridaz
