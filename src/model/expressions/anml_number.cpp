/*
 * Turns an exact rational into decimal text by integer arithmetic alone: the denominator's factors
 * of 2 and 5 give the number of places, and the numerator is scaled to that power of ten.
 */
#include "model/expressions/anml_number.hpp"

namespace ridaz {

namespace {

// Strips the factors `prime` from `n`; returns how many there were.
unsigned long strip_factor(integer& n, int prime) {
  unsigned long count = 0;
  const integer p(prime);
  while (true) {
    const integer quotient = n / p;
    if (quotient * p != n) return count;
    n = quotient;
    ++count;
  }
}

}  // namespace

std::string decimal_text(const rational& value) {
  const integer denominator = value.denominator();
  integer rest = denominator;
  const unsigned long twos = strip_factor(rest, 2);
  const unsigned long fives = strip_factor(rest, 5);
  if (rest != integer(1)) return std::string();

  // value = numerator / denominator = scaled / 10^places.
  const unsigned long places = twos > fives ? twos : fives;
  const integer scale = integer(10).pow(places);
  integer scaled = value.numerator() * (scale / denominator);
  const bool negative = scaled < integer(0);
  if (negative) scaled = -scaled;
  const integer whole = scaled / scale;
  std::string fraction = places == 0 ? std::string("0") : (scaled - whole * scale).str();
  // Restores the leading zeros that the integer text drops: 1/20 has two places and scaled 5, so
  // "5" becomes "05" and the result is 0.05.
  if (fraction.size() < places) fraction.insert(0, places - fraction.size(), '0');
  return (negative ? "-" : "") + whole.str() + "." + fraction;
}

}  // namespace ridaz
