#include "parsers/decimal_number.hpp"

#include <cstdint>

namespace ridaz {

namespace {

// Digits that fit a machine word are read without the big-number reader:
// problem files hold thousands of short literals, and reading each through
// a string and a big division costs far more than the rest of its parse.
constexpr std::size_t kWordDigits = 18;

// The value of text[begin, end), all decimal digits, when it fits a word.
bool small_digits(const std::string& text, std::size_t begin, std::size_t end,
                  std::int64_t& value) {
  if (end - begin > kWordDigits) return false;
  value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

integer decimal_integer(const std::string& digits) {
  std::int64_t value = 0;
  if (!digits.empty() && small_digits(digits, 0, digits.size(), value)) return integer(long(value));
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return integer(0);
  if (first == 0) return integer(digits);
  return integer(digits.substr(first));
}

rational decimal_rational(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos && point > 0 && point + 1 < text.size() &&
      text.size() - 1 <= kWordDigits) {
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    if (small_digits(text, 0, point, whole) && small_digits(text, point + 1, text.size(), fraction)) {
      std::int64_t scale = 1;
      for (std::size_t i = point + 1; i < text.size(); ++i) scale *= 10;
      return rational(integer(long(whole * scale + fraction)), integer(long(scale)));
    }
  }
  std::size_t first = text.find_first_not_of('0');
  // Keep one digit before the point: "00.5" reads as "0.5".
  if (first != std::string::npos && first > 0 && text[first] == '.') --first;
  if (first == std::string::npos || first == 0) return rational_from_string(text);
  return rational_from_string(text.substr(first));
}

}  // namespace ridaz
