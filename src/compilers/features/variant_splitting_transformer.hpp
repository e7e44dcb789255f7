#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/features/action_variant_table.hpp"

namespace ridaz {
namespace model {

class ActionCostTable;

// A compiler that replaces some actions of a flat problem by variants over
// ranges of their duration: it records them in `variants_`, maps plans
// through that table, and names the variants from one counter. What
// differs between such compilers is when the names the source declares are
// taken, which a compiler decides in take_pending_names().
class VariantSplittingTransformer : public BasicTransformer {
 public:
  ~VariantSplittingTransformer() override;

  // Plans go back through `variants_` and forward through its guards.
  std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const override;
  Step map_back(std::shared_ptr<InstanceImpl> instance, std::shared_ptr<ActionImpl> action,
                std::vector<Node*> parameters) const override;
  std::vector<CandidateStep> map_forward(std::shared_ptr<InstanceImpl> instance,
                                         std::shared_ptr<ActionImpl> action,
                                         std::vector<Node*> parameters) const override;
  std::shared_ptr<TimeTriggeredPlan> map_forward(
      std::shared_ptr<TimeTriggeredPlan> plan) const override;

  // The name of a new variant of `action`: its name followed by the counter.
  const std::string& get_action_fresh_name(const std::shared_ptr<ActionImpl>& action);

  // Result action <-> source action, with the variants' duration guards.
  ActionVariantTable variants_;

 protected:
  explicit VariantSplittingTransformer(const std::shared_ptr<ProblemInstanceImpl>& problem);

  // Takes, before a variant is named, the names the compiler has not taken
  // yet: declaring them all up front costs a ground problem a set of its
  // names that most runs never read.
  virtual void take_pending_names() = 0;
  // Adds the names the source declares to those taken: variants avoid them,
  // since its fluents, constants and types stay in the result, and so may
  // some of its actions.
  void take_declared_names();

  // The source problem with `actions` in place of its own and the action
  // costs `costs` recorded: its other declarations, expressions, label
  // orderings and other metrics as they are.
  std::shared_ptr<ProblemInstanceImpl> make_result_problem(
      std::vector<std::shared_ptr<ActionImpl>> actions, const ActionCostTable& costs) const;

  int counter_ = 0;
  std::unordered_set<std::string> used_names_;
};

}  // namespace model
}  // namespace ridaz
