/*
 * Declares a typed, parameterised function that carries its own value tables. It is built with a
 * name, type and path, then given parameters and tables, and holds its factory and type weakly
 * while owning the tables jointly with their other users.
 */
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/parameter.hpp"

namespace ridaz {
namespace model {

class ModelFactory;
class TypeBase;
class FunctionValueImpl;
class InstanceImpl;

// A static function: the shape of a fluent plus value tables, the global one
// under "" and one per instance of the enclosing user type.
class ConstantImpl : public ParametricObject {
 public:
  ConstantImpl(ModelFactory& factory, const std::string& name, std::shared_ptr<TypeBase> type,
               std::vector<std::string> path);
  virtual ~ConstantImpl();

  const std::string& name() const noexcept { return name_; }
  std::shared_ptr<TypeBase> type() const;
  const std::vector<std::string>& path() const noexcept { return path_; }
  const std::vector<std::shared_ptr<ParameterImpl>>& parameters() const noexcept {
    return parameters_;
  }
  std::size_t arity() const noexcept { return parameters_.size(); }
  bool has_parameters() const noexcept { return !parameters_.empty(); }

  void add_parameter(std::shared_ptr<ParameterImpl> parameter);
  // Makes the destructor call remove_constant on the factory; there is no way back to unshared.
  void set_shared() noexcept { shared_ = true; }

  // Lookups return null when no table is stored under the key; they do not fall back from an
  // instance to the global table.
  std::shared_ptr<FunctionValueImpl> value(std::string instance_name);
  std::shared_ptr<FunctionValueImpl> value(std::string instance_name) const;
  std::shared_ptr<FunctionValueImpl> value();
  std::shared_ptr<FunctionValueImpl> value() const;
  std::shared_ptr<FunctionValueImpl> value(std::shared_ptr<InstanceImpl> instance);
  std::shared_ptr<FunctionValueImpl> value(std::shared_ptr<InstanceImpl> instance) const;
  void set_value(std::string instance_name, std::shared_ptr<FunctionValueImpl> table);
  void set_value(std::shared_ptr<FunctionValueImpl> table);
  void set_value(std::shared_ptr<InstanceImpl> instance, std::shared_ptr<FunctionValueImpl> table);
  // Includes the global table alongside those of the instances.
  const std::map<std::string, std::shared_ptr<FunctionValueImpl>>& all_values() const noexcept {
    return values_;
  }

  // Interning equality of the model factory.
  bool operator==(const ConstantImpl& other) const;

 private:
  // Weak, so a constant does not keep its factory alive.
  std::weak_ptr<ModelFactory> factory_;
  std::string name_;
  // Something else must keep the type alive for as long as type() is used.
  std::weak_ptr<TypeBase> type_;
  std::vector<std::string> path_;
  bool shared_ = false;
  std::vector<std::shared_ptr<ParameterImpl>> parameters_;
  std::map<std::string, std::shared_ptr<FunctionValueImpl>> values_;
};

}  // namespace model
}  // namespace ridaz
