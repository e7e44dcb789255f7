#pragma once

// Input files named by a C caller. A file that cannot be opened is an
// answer the caller reads in the slot, not an exception, so it carries no
// error class name.

#include <fstream>

#include "api/call_frame.hpp"

namespace ridaz {
namespace api {

// Opens `name` for reading into `in`; when it cannot be opened or read (a
// directory opens but cannot be read, and would pass for an empty file),
// records "File '<name>' does not exist!" and returns false. A null name is
// refused like any null text.
inline bool open_for_reading(std::ifstream& in, const char* name) {
  const std::string file = text(name);
  in.open(file);
  if (in.is_open()) {
    in.peek();
    if (!in.bad()) {
      in.clear();  // an empty file is read as such
      return true;
    }
  }
  ridaz_set_last_error_message(("File '" + file + "' does not exist!").c_str());
  return false;
}

}  // namespace api
}  // namespace ridaz
