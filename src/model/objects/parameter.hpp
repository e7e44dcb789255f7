#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace ridaz {

// A name declared twice in one scope or parameter list.
RIDAZ_DECLARE_ERROR(RedefinitionError);

namespace model {

class TypeBase;

// Common base of the owners of parameters (actions, fluents, constants); it
// only serves as the pointee type of a parameter's owner reference.
class ParametricObject {};

// A named, typed placeholder. Not interned: identity is the address.
class ParameterImpl {
 public:
  ParameterImpl(const std::string& name, std::shared_ptr<TypeBase> type);

  const std::string& name() const noexcept { return name_; }
  // Throws InternalError when the type is gone.
  std::shared_ptr<TypeBase> type() const;
  std::weak_ptr<ParametricObject> owner() const { return owner_; }
  void set_owner(std::weak_ptr<ParametricObject> owner) { owner_ = std::move(owner); }

 private:
  std::string name_;
  std::weak_ptr<TypeBase> type_;
  std::weak_ptr<ParametricObject> owner_;
};

// The one rule of every owner of parameters: append unless the name is
// already taken in the list. `owner_kind` ("action", "fluent", "constant")
// completes the RedefinitionError message.
void append_parameter(std::vector<std::shared_ptr<ParameterImpl>>& parameters,
                      std::shared_ptr<ParameterImpl> parameter, const char* owner_kind);

}  // namespace model
}  // namespace ridaz
