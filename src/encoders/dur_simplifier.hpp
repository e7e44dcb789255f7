#pragma once

#include <unordered_map>

#include "core/numbers.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

// The simplifier of the validator: every node whose value is a key of
// `substitutions` becomes the mapped node (anchors, parameters, fluent
// applications), and comparisons written directly against the duration get
// a tolerance of `epsilon`, so that a duration read back from a rounded
// schedule still meets an exact constraint. Strict comparisons, and those in
// which the duration is only part of an operand, stay exact.
class DurSimplifier : public model::ExpressionSimplifier {
 public:
  // `substitutions` is read in place and must outlive the walker; its owner
  // clears the memo whenever the mapped values change.
  DurSimplifier(Environment& env, std::unordered_map<Node*, Node*> const& substitutions,
                rational const& epsilon);
  ~DurSimplifier() override;

  Node* walk_equals(Node* n) const override;
  Node* walk_le(Node* n) const override;
  Node* walk_ge(Node* n) const override;
  // An assignment read by this walker is a test of equality, so that a
  // duration constraint written as `duration := c` is checked.
  Node* walk_assign(Node* n) const override;
  void do_memoize_value(Node* n, Node* value) const override;

 private:
  bool on_duration(Node* n) const;

  std::unordered_map<Node*, Node*> const& substitutions;
  rational epsilon;
};

}  // namespace ridaz
