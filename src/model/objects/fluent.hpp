/*
 * Declares the signature of a state variable without any values: a name, type and path fixed at
 * construction, then parameters appended in order. Factory and type are held weakly, so a fluent
 * extends the life of neither.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/parameter.hpp"

namespace ridaz {
namespace model {

class ModelFactory;
class TypeBase;

// A state variable: name, value type, scope path and typed parameters.
class FluentImpl : public ParametricObject {
 public:
  FluentImpl(ModelFactory& factory, const std::string& name, std::shared_ptr<TypeBase> type,
             std::vector<std::string> path);
  virtual ~FluentImpl();

  const std::string& name() const noexcept { return name_; }
  std::shared_ptr<TypeBase> type() const;
  const std::vector<std::string>& path() const noexcept { return path_; }
  const std::vector<std::shared_ptr<ParameterImpl>>& parameters() const noexcept {
    return parameters_;
  }
  std::size_t arity() const noexcept { return parameters_.size(); }
  bool has_parameters() const noexcept { return !parameters_.empty(); }

  // Changes arity() and what operator== compares, so parameters belong before any lookup by
  // equality.
  void add_parameter(std::shared_ptr<ParameterImpl> parameter);
  // Commits the destructor to calling remove_fluent, so it belongs on registered fluents only.
  void set_shared() noexcept { shared_ = true; }

  // Interning equality of the model factory.
  bool operator==(const FluentImpl& other) const;

 private:
  std::weak_ptr<ModelFactory> factory_;
  std::string name_;
  std::weak_ptr<TypeBase> type_;
  std::vector<std::string> path_;
  bool shared_ = false;
  std::vector<std::shared_ptr<ParameterImpl>> parameters_;
};

}  // namespace model
}  // namespace ridaz
