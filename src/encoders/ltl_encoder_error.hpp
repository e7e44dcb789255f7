#pragma once

#include "core/errors.hpp"

namespace ridaz {

// The LTL encoder's refusals: what the SMV model cannot express, and data the
// encoding needs but the problem does not give.
RIDAZ_DECLARE_ERROR(LtlEncoderError);

}  // namespace ridaz
