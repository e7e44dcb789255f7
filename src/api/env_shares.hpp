#pragma once

// The environment a handle keeps alive. Every handle holds a share of the
// environment it was made in, so an environment lives until the last handle
// made in it is released, in whatever order the client releases them; the
// environment handle is only one of those shares. A call never holds two
// environments (CallFrame refuses a second one), so one share is all a
// handle needs, kept inline so that it costs no allocation.

#include <memory>

namespace ridaz {

class Environment;

namespace api {

class EnvShares {
 public:
  // Takes a share of `env` when none is held yet; null adds nothing. The
  // caller has made sure that a held environment is `env` itself.
  void add(const std::shared_ptr<Environment>& env) {
    if (!env_) env_ = env;
  }
  void add(const EnvShares& other) { add(other.env_); }

  bool empty() const noexcept { return !env_; }
  // The environment held, or null.
  Environment* environment() const noexcept { return env_.get(); }
  bool holds(const Environment* env) const noexcept { return env_.get() == env; }
  // Whether `other` holds no environment, or this one's.
  bool holds(const EnvShares& other) const noexcept {
    return !other.env_ || holds(other.env_.get());
  }

 private:
  std::shared_ptr<Environment> env_;
};

}  // namespace api
}  // namespace ridaz
