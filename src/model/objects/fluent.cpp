/*
 * Implements state variables that compare by declaration alone and, once marked as shared, remove
 * themselves from a factory that is still alive when they are destroyed.
 */
#include "model/objects/fluent.hpp"

#include "model/model_factory.hpp"
#include "model/types/type.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {
namespace model {

FluentImpl::FluentImpl(ModelFactory& factory, const std::string& name,
                       std::shared_ptr<TypeBase> type, std::vector<std::string> path)
    : factory_(factory.get_shared_ptr()), name_(name), type_(type), path_(std::move(path)) {}

FluentImpl::~FluentImpl() {
  if (shared_) {
    if (std::shared_ptr<ModelFactory> factory = factory_.lock()) factory->remove_fluent(this);
  }
}

std::shared_ptr<TypeBase> FluentImpl::type() const { return lock_weak(type_); }

void FluentImpl::add_parameter(std::shared_ptr<ParameterImpl> parameter) {
  append_parameter(parameters_, std::move(parameter), "fluent");
}

bool FluentImpl::operator==(const FluentImpl& other) const {
  // Parameter lists match by pointer, so two separately made parameters with the same name and
  // type leave the fluents unequal.
  return name_ == other.name_ && path_ == other.path_ && parameters_ == other.parameters_ &&
         same_type(type_, other.type_);
}

}  // namespace model
}  // namespace ridaz
