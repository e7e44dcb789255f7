#pragma once

#include "core/numbers.hpp"

namespace ridaz {

// An exact rational extended by plus and minus infinity: the bound value of
// the type checker's interval arithmetic.
class PossiblyInfiniteRational {
 public:
  // Finite value.
  PossiblyInfiniteRational(const rational& value)  // NOLINT: implicit by design
      : value_(value), infinite_(false), non_negative_(value >= rational(0)) {}
  enum class Infinity { MINUS, PLUS };
  // Infinity of the given sign (a tag rather than a bool, which integers
  // would convert to ahead of rational).
  explicit PossiblyInfiniteRational(Infinity sign)
      : value_(), infinite_(true), non_negative_(sign == Infinity::PLUS) {}

  bool is_infinite() const noexcept { return infinite_; }
  bool is_non_negative() const noexcept { return non_negative_; }

  const rational& num() const;
  PossiblyInfiniteRational operator+(const PossiblyInfiniteRational& other) const;
  PossiblyInfiniteRational operator-(const PossiblyInfiniteRational& other) const;
  PossiblyInfiniteRational operator*(const PossiblyInfiniteRational& other) const;
  PossiblyInfiniteRational operator/(const PossiblyInfiniteRational& other) const;
  const PossiblyInfiniteRational& max(const PossiblyInfiniteRational& other) const;
  const PossiblyInfiniteRational& min(const PossiblyInfiniteRational& other) const;

 private:
  rational value_;
  bool infinite_;
  bool non_negative_;
};

}  // namespace ridaz
