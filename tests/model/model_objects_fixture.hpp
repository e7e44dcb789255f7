#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {
namespace testing {

// Builds model objects directly on one environment, without interning, so
// that each test controls exactly which objects exist and who holds them.
class ModelObjectsTest : public ::testing::Test {
 protected:
  ExpressionFactory& ef() { return env.expression_factory; }
  ModelFactory& mf() { return *env.model_factory; }

  std::shared_ptr<UserTypeImpl> user_type(const std::string& name) {
    return std::make_shared<UserTypeImpl>(env, name, false);
  }
  std::shared_ptr<FluentImpl> fluent(const std::string& name, std::shared_ptr<TypeBase> type,
                                     std::vector<std::string> path = {}) {
    return std::make_shared<FluentImpl>(mf(), name, std::move(type), std::move(path));
  }
  std::shared_ptr<ConstantImpl> constant(const std::string& name, std::shared_ptr<TypeBase> type,
                                         std::vector<std::string> path = {}) {
    return std::make_shared<ConstantImpl>(mf(), name, std::move(type), std::move(path));
  }
  std::shared_ptr<ActionImpl> action(const std::string& name, bool is_process = false) {
    return std::make_shared<ActionImpl>(env, name, std::vector<std::string>{}, is_process);
  }
  std::shared_ptr<InstanceImpl> instance(const std::string& name,
                                         std::shared_ptr<UserTypeImpl> type) {
    return std::make_shared<InstanceImpl>(mf(), name, std::move(type));
  }
  Node* integer_constant(long v) { return ef().make_integer_constant(integer(v)); }

  Environment env;
  std::shared_ptr<TypeBase> boolean = std::make_shared<BooleanTypeBase>();
};

// Runs `f` and returns the text of the RidazError it throws of kind E; fails
// the test when nothing (or something else) is thrown.
template <typename E, typename F>
std::string error_text(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return "";
  }
  ADD_FAILURE() << "no exception thrown";
  return "";
}

}  // namespace testing
}  // namespace model
}  // namespace ridaz
