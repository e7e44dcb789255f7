/*
 * Screens out directories, then opens the stream, returning any failure as text.
 */
#include "core/input_file.hpp"

#include <sys/stat.h>

namespace ridaz {

char const* open_input_file(std::ifstream& in, std::string const& name) {
  struct stat status;
  // A failed stat falls through, leaving open to decide.
  if (stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return "is a directory, not a file!";
  }
  in.open(name);
  if (!in.is_open()) return "does not exist!";
  return nullptr;
}

}  // namespace ridaz
