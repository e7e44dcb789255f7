#pragma once

// The environments a handle keeps alive. Every handle holds a share of the
// environments it was made in, so an environment lives until the last handle
// made in it is released, in whatever order the client releases them; the
// environment handle is only one of those shares. Almost always there is
// exactly one environment, kept inline so that it costs no allocation; a
// call that mixes environments keeps them all.

#include <memory>
#include <vector>

namespace ridaz {

class Environment;

namespace api {

class EnvShares {
 public:
  // Adds a share of `env` unless one is held already; null adds nothing.
  void add(const std::shared_ptr<Environment>& env);
  void add(const EnvShares& other);

  bool empty() const noexcept { return !first_; }
  bool holds(const Environment* env) const noexcept;

 private:
  std::shared_ptr<Environment> first_;
  std::vector<std::shared_ptr<Environment>> rest_;
};

}  // namespace api
}  // namespace ridaz
