#pragma once

// The command-line reading the bench drivers share.

#include <cstdlib>
#include <iostream>
#include <string>

// The value that follows the flag at argv[i], moving i onto it; a flag
// given last, without its value, ends the driver with status 2.
inline std::string flag_value(int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    std::cerr << argv[i] << " needs a value\n";
    std::exit(2);
  }
  return argv[++i];
}
