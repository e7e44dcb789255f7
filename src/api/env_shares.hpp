#pragma once

// The environments a handle keeps alive. Every handle holds a share of the
// environment it was made in, so an environment lives until the last handle
// made in it is released, in whatever order the client releases them; the
// environment handle is only one of those shares. A call that would mix
// environments is refused (see CallFrame), so there is one environment,
// kept inline so that it costs no allocation; the list beyond it holds
// more only where a library caller outside any call adds them.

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
  // Whether every environment of `other` is one of these.
  bool holds(const EnvShares& other) const noexcept;

 private:
  std::shared_ptr<Environment> first_;
  std::vector<std::shared_ptr<Environment>> rest_;
};

}  // namespace api
}  // namespace ridaz
