#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compilers/basic_transformer.hpp"

namespace ridaz {
namespace model {

// Turns a flat, ground temporal problem into an instantaneous relaxation for
// the temporal heuristics. Every action becomes a chain of phase actions:
// the first checks what the action needs to open, then one per later event
// of the action as the temporal planner lays them out (each condition
// group, each effect group), chained by boolean phase fluents: phase k
// applies only while the action's k-th phase fluent is true, and passes the
// turn to the next phase, the last back to the first. Timed effects of the problem after
// time 0 become actions of their own. The relaxation is only computed: no
// plan is mapped through it.
class TemporallyAwareRelaxer : public BasicTransformer {
 public:
  using ActionPtr = std::shared_ptr<ActionImpl>;
  // Source action -> phase number (1 .. N) -> reference of its phase fluent.
  using PhaseFluentTable = std::unordered_map<ActionPtr, std::unordered_map<unsigned long, Node*>>;
  // Source action -> its phase actions, phase 1 first.
  using PhaseActionTable = std::unordered_map<ActionPtr, std::vector<ActionPtr>>;
  // Source action -> its statements that mention its duration, which no
  // phase action holds; only actions with some.
  using DurationStatementTable = std::unordered_map<ActionPtr, std::vector<Node*>>;

  explicit TemporallyAwareRelaxer(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~TemporallyAwareRelaxer() override;

  // Every map operation raises InternalError.
  RIDAZ_TRANSFORMER_OVERRIDES;

  const PhaseFluentTable& get_new_fluent() const noexcept { return new_fluent_; }
  const PhaseActionTable& get_new_action() const noexcept { return new_action_; }
  const DurationStatementTable& get_duration_statements() const noexcept {
    return duration_statements_;
  }

  // The name of a new phase action of `action`: its name followed by the
  // counter.
  const std::string& get_action_fresh_name(const ActionPtr& action);

 private:
  class Run;

  int counter_ = 0;
  std::unordered_set<std::string> used_names_;
  PhaseFluentTable new_fluent_;
  PhaseActionTable new_action_;
  DurationStatementTable duration_statements_;
};

// The phase of an open action of `phases` phases with `pending` events still
// to happen: phases - pending + 1, kept within [1, phases]. The phases after
// the first follow the temporal planner's events of the action one for one,
// in its order (by time, conditions before effects, then by the interval's
// text); a count beyond them is read as the idle phase.
unsigned long phase_of_open_action(unsigned long phases, unsigned long pending);

}  // namespace model
}  // namespace ridaz
