#pragma once

#include <memory>

#include "core/errors.hpp"

namespace ridaz {

// Locks a weak reference to a model object, reporting a dead (or never set)
// object as an internal error instead of handing out a null pointer.
template <typename T>
std::shared_ptr<T> lock_weak(const std::weak_ptr<T>& weak) {
  std::shared_ptr<T> locked = weak.lock();
  if (!locked) throw InternalError("Trying to lock an expired weak_ptr!");
  return locked;
}

}  // namespace ridaz
