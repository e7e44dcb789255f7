#pragma once

// The number a node is, read without folding: the readers that fold
// (simplify first) ask again with the folded node.

#include <optional>

#include "core/numbers.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

// The value of an integer or rational constant; empty for any other node.
inline std::optional<rational> number_value(ExpressionFactory const& f, Node* n) {
  if (f.is_rational_constant(n)) return f.get_rational_constant(n);
  if (f.is_integer_constant(n)) return rational(f.get_integer_constant(n));
  return std::nullopt;
}

}  // namespace model
}  // namespace ridaz
