#include "model/types/possibly_infinite_rational.hpp"

#include "core/errors.hpp"

namespace ridaz {

namespace {

using PIR = PossiblyInfiniteRational;

PIR infinity(bool plus) { return PIR(plus ? PIR::Infinity::PLUS : PIR::Infinity::MINUS); }

// The sign of a product or quotient that ends in an infinity: plus when the
// two operands lie on the same side of zero.
PIR signed_infinity(const PIR& a, const PIR& b) {
  return infinity(a.is_non_negative() == b.is_non_negative());
}

}  // namespace

const rational& PossiblyInfiniteRational::num() const {
  if (infinite_)
    throw InternalError("Accessing num() on an infinite PossiblyInfiniteRational instance");
  return value_;
}

PIR PossiblyInfiniteRational::operator+(const PIR& other) const {
  if (!infinite_ && !other.infinite_) return PIR(value_ + other.value_);
  if (!other.infinite_) return *this;
  if (!infinite_) return other;
  if (non_negative_ != other.non_negative_)
    throw InternalError("Sum between -inf and +inf is not possible");
  return *this;
}

PIR PossiblyInfiniteRational::operator-(const PIR& other) const {
  if (!infinite_ && !other.infinite_) return PIR(value_ - other.value_);
  if (!other.infinite_) return *this;
  if (!infinite_) return infinity(!other.non_negative_);
  if (non_negative_ == other.non_negative_)
    throw InternalError(
        "Subtraction between -inf and -inf or between +inf and +inf is not possible");
  return *this;
}

PIR PossiblyInfiniteRational::operator*(const PIR& other) const {
  if (!infinite_ && !other.infinite_) return PIR(value_ * other.value_);
  // Zero absorbs an infinity: ranges such as 0 * [-inf, +inf] stay [0, 0].
  if (!infinite_ && value_ == rational(0)) return *this;
  if (!other.infinite_ && other.value_ == rational(0)) return other;
  return signed_infinity(*this, other);
}

PIR PossiblyInfiniteRational::operator/(const PIR& other) const {
  if (other.infinite_) throw InternalError("Division having the divisor not finite is not allowed");
  if (other.value_ == rational(0))
    throw InternalError("Division having the divisor equal to 0 is not possible");
  if (infinite_) return signed_infinity(*this, other);
  return PIR(value_ / other.value_);
}

namespace {

// The order: -inf below every finite value, every finite value below +inf.
bool not_below(const PIR& a, const PIR& b) {
  if (a.is_infinite()) return a.is_non_negative() || (b.is_infinite() && !b.is_non_negative());
  if (b.is_infinite()) return !b.is_non_negative();
  return a.num() >= b.num();
}

}  // namespace

const PIR& PossiblyInfiniteRational::max(const PIR& other) const {
  return not_below(*this, other) ? *this : other;
}

const PIR& PossiblyInfiniteRational::min(const PIR& other) const {
  return not_below(other, *this) ? *this : other;
}

}  // namespace ridaz
