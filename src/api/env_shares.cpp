/*
 * Keeps shares of distinct environments, the first in its own field and later ones in a list, and
 * tells whether one environment or another whole set is covered.
 */
#include "api/env_shares.hpp"

#include "model/environment.hpp"

namespace ridaz {
namespace api {

void EnvShares::add(const std::shared_ptr<Environment>& env) {
  // Null and an environment already held add nothing, so none is stored twice.
  if (!env || holds(env.get())) return;
  if (!first_) {
    first_ = env;
  } else {
    rest_.push_back(env);
  }
}

void EnvShares::add(const EnvShares& other) {
  add(other.first_);
  for (const std::shared_ptr<Environment>& env : other.rest_) add(env);
}

bool EnvShares::holds(const Environment* env) const noexcept {
  if (first_.get() == env) return true;
  for (const std::shared_ptr<Environment>& e : rest_) {
    if (e.get() == env) return true;
  }
  return false;
}

bool EnvShares::holds(const EnvShares& other) const noexcept {
  // An empty `other` passes both tests and counts as held.
  if (other.first_ && !holds(other.first_.get())) return false;
  for (const std::shared_ptr<Environment>& e : other.rest_) {
    if (!holds(e.get())) return false;
  }
  return true;
}

}  // namespace api
}  // namespace ridaz
