#include "plans/plan_epsilon.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.hpp"
#include "model/environment.hpp"

namespace ridaz {
namespace {

TEST(PlanEpsilon, IsReadExactlyAndNeverNegative) {
  Environment env;
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(100));
  env.configuration.set_value("plan-epsilon", std::string("0"));
  EXPECT_EQ(plan_epsilon(env.configuration), rational(0));
  env.configuration.set_value("plan-epsilon", std::string("1/3"));
  EXPECT_EQ(plan_epsilon(env.configuration), rational(1) / rational(3));
  env.configuration.set_value("plan-epsilon", std::string("-0.5"));
  try {
    plan_epsilon(env.configuration);
    ADD_FAILURE() << "a negative epsilon was accepted";
  } catch (const InvalidParameterError& e) {
    EXPECT_STREQ(e.what(), "InvalidParameterError: plan-epsilon must not be negative");
  }
}

}  // namespace
}  // namespace ridaz
