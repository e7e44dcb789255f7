#pragma once

#include "core/errors.hpp"

namespace ridaz {

// An application that grounding cannot resolve to a ground fluent or
// constant (an argument that is not a value), or a domain too large to count.
RIDAZ_DECLARE_ERROR(GroundingFailedError);

// A constant application with values for its arguments but no value of its
// own. The grounder drops the ground action that would contain it.
RIDAZ_DECLARE_ERROR(UndefinedConstantError);

}  // namespace ridaz
