#pragma once

// Problems for the LTL encoder's tests: read from ANML text or from the
// fixtures under data/encoders, and written as SMV models.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "encoders/ltl_encoder.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/anml_parser.hpp"

namespace ridaz {
namespace testing {

inline std::string encoders_data(const std::string& name) {
  return std::string(RIDAZ_TEST_DATA_DIR) + "/encoders/" + name;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LtlTest : public ::testing::Test {
 protected:
  std::shared_ptr<model::ProblemInstanceImpl> parse(const std::string& anml) {
    std::istringstream in(anml);
    in.unsetf(std::ios::skipws);
    return AnmlParser(env).parse(in);
  }
  std::shared_ptr<model::ProblemInstanceImpl> fixture(const std::string& name) {
    return parse(read_text(encoders_data(name + ".anml")));
  }
  std::string smv(const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
    ltl::LtlEncoder encoder(env, problem);
    std::ostringstream os;
    encoder.print_smv_planning_model(os);
    return os.str();
  }

  Environment env;
};

}  // namespace testing
}  // namespace ridaz
