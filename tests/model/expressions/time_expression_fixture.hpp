#pragma once

// A fixture for tests that build times and durations from the anchors:
// numbers, the anchors and a way to print what came out.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"

namespace ridaz {
namespace testing_support {

class TimeExpressionFixture : public ::testing::Test {
 protected:
  Environment env_;
  model::ExpressionFactory& f = env_.expression_factory;
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();

  Node* q(int n, int d = 1) {
    return f.make_rational_constant(rational(integer(n), integer(d)));
  }
  Node* i(int n) { return f.make_integer_constant(integer(n)); }

  static std::string printed(Node* n) {
    std::ostringstream os;
    os << print_expression{n};
    return os.str();
  }
};

}  // namespace testing_support
}  // namespace ridaz
