#ifndef RIDAZ_CORE_NUMBERS_HPP
#define RIDAZ_CORE_NUMBERS_HPP

// Exact numbers of the model: arbitrary-precision integers and normalised
// fractions. The big-number library stays behind a private record so that
// only numbers.cpp pays for its headers; the price is one heap record per
// value, so every copy and every arithmetic result allocates once.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace ridaz {
class integer;
class rational;
}  // namespace ridaz

// Declared ahead so the number types can befriend them.
namespace std {
template <>
struct hash<ridaz::integer>;
template <>
struct hash<ridaz::rational>;
}  // namespace std

namespace ridaz {

class integer {
 public:
  class integer_impl;

  integer();
  integer(int v);
  integer(long v);
  integer(unsigned long v);
  // Decimal, "0x" hexadecimal or "0" octal, with an optional leading "-".
  integer(std::string text);
  integer(integer const& other);
  // Takes ownership of the record.
  explicit integer(integer_impl* impl);
  ~integer();

  // Copies into the record already owned. There is deliberately no move:
  // a moved-from value would have to hold no record.
  integer& operator=(integer const& other);

  integer operator-() const;
  integer operator+(integer const& o) const;
  integer operator-(integer const& o) const;
  integer operator*(integer const& o) const;
  // Truncates toward zero.
  integer operator/(integer const& o) const;
  integer& operator+=(integer const& o);
  integer& operator-=(integer const& o);
  integer& operator*=(integer const& o);
  integer& operator/=(integer const& o);
  integer& operator++();
  integer& operator--();
  integer operator++(int);
  integer operator--(int);

  bool operator<(integer const& o) const;
  bool operator>(integer const& o) const;
  bool operator<=(integer const& o) const;
  bool operator>=(integer const& o) const;
  bool operator==(integer const& o) const;
  bool operator!=(integer const& o) const;

  integer pow(unsigned long n) const;

  // int and long saturate; unsigned long keeps the lowest 64 bits and
  // rejects negative values with std::range_error.
  operator int() const;
  operator long() const;
  operator unsigned long() const;
  operator float() const;
  operator double() const;

  std::string str() const;

 private:
  friend class rational;
  friend std::ostream& operator<<(std::ostream& os, integer const& v);
  friend std::istream& operator>>(std::istream& is, integer& v);
  friend struct std::hash<integer>;

  std::unique_ptr<integer_impl> impl_;
};

class rational {
 public:
  class rational_impl;

  rational();
  rational(int v);
  rational(long v);
  rational(unsigned long v);
  rational(integer v);
  // n/d normalised: the sign always ends on the numerator.
  rational(integer n, integer d);
  // "n" or "n/d".
  rational(std::string text);
  rational(char const* text);
  // Exactly the value held by the double, without decimal rounding.
  rational(double v);
  rational(rational const& other);
  explicit rational(rational_impl* impl);
  ~rational();

  rational& operator=(rational const& other);

  integer numerator() const;
  integer denominator() const;

  rational operator-() const;
  rational operator+(rational const& o) const;
  rational operator-(rational const& o) const;
  rational operator*(rational const& o) const;
  rational operator/(rational const& o) const;
  rational& operator+=(rational const& o);
  rational& operator-=(rational const& o);
  rational& operator*=(rational const& o);
  rational& operator/=(rational const& o);
  rational& operator++();
  rational& operator--();
  rational operator++(int);
  rational operator--(int);

  bool operator<(rational const& o) const;
  bool operator>(rational const& o) const;
  bool operator<=(rational const& o) const;
  bool operator>=(rational const& o) const;
  bool operator==(rational const& o) const;
  bool operator!=(rational const& o) const;

  // Integral conversions truncate toward zero first, then behave as the
  // integer ones; floating conversions are correctly rounded.
  operator int() const;
  operator long() const;
  operator unsigned long() const;
  operator float() const;
  operator double() const;

  // "n", or "n/d" when the denominator is not 1.
  std::string str() const;

 private:
  friend std::ostream& operator<<(std::ostream& os, rational const& v);
  friend std::istream& operator>>(std::istream& is, rational& v);
  friend integer ceil(rational const& x);
  friend rational round(rational const& x);
  friend rational round(rational const& x, unsigned long digits);
  friend struct std::hash<rational>;
  friend struct RationalKeyHash;

  std::unique_ptr<rational_impl> impl_;
};

// A hash of the exact value, for the caches keyed by rationals.
// std::hash<rational> keeps only the integer part of the magnitude, so every
// fraction of one whole part (all of (-1, 1), say) would share one bucket.
struct RationalKeyHash {
  std::size_t operator()(rational const& v) const;
};

// Honour the stream's base, sign and width flags.
std::ostream& operator<<(std::ostream& os, integer const& v);
std::ostream& operator<<(std::ostream& os, rational const& v);
std::istream& operator>>(std::istream& is, integer& v);
std::istream& operator>>(std::istream& is, rational& v);

// Decimal literal ("12.50", ".5", "-0.25"), or "n" or "n/d".
rational rational_from_string(std::string text);

// Least integer not below x.
integer ceil(rational const& x);
// Nearest integer; ties go to the larger one.
rational round(rational const& x);
// Rounded to `digits` decimal places; ties go to the larger value.
rational round(rational const& x, unsigned long digits);

}  // namespace ridaz

namespace std {

// The magnitude's integer part, lowest 64 bits: cheap, and values that hash
// alike (7 and -7, fractions of the same whole part) are rare among the
// constants of one problem.
template <>
struct hash<ridaz::integer> {
  std::size_t operator()(ridaz::integer const& v) const;
};

template <>
struct hash<ridaz::rational> {
  std::size_t operator()(ridaz::rational const& v) const;
};

}  // namespace std

#endif
