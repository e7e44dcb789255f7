#pragma once

#include <memory>

#include "model/walkers/expression_walker.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/smt/smt_factory.hpp"

namespace ridaz {

class SmtPlanner;

namespace model {
class ActionImpl;
class ExpressionFactory;
}  // namespace model

// Translates model expressions into formulas over the SMT planner's step
// variables, for one placement: the action the expression belongs to (none
// for problem-level expressions), the state its fluents read, the step at
// which the action occurs, the state that application arguments read, the
// horizon and whether the encoding has the abstract step.
class ToSmtWalker : public model::ExpressionWalker<Node*> {
 public:
  ToSmtWalker(SmtPlanner& planner, Environment& env, smt::SmtFactory& smt_factory,
              std::shared_ptr<model::ActionImpl> action, unsigned long state_step,
              unsigned long occurrence_step, unsigned long argument_step, unsigned long horizon,
              bool abstract_step);
  ~ToSmtWalker() override;

#define RIDAZ_TO_SMT_WALK(name) Node* name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_TO_SMT_WALK)
#undef RIDAZ_TO_SMT_WALK

  SmtPlanner& planner;
  model::ExpressionFactory& expr_factory;
  mutable model::ExpressionFreeVars free_vars;
  smt::SmtFactory& smt_factory;
  const std::shared_ptr<model::ActionImpl> action;
  const unsigned long state_step;
  const unsigned long occurrence_step;
  const unsigned long argument_step;
  const unsigned long horizon;
  const bool abstract_step;

 private:
  // Operand i's formula, never null: a null one (an interval or contains
  // node out of place) is refused rather than handed to a formula maker.
  Node* operand(Node* n, std::size_t i) const;
  template <class Make>
  Node* fold(Node* n, Node* neutral, Make make) const;
  std::vector<Node*> arguments(Node* n) const;
  // The last concrete time point t(h-1), refused for a horizon of 0.
  Node* last_time_point() const;
};

}  // namespace ridaz
