#pragma once

namespace ridaz {

class Environment;

// Base of every object bound to an environment. It holds a plain reference:
// the environment must outlive every object made in it.
class EnvObject {
 public:
  explicit EnvObject(Environment& env) noexcept : env(env) {}
  virtual ~EnvObject();

  Environment& env;
};

}  // namespace ridaz
