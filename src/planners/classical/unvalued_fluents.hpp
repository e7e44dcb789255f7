#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace ridaz {

class Environment;
class Node;

namespace model {
class ActionImpl;
class ProblemInstanceImpl;
}  // namespace model

// What the planners make of the fluent applications of a ground problem
// that have no initial value (`has_value` false), one rule for all:
// - one that the problem's own expressions read (goals, timed conditions,
//   the values and arguments of its assignments) is refused;
// - an action that reads one that nothing which may apply ever assigns can
//   never apply (an undefined function in PDDL): it is left out, and what
//   only it assigns counts as never assigned in turn, to a fixpoint. The
//   actions that no reachable state lets open (never_opening_actions) are
//   left out from the start;
// - one that an action left in reads is refused: something that may apply
//   also assigns it, and the reader might apply first;
// - one that is only assigned needs no value: a planner whose states hold
//   every application gives it a placeholder that nothing reads.
// "Reads" are conditions, durations, assigned values, the arguments of a
// target and the target of an increase or decrease.
//
// Meant for a rare question: the constructor first walks the problem once,
// as a planner must anyway, and looks no further when every application it
// uses has a value.
class UnvaluedFluents {
 public:
  // Refuses with InvalidParameterError naming the application, as
  // refuse_fluent_without_initial_value does.
  UnvaluedFluents(Environment& env, model::ProblemInstanceImpl const& problem,
                  std::function<bool(Node*)> const& has_value);

  // Whether every application the problem uses has a value: then the sets
  // below are empty and nothing is to be done.
  bool none() const { return none_; }
  // The actions no reachable state lets open.
  std::unordered_set<model::ActionImpl const*> const& never_opening() const { return never_opening_; }
  // The other actions that can never apply: they read an application
  // without a value that nothing which may apply assigns.
  std::unordered_set<model::ActionImpl const*> const& reading_no_value() const {
    return reading_no_value_;
  }
  // The actions of never_opening() that read an application without a
  // value: they never apply either way, and a planner that keeps the
  // actions no state lets open leaves these out all the same.
  std::unordered_set<model::ActionImpl const*> const& never_opening_reading_no_value() const {
    return never_opening_reading_no_value_;
  }
  // The applications without a value that only the actions which may apply,
  // or the problem's timed effects, assign, in the order first met.
  std::vector<Node*> const& only_assigned() const { return only_assigned_; }
  // The applications without a value that nothing which may apply assigns,
  // of those the problem uses, in the order first met.
  std::vector<Node*> const& never_assigned() const { return never_assigned_; }

  // The problem without the actions `left_out` and with a placeholder
  // initial value for each of only_assigned(): a value of its type that
  // nothing reads (false, zero or the bound nearest to it, the first
  // instance by name). Refuses an application whose type has none.
  std::shared_ptr<model::ProblemInstanceImpl> searched_problem(
      std::unordered_set<model::ActionImpl const*> const& left_out) const;

 private:
  Environment& env_;
  model::ProblemInstanceImpl const& problem_;
  bool none_ = true;
  std::unordered_set<model::ActionImpl const*> never_opening_;
  std::unordered_set<model::ActionImpl const*> reading_no_value_;
  std::unordered_set<model::ActionImpl const*> never_opening_reading_no_value_;
  std::vector<Node*> only_assigned_;
  std::vector<Node*> never_assigned_;
};

}  // namespace ridaz
