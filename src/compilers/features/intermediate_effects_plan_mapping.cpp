// Plans of a problem compiled by the intermediate-effects compiler, mapped
// back to one step per occurrence of a source action.

#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/features/intermediate_effects_compiler.hpp"
#include "compilers/plan_rewriting.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/number_value.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace model {

// Turns a plan of the compiled problem into one of the source problem. A step whose action is in
// source_actions gives a new step; one in merged_actions gives none and is attributed to an
// earlier step. In map_pot that attribution carries over precedences, in map_tt it serves to
// measure durations that are not constant.
class IntermediateEffectsCompiler::PlanMapping {
 public:
  explicit PlanMapping(const IntermediateEffectsCompiler& compiler)
      : ie_(compiler),
        f_(compiler.source_problem->env.expression_factory),
        simplify_(compiler.source_problem->env) {}

  // A null plan fails both casts and ends in the exception, like a plan of another kind.
  std::shared_ptr<Plan> map(const std::shared_ptr<Plan>& plan) {
    if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) return map_pot(*pot);
    if (auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)) return map_tt(*tt);
    throw InternalError("Unknown plan kind to be converted by intermediate effects compiler");
  }

 private:
  // An occurrence of a source action: the action and the step's arguments.
  using Occurrence = std::pair<ActionImpl*, std::vector<Node*>>;

  // The source action's duration, simplified; null when it has none.
  Node* duration_of(const ActionImpl& action) {
    Node* duration = nullptr;
    // compile_action refuses a source action with two duration assignments, so at most one is
    // found and the loop needs no early exit.
    for (Node* e : action.expressions) {
      Node* assignment = f_.is_temporal_expression(e) ? e->child(1) : e;
      if (f_.is_assign(assignment) && f_.is_duration_anchor(assignment->child(0))) {
        duration = assignment->child(1);
      }
    }
    return duration == nullptr ? nullptr : simplify_(duration);
  }
  bool constant_value(Node* value, rational& out) const {
    std::optional<rational> const read = number_value(f_, value);
    // `out` stays untouched when the value is not a number; map_tt then measures the duration
    // instead.
    if (read) out = *read;
    return read.has_value();
  }

  Node* filter(Node* post_condition) const {
    if (post_condition == nullptr) return nullptr;
    // Answers false for a member about a chaining fluent, which the source problem does not
    // declare.
    return filter_post_condition(f_, post_condition, [this](Node* member) {
      Node* first = member->num_children > 0 ? member->child(0) : member;
      return ie_.generated_fluents.count(f_.get_fluent_from_reference(first)) == 0;
    });
  }

  const std::shared_ptr<ActionImpl>* source_of(const std::shared_ptr<ActionImpl>& action) const {
    auto found = ie_.source_actions.find(action);
    return found == ie_.source_actions.end() ? nullptr : &found->second;
  }
  const std::shared_ptr<ActionImpl>* merged_into(const std::shared_ptr<ActionImpl>& action) const {
    auto found = ie_.merged_actions.find(action);
    return found == ie_.merged_actions.end() ? nullptr : &found->second;
  }

  std::shared_ptr<POTPlan> map_pot(const POTPlan& plan) {
    auto result = std::make_shared<POTPlan>(plan.env);
    std::unordered_map<POTPlan::StepPtr, POTPlan::StepPtr> image;
    // The new steps of each occurrence by the id of the step they came from.
    std::map<Occurrence, std::map<unsigned long, POTPlan::StepPtr>> occurrences;
    const std::vector<POTPlan::StepPtr> steps = plan.steps_by_id();
    // The first pass creates the new steps, so that the second can look up both ends of a
    // precedence.
    for (const POTPlan::StepPtr& step : steps) {
      const std::shared_ptr<ActionImpl>* source = source_of(step->action);
      if (source == nullptr) continue;
      Node* duration = duration_of(**source);
      Node* post_condition = filter(step->post_condition);
      POTPlan::StepPtr made;
      rational value;
      if (duration == nullptr) {
        made = result->add_step(step->delay, *source, step->parameters, post_condition, nullptr);
      } else if (constant_value(duration, value)) {
        made = result->add_step(step->delay, *source, step->parameters, value, post_condition,
                                nullptr);
      } else {
        // Unlike map_tt, this path has no measured end to derive a duration from, so one that is
        // not constant is refused.
        InternalError error("Found a duration assignment forbidden: ");
        error << print_expression{duration};
        throw error;
      }
      image[step] = made;
      // Sorted by id, so that repeated runs with the same arguments stay apart. The arguments are
      // compared as Node pointers.
      occurrences[Occurrence(source->get(), step->parameters)][step->id] = made;
    }

    // The new step of a merged step: that of the nearest earlier first
    // piece of the same occurrence (none when there is no such piece).
    auto merged_image = [&](const POTPlan::StepPtr& step,
                            const std::shared_ptr<ActionImpl>& source) -> POTPlan::StepPtr {
      auto found = occurrences.find(Occurrence(source.get(), step->parameters));
      if (found == occurrences.end()) return nullptr;
      // Finds the largest id below the step's own: with first pieces at ids 1 and 8, a clip with
      // id 5 lands on 8 and goes back to 1. This relies on ids following the order of the runs.
      auto after = found->second.lower_bound(step->id);
      if (after == found->second.begin()) return nullptr;
      return std::prev(after)->second;
    };
    auto image_of = [&](const POTPlan::StepPtr& step, bool& known) -> POTPlan::StepPtr {
      auto own = image.find(step);
      known = true;
      if (own != image.end()) return own->second;
      if (const std::shared_ptr<ActionImpl>* source = merged_into(step->action)) {
        return merged_image(step, *source);
      }
      // `known` keeps two kinds of null apart: false means an action in neither table, true a
      // merged step with no first piece before it.
      known = false;
      return nullptr;
    };

    for (const POTPlan::StepPtr& step : steps) {
      bool known = false;
      POTPlan::StepPtr target = image_of(step, known);
      if (!known) {
        throw InternalError(
            "Found an action that is unknown to the intermediate effects compiler!");
      }
      for (const POTPlan::StepPtr& before : plan.get_predecessors(step)) {
        POTPlan::StepPtr mapped = image_of(before, known);
        // Precedences inside one occurrence map to a single step and vanish: A_s before A_c leaves
        // nothing, while B before A_e becomes B before A. An unknown predecessor is passed over
        // because it raises the error above when its own turn comes.
        if (!known || mapped == target) continue;
        // add_precedence refuses a step that is not in the new plan, a
        // missing image included.
        result->add_precedence(mapped, target);
      }
    }
    return result;
  }

  std::shared_ptr<TimeTriggeredPlan> map_tt(const TimeTriggeredPlan& plan) {
    auto result = std::make_shared<TimeTriggeredPlan>(plan.env);
    for (const auto& entry : plan.steps) {
      for (const TimeTriggeredPlan::StepPtr& step : entry.second) {
        const std::shared_ptr<ActionImpl>* source = source_of(step->action);
        if (source == nullptr) continue;
        rational duration;
        if (Node* value = duration_of(**source)) {
          // A constant duration comes from the source action, so shifts between pieces within a
          // clip do not show in it. Otherwise it is measured: a first piece starting at 2 whose
          // occurrence ends at 13 gives 11.
          if (!constant_value(value, duration))
            duration = occurrence_end(plan, *step) - step->start;
        }
        result->add_step(std::make_shared<TimeTriggeredStep>(step->start, *source, step->parameters,
                                                             duration, filter(step->post_condition),
                                                             nullptr));
      }
    }
    return result;
  }

  // The end of the occurrence that `first` starts: the latest end among
  // `first` and the later steps of its pieces and clips up to the next
  // first piece of the same action with the same arguments.
  rational occurrence_end(const TimeTriggeredPlan& plan, const TimeTriggeredStep& first) const {
    const std::shared_ptr<ActionImpl>& source = *source_of(first.action);
    // For an action that was copied uncut no later step qualifies, and this value is the result.
    rational end = first.start + first.duration;
    bool seen_first = false;
    // The scan begins at the instant `first` starts; `seen_first` passes over steps listed before
    // it at that same instant.
    for (auto it = plan.steps.lower_bound(first.start); it != plan.steps.end(); ++it) {
      for (const TimeTriggeredPlan::StepPtr& step : it->second) {
        if (step.get() == &first) {
          seen_first = true;
          continue;
        }
        if (!seen_first || step->parameters != first.parameters) continue;
        // The same first piece with the same arguments opens the next occurrence, so the steps
        // from here on are not counted.
        if (step->action == first.action) return end;
        const std::shared_ptr<ActionImpl>* merged = merged_into(step->action);
        // Steps are visited by start time, not by end time, so the maximum is kept rather than the
        // end of the last step met.
        if (merged != nullptr && *merged == source && step->start + step->duration > end) {
          end = step->start + step->duration;
        }
      }
    }
    return end;
  }

  const IntermediateEffectsCompiler& ie_;
  ExpressionFactory& f_;
  ExpressionSimplifier simplify_;
};

// Reads the tables that do_computation fills, so the compilation has to run first. Each call uses
// its own PlanMapping, and nothing carries over between plans.
std::shared_ptr<Plan> IntermediateEffectsCompiler::map_back(std::shared_ptr<Plan> plan) const {
  return PlanMapping(*this).map(plan);
}

}  // namespace model
}  // namespace ridaz
