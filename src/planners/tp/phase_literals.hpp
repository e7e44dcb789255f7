#pragma once

// The phase fluents of a relaxation laid out for the evaluation of many
// states: the temporal heuristics set every action's phase fluents on every
// state they see, so the literals (and the negations, which the expression
// factory would otherwise intern again each time) are gathered once.

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/features/temporally_aware_relaxer.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
class ExpressionFactory;
}  // namespace model

namespace tp {

// Source action -> phase number (1 .. N) -> reference of its phase fluent.
using PhaseFluentTable = model::TemporallyAwareRelaxer::PhaseFluentTable;

class PhaseLiterals {
 public:
  struct Literal {
    Node* fluent;
    Node* negation;
    // Phase 1, the phase of an action that is not running.
    bool idle;
  };

  PhaseLiterals(model::ExpressionFactory& f, PhaseFluentTable const& table);

  // Every phase fluent of every action, in table order.
  std::vector<Literal> const& all() const noexcept { return literals_; }
  // The negation of a phase fluent of the table.
  Node* negation(Node* fluent) const { return negations_.at(fluent); }
  // (current phase fluent, phase-1 fluent) of an open action with `pending`
  // events still to happen. InternalError when the table lacks the action
  // or its map one of the two phases: a heuristic knows the phases of
  // every action the search may open.
  static std::pair<Node*, Node*> open_phase(PhaseFluentTable const& table,
                                            std::shared_ptr<model::ActionImpl> const& action,
                                            unsigned long pending);

 private:
  std::vector<Literal> literals_;
  std::unordered_map<Node*, Node*> negations_;
};

}  // namespace tp
}  // namespace ridaz
