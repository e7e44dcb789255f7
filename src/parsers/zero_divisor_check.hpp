#ifndef RIDAZ_PARSERS_ZERO_DIVISOR_CHECK_HPP
#define RIDAZ_PARSERS_ZERO_DIVISOR_CHECK_HPP

// Tells a reader whether a divisor it is about to build folds to zero. The
// type checker, which name resolution runs on every expression, bounds
// constant arithmetic with whole numbers kept whole (see WholeNumberFolder),
// and the simplifier folds it wherever a problem is used; each fails on a
// zero divisor with a bare arithmetic error. A reader refuses the text
// instead, while it still knows the line.

#include <memory>

#include "model/expressions/node.hpp"
#include "parsers/whole_number_folder.hpp"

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

  // Whether `divisor` folds to the number 0 for the simplifier or for the
  // type checker, at any depth. Only constant arithmetic folds: a name has
  // no value while the text is read. Every division is checked when it is
  // built, so a divisor holds no division by zero itself.
  bool is_zero(Node* divisor);
  // Forgets what was folded, at the end of a parse.
  void clear();

 private:
  Environment& env_;
  // Made on the first division; its memo lives until `clear`, so nested
  // divisors are folded once.
  std::unique_ptr<model::ExpressionSimplifier> folder_;
  WholeNumberFolder whole_;
};

}  // namespace ridaz

#endif
