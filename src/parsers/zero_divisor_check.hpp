#ifndef RIDAZ_PARSERS_ZERO_DIVISOR_CHECK_HPP
#define RIDAZ_PARSERS_ZERO_DIVISOR_CHECK_HPP

// Tells a reader whether a divisor it is about to build folds to zero. The
// simplifier folds constant arithmetic wherever a problem is used and fails
// on such a division with a bare arithmetic error; a reader refuses the text
// instead, while it still knows the line.

#include <memory>

#include "model/expressions/node.hpp"

namespace ridaz {

class Environment;

namespace model {
class ExpressionSimplifier;
}  // namespace model

class ZeroDivisorCheck {
 public:
  explicit ZeroDivisorCheck(Environment& env);
  ~ZeroDivisorCheck();
  ZeroDivisorCheck(const ZeroDivisorCheck&) = delete;
  ZeroDivisorCheck& operator=(const ZeroDivisorCheck&) = delete;

  // Whether `divisor` folds to the number 0. Only constant arithmetic
  // folds: a name has no value while the text is read. Every division is
  // checked when it is built, so a divisor holds no division by zero itself.
  bool is_zero(Node* divisor);
  // Forgets what was folded, at the end of a parse.
  void clear();

 private:
  Environment& env_;
  // Made on the first division; its memo lives until `clear`, so nested
  // divisors are folded once.
  std::unique_ptr<model::ExpressionSimplifier> folder_;
};

}  // namespace ridaz

#endif
