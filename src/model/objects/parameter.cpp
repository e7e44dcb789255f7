/*
 * Builds parameters that refer to their type weakly, and appends them to an owner's list in which
 * names stay unique.
 */
#include "model/objects/parameter.hpp"

#include "model/weak_lock.hpp"

namespace ridaz {
namespace model {

ParameterImpl::ParameterImpl(const std::string& name, std::shared_ptr<TypeBase> type)
    : name_(name), type_(type) {}

std::shared_ptr<TypeBase> ParameterImpl::type() const { return lock_weak(type_); }

void append_parameter(std::vector<std::shared_ptr<ParameterImpl>>& parameters,
                      std::shared_ptr<ParameterImpl> parameter, const char* owner_kind) {
  if (!parameter) throw InvalidParameterError("A parameter was expected");
  // The search ends before anything is stored, so a rejected duplicate leaves the list unchanged.
  // It compares names only: a different type does not make a repeated name acceptable.
  for (const std::shared_ptr<ParameterImpl>& held : parameters) {
    if (held->name() == parameter->name()) {
      RedefinitionError error("");
      error << "Parameter '" << parameter->name() << "' already defined for this " << owner_kind;
      throw error;
    }
  }
  parameters.push_back(std::move(parameter));
}

}  // namespace model
}  // namespace ridaz
