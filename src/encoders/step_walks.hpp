#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "encoders/dur_simplifier.hpp"
#include "model/env_object.hpp"

namespace ridaz {

class Node;

// The validator's walks of an action's expressions for one step after
// another: each anchor and parameter becomes the step's value, as the
// validator's simplifier does. A walk reads its step only through the
// anchors and parameters in the expression, so it is kept, across steps and
// plans, under the expression and their values: the duration constraint of
// a step, whose tolerance makes it the costliest walk, is walked once per
// duration. An expression that reads the start or the end, which differ
// from step to step, is walked afresh.
class StepWalks : EnvObject {
 public:
  using Map = std::unordered_map<Node*, Node*>;

  StepWalks(Environment& env, rational const& tolerance);
  ~StepWalks() override;

  // The next step, by the values of its anchors and parameters.
  void set_step(Map values);
  // The expression walked for the current step.
  Node* operator()(Node* expression);

 private:
  struct KeyHash {
    std::size_t operator()(std::vector<Node*> const& key) const noexcept;
  };

  // The anchors and parameters the expression holds, in a fixed order;
  // empty, with `fresh` set, when it holds the start or the end.
  struct Reads {
    std::vector<Node*> nodes;
    bool fresh = false;
  };
  Reads const& reads(Node* expression);

  Map step_;
  DurSimplifier walk_;  // reads `step_` in place
  std::unordered_map<Node*, Reads> reads_;
  std::unordered_map<std::vector<Node*>, Node*, KeyHash> walked_;
  std::vector<Node*> key_;  // the key being looked up, reused
};

}  // namespace ridaz
