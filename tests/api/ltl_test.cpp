// The problem's SMV model and its LTLSPEC formula.

#include <fstream>
#include <sstream>
#include <string>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

std::string encoders_file(const std::string& name) {
  return std::string(RIDAZ_TEST_DATA_DIR) + "/encoders/" + name;
}

class LtlTextTest : public ApiTest {
 protected:
  // The handle is kept even when parsing fails, so callers check it for an error before using it.
  ridaz_problem parse_encoders(const std::string& name) {
    return keep(ridaz_parse_anml(env, encoders_file(name).c_str()));
  }
};

// Compares the whole text with light.smv exactly, so a change of spacing or order in the output
// needs that file changed too.
TEST_F(LtlTextTest, TheModelOfAProblem) {
  ridaz_problem light = parse_encoders("light.anml");
  ASSERT_FALSE(ridaz_problem_is_error(light)) << slot();
  std::ifstream in(encoders_file("light.smv"));
  std::ostringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(take(ridaz_problem_get_ltl(light)), golden.str());
  EXPECT_EQ(slot(), "<empty>");
}

// Covers a problem that parses but cannot be encoded, and a null handle.
TEST_F(LtlTextTest, RefusalsGiveNullAndTheirText) {
  ridaz_problem idle = parse_encoders("idle.anml");
  ASSERT_FALSE(ridaz_problem_is_error(idle)) << slot();
  EXPECT_EQ(ridaz_problem_get_ltl(idle), nullptr);
  EXPECT_EQ(slot(), "InternalError: Processes are not supported!");
  // Clears the first refusal's text, so what the slot holds below comes from the null handle
  // alone.
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_problem_get_ltl(ridaz_problem{nullptr}), nullptr);
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
