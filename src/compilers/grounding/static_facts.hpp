#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/expressions/node.hpp"
#include "plans/assigned_fluents.hpp"

namespace ridaz {
namespace model {

class ExpressionFactory;
class FluentImpl;
class ProblemInstanceImpl;

// The facts of a flat problem that no action changes: the applications of
// fluents that no action, simulated effect or timed effect assigns, with
// the values the problem gives them at the start. A condition that needs one
// of them with another value can never hold, so a ground action with such a
// condition never applies. The planners drop these actions after grounding;
// the grounder, told of them, need not make them at all.
class StaticFacts {
 public:
  // Which conditions count: those tested when the action opens (at its
  // start, or over an interval closed at its start), which is when the
  // temporal planners refuse an action; or every condition, as the
  // instantaneous view of the classical planners reads them.
  enum class Conditions { AT_OPENING, ANY };

  StaticFacts(ExpressionFactory& factory, const ProblemInstanceImpl& problem, Conditions which);
  // Static per application instead: the applications with a start value
  // that neither `assigned` (what the actions assign) nor the problem's own
  // later statements assign.
  StaticFacts(ExpressionFactory& factory, const ProblemInstanceImpl& problem, Conditions which,
              const std::unordered_set<Node*>& assigned);

  // Whether a ground statement of an action body is a counted condition one
  // of whose literals (the whole body, or an operand of a conjunction)
  // contradicts the start value of a static application: p with p false at
  // the start, or not p with p true.
  bool denies(Node* statement) const;
  // No static application has a start value: nothing is ever denied.
  bool empty() const noexcept { return start_values_.empty(); }

  // Adds to `targets` what the statement assigns: the left side of every
  // assignment, increase and decrease in it, at any depth.
  static void collect_assigned(ExpressionFactory& factory, Node* statement,
                               std::unordered_set<Node*>& targets);
  // The same targets appended in the order they are met, a target assigned
  // twice twice: for a caller that only notes each one somewhere, a set
  // filled and cleared per statement cost a node allocation per target.
  static void collect_assigned(ExpressionFactory& factory, Node* statement,
                               std::vector<Node*>& targets);
  // What the actions, their simulated effects and the problem's timed
  // effects (not its start values) of a ground problem assign: what the
  // search state layout needs to know of the effects.
  static AssignedFluents assigned_fluents(ExpressionFactory& factory,
                                          const ProblemInstanceImpl& problem);

 private:
  bool counted(Node* interval) const;
  bool contradicts(Node* literal) const;

  ExpressionFactory& f_;
  const Conditions which_;
  Node* const true_;
  Node* const false_;
  // Start values of the applications of fluents no one assigns.
  std::unordered_map<Node*, Node*> start_values_;
};

}  // namespace model
}  // namespace ridaz
