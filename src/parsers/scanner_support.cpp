#include "parsers/scanner_support.hpp"

#include <cstring>
#include <istream>
#include <new>

#include "core/errors.hpp"

namespace ridaz {

long flex_get_input(std::istream* in, char* buffer, long max) {
  long stored = 0;
  while (stored < max) {
    // A blocking read of one character, then whatever is already available.
    int c = in->get();
    if (c == std::char_traits<char>::eof()) return stored;
    buffer[stored++] = static_cast<char>(c);
    if (stored == max) return stored;
    std::streamsize more = in->readsome(buffer + stored, max - stored);
    stored += static_cast<long>(more);
    if (more > 0 || in->eof()) return stored;
  }
  return stored;
}

void scanner_fatal_error(const char* message) {
  // The generator words every allocation failure this way.
  if (std::strstr(message, "out of dynamic memory") != nullptr) throw std::bad_alloc();
  throw ParserError(message);
}

}  // namespace ridaz
