#pragma once

// A character of an input as an error message names it. Messages travel to
// C and Python callers as text: a NUL would end it there, and a byte that
// is not ASCII would make it no valid UTF-8, so only printable ASCII is
// shown as itself.

#include <string>

namespace ridaz {

// "'c'" for a printable ASCII character (space included), "byte 0xNN" with
// two upper-case hex digits for any other.
std::string character_text(char c);

}  // namespace ridaz
