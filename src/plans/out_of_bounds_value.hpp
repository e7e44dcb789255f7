#pragma once

#include "core/errors.hpp"

namespace ridaz {

// An argument outside the domain of its parameter met while evaluating in a
// state: the searches catch it and treat the action as not applicable.
RIDAZ_DECLARE_ERROR(OutOfBoundsValue);

}  // namespace ridaz
