#pragma once

#include "model/env_object.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// Negation normal form: negations pushed down to the atoms, implications and
// equivalences removed.
class ToNNF : public EnvObject {
 public:
  explicit ToNNF(Environment& env);
  ~ToNNF() override;

  // A condition that is its own form (see is_own_normal_form) comes back
  // as it is, without a walk.
  Node* operator()(Node* e) const;
  // Whether the form of the condition is the condition itself, made without
  // a new node: conjunctions and disjunctions over atoms and negated atoms.
  // The conversion rebuilds such a condition from the same nodes, which
  // interning hands back; most conditions of a ground relaxation are of
  // this shape. Anything else (equalities, which may be equivalences, and
  // conditions deeper than a small stack) is left to the conversion.
  static bool is_own_normal_form(Node* condition);
  // The form of e when `positive` holds, of not(e) otherwise.
  Node* recursive_conversion(Node* e, bool positive) const;
};

}  // namespace model
}  // namespace ridaz
