#pragma once

#include "model/expressions/node.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

class Environment;

namespace model {

// A ground condition that reads a constant application without a value may
// still be decided by its other parts, as the validator reads it:
// `[start] open(c) or conn(a, c)` holds wherever open(c) does. Such a
// condition is kept as the condition under which it is decided and holds,
// free of the missing value; a ground action dropped for it would leave out
// plans the validator accepts. An effect, or a time, that reads a missing
// value is never decided.
class DecidedCondition {
 public:
  explicit DecidedCondition(Environment& env);

  // The simplified ground `statement` without the constant applications
  // that have no value, or null when its value hangs on one of them.
  Node* operator()(Node* statement) const;

 private:
  // Whether `n` is a constant application without a value: in a simplified
  // ground expression every application with one has become its value.
  bool missing(Node* n) const;
  // A value of the constant's type to stand for one that is never read;
  // null for a type without a number or truth value to give.
  Node* stand_in(Node* application) const;

  Environment& env_;
  ExpressionSimplifier simplifier_;
};

}  // namespace model
}  // namespace ridaz
