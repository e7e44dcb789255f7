#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "core/errors.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_walker.hpp"

namespace ridaz {

// An ill-typed expression. Throwers build it with an empty message and stream
// the sentence, types and the offending expression into it.
class TypeCheckingError : public RidazError {
 public:
  explicit TypeCheckingError(const std::string& message)
      : RidazError("TypeCheckingError", message) {}
  TypeCheckingError(const TypeCheckingError& other) = default;
  ~TypeCheckingError() override = default;

  template <typename V>
  TypeCheckingError& operator<<(const V& value) {
    stream() << value;
    return *this;
  }
};

namespace model {

// Types expressions bottom-up with a memo, rejecting ill-typed ones and
// deriving numeric ranges.
class ExpressionTypeChecker : public ExpressionWalker<std::shared_ptr<TypeBase>> {
 public:
  // The type of interval and containment expressions.
  class IntervalType : public TypeBase {
   public:
    IntervalType();
    const std::string& reference_name() const override;
    bool is_finite_domain() const override;
    ~IntervalType() override;

   private:
    std::string name_;
  };

  // The type of effects and quantified blocks, and the element type of {}.
  class VoidType : public TypeBase {
   public:
    VoidType();
    const std::string& reference_name() const override;
    bool is_finite_domain() const override;
    ~VoidType() override;

   private:
    std::string name_;
  };

  explicit ExpressionTypeChecker(Environment& env);
  ~ExpressionTypeChecker() override;

#define RIDAZ_TYPE_CHECKER_WALK(name) std::shared_ptr<TypeBase> name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_TYPE_CHECKER_WALK)
#undef RIDAZ_TYPE_CHECKER_WALK

  // Whether a value of type b may be assigned to (equality false) or compared
  // with (equality true) something of type a; may record a warning.
  bool compatible_operands(std::shared_ptr<TypeBase> a, std::shared_ptr<TypeBase> b,
                           bool equality) const;

  // The type of every node typed so far, each held by the memo for the
  // environment's life: a type stays alive while a node it types exists.
  const std::unordered_map<Node*, std::shared_ptr<TypeBase>>& typed_nodes() const noexcept {
    return memo;
  }

 private:
  std::shared_ptr<TypeBase> interval_type_;
  std::shared_ptr<TypeBase> void_type_;
};

}  // namespace model
}  // namespace ridaz
