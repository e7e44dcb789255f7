#ifndef RIDAZ_PARSERS_SCANNER_SUPPORT_HPP
#define RIDAZ_PARSERS_SCANNER_SUPPORT_HPP

// What the generated scanners take from the library: their input procedure
// and their fatal-error hook.

#include <iosfwd>

namespace ridaz {

// Fills `buffer` with up to `max` characters of `in` and returns how many it
// stored, 0 at the end of the input. It blocks for the first character only
// and then takes what the stream has at hand, so that an interactive stream
// is not read ahead of what it offers.
long flex_get_input(std::istream* in, char* buffer, long max);

// Replaces the generator's hook, which would end the process: a scanner out
// of memory throws std::bad_alloc, any other internal failure ParserError
// with the generator's message.
[[noreturn]] void scanner_fatal_error(const char* message);

}  // namespace ridaz

#endif
