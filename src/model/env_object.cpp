#include "model/env_object.hpp"

namespace ridaz {

EnvObject::~EnvObject() = default;

}  // namespace ridaz
