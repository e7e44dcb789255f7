#pragma once

#include <memory>
#include <vector>

#include "planners/classical/all_values_evaluator.hpp"
#include "planners/classical/classical_action.hpp"
#include "planners/classical/fact_layers.hpp"
#include "planners/classical/heuristic.hpp"

namespace ridaz {

// The max relaxation over value sets: each fluent holds the set of values it
// may take, every action whose condition may hold adds the values its
// effects may assign, and the estimate is the number of layers after which
// every goal may hold, or -1 when the sets stop growing first.
class HMax : public Heuristic {
 public:
  // A fluent whose type bounds nothing and an effect that keeps producing
  // new values (an increment) would grow the sets forever. The exploration
  // stops at this many layers and answers the count reached: a large value,
  // but not a dead end, since the goals may still be reachable.
  static constexpr unsigned long kLayerCap = 1000;

  // The interpretation is held by reference and must outlive the heuristic;
  // goals and actions are copied.
  HMax(Environment& env, Interpretation const& interpretation, std::vector<Node*> const& goals,
       std::vector<ClassicalAction> const& actions);
  ~HMax() override;

  double operator()(SearchState const& state) override;
  // The state's own values, one per fluent.
  virtual AssignmentMap initial_assignments(SearchState const& state);

  std::vector<Node*> const& goals() const { return goals_; }
  Interpretation const& interpretation() const { return interpretation_; }

  // The number of values of the map, over all fluents.
  unsigned long get_num_assignments(AssignmentMap& map) const;
  // Whether the condition may hold: two or more values, or the true one.
  bool can_be_true(AllValuesEvaluator& evaluator, Node* condition) const;
  // Whether every condition may hold (true for none).
  bool can_be_true(AllValuesEvaluator& evaluator, std::vector<Node*> const& conditions) const;
  // The values reachable from the state, explored in place up to a
  // fixpoint or until the goals may hold; no layer count.
  AssignmentMap assignments(SearchState const& state);

 protected:
  // Adds to `target` the values the action's effects may assign under the
  // evaluator. With `own_value_widens`, an effect that assigns a fluent its
  // own value adds every value the action may give that fluent instead.
  void apply_action(ClassicalAction& action, AllValuesEvaluator& evaluator, AssignmentMap& target,
                    bool own_value_widens);

  Interpretation const& interpretation_;
  std::vector<Node*> goals_;
  std::vector<ClassicalAction> actions_;
  // The numbered fact layers start from the state's values and from those
  // of the references below; a subclass whose initial_assignments() adds
  // other values turns them off.
  bool fact_layers_allowed_ = true;
  // The boolean references beyond the state's slots that
  // initial_assignments() gives values (none by default).
  virtual std::vector<Node*> extra_references() const;
  // Of those, the facts (from layers.extra_fact()) that hold in the
  // state's initial_assignments(); and how many values they give in all,
  // facts or not.
  virtual unsigned long extra_facts(SearchState const& state, FactLayers const& layers,
                                    std::vector<std::uint32_t>& out);

 private:
  // Adds to target[reference] the values the action's predicates give it.
  void add_predicate_values(ClassicalAction& action, Node* reference, AssignmentMap& target);
  void log_cap() const;
  // The estimate from the value sets.
  double value_set_layers(SearchState const& state);

  Node* const true_;
  // The layers over numbered facts, made on the first estimate when the
  // goals and actions allow it; the value sets serve otherwise.
  std::unique_ptr<FactLayers> facts_;
  bool facts_tried_ = false;
  std::vector<std::uint32_t> extra_scratch_;

 public:
  // Whether the estimates come from the numbered fact layers (known after
  // the first estimate).
  bool uses_fact_layers() const { return facts_ != nullptr; }
};

}  // namespace ridaz
