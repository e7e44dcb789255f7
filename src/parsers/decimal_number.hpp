#ifndef RIDAZ_PARSERS_DECIMAL_NUMBER_HPP
#define RIDAZ_PARSERS_DECIMAL_NUMBER_HPP

// Numbers of problem texts are decimal. The integer constructor reads a
// leading "0" as octal, so the digits lose their leading zeros first ("010"
// is ten, "0" stays zero).

#include <string>

#include "core/numbers.hpp"

namespace ridaz {

// The value of a string of decimal digits.
integer decimal_integer(const std::string& digits);

// The value of digits, a point and digits ("0.50" is 1/2).
rational decimal_rational(const std::string& text);

}  // namespace ridaz

#endif
