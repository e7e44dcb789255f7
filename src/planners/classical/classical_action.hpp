#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {

struct Effect;

class Environment;

namespace model {
class ActionImpl;
class CheckContainsWalker;
class InstanceImpl;
class ProblemInstanceImpl;
struct SimulatedEffectImpl;
class TypeBase;

// The number of values of a finite-domain type among these instances: 2 for
// a boolean, the width of an integer range, 1 for a rational (only one-point
// ranges are finite), and for a user type the instances of exactly that type
// (not of its subtypes). InternalError "Found an undefined finite-domain
// type" for any other kind.
unsigned long domain_size(std::map<std::string, std::shared_ptr<InstanceImpl>> const& instances,
                          std::shared_ptr<TypeBase> const& type);

}  // namespace model

// The instantaneous view of one ground action, gathered once for the
// forward searches and the relaxation heuristics. A durative action becomes
// one step: each condition is read in the states its own effects before
// its time make (start effects, then later ones in time order), and of the
// assignments to one reference the last one stays, valued as its time
// finds the step's state. An assignment without a time happens at the
// start. Times that fall at one instant (the start and the end of a step
// of 0) are one time: a condition there reads the state before its
// effects, as does a condition over an interval that is one instant. No
// plan takes a step that assigns one reference twice at one instant; the
// planners keep such steps out (see StepDurations), and the view keeps the
// later one in the body. Nodes are interned, so every container here
// compares by identity.
//
// What the constructor gathers never changes afterwards, so copies share it:
// the heuristics each take their own list of the same actions (a relaxation
// holds hundreds of thousands), and a copy costs a reference count instead
// of a hash table per action. Only the cache of predicates_added() is the
// copy's own.
class ClassicalAction {
 public:
  using Dnf = std::vector<std::unordered_set<Node*>>;
  using EffectTable = std::unordered_map<Node*, std::shared_ptr<Effect>>;

  // What the views of many actions of one problem share while they are
  // made: the record of each assignment statement, made once however many
  // actions state it (the phase actions of a relaxation all hand their
  // turn on with the same few assignments), and the test for duration
  // constraints, whose answers per node hold for every action (one walker
  // per action spent most of its time filling and freeing its own table).
  // Records are only read after.
  class Reader {
   public:
    Reader();
    ~Reader();
    Reader(Reader const&) = delete;
    Reader& operator=(Reader const&) = delete;

   private:
    friend class ClassicalAction;
    // Whether the statement mentions the duration; made with the first
    // action read, from its environment.
    bool has_duration(Environment& env, Node* statement);
    // Statement -> (assigned application, record).
    std::unordered_map<Node*, std::pair<Node*, std::shared_ptr<Effect>>> effects_;
    std::unique_ptr<model::CheckContainsWalker> duration_test_;
  };

  // Which steps a view of an action whose duration is read from the state
  // stands for, where its steps of 0 read otherwise than its longer ones: a
  // step of 0 is one instant, where every condition reads the state before
  // the step's effects, and every effect's value too. `test`, when not
  // null, is the view's last condition: the one the duration passes in
  // those steps alone.
  struct Steps {
    bool of_zero;
    Node* test;
  };

  // InternalError for an action with parameters, a timed duration
  // constraint, one time point of it assigning one reference twice,
  // increase and decrease effects, and simulated and plain effects on one
  // fluent.
  ClassicalAction(std::shared_ptr<model::ProblemInstanceImpl> problem,
                  std::shared_ptr<model::ActionImpl> action);
  // The same, sharing the records of `reader` with the other actions read
  // through it; with `steps`, the view of those steps only.
  ClassicalAction(std::shared_ptr<model::ProblemInstanceImpl> problem,
                  std::shared_ptr<model::ActionImpl> action, Reader& reader,
                  Steps const* steps = nullptr);

  std::shared_ptr<model::ActionImpl> const& action() const { return body_->action; }
  double cost() const { return 1.0; }
  // The `true` constant without conditions, the condition itself with one,
  // their conjunction in body order with more.
  Node* condition() const { return body_->condition; }
  // Empty (no disjunct at all) for an action without conditions.
  Dnf const& dnf_condition() const { return body_->dnf; }
  std::vector<Node*> const& conditions() const { return body_->conditions; }
  // The literal leaves of the conditions, breadth first; duplicates stay.
  std::vector<Node*> const& predicates_conditions() const { return body_->predicate_conditions; }
  // Assigned reference -> its one assignment.
  EffectTable const& effects() const { return body_->effects; }
  std::vector<std::shared_ptr<model::SimulatedEffectImpl>> const& simulated_effects() const;

  // The predicates the action can make true: literals of boolean fluents,
  // equalities of user-typed fluents and, with `numeric_values`, of integer
  // and rational fluents too. The first non-empty answer is kept for the
  // life of the object and of its copies, whatever the flag asked later.
  std::unordered_set<Node*> const& predicates_added(bool numeric_values);

 private:
  struct Body {
    std::shared_ptr<model::ProblemInstanceImpl> problem;
    std::shared_ptr<model::ActionImpl> action;
    Node* condition = nullptr;
    Dnf dnf;
    std::vector<Node*> conditions;
    std::vector<Node*> predicate_conditions;
    EffectTable effects;
  };
  static void add_condition(Body& body, Node* condition);

  std::shared_ptr<Body const> body_;
  std::unordered_set<Node*> added_predicates_;
};

}  // namespace ridaz
