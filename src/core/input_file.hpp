#pragma once

// Opening a file named by a caller for reading, with the reason a name
// cannot be read as its error text.

#include <fstream>
#include <string>

namespace ridaz {

// Opens `name` into `in` and returns null, or returns why it cannot be
// read: "is a directory, not a file!" (a directory opens but reads as
// nothing, and would pass for an empty file) or "does not exist!" (any
// other failure to open). The caller puts the name before it.
char const* open_input_file(std::ifstream& in, std::string const& name);

}  // namespace ridaz
