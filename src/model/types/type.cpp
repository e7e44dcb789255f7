#include "model/types/type.hpp"

#include "core/errors.hpp"

namespace ridaz {
namespace model {

TypeBase::~TypeBase() = default;

std::ostream& operator<<(std::ostream& os, std::shared_ptr<TypeBase> type) {
  // A null type is a caller's bug; say so instead of dereferencing it.
  if (!type) throw InternalError("A null type cannot be printed");
  return os << type->reference_name();
}

}  // namespace model
}  // namespace ridaz
