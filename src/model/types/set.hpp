/*
 * Declares the type of sets over one element type, tied to the model factory by a weak reference.
 */
#pragma once

#include <memory>
#include <string>

#include "model/types/type.hpp"

namespace ridaz {

class Environment;

namespace model {

class ModelFactory;

class SetTypeBase : public TypeBase {
 public:
  SetTypeBase(Environment& env, std::shared_ptr<TypeBase> element);
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;
  ~SetTypeBase() override;

  // The element type.
  std::shared_ptr<TypeBase> type() const { return element_; }
  // Makes the destructor call remove_set_type on the factory; an unmarked set dies without
  // touching it.
  void set_shared() noexcept { shared_ = true; }

 private:
  std::shared_ptr<TypeBase> element_;
  // Weak, so that a set type does not keep the factory alive.
  std::weak_ptr<ModelFactory> factory_;
  bool shared_ = false;
  mutable std::string reference_name_;
};

}  // namespace model
}  // namespace ridaz
