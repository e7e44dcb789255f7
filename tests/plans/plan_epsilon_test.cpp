#include "plans/plan_epsilon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/errors.hpp"
#include "model/environment.hpp"

namespace ridaz {
namespace {

TEST(PlanEpsilon, IsReadExactlyAndOnlyWhenPositive) {
  Environment env;
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(100));
  env.configuration.set_value("plan-epsilon", std::string("1/3"));
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(3));
  env.configuration.set_value("plan-epsilon", std::string("0.00002"));
  EXPECT_EQ(plan_epsilon(env.configuration), minimum_plan_epsilon());
  EXPECT_EQ(minimum_plan_epsilon(), rational(1) / rational(50000));
  const char* const negative = "InvalidParameterError: plan-epsilon must not be negative";
  // With 0 an effect and the condition it serves would share an instant,
  // where the validator reads the condition first.
  const char* const zero =
      "InvalidParameterError: plan-epsilon must not be 0: the happenings it separates would "
      "fall at one instant";
  // Below twice the validator's rounding step ordered happenings could
  // share a rounded instant.
  const char* const small =
      "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
      "times to 5 decimals, where the happenings it separates could fall at one instant";
  const std::pair<const char*, const char*> refused[] = {
      {"-0.5", negative},  {"0", zero},         {"0.0", zero},       {"0/7", zero},
      {"0.000019", small}, {"0.00001", small}, {"1/1000000", small}};
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    env.configuration.set_value("plan-epsilon", std::string(text));
    try {
      plan_epsilon(env.configuration);
      ADD_FAILURE() << "accepted";
    } catch (const InvalidParameterError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace ridaz
