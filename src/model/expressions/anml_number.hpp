#pragma once

#include <string>

#include "core/numbers.hpp"

namespace ridaz {

// The exact decimal text of a rational, as the ANML reader reads a float
// back to the same value: "1.5", "-0.25", "3.0". Empty when the value has no
// finite decimal expansion (1/3): the reader has no literal for it.
std::string decimal_text(const rational& value);

}  // namespace ridaz
