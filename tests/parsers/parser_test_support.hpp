#ifndef RIDAZ_TESTS_PARSERS_PARSER_TEST_SUPPORT_HPP
#define RIDAZ_TESTS_PARSERS_PARSER_TEST_SUPPORT_HPP

#include <fstream>
#include <sstream>
#include <string>

namespace ridaz {
namespace test {

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace test
}  // namespace ridaz

#endif
