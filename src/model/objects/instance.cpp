/*
 * Implements a named object that refers to its factory and its type weakly, so it keeps neither
 * alive, and that counts as equal when name and type match.
 */
#include "model/objects/instance.hpp"

#include "model/model_factory.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {
namespace model {

InstanceImpl::InstanceImpl(ModelFactory& factory, const std::string& name,
                           std::shared_ptr<UserTypeImpl> type)
    : factory_(factory.get_shared_ptr()), name_(name), type_(type) {}

InstanceImpl::~InstanceImpl() {
  // An instance never marked shared leaves the factory untouched, and so does one that outlives
  // it.
  if (shared_) {
    if (std::shared_ptr<ModelFactory> factory = factory_.lock()) factory->remove_instance(this);
  }
}

std::shared_ptr<UserTypeImpl> InstanceImpl::type() const { return lock_weak(type_); }

bool InstanceImpl::operator==(const InstanceImpl& other) const {
  return name_ == other.name_ && same_type(type_, other.type_);
}

}  // namespace model
}  // namespace ridaz
