/*
 * Gives the walker tests an environment filled with types, fluents, instances and the nodes that
 * refer to them, and turns nodes and thrown errors into text. Tests derive from the fixture, build
 * expressions through its factory and compare the results by pointer. That comparison works
 * because the factory returns the same node for the same content. The fixture's members depend on
 * one another in the order of their declaration, from the environment down to the nodes.
 */
#pragma once

// Shared set-up of the walker tests: an environment, a few types and model
// objects, and helpers to read texts and errors.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace testing_support {

// Meant for failure messages, where a bare node pointer would tell nothing.
inline std::string text(Node* n) {
  std::ostringstream os;
  os << print_expression{n};
  return os.str();
}

// The what() text of the E thrown by f, or a marker saying what happened.
template <class E, class F>
std::string error_text(F f) {
  // The handler for E has to come first, or the general one would catch it too. An exception
  // derived from E also counts as E. Both fallback texts differ from an expected message, so a
  // plain string comparison fails and shows what happened.
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong kind: ") + e.what();
  }
  return "no error";
}

class WalkerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FluentImpl> fluent(const std::string& name, std::shared_ptr<TypeBase> type,
                                     std::size_t arity = 0) {
    auto f =
        std::make_shared<FluentImpl>(*env.model_factory, name, type, std::vector<std::string>{});
    // Parameters are named p0, p1 and so on, and all have type t, so instances such as a and b fit
    // as arguments.
    for (std::size_t k = 0; k < arity; ++k) {
      f->add_parameter(std::make_shared<ParameterImpl>("p" + std::to_string(k), t));
    }
    return f;
  }
  std::shared_ptr<ConstantImpl> constant(const std::string& name, std::shared_ptr<TypeBase> type,
                                         std::size_t arity = 0) {
    auto c =
        std::make_shared<ConstantImpl>(*env.model_factory, name, type, std::vector<std::string>{});
    for (std::size_t k = 0; k < arity; ++k) {
      c->add_parameter(std::make_shared<ParameterImpl>("p" + std::to_string(k), t));
    }
    return c;
  }
  std::shared_ptr<InstanceImpl> instance(const std::string& name) {
    return std::make_shared<InstanceImpl>(*env.model_factory, name, t);
  }
  Node* integer_constant(long v) { return ef.make_integer_constant(integer(v)); }
  // With d left at 1 this is still a rational constant, a different node from the integer constant
  // of the same value.
  Node* rational_constant(long n, long d = 1) {
    return ef.make_rational_constant(rational(integer(n), integer(d)));
  }

  // Members are initialized in the order written here. The factory reference needs env, and the
  // calls of fluent() and instance() further down read the environment and t, so none of these may
  // move below its users.
  Environment env;
  ExpressionFactory& ef = env.expression_factory;
  std::shared_ptr<TypeBase> boolean = std::make_shared<BooleanTypeBase>();
  std::shared_ptr<TypeBase> numeric = std::make_shared<IntegerTypeBase>();
  std::shared_ptr<UserTypeImpl> t = std::make_shared<UserTypeImpl>(env, "t", false);

  // Boolean fluents x, y, z; a numeric fluent n; unary fluents f, g.
  std::shared_ptr<FluentImpl> x_fluent = fluent("x", boolean);
  std::shared_ptr<FluentImpl> y_fluent = fluent("y", boolean);
  std::shared_ptr<FluentImpl> z_fluent = fluent("z", boolean);
  std::shared_ptr<FluentImpl> n_fluent = fluent("n", numeric);
  std::shared_ptr<FluentImpl> f_fluent = fluent("f", numeric, 1);
  // Unlike f, this fluent has values of type t, so g(a) can itself stand as an argument.
  std::shared_ptr<FluentImpl> g_fluent = fluent("g", t, 1);
  std::shared_ptr<InstanceImpl> a_instance = instance("a");
  std::shared_ptr<InstanceImpl> b_instance = instance("b");
  std::shared_ptr<ParameterImpl> p_param = std::make_shared<ParameterImpl>("p", t);

  // Built once per fixture. Building the same reference again in a test gives these very nodes.
  Node* x = ef.make_fluent_reference(x_fluent, {});
  Node* y = ef.make_fluent_reference(y_fluent, {});
  Node* z = ef.make_fluent_reference(z_fluent, {});
  Node* n = ef.make_fluent_reference(n_fluent, {});
  Node* a = ef.make_instance_reference(a_instance);
  Node* b = ef.make_instance_reference(b_instance);
  Node* p = ef.make_parameter_reference(p_param);
  Node* tru = ef.make_boolean_constant(true);
  Node* fls = ef.make_boolean_constant(false);
};

}  // namespace testing_support
}  // namespace model
}  // namespace ridaz
