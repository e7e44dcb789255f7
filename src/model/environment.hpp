#pragma once

#include <memory>

#include "core/configuration.hpp"
#include "core/warning_manager.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/walkers/type_checker.hpp"

namespace ridaz {

// The root object: every model object and expression belongs to one
// environment, which must outlive them all. Members are built in declaration
// order and destroyed in reverse.
class Environment {
 public:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  std::shared_ptr<model::ModelFactory> model_factory;
  model::ExpressionFactory expression_factory;
  model::ExpressionTypeChecker type_checker;
  WarningManager warning_manager;
  Configuration configuration;
};

}  // namespace ridaz
