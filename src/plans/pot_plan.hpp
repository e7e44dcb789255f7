#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/numbers.hpp"
#include "plans/named_objects.hpp"
#include "plans/plan.hpp"

namespace ridaz {

// One step of a partial-order temporal plan. It is released at time 0 when
// it has no predecessors, otherwise once they have all ended, and starts
// `delay` after its release.
struct POTStep {
  // A step of a durative action.
  POTStep(unsigned long id, rational const& delay, std::shared_ptr<model::ActionImpl> action,
          std::vector<Node*> const& parameters, rational const& duration, Node* post_condition,
          std::shared_ptr<model::InstanceImpl> instance);
  // A step without a duration: duration 0, has_duration false.
  POTStep(unsigned long id, rational const& delay, std::shared_ptr<model::ActionImpl> action,
          std::vector<Node*> const& parameters, Node* post_condition,
          std::shared_ptr<model::InstanceImpl> instance);

  rational delay;
  std::shared_ptr<model::ActionImpl> action;
  std::vector<Node*> parameters;
  rational duration;
  bool has_duration;
  Node* post_condition;  // may be null; carried along, never printed
  unsigned long id;      // from 1 within its plan
  std::shared_ptr<model::InstanceImpl> instance;  // empty for a top-level action
  // The objects the parameters name, kept for the step's text.
  NamedObjects named_objects;
};

// Steps and precedences. Both containers hash steps by address, so every
// walk over them visits steps in an order unrelated to their ids.
//
// Invariant: every step of `steps` has an entry in `predecessors`, and every
// key and predecessor is a step of `steps`. Code that fills the containers
// directly must keep it.
class POTPlan : public Plan {
 public:
  using StepPtr = std::shared_ptr<POTStep>;
  using StepSet = std::unordered_set<StepPtr>;

  explicit POTPlan(Environment& env);
  // Copies a partial-order plan or converts a time-triggered one; defined
  // with the plan conversions.
  explicit POTPlan(std::shared_ptr<Plan> plan);
  ~POTPlan() override;

  // Makes a step numbered size() + 1, with no predecessors, and returns it.
  StepPtr add_step(rational const& delay, std::shared_ptr<model::ActionImpl> action,
                   std::vector<Node*> const& parameters, rational const& duration,
                   Node* post_condition, std::shared_ptr<model::InstanceImpl> instance);
  StepPtr add_step(rational const& delay, std::shared_ptr<model::ActionImpl> action,
                   std::vector<Node*> const& parameters, Node* post_condition,
                   std::shared_ptr<model::InstanceImpl> instance);

  // `before` must end before `after` starts. InternalError when either step
  // is not in the plan; the plan is then unchanged.
  void add_precedence(StepPtr before, StepPtr after);

  // InternalError for a step without an entry.
  StepSet const& get_predecessors(StepPtr const& step) const;

  // The steps by ascending id. Plan texts, conversions and the compilers'
  // mappings walk steps in this order, so a plan reads the same from run to
  // run and keeps its ids when it is mapped.
  std::vector<StepPtr> steps_by_id() const;

  // The steps not in `done` whose predecessors are all in `done`.
  std::vector<StepPtr> schedulable_steps(StepSet done) const;

  std::size_t size() const override;
  std::string kind() const override;
  std::ostream& print(std::ostream& os) const override;

  StepSet steps;
  std::unordered_map<StepPtr, StepSet> predecessors;

 private:
  StepPtr insert_step(StepPtr step);
};

}  // namespace ridaz
