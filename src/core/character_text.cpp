/*
 * Turns one byte into message text: a newline, for example, gives "byte 0x0A".
 */
#include "core/character_text.hpp"

namespace ridaz {

std::string character_text(char c) {
  // Where char is signed, indexing the digits needs this non-negative value.
  unsigned char const byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  char const* const digits = "0123456789ABCDEF";
  return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

}  // namespace ridaz
