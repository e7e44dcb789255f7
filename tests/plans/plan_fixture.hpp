/*
 * Builds a fresh environment and a small model for each test, since gtest constructs the fixture
 * anew every time, so options set in one test do not reach another. Derived fixtures use the
 * members directly as step arguments and compare printed plans through the text helpers.
 */
#pragma once

// Model objects shared by the plan tests: two actions, an object type with
// three objects, and the references that serve as step arguments.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "model/types/user_type.hpp"
#include "plans/plan.hpp"

namespace ridaz {
namespace testing {

class PlanFixture : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, not in the order written here: env
  // before everything made from it, location before the instances, and a and b before their
  // references.
  PlanFixture()
      : location(env.model_factory->make_user_type("location")),
        a(env.model_factory->make_instance("a", location)),
        b(env.model_factory->make_instance("b", location)),
        robot(env.model_factory->make_instance("robot", location)),
        move(env.model_factory->make_action("move", {}, false, {}, {}, {})),
        wait(env.model_factory->make_action("wait", {}, false, {}, {}, {})),
        ref_a(env.expression_factory.make_instance_reference(a)),
        ref_b(env.expression_factory.make_instance_reference(b)) {}

  void set_rational_precision(bool on) {
    env.configuration.set_value("rational-precision", on);
  }

  static std::string text_of(Plan const& plan) {
    std::ostringstream os;
    plan.print(os);
    return os.str();
  }

  // A final newline adds no empty entry: "x\ny\n" gives two lines, and empty text gives none.
  static std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream is(text);
    for (std::string line; std::getline(is, line);) lines.push_back(line);
    return lines;
  }

  // Has to stay the first member, because the initialisers of the others call its factories.
  Environment env;
  std::shared_ptr<model::UserTypeImpl> location;
  std::shared_ptr<model::InstanceImpl> a;
  std::shared_ptr<model::InstanceImpl> b;
  std::shared_ptr<model::InstanceImpl> robot;
  std::shared_ptr<model::ActionImpl> move;
  std::shared_ptr<model::ActionImpl> wait;
  Node* ref_a;
  Node* ref_b;
};

}  // namespace testing
}  // namespace ridaz
