#include "parsers/declared_types.hpp"

#include <utility>

#include "model/types/user_type.hpp"
#include "parsers/redeclared_type.hpp"

namespace ridaz {

void DeclaredTypes::note(std::shared_ptr<model::UserTypeImpl> type) {
  types_.push_back(std::move(type));
}

void DeclaredTypes::forget_unheld(Environment& env,
                                  const model::ProblemInstanceImpl* reading) noexcept {
  try {
    for (const auto& type : types_) {
      if (!RedeclaredType::is_held(env, *type, reading)) type->clear_declarations();
    }
  } catch (...) {
    // Out of memory while looking: what is left stays, as it would without this.
  }
  types_.clear();
}

}  // namespace ridaz
