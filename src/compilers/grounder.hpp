#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/ground_tables.hpp"

namespace ridaz {
namespace model {

// Replaces every action of a flat problem by one action per combination of
// values of its finite-domain parameters, with the values substituted and
// simplified in, dropping (when pruning) the combinations that can never
// apply; on request it grounds the top-level fluents and constants too.
// Ground objects are named after their lifted object, "_" and a counter.
class Grounder : public BasicTransformer {
 public:
  Grounder(const std::shared_ptr<ProblemInstanceImpl>& problem, bool ground_fluents,
           bool prune_actions);
  ~Grounder() override;

  RIDAZ_TRANSFORMER_OVERRIDES;

  // The tables that do_computation fills and the mappings read.
  const ActionBackTable& action_back_table() const noexcept { return action_back_; }
  const ActionForwardTable& action_forward_table() const noexcept { return action_forward_; }
  const FluentGroundTable& fluent_table() const noexcept { return fluents_; }
  const ConstantGroundTable& constant_table() const noexcept { return constants_; }
  // Reference to a ground fluent -> the lifted fluent applied to its values.
  const std::unordered_map<Node*, Node*>& fluent_reference_table() const noexcept {
    return fluent_references_;
  }

 private:
  class Run;

  // The lifted name, "_" and the counter, skipping names the source problem
  // already uses; the counter moves past the name taken.
  std::string fresh_name(const std::string& lifted, unsigned long& counter) const;
  // Whether a name of the source problem starts with `lifted` and "_": only
  // then can a fresh name be taken already (looking each one up is costly
  // when an action has many ground actions).
  bool names_start_with(const std::string& prefix) const;
  // The arguments of the lifted step of a ground step: stored values at the
  // finite-domain parameters, the ground step's arguments elsewhere.
  static std::vector<Node*> lifted_arguments(const GroundKey<ActionImpl>& origin,
                                             const std::vector<Node*>& arguments);

  const bool ground_fluents_;
  const bool prune_actions_;
  unsigned long action_counter_ = 0;
  unsigned long fluent_counter_ = 0;
  unsigned long constant_counter_ = 0;
  ActionBackTable action_back_;
  ActionForwardTable action_forward_;
  FluentGroundTable fluents_;
  ConstantGroundTable constants_;
  std::unordered_map<Node*, Node*> fluent_references_;
};

}  // namespace model
}  // namespace ridaz
