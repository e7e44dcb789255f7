/*
 * Implements the set type, which owns its element type and derives its name and finiteness from
 * it. On destruction a set marked as shared takes itself out of the model factory.
 */
#include "model/types/set.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"

namespace ridaz {
namespace model {

namespace {

// Runs while element_ is being initialised, so the other methods can dereference it without a null
// check.
std::shared_ptr<TypeBase> require_element(std::shared_ptr<TypeBase> element) {
  if (!element) throw InvalidParameterError("A set type needs an element type");
  return element;
}

}  // namespace

SetTypeBase::SetTypeBase(Environment& env, std::shared_ptr<TypeBase> element)
    : TypeBase(SET),
      element_(require_element(std::move(element))),
      factory_(env.model_factory->get_shared_ptr()) {}

SetTypeBase::~SetTypeBase() {
  if (shared_) {
    // The lock yields null when the factory is already gone, and there is then nothing to
    // unregister from.
    if (std::shared_ptr<ModelFactory> factory = factory_.lock()) factory->remove_set_type(this);
  }
}

const std::string& SetTypeBase::reference_name() const {
  if (reference_name_.empty()) reference_name_ = "set(" + element_->reference_name() + ")";
  return reference_name_;
}

bool SetTypeBase::is_finite_domain() const { return element_->is_finite_domain(); }

}  // namespace model
}  // namespace ridaz
