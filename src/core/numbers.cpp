#include "core/numbers.hpp"

#include "core/hash_combine.hpp"

#include <boost/multiprecision/cpp_int.hpp>
#include <boost/multiprecision/rational_adaptor.hpp>

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace ridaz {

namespace mp = boost::multiprecision;
using big_integer = mp::cpp_int;
using big_rational = mp::cpp_rational;

class integer::integer_impl {
 public:
  // By value: results of arithmetic move in instead of being copied.
  explicit integer_impl(big_integer v) : value(std::move(v)) {}
  big_integer value;
};

class rational::rational_impl {
 public:
  explicit rational_impl(big_rational v) : value(std::move(v)) {}
  big_rational value;
};

namespace {

// The hash and the unsigned conversion read the magnitude's lowest limb
// instead of masking, which would allocate.
static_assert(sizeof(mp::limb_type) == sizeof(unsigned long),
              "one limb must hold an unsigned long");

unsigned long low_bits_of_magnitude(big_integer const& v) {
  return static_cast<unsigned long>(v.backend().limbs()[0]);
}

template <class T>
T saturate(big_integer const& v) {
  if (v < (std::numeric_limits<T>::min)()) return (std::numeric_limits<T>::min)();
  if (v > (std::numeric_limits<T>::max)()) return (std::numeric_limits<T>::max)();
  return v.convert_to<T>();
}

unsigned long to_unsigned_long(big_integer const& v) {
  if (v.sign() < 0) {
    throw std::range_error("Attempt to assign a negative value to an unsigned type.");
  }
  return low_bits_of_magnitude(v);
}

big_integer parse_integer(std::string const& text) {
  if (text.empty()) return big_integer(0);
  return big_integer(text);
}

// The big-number library rejects a negative denominator outright, so the
// sign moves to the numerator before it sees the pair; a zero denominator
// is still left to it, for its own error.
big_rational make_rational(big_integer n, big_integer d) {
  if (d.sign() < 0) {
    n = -n;
    d = -d;
  }
  return big_rational(n, d);
}

bool is_integer_char(char c, bool hex) {
  return c == 'x' || c == 'X' || c == '-' || c == '+' || (c >= '0' && c <= '9') ||
         (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// "n" or "n/d": collects each part as the big-number library's own reader
// does, so the accepted texts and the error texts stay the same.
big_rational parse_rational(std::string const& text) {
  std::size_t pos = 0;
  bool hex = false;
  auto collect = [&]() {
    std::size_t start = pos;
    while (pos < text.size() && is_integer_char(text[pos], hex)) {
      if (text[pos] == 'x' || text[pos] == 'X') hex = true;
      ++pos;
    }
    return parse_integer(text.substr(start, pos - start));
  };
  big_integer n = collect();
  big_integer d = 1;
  if (pos < text.size() && text[pos] == '/') {
    ++pos;
    d = collect();
  }
  if (pos < text.size()) {
    throw std::runtime_error("Could not parse the string \"" + text +
                             "\" as a valid rational number.");
  }
  return make_rational(std::move(n), std::move(d));
}

big_integer truncate(big_rational const& v) {
  return mp::numerator(v) / mp::denominator(v);
}

big_integer ceil_of(big_rational const& v) {
  big_integer t = truncate(v);
  if (mp::denominator(v) == 1 || v.sign() < 0) return t;
  return t + 1;
}

big_integer floor_of(big_rational const& v) {
  big_integer t = truncate(v);
  if (mp::denominator(v) == 1 || v.sign() > 0) return t;
  return t - 1;
}

big_rational round_of(big_rational const& v) {
  big_rational lower(floor_of(v));
  big_rational upper(ceil_of(v));
  return (upper - v > v - lower) ? lower : upper;
}

bool fits_one_limb(big_integer const& v) { return v.backend().size() == 1; }

// The order of two values: negative, zero or positive as x is below, equal
// to or above y. The library orders fractions through division steps and
// temporaries, thousands of instructions and several allocations a
// comparison; values in lowest terms with a positive denominator that share
// it (integers, times of one grid) compare by their numerators, and parts of
// one limb by their exact cross products in 128 bits. Only larger parts go
// to the library.
int compare(big_rational const& x, big_rational const& y) {
  auto const& a = x.backend().data();
  auto const& b = y.backend().data();
  big_integer const& an = a.numerator();
  big_integer const& ad = a.denominator();
  big_integer const& bn = b.numerator();
  big_integer const& bd = b.denominator();
  if (ad == bd) return an.compare(bn);
  int const sign_a = an.sign();
  int const sign_b = bn.sign();
  if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
  if (sign_a == 0) return 0;
  if (fits_one_limb(an) && fits_one_limb(ad) && fits_one_limb(bn) && fits_one_limb(bd)) {
    using wide = unsigned __int128;
    wide const left = static_cast<wide>(an.backend().limbs()[0]) * bd.backend().limbs()[0];
    wide const right = static_cast<wide>(bn.backend().limbs()[0]) * ad.backend().limbs()[0];
    if (left == right) return 0;
    // Magnitudes: the larger one is the smaller value below zero.
    return (left < right) == (sign_a > 0) ? -1 : 1;
  }
  if (x < y) return -1;
  return y < x ? 1 : 0;
}

// Parts whose products and sums of products fit in 128 bits with their sign.
bool small_part(big_integer const& v) {
  return fits_one_limb(v) && v.backend().limbs()[0] < (std::uint64_t{1} << 62);
}

// x + y, or x - y when `subtract`, into `out` when every part is small: the
// library's sum allocates its temporaries and reduces by greatest common
// divisors of big numbers, thousands of instructions for the times and
// durations of a plan. The sum of a/b and c/d with g = gcd(b, d) is
// t / (b/g * d/g) with t = a*(d/g) + c*(b/g), which only gcd(t, g) can
// still reduce. False, with `out` untouched, for larger parts.
bool add_small(big_rational const& x, big_rational const& y, bool subtract, big_rational& out) {
  auto const& a = x.backend().data();
  auto const& b = y.backend().data();
  if (!small_part(a.numerator()) || !small_part(a.denominator()) ||
      !small_part(b.numerator()) || !small_part(b.denominator())) {
    return false;
  }
  using wide = __int128;
  auto const value = [](big_integer const& v) {
    wide const magnitude = static_cast<wide>(v.backend().limbs()[0]);
    return v.sign() < 0 ? -magnitude : magnitude;
  };
  std::uint64_t const ad = a.denominator().backend().limbs()[0];
  std::uint64_t const bd = b.denominator().backend().limbs()[0];
  wide const an = value(a.numerator());
  wide const bn = subtract ? -value(b.numerator()) : value(b.numerator());
  std::uint64_t const g = std::gcd(ad, bd);
  wide t = an * static_cast<wide>(bd / g) + bn * static_cast<wide>(ad / g);
  if (t == 0) {
    out = big_rational(0);
    return true;
  }
  std::uint64_t const rest = static_cast<std::uint64_t>((t < 0 ? -t : t) % g);
  std::uint64_t const g2 = std::gcd(rest, g);
  t /= g2;
  unsigned __int128 const d =
      static_cast<unsigned __int128>(ad / g) * static_cast<unsigned __int128>(bd / g2);
  out = big_rational(big_integer(t), big_integer(d));
  return true;
}

// Whether the denominator divides 10^digits, so that the value is already
// on the decimal grid of that many places. Answers only for a denominator of
// one limb and a power of ten that fits one; false otherwise, which is
// never wrong for the caller.
bool on_decimal_grid(big_rational const& v, unsigned long digits) {
  big_integer const& d = v.backend().data().denominator();
  if (!fits_one_limb(d) || digits > 19) return false;
  std::uint64_t scale = 1;
  for (unsigned long i = 0; i < digits; ++i) scale *= 10;
  return scale % static_cast<std::uint64_t>(d.backend().limbs()[0]) == 0;
}

}  // namespace

// ---------------------------------------------------------------- integer

integer::integer() : impl_(new integer_impl(big_integer(0))) {}
integer::integer(int v) : impl_(new integer_impl(big_integer(v))) {}
integer::integer(long v) : impl_(new integer_impl(big_integer(v))) {}
integer::integer(unsigned long v) : impl_(new integer_impl(big_integer(v))) {}
integer::integer(std::string text) : impl_(new integer_impl(parse_integer(text))) {}
integer::integer(integer const& other) : impl_(new integer_impl(other.impl_->value)) {}
integer::integer(integer_impl* impl) : impl_(impl) {}
integer::~integer() = default;

integer& integer::operator=(integer const& other) {
  impl_->value = other.impl_->value;
  return *this;
}

integer integer::operator-() const { return integer(new integer_impl(-impl_->value)); }

integer integer::operator+(integer const& o) const {
  return integer(new integer_impl(impl_->value + o.impl_->value));
}
integer integer::operator-(integer const& o) const {
  return integer(new integer_impl(impl_->value - o.impl_->value));
}
integer integer::operator*(integer const& o) const {
  return integer(new integer_impl(impl_->value * o.impl_->value));
}
integer integer::operator/(integer const& o) const {
  return integer(new integer_impl(impl_->value / o.impl_->value));
}

integer& integer::operator+=(integer const& o) {
  impl_->value += o.impl_->value;
  return *this;
}
integer& integer::operator-=(integer const& o) {
  impl_->value -= o.impl_->value;
  return *this;
}
integer& integer::operator*=(integer const& o) {
  impl_->value *= o.impl_->value;
  return *this;
}
integer& integer::operator/=(integer const& o) {
  // Divide into a fresh value so a failed division leaves the target as it was.
  big_integer q = impl_->value / o.impl_->value;
  impl_->value.swap(q);
  return *this;
}

integer& integer::operator++() {
  ++impl_->value;
  return *this;
}
integer& integer::operator--() {
  --impl_->value;
  return *this;
}
integer integer::operator++(int) {
  integer before(*this);
  ++impl_->value;
  return before;
}
integer integer::operator--(int) {
  integer before(*this);
  --impl_->value;
  return before;
}

bool integer::operator<(integer const& o) const { return impl_->value < o.impl_->value; }
bool integer::operator>(integer const& o) const { return impl_->value > o.impl_->value; }
bool integer::operator<=(integer const& o) const { return impl_->value <= o.impl_->value; }
bool integer::operator>=(integer const& o) const { return impl_->value >= o.impl_->value; }
bool integer::operator==(integer const& o) const { return impl_->value == o.impl_->value; }
bool integer::operator!=(integer const& o) const { return impl_->value != o.impl_->value; }

integer integer::pow(unsigned long n) const {
  big_integer result = 1;
  big_integer base = impl_->value;
  while (n != 0) {
    if (n & 1UL) result *= base;
    n >>= 1;
    if (n != 0) base *= base;
  }
  return integer(new integer_impl(result));
}

integer::operator int() const { return saturate<int>(impl_->value); }
integer::operator long() const { return saturate<long>(impl_->value); }
integer::operator unsigned long() const { return to_unsigned_long(impl_->value); }
integer::operator float() const { return impl_->value.convert_to<float>(); }
integer::operator double() const { return impl_->value.convert_to<double>(); }

std::string integer::str() const { return impl_->value.str(); }

// --------------------------------------------------------------- rational

rational::rational() : impl_(new rational_impl(big_rational(0))) {}
rational::rational(int v) : impl_(new rational_impl(big_rational(v))) {}
rational::rational(long v) : impl_(new rational_impl(big_rational(v))) {}
rational::rational(unsigned long v) : impl_(new rational_impl(big_rational(v))) {}
rational::rational(integer v) : impl_(new rational_impl(big_rational(v.impl_->value))) {}
rational::rational(integer n, integer d)
    : impl_(new rational_impl(make_rational(n.impl_->value, d.impl_->value))) {}
rational::rational(std::string text) : impl_(new rational_impl(parse_rational(text))) {}
rational::rational(char const* text) : impl_(new rational_impl(big_rational(0))) {
  if (text == nullptr) throw std::invalid_argument("No text given for a rational number.");
  impl_->value = parse_rational(text);
}

rational::rational(double v) : impl_(new rational_impl(big_rational(0))) {
  if (!std::isfinite(v)) {
    throw std::runtime_error("Cannot convert a non-finite number to an integer.");
  }
  // The library's conversion splits the double into mantissa and exponent,
  // so the value is exact: 0.1 becomes an odd numerator over 2^55.
  impl_->value = v;
}

rational::rational(rational const& other) : impl_(new rational_impl(other.impl_->value)) {}
rational::rational(rational_impl* impl) : impl_(impl) {}
rational::~rational() = default;

rational& rational::operator=(rational const& other) {
  impl_->value = other.impl_->value;
  return *this;
}

integer rational::numerator() const {
  return integer(new integer::integer_impl(mp::numerator(impl_->value)));
}
integer rational::denominator() const {
  return integer(new integer::integer_impl(mp::denominator(impl_->value)));
}

rational rational::operator-() const { return rational(new rational_impl(-impl_->value)); }

rational rational::operator+(rational const& o) const {
  big_rational sum;
  if (add_small(impl_->value, o.impl_->value, false, sum)) {
    return rational(new rational_impl(std::move(sum)));
  }
  return rational(new rational_impl(impl_->value + o.impl_->value));
}
rational rational::operator-(rational const& o) const {
  big_rational difference;
  if (add_small(impl_->value, o.impl_->value, true, difference)) {
    return rational(new rational_impl(std::move(difference)));
  }
  return rational(new rational_impl(impl_->value - o.impl_->value));
}
rational rational::operator*(rational const& o) const {
  return rational(new rational_impl(impl_->value * o.impl_->value));
}
rational rational::operator/(rational const& o) const {
  return rational(new rational_impl(impl_->value / o.impl_->value));
}

rational& rational::operator+=(rational const& o) {
  if (!add_small(impl_->value, o.impl_->value, false, impl_->value)) {
    impl_->value += o.impl_->value;
  }
  return *this;
}
rational& rational::operator-=(rational const& o) {
  if (!add_small(impl_->value, o.impl_->value, true, impl_->value)) {
    impl_->value -= o.impl_->value;
  }
  return *this;
}
rational& rational::operator*=(rational const& o) {
  impl_->value *= o.impl_->value;
  return *this;
}
rational& rational::operator/=(rational const& o) {
  big_rational q = impl_->value / o.impl_->value;
  impl_->value.swap(q);
  return *this;
}

rational& rational::operator++() {
  impl_->value += 1;
  return *this;
}
rational& rational::operator--() {
  impl_->value -= 1;
  return *this;
}
rational rational::operator++(int) {
  rational before(*this);
  impl_->value += 1;
  return before;
}
rational rational::operator--(int) {
  rational before(*this);
  impl_->value -= 1;
  return before;
}

bool rational::operator<(rational const& o) const {
  return compare(impl_->value, o.impl_->value) < 0;
}
bool rational::operator>(rational const& o) const {
  return compare(impl_->value, o.impl_->value) > 0;
}
bool rational::operator<=(rational const& o) const {
  return compare(impl_->value, o.impl_->value) <= 0;
}
bool rational::operator>=(rational const& o) const {
  return compare(impl_->value, o.impl_->value) >= 0;
}
// Values are held in lowest terms with a positive denominator, so equal
// values have equal parts: comparing the parts spares the ordering's
// division steps and temporaries, which the library's equality goes through.
bool rational::operator==(rational const& o) const {
  auto const& a = impl_->value.backend().data();
  auto const& b = o.impl_->value.backend().data();
  return a.numerator() == b.numerator() && a.denominator() == b.denominator();
}
bool rational::operator!=(rational const& o) const { return !(*this == o); }

rational::operator int() const { return saturate<int>(truncate(impl_->value)); }
rational::operator long() const { return saturate<long>(truncate(impl_->value)); }
rational::operator unsigned long() const { return to_unsigned_long(truncate(impl_->value)); }
rational::operator float() const { return impl_->value.convert_to<float>(); }
rational::operator double() const { return impl_->value.convert_to<double>(); }

std::string rational::str() const {
  std::string text = mp::numerator(impl_->value).str();
  if (mp::denominator(impl_->value) != 1) {
    text += '/';
    text += mp::denominator(impl_->value).str();
  }
  return text;
}

// ------------------------------------------------------- free functions

std::ostream& operator<<(std::ostream& os, integer const& v) { return os << v.impl_->value; }

std::ostream& operator<<(std::ostream& os, rational const& v) { return os << v.impl_->value; }

std::istream& operator>>(std::istream& is, integer& v) {
  // Read into a scratch value: the target changes only on a complete read.
  big_integer read;
  is >> read;
  if (!is.fail()) v.impl_->value.swap(read);
  return is;
}

std::istream& operator>>(std::istream& is, rational& v) {
  std::string word;
  is >> word;
  if (!word.empty()) {
    big_rational read = parse_rational(word);
    v.impl_->value.swap(read);
  } else if (!is.fail()) {
    is.setstate(std::ios_base::failbit);
  }
  return is;
}

rational rational_from_string(std::string text) {
  std::size_t point = text.find('.');
  if (point == std::string::npos || point + 1 == text.size()) return rational(text);

  bool negative = !text.empty() && text[0] == '-';
  std::size_t start = negative ? 1 : 0;
  std::string whole = text.substr(start, point - start);
  std::string fraction = text.substr(point + 1);

  // Leading zeros go first so that "08.5" reads as decimal, not octal.
  big_rational result = 0;
  std::size_t first = whole.find_first_not_of('0');
  if (first != std::string::npos) result = parse_rational(whole.substr(first));

  std::size_t places = fraction.size();
  first = fraction.find_first_not_of('0');
  if (first != std::string::npos) {
    big_rational scale = mp::pow(big_integer(10), static_cast<unsigned>(places));
    result += parse_rational(fraction.substr(first)) / scale;
  }
  if (negative) result = -result;
  return rational(new rational::rational_impl(result));
}

integer ceil(rational const& x) {
  return integer(new integer::integer_impl(ceil_of(x.impl_->value)));
}

rational round(rational const& x) {
  return rational(new rational::rational_impl(round_of(x.impl_->value)));
}

rational round(rational const& x, unsigned long digits) {
  // Times already on the grid (integers, the plans' own decimals) are most
  // of what is rounded; they need neither the scaling nor the division.
  if (on_decimal_grid(x.impl_->value, digits)) return x;
  big_integer scale = 1;
  for (unsigned long i = 0; i < digits; ++i) scale *= 10;
  big_rational rounded = round_of(x.impl_->value * scale);
  rounded /= scale;
  return rational(new rational::rational_impl(rounded));
}

std::size_t RationalKeyHash::operator()(rational const& v) const {
  auto const& value = v.impl_->value;
  auto const& numerator = mp::numerator(value);
  std::uint64_t h = low_bits_of_magnitude(numerator);
  hash_combine(h, low_bits_of_magnitude(mp::denominator(value)));
  hash_combine(h, numerator.sign() < 0 ? 1 : 0);
  return static_cast<std::size_t>(h);
}

}  // namespace ridaz

namespace std {

std::size_t hash<ridaz::integer>::operator()(ridaz::integer const& v) const {
  return ridaz::low_bits_of_magnitude(v.impl_->value);
}

std::size_t hash<ridaz::rational>::operator()(ridaz::rational const& v) const {
  auto const& value = v.impl_->value;
  if (ridaz::mp::denominator(value) == 1) {
    return ridaz::low_bits_of_magnitude(ridaz::mp::numerator(value));
  }
  return ridaz::low_bits_of_magnitude(ridaz::truncate(value));
}

}  // namespace std
