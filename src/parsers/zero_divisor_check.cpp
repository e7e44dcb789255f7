/*
 * Asks the simplifier first and the whole-number folder second, and reports a zero divisor if
 * either finds one.
 */
#include "parsers/zero_divisor_check.hpp"

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

ZeroDivisorCheck::ZeroDivisorCheck(Environment& env) : env_(env) {}

// Defined here, where ExpressionSimplifier is a complete type, because unique_ptr must delete it.
ZeroDivisorCheck::~ZeroDivisorCheck() = default;

bool ZeroDivisorCheck::is_zero(Node* divisor) {
  if (!folder_) folder_ = std::make_unique<model::ExpressionSimplifier>(env_);
  return env_.expression_factory.is_zero((*folder_)(divisor)) || whole_.is_zero(divisor);
}

void ZeroDivisorCheck::clear() {
  folder_.reset();
  whole_.clear();
}

}  // namespace ridaz
