#pragma once

#include <memory>
#include <vector>

namespace ridaz {

class Node;

// The model objects that expressions name (instances, constants, fluents,
// parameters, actions), held strongly. Expressions name model objects only
// weakly, and a problem owns its objects; a plan step holds those of its
// parameters, so that the plan's text can still be printed once its
// problem is released.
class NamedObjects {
 public:
  NamedObjects() = default;
  explicit NamedObjects(std::vector<Node*> const& expressions);

  // False when an object named was already gone when these were collected.
  bool complete() const noexcept { return complete_; }

 private:
  template <typename T>
  void hold(std::weak_ptr<T> const& object);

  std::vector<std::shared_ptr<const void>> objects_;
  bool complete_ = true;
};

}  // namespace ridaz
