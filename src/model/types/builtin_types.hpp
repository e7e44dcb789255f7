/*
 * Declares the four built-in value types behind the TypeBase interface. None of them has a setter,
 * so bounds are fixed at construction and the cached name stays right once it is built.
 */
#pragma once

#include <string>

#include "core/numbers.hpp"
#include "model/types/type.hpp"

namespace ridaz {
namespace model {

class BooleanTypeBase : public TypeBase {
 public:
  BooleanTypeBase();
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;
  ~BooleanTypeBase() override;

 private:
  // Filled by the const reference_name on its first call, hence mutable; empty until then.
  mutable std::string reference_name_;
};

class StringTypeBase : public TypeBase {
 public:
  StringTypeBase();
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;
  ~StringTypeBase() override;

 private:
  mutable std::string reference_name_;
};

// Inclusive integer range; either bound may be missing.
class IntegerTypeBase : public TypeBase {
 public:
  IntegerTypeBase();
  IntegerTypeBase(integer lower, integer upper);
  // A range closed on one side: is_lower tells whether bound is the lower or the upper limit.
  IntegerTypeBase(integer bound, bool is_lower);
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;
  ~IntegerTypeBase() override;

  // Ask this before lower_bound, which throws InvalidParameterError when the bound is missing; the
  // upper pair works the same way.
  bool has_lower_bound() const noexcept { return has_lower_; }
  bool has_upper_bound() const noexcept { return has_upper_; }
  const integer& lower_bound() const;
  const integer& upper_bound() const;

 private:
  // Meaningful only while has_lower_ is true, and 0 otherwise; upper_ depends on has_upper_ in the
  // same way.
  integer lower_;
  integer upper_;
  bool has_upper_;
  bool has_lower_;
  mutable std::string reference_name_;
};

// Inclusive rational range ("float" in text); either bound may be missing.
class RationalTypeBase : public TypeBase {
 public:
  RationalTypeBase();
  RationalTypeBase(rational lower, rational upper);
  // As for integers, is_lower says which side bound closes, and the other side stays open.
  RationalTypeBase(rational bound, bool is_lower);
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;
  ~RationalTypeBase() override;

  bool has_lower_bound() const noexcept { return has_lower_; }
  bool has_upper_bound() const noexcept { return has_upper_; }
  const rational& lower_bound() const;
  const rational& upper_bound() const;

 private:
  rational lower_;
  rational upper_;
  bool has_upper_;
  bool has_lower_;
  mutable std::string reference_name_;
};

}  // namespace model
}  // namespace ridaz
