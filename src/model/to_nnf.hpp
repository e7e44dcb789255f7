#pragma once

#include "model/env_object.hpp"
#include "model/node.hpp"

namespace ridaz {
namespace model {

// Negation normal form: negations pushed down to the atoms, implications and
// equivalences removed.
class ToNNF : public EnvObject {
 public:
  explicit ToNNF(Environment& env);
  ~ToNNF() override;

  Node* operator()(Node* e) const;
  // The form of e when `positive` holds, of not(e) otherwise.
  Node* recursive_conversion(Node* e, bool positive) const;
};

}  // namespace model
}  // namespace ridaz
