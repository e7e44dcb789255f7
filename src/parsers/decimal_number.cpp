#include "parsers/decimal_number.hpp"

namespace ridaz {

integer decimal_integer(const std::string& digits) {
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return integer(0);
  if (first == 0) return integer(digits);
  return integer(digits.substr(first));
}

rational decimal_rational(const std::string& text) {
  std::size_t first = text.find_first_not_of('0');
  // Keep one digit before the point: "00.5" reads as "0.5".
  if (first != std::string::npos && first > 0 && text[first] == '.') --first;
  if (first == std::string::npos || first == 0) return rational_from_string(text);
  return rational_from_string(text.substr(first));
}

}  // namespace ridaz
