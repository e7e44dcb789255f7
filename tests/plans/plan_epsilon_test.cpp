#include "plans/plan_epsilon.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "model/environment.hpp"

namespace ridaz {
namespace {

const char* const kNegative = "InvalidParameterError: plan-epsilon must not be negative";
// With 0 an effect and the condition it serves would share an instant,
// where the validator reads the condition first.
const char* const kZero =
    "InvalidParameterError: plan-epsilon must not be 0: the happenings it separates would "
    "fall at one instant";
// Below twice the validator's rounding step ordered happenings of a
// planner's plan could share a rounded instant.
const char* const kSmall =
    "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

using Reader = std::function<rational(const Configuration&)>;

// The reader's answer to the text: its value printed, or its refusal.
std::string read(Environment& env, const Reader& reader, const char* text) {
  env.configuration.set_value("plan-epsilon", std::string(text));
  try {
    std::ostringstream value;
    value << reader(env.configuration);
    return value.str();
  } catch (const InvalidParameterError& e) {
    return e.what();
  }
}

// Below the validator's rounding step the schedule of a partial-order plan
// could put ordered happenings at one rounded instant.
const char* const kBelowRounding =
    "InvalidParameterError: plan-epsilon must be at least 0.00001: plans are checked with "
    "times to 5 decimals, where the happenings it separates could fall at one instant";

TEST(PlanEpsilon, IsReadExactlyAndOnlyWhenPositive) {
  Environment env;
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(100));
  EXPECT_EQ(planner_plan_epsilon(env.configuration), rational(1) / rational(100));
  EXPECT_EQ(schedule_plan_epsilon(env.configuration), rational(1) / rational(100));
  EXPECT_EQ(minimum_plan_epsilon(), rational(1) / rational(50000));
  EXPECT_EQ(minimum_schedule_epsilon(), rational(1) / rational(100000));
  struct Case {
    const char* text;
    const char* any_use;   // plan_epsilon()
    const char* planners;  // planner_plan_epsilon()
    const char* schedule;  // schedule_plan_epsilon()
  } const cases[] = {
      {"1/3", "1/3", "1/3", "1/3"},
      {"0.00002", "1/50000", "1/50000", "1/50000"},
      {"0.000019", "19/1000000", kSmall, "19/1000000"},
      {"0.00001", "1/100000", kSmall, "1/100000"},
      {"0.0000099", "99/10000000", kSmall, kBelowRounding},
      {"1/1000000", "1/1000000", kSmall, kBelowRounding},
      {"-0.5", kNegative, kNegative, kNegative},
      {"0", kZero, kZero, kZero},
      {"0.0", kZero, kZero, kZero},
      {"0/7", kZero, kZero, kZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(env, plan_epsilon, c.text), c.any_use);
    EXPECT_EQ(read(env, planner_plan_epsilon, c.text), c.planners);
    EXPECT_EQ(read(env, schedule_plan_epsilon, c.text), c.schedule);
  }
}

}  // namespace
}  // namespace ridaz
