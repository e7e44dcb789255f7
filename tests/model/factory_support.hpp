#pragma once

// Helpers shared by the tests of the model factory, the problem, its text
// and the type checker.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "model/objects/parameter.hpp"

namespace ridaz {
namespace testing_support {

// The what() text of the exception thrown by f, or "no error".
template <typename F>
std::string error_text(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

inline std::shared_ptr<model::ParameterImpl> parameter(const std::string& name,
                                                       std::shared_ptr<model::TypeBase> type) {
  return std::make_shared<model::ParameterImpl>(name, std::move(type));
}

}  // namespace testing_support
}  // namespace ridaz
