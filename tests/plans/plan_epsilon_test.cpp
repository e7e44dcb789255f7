#include "plans/plan_epsilon.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "model/environment.hpp"

namespace ridaz {
namespace {

// Below twice the validator's rounding step ordered happenings of a plan
// could share a rounded instant; 0 and negative values are below it too.
const char* const kTooSmall =
    "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

// The reader's answer to the text: its value printed, or its refusal.
std::string read(Environment& env, const char* text) {
  env.configuration.set_value("plan-epsilon", std::string(text));
  try {
    std::ostringstream value;
    value << plan_epsilon(env.configuration);
    return value.str();
  } catch (const InvalidParameterError& e) {
    return e.what();
  }
}

TEST(PlanEpsilon, IsReadExactlyAndOnlyFromItsBoundOn) {
  Environment env;
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(100));
  EXPECT_EQ(minimum_plan_epsilon(), rational(1) / rational(50000));
  struct Case {
    const char* text;
    const char* answer;
  } const cases[] = {
      {"1/3", "1/3"},         {"99", "99"},           {"0.00002", "1/50000"},
      {"2/100000", "1/50000"}, {"0.000019", kTooSmall}, {"0.00001", kTooSmall},
      {"1/1000000", kTooSmall}, {"-0.5", kTooSmall},    {"0", kTooSmall},
      {"0.0", kTooSmall},     {"0/7", kTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(env, c.text), c.answer);
  }
}

}  // namespace
}  // namespace ridaz
