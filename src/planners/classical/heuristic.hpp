#pragma once

#include <unordered_map>

#include "model/env_object.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

class SearchState;

// Ground fluent reference -> its slot in a search state's value vector.
using Interpretation = std::unordered_map<Node*, unsigned long>;

// The estimate of the remaining cost of a state. The relaxations answer 0
// for a state that satisfies the goals and -1 for one from which the goals
// cannot be reached; the searches drop states with negative or NaN values.
class Heuristic : public EnvObject {
 public:
  explicit Heuristic(Environment& env) noexcept : EnvObject(env) {}
  ~Heuristic() override;

  virtual double operator()(SearchState const& state) = 0;
  // The option "weight", read on every call so that a change applies at
  // once. Searches rank a state by weight * estimate + (1 - weight) * g.
  virtual double weight() const;
};

}  // namespace ridaz
