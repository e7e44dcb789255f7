/*
 * Pins down the exact behaviour of integer and rational: lowest terms, arithmetic, comparison,
 * conversion, hashing, text and rounding. Most expected values are compared as text, which also
 * shows whether a fraction was reduced. Where an operation has a faster path, the tests run it
 * over every pair from a list of values and compare it with a slower route to the same answer.
 * Failures go through error_text, which checks both the message and the standard exception base
 * that callers may catch.
 */
#include "core/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace ridaz {
namespace {

// Runs f and returns the text of the std exception it throws, with a check
// on its standard base.
template <class Base, class F>
std::string error_text(F f) {
  // The handler for Base must come first, since std::exception would catch its subclasses as well.
  // An error of another std type gets a marked text, so a comparison with the plain message fails.
  // A throw from outside std::exception is not caught here.
  try {
    f();
  } catch (Base const& e) {
    return e.what();
  } catch (std::exception const& e) {
    return std::string("wrong base: ") + e.what();
  }
  return "no error";
}

// Builds values just below, at or past the limits of machine types, which a built-in shift could
// not hold.
integer two_to(unsigned long n) { return integer(2).pow(n); }

// ------------------------------------------------------------ normalisation

struct FractionCase {
  long n;
  long d;
  std::string num;
  std::string den;
  std::string text;
};

// The sign ends up on the numerator, common factors go and zero becomes 0/1. For 6/-4 the common
// factor is 2, which gives -3/2. A denominator of 1 is left out of the text.
TEST(Rational, NormalisesEveryFraction) {
  std::vector<FractionCase> cases = {
      {6, -4, "-3", "2", "-3/2"}, {-6, -4, "3", "2", "3/2"}, {4, 2, "2", "1", "2"},
      {0, -5, "0", "1", "0"},     {-3, 4, "-3", "4", "-3/4"}, {7, 1, "7", "1", "7"},
      {10, 15, "2", "3", "2/3"},
  };
  for (auto const& c : cases) {
    rational r(integer(c.n), integer(c.d));
    SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.d));
    EXPECT_EQ(r.numerator().str(), c.num);
    EXPECT_EQ(r.denominator().str(), c.den);
    EXPECT_EQ(r.str(), c.text);
  }
}

TEST(Rational, ArithmeticResultsStayNormalised) {
  // Dividing by -3/4 multiplies by 4/-3, giving 4/-6. The sign must move to the numerator and the
  // factor 2 must go, leaving -2/3.
  rational r = rational(1, 2) / rational(-3, 4);
  EXPECT_EQ(r.str(), "-2/3");
  EXPECT_EQ(r.denominator(), integer(3));
  EXPECT_EQ((rational(1, 6) + rational(1, 3)).str(), "1/2");
  // A zero result must fall back to denominator 1, not keep the 2 of its operands.
  EXPECT_EQ((rational(1, 2) - rational(1, 2)).denominator(), integer(1));
  EXPECT_EQ((rational(2, 3) * rational(3, 2)).str(), "1");
  EXPECT_EQ((-rational(3, 4)).str(), "-3/4");
}

// -------------------------------------------------------------- arithmetic

TEST(Integer, ArithmeticIsExactAndDivisionTruncates) {
  // -7/2 is -3.5 and is cut toward zero to -3, where rounding down would give -4. The next line
  // has the sign on the divisor and must give the same.
  EXPECT_EQ((integer(-7) / integer(2)).str(), "-3");
  EXPECT_EQ((integer(7) / integer(-2)).str(), "-3");
  EXPECT_EQ((integer(7) / integer(2)).str(), "3");
  EXPECT_EQ((two_to(64) * two_to(64)).str(), "340282366920938463463374607431768211456");
  EXPECT_EQ((integer(3) - integer(5)).str(), "-2");
  EXPECT_EQ((-integer(4)).str(), "-4");
  EXPECT_EQ(integer(5).pow(0), integer(1));
  EXPECT_EQ(integer(-3).pow(3), integer(-27));
  EXPECT_EQ(two_to(100).str(), "1267650600228229401496703205376");
}

TEST(Integer, InPlaceAndIncrementOperators) {
  integer a(10);
  // The addresses are compared to show that += returns its target and not a copy.
  EXPECT_EQ(&(a += integer(5)), &a);
  EXPECT_EQ(a, integer(15));
  a -= integer(20);
  EXPECT_EQ(a, integer(-5));
  a *= integer(-3);
  EXPECT_EQ(a, integer(15));
  a /= integer(4);
  EXPECT_EQ(a, integer(3));
  EXPECT_EQ(++a, integer(4));
  // The postfix forms return the value from before the step: a++ gives 4 and leaves 5, a-- gives 5
  // and leaves 4, and --a then gives 3.
  EXPECT_EQ(a++, integer(4));
  EXPECT_EQ(a, integer(5));
  EXPECT_EQ(a--, integer(5));
  EXPECT_EQ(--a, integer(3));
}

TEST(Rational, InPlaceAndIncrementOperators) {
  rational r(1, 2);
  // The chain passes through a change of sign and a whole number: 1/2 + 1/3 is 5/6, less 1 is
  // -1/6, times -6 is 1, and over 4 is 1/4.
  r += rational(1, 3);
  EXPECT_EQ(r.str(), "5/6");
  r -= rational(1);
  EXPECT_EQ(r.str(), "-1/6");
  r *= rational(-6);
  EXPECT_EQ(r.str(), "1");
  r /= rational(4);
  EXPECT_EQ(r.str(), "1/4");
  EXPECT_EQ((r++).str(), "1/4");
  EXPECT_EQ(r.str(), "5/4");
  EXPECT_EQ((++r).str(), "9/4");
  EXPECT_EQ((r--).str(), "9/4");
  EXPECT_EQ((--r).str(), "1/4");
}

TEST(Numbers, ComparisonsAreExact) {
  EXPECT_TRUE(integer(-2) < integer(1));
  EXPECT_TRUE(integer(2) >= integer(2));
  EXPECT_TRUE(integer(3) != integer(4));
  EXPECT_FALSE(integer(3) > integer(4));
  EXPECT_TRUE(rational(1, 3) < rational(1, 2));
  EXPECT_TRUE(rational(-1, 2) <= rational(-1, 2));
  EXPECT_TRUE(rational(2, 4) == rational(1, 2));
  EXPECT_TRUE(rational(2) > rational(3, 2));
  // 333/1000 is close to 1/3, but the cross products 1000 and 999 differ, so no tolerance may
  // creep in.
  EXPECT_TRUE(rational(1, 3) != rational(333, 1000));
}

// Equality reads the parts of the values in lowest terms; it must agree
// with the ordering on every pair, however the values were made.
TEST(Rational, EqualityAgreesWithTheOrdering) {
  integer const big = two_to(130);
  std::vector<rational> const values = {
      rational(0),
      rational(integer(0), integer(-7)),
      rational(1, 2),
      rational(integer(-2), integer(-4)),
      rational(-1, 2),
      rational(integer(1), integer(-2)),
      rational(3),
      rational("6/2"),
      rational(0.5),
      rational(1, 3) + rational(1, 6),
      rational(big, integer(3)),
      rational(big * integer(2), integer(6)),
      rational(big + integer(1), integer(3)),
      rational(-2.5),
  };
  for (rational const& a : values) {
    for (rational const& b : values) {
      SCOPED_TRACE(a.str() + " vs " + b.str());
      // Two values are the same when neither is below the other, so this side never uses ==. The
      // list reaches 1/2 by four routes: directly, from -2/-4, from the double 0.5 and as the sum
      // 1/3 + 1/6.
      bool const same = !(a < b) && !(b < a);
      EXPECT_EQ(a == b, same);
      EXPECT_EQ(a != b, !same);
    }
  }
}

// The ordering takes shortcuts for shared denominators and for parts of one
// machine word; every pair must be ordered as the sign of its difference,
// which takes none.
TEST(Rational, OrderingAgreesWithTheSignOfTheDifference) {
  // The parts lie on both sides of 2^63 and beyond 2^64, so pairs mix values that fit a signed
  // machine word with values that do not.
  integer const big = two_to(70);
  integer const word = two_to(63);
  std::vector<rational> const values = {
      rational(0),
      rational(1),
      rational(-1),
      rational(1, 3),
      rational(-1, 3),
      rational(2, 3),
      rational(1, 100000),
      rational(33333, 100000),
      rational(-33333, 100000),
      rational(word, integer(3)),
      rational(word + integer(1), integer(3)),
      rational(-word, integer(7)),
      rational(integer(1), word + integer(3)),
      rational(integer(1), word + integer(5)),
      rational(big, integer(3)),
      rational(-big, integer(3)),
      rational(integer(1), big),
      rational(big + integer(1), big),
  };
  for (rational const& a : values) {
    for (rational const& b : values) {
      SCOPED_TRACE(a.str() + " vs " + b.str());
      rational const difference = a - b;
      // A denominator is positive in lowest terms, so the numerator alone has the sign of the
      // difference. For 33333/100000 - 1/3 the numerator is 99999 - 100000 = -1, so the first
      // value is below the second.
      bool const below = difference.numerator() < integer(0);
      bool const above = integer(0) < difference.numerator();
      EXPECT_EQ(a < b, below);
      EXPECT_EQ(a > b, above);
      EXPECT_EQ(a <= b, !above);
      EXPECT_EQ(a >= b, !below);
    }
  }
}

// Sums and differences of small parts take a shortcut; each must equal the
// fraction of the cross products, which the library reduces itself.
TEST(Rational, SumsAndDifferencesAgreeWithTheCrossProducts) {
  integer const big = two_to(70);
  // Parts one below 2^62, exactly 2^62 and near 2^70 make the pairs combine small and large
  // operands on either side.
  integer const edge = two_to(62);
  std::vector<rational> const values = {
      rational(0),
      rational(1),
      rational(-1),
      rational(1, 3),
      rational(-2, 3),
      rational(1, 6),
      rational(101, 100),
      rational(-1, 100),
      rational(33333, 100000),
      rational(edge - integer(1), integer(7)),
      rational(-(edge - integer(1)), integer(9)),
      rational(integer(5), edge - integer(3)),
      rational(edge, integer(3)),
      rational(integer(1), edge),
      rational(big, integer(3)),
      rational(integer(-1), big),
  };
  for (rational const& a : values) {
    for (rational const& b : values) {
      SCOPED_TRACE(a.str() + " and " + b.str());
      // For 1/6 and 1/3 the products are 1*3 = 3 and 1*6 = 6 over 18, so the sum is 9/18, which
      // the constructor reduces to 1/2.
      integer const left = a.numerator() * b.denominator();
      integer const right = b.numerator() * a.denominator();
      integer const denominator = a.denominator() * b.denominator();
      EXPECT_EQ((a + b).str(), rational(left + right, denominator).str());
      EXPECT_EQ((a - b).str(), rational(left - right, denominator).str());
      // The in-place forms are run on a copy, so a and b keep their values for the remaining
      // pairs.
      rational sum = a;
      sum += b;
      EXPECT_EQ(sum.str(), (a + b).str());
      rational difference = a;
      difference -= b;
      EXPECT_EQ(difference.str(), (a - b).str());
    }
  }
  rational twice(1, 3);
  // Target and operand are the same object here, so a part must not be overwritten while it is
  // still to be read. The sum gives 2/3, and subtracting the value from itself gives 0.
  twice += twice;
  EXPECT_EQ(twice.str(), "2/3");
  twice -= twice;
  EXPECT_EQ(twice.str(), "0");
}

// Division by zero is an overflow_error for both types, but building a fraction with denominator 0
// is a domain_error, so a caller who handles both needs two handlers or a common base.
TEST(Numbers, DivisionByZero) {
  EXPECT_EQ(error_text<std::overflow_error>([] { integer(1) / integer(0); }),
            "Integer Division by zero.");
  EXPECT_EQ(error_text<std::overflow_error>([] { rational(1) / rational(0); }), "Divide by zero.");
  EXPECT_EQ(error_text<std::domain_error>([] { rational(integer(3), integer(0)); }),
            "bad rational: zero denominator");
}

// A division that throws must leave the target as it was, so a caller can catch the error and go
// on with the old value.
TEST(Numbers, FailedDivisionInPlaceLeavesTarget) {
  integer a(7);
  EXPECT_THROW(a /= integer(0), std::overflow_error);
  EXPECT_EQ(a, integer(7));
  rational r(7, 3);
  EXPECT_THROW(r /= rational(0), std::overflow_error);
  EXPECT_EQ(r.str(), "7/3");
}

// --------------------------------------------------------- value semantics

TEST(Numbers, CopiesAreIndependentAndSelfAssignmentKeepsValue) {
  integer a(5);
  integer b(a);
  b += integer(1);
  EXPECT_EQ(a, integer(5));
  EXPECT_EQ(b, integer(6));
  // The assignment goes through a second name for the same object, so source and target share
  // their storage.
  integer& same = a;
  a = same;
  EXPECT_EQ(a, integer(5));
  a = b;
  // The source is changed after the assignment. If a shared its value with b, it would now read 7
  // and not 6.
  b += integer(1);
  EXPECT_EQ(a, integer(6));

  rational r(1, 3);
  rational s(r);
  s += rational(1);
  EXPECT_EQ(r.str(), "1/3");
  rational& self = r;
  r = self;
  EXPECT_EQ(r.str(), "1/3");
  r = s;
  s += rational(1);
  EXPECT_EQ(r.str(), "4/3");
  EXPECT_EQ(s.str(), "7/3");
}

// ------------------------------------------------------------- conversions

TEST(Integer, ConversionsSaturateOrWrap) {
  // Signed targets saturate: 10^12 is beyond a 32-bit int and becomes its maximum or minimum.
  // Unsigned targets keep the lowest 64 bits, so 2^64 + 5 becomes 5, and a negative value throws.
  // The expected numbers need a 64-bit long.
  EXPECT_EQ(static_cast<int>(integer(10).pow(12)), std::numeric_limits<int>::max());
  EXPECT_EQ(static_cast<int>(-integer(10).pow(12)), std::numeric_limits<int>::min());
  EXPECT_EQ(static_cast<int>(integer(-42)), -42);
  EXPECT_EQ(static_cast<long>(-two_to(70)), std::numeric_limits<long>::min());
  EXPECT_EQ(static_cast<long>(two_to(70)), std::numeric_limits<long>::max());
  EXPECT_EQ(static_cast<long>(integer(10).pow(12)), 1000000000000L);
  EXPECT_EQ(static_cast<long>(integer(std::numeric_limits<long>::min())),
            std::numeric_limits<long>::min());
  EXPECT_EQ(static_cast<unsigned long>(two_to(64) + integer(5)), 5UL);
  EXPECT_EQ(static_cast<unsigned long>(two_to(64) - integer(1)),
            std::numeric_limits<unsigned long>::max());
  EXPECT_EQ(static_cast<unsigned long>(integer(0)), 0UL);
  EXPECT_EQ(error_text<std::range_error>([] { (void)static_cast<unsigned long>(integer(-1)); }),
            "Attempt to assign a negative value to an unsigned type.");
}

TEST(Integer, FloatingConversionsAreExactWhileTheyFit) {
  // A double holds every integer up to 2^53 and a float every one up to 2^24. 2^200 is far larger
  // but still exact, since a power of two needs a single mantissa bit.
  EXPECT_EQ(static_cast<double>(two_to(53)), 9007199254740992.0);
  EXPECT_EQ(static_cast<double>(two_to(53) - integer(1)), 9007199254740991.0);
  EXPECT_EQ(static_cast<float>(two_to(24)), 16777216.0f);
  EXPECT_EQ(static_cast<double>(integer(-12345)), -12345.0);
  EXPECT_EQ(static_cast<double>(two_to(200)), std::ldexp(1.0, 200));
}

TEST(Rational, IntegralConversionsTruncateTowardZero) {
  struct Case {
    rational value;
    long expected;
  };
  std::vector<Case> cases = {{rational(7, 2), 3},   {rational(-7, 2), -3}, {rational(-1, 2), 0},
                             {rational(1, 2), 0},   {rational(9), 9},      {rational(-10, 3), -3}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value.str());
    EXPECT_EQ(static_cast<long>(c.value), c.expected);
    EXPECT_EQ(static_cast<int>(c.value), static_cast<int>(c.expected));
  }
  // The fraction is cut off before the sign is tested, so -1/2 becomes 0 and is accepted. Further
  // down, -3/2 becomes -1 and throws.
  EXPECT_EQ(static_cast<unsigned long>(rational(-1, 2)), 0UL);
  EXPECT_EQ(static_cast<unsigned long>(rational(7, 2)), 3UL);
  // 2^40/3 is still far above the int range after truncation, so the quotient saturates as an
  // integer does.
  EXPECT_EQ(static_cast<int>(rational(two_to(40), integer(3))), std::numeric_limits<int>::max());
  EXPECT_EQ(static_cast<long>(rational(-two_to(80), integer(3))), std::numeric_limits<long>::min());
  // (2^65 + 11) / 2 truncates to 2^64 + 5, whose lowest 64 bits are 5.
  EXPECT_EQ(static_cast<unsigned long>(rational(two_to(65) + integer(11), integer(2))), 5UL);
  EXPECT_EQ(error_text<std::range_error>([] { (void)static_cast<unsigned long>(rational(-3, 2)); }),
            "Attempt to assign a negative value to an unsigned type.");
}

TEST(Rational, FloatingConversionsAreCorrectlyRounded) {
  EXPECT_EQ(static_cast<double>(rational(1, 3)), 1.0 / 3.0);
  EXPECT_EQ(static_cast<float>(rational(1, 3)), 1.0f / 3.0f);
  EXPECT_EQ(static_cast<double>(rational(-2, 3)), -2.0 / 3.0);
  EXPECT_EQ(static_cast<double>(rational(1, 10)), 0.1);
  // Exact ties between two doubles go to the even mantissa.
  integer big = two_to(53);
  EXPECT_EQ(static_cast<double>(rational(big + integer(1))), 9007199254740992.0);
  // Doubles are 2 apart here, so 2^53 + 3 lies midway between 2^53 + 2 and 2^53 + 4. The second
  // has the even mantissa, so this tie goes up where the one before went down.
  EXPECT_EQ(static_cast<double>(rational(big + integer(3))), 9007199254740996.0);
  // Halfway between two floats, below and above an even neighbour.
  EXPECT_EQ(static_cast<float>(rational(two_to(24) + integer(1))), 16777216.0f);
  // Floats are 2 apart above 2^24, so 16777219 is midway between 16777218 and 16777220 and goes to
  // the even mantissa of the latter.
  EXPECT_EQ(static_cast<float>(rational(two_to(24) + integer(3))), 16777220.0f);
}

TEST(Rational, FromDoubleIsExact) {
  // The double nearest to 0.1 is 3602879701896397/2^55, and that exact value is kept instead of
  // the decimal 1/10. Code that wants 1/10 has to start from text or from two integers.
  EXPECT_NE(rational(0.1), rational(1, 10));
  EXPECT_EQ(rational(0.1).denominator(), two_to(55));
  EXPECT_EQ(rational(0.1).numerator().str(), "3602879701896397");
  EXPECT_EQ(rational(0.5), rational(1, 2));
  EXPECT_EQ(rational(3.0).str(), "3");
  EXPECT_EQ(rational(-0.75).str(), "-3/4");
  EXPECT_EQ(rational(0.0).str(), "0");
  EXPECT_EQ(static_cast<double>(rational(1e300)), 1e300);
  // 5e-324 is the smallest positive double, so its denominator is a very large power of two that
  // must survive the way back.
  EXPECT_EQ(static_cast<double>(rational(5e-324)), 5e-324);
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(error_text<std::runtime_error>([bad] { rational r(bad); }),
              "Cannot convert a non-finite number to an integer.");
  }
}

// ----------------------------------------------------------------- hashing

TEST(Numbers, HashIsTheMagnitudesIntegerPart) {
  // The sign and the fraction are dropped and the lowest 64 bits kept: -7/2 hashes to 3 and 2^64 +
  // 5 to 5. Unequal values may therefore share a hash, as 1/3 and -1/2 do with 0.
  std::hash<integer> hi;
  std::hash<rational> hr;
  EXPECT_EQ(hi(integer(7)), 7u);
  EXPECT_EQ(hi(integer(-7)), 7u);
  EXPECT_EQ(hi(two_to(64) + integer(5)), 5u);
  EXPECT_EQ(hr(rational(5, 2)), 2u);
  EXPECT_EQ(hr(rational(-7, 2)), 3u);
  EXPECT_EQ(hr(rational(-1, 2)), 0u);
  EXPECT_EQ(hr(rational(1, 3)), 0u);
  EXPECT_EQ(hr(rational(-9)), 9u);

  // All four entries hash to 0, so only equality keeps them apart. 1/2 and 2/4 are one value,
  // which leaves three.
  std::unordered_set<rational> set = {rational(1, 2), rational(2, 4), rational(-1, 2), rational(0)};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(set.count(rational(3, 6)), 1u);
}

// The caches' exact hash: equal values agree, and fractions of one whole
// part, or of opposite signs, spread over the buckets.
TEST(Numbers, KeyHashTellsFractionsOfOneWholePartApart) {
  RationalKeyHash h;
  EXPECT_EQ(h(rational(1, 2)), h(rational(2, 4)));
  EXPECT_EQ(h(rational_from_string("12.50")), h(rational(25, 2)));
  EXPECT_NE(h(rational(1, 2)), h(rational(-1, 2)));
  std::unordered_set<std::size_t> hashes;
  // The values run from 12 to 12.999, so a hash of the whole part would give 12 for all of them.
  // The bound of 990 leaves room for a few collisions.
  for (int n = 0; n < 1000; ++n) hashes.insert(h(rational(integer(12000 + n), integer(1000))));
  EXPECT_GT(hashes.size(), 990u);
}

// ------------------------------------------------------------ text in, out

TEST(Numbers, TextIn) {
  // Numerator and denominator each carry their own sign and base prefix: a leading 0 means octal
  // and 0x means hexadecimal. So 010 is 8, and 0x10/0x4 is 16/4 = 4.
  struct Case {
    std::string text;
    std::string integer_value;  // empty: not an integer text
    std::string rational_value;
  };
  std::vector<Case> cases = {
      {"42", "42", "42"},       {"-42", "-42", "-42"},     {"", "0", "0"},
      {"010", "8", "8"},        {"0x1F", "31", "31"},      {"-0x1f", "-31", "-31"},
      {"0", "0", "0"},          {"3/4", "", "3/4"},        {"3/-4", "", "-3/4"},
      {"-6/-4", "", "3/2"},     {"6/4", "", "3/2"},        {"0x10/0x4", "", "4"},
      {"-0/7", "", "0"},        {"123456789012345678901234567890", "123456789012345678901234567890",
                                  "123456789012345678901234567890"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.integer_value.empty()) {
      EXPECT_EQ(integer(c.text).str(), c.integer_value);
    }
    EXPECT_EQ(rational(c.text).str(), c.rational_value);
    // The C string constructor is separate from the std::string one and must read the same value.
    EXPECT_EQ(rational(c.text.c_str()).str(), c.rational_value);
  }
}

TEST(Numbers, TextInErrors) {
  EXPECT_EQ(error_text<std::domain_error>([] { rational("3/0"); }), "bad rational: zero denominator");
  // The constructor takes no decimal point; such texts go through rational_from_string. A trailing
  // blank is refused too, and the message quotes the whole text.
  EXPECT_EQ(error_text<std::runtime_error>([] { rational("1.5"); }),
            "Could not parse the string \"1.5\" as a valid rational number.");
  EXPECT_EQ(error_text<std::runtime_error>([] { rational(std::string("3/4 ")); }),
            "Could not parse the string \"3/4 \" as a valid rational number.");
  EXPECT_EQ(error_text<std::runtime_error>([] { rational("abc"); }),
            "Could not parse the string \"abc\" as a valid rational number.");
  // Characters outside the text's base are the library's own parse error.
  EXPECT_NE(error_text<std::runtime_error>([] { integer(std::string("12a")); }), "no error");
  // The leading zero selects base 8, in which 9 is not a digit.
  EXPECT_NE(error_text<std::runtime_error>([] { integer(std::string("09")); }), "no error");
  EXPECT_EQ(error_text<std::invalid_argument>([] { rational(static_cast<char const*>(nullptr)); }),
            "No text given for a rational number.");
}

TEST(Numbers, TextOut) {
  EXPECT_EQ(integer(-12).str(), "-12");
  EXPECT_EQ(integer().str(), "0");
  EXPECT_EQ(rational().str(), "0");
  EXPECT_EQ(rational(3).str(), "3");
  EXPECT_EQ(rational(-3, 4).str(), "-3/4");
  EXPECT_EQ(rational(integer(5)).str(), "5");
  EXPECT_EQ(rational(5UL).str(), "5");
  EXPECT_EQ(rational(-5L).str(), "-5");
}

// The given flags replace the stream's defaults. The closing bar shows where the output ends, and
// it would be padded itself if the number left the width set.
std::string streamed(rational const& r, std::ios_base::fmtflags flags, int width = 0) {
  std::ostringstream os;
  os.flags(flags);
  os.fill('*');
  os << std::setw(width) << r << '|';
  return os.str();
}

TEST(Numbers, StreamOutputHonoursFormatting) {
  EXPECT_EQ(streamed(rational(3, 4), std::ios_base::dec | std::ios_base::right, 6), "***3/4|");
  EXPECT_EQ(streamed(rational(3, 4), std::ios_base::dec | std::ios_base::left, 6), "3/4***|");
  // The text has three characters and the width is 2, so nothing is padded and nothing is cut.
  EXPECT_EQ(streamed(rational(3, 4), std::ios_base::dec, 2), "3/4|");
  EXPECT_EQ(streamed(rational(31), std::ios_base::hex | std::ios_base::showbase), "0x1f|");
  // The base applies to both parts: 31 is 1f and 16 is 10.
  EXPECT_EQ(streamed(rational(31, 16), std::ios_base::hex), "1f/10|");
  EXPECT_EQ(streamed(rational(8), std::ios_base::oct), "10|");

  std::ostringstream os;
  os << std::showpos << integer(5) << ' ' << std::noshowpos << std::setw(4) << integer(-5);
  EXPECT_EQ(os.str(), "+5   -5");

  std::ostringstream hex;
  hex << std::hex;
  // The error reaches the caller as an exception, so printing a possibly negative value in base 8
  // or 16 needs a handler or a sign test first.
  EXPECT_EQ(error_text<std::runtime_error>([&hex] { hex << integer(-5); }),
            "Base 8 or 16 printing of negative numbers is not supported.");
}

TEST(Numbers, StreamInput) {
  std::istringstream in("12 -7 0x1f 3/4 -6/4");
  integer a, b, c;
  rational r, s;
  in >> a >> b;
  in >> std::hex >> c >> std::dec >> r >> s;
  // fail() is tested and not good(), since the last read may have reached the end of the text.
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(a, integer(12));
  EXPECT_EQ(b, integer(-7));
  EXPECT_EQ(c, integer(31));
  EXPECT_EQ(r.str(), "3/4");
  EXPECT_EQ(s.str(), "-3/2");

  std::istringstream hex_without_prefix("1f");
  // Without a prefix the base comes from the stream, so 1f is read as 31; likewise 17 in octal
  // below is 15.
  hex_without_prefix >> std::hex >> c;
  EXPECT_EQ(c, integer(31));

  std::istringstream oct_without_prefix("17");
  oct_without_prefix >> std::oct >> c;
  EXPECT_EQ(c, integer(15));

  std::istringstream stops_at_non_digit("25abc");
  // Reading an integer takes the digits and leaves the rest in the stream for the next read.
  stops_at_non_digit >> a;
  EXPECT_EQ(a, integer(25));
  std::string rest;
  stops_at_non_digit >> rest;
  EXPECT_EQ(rest, "abc");

  std::istringstream nothing("abc");
  // A value the text could not produce is set first, to show that a failed read leaves the target
  // alone.
  a = integer(99);
  nothing >> a;
  EXPECT_TRUE(nothing.fail());
  EXPECT_EQ(a, integer(99));

  std::istringstream empty("   ");
  r = rational(5);
  empty >> r;
  EXPECT_TRUE(empty.fail());
  EXPECT_EQ(r, rational(5));

  std::istringstream bad("3/4x");
  // Unlike a read that finds no number, a malformed fraction throws instead of only setting the
  // fail state. The target keeps its 5 here as well.
  EXPECT_THROW(bad >> r, std::runtime_error);
  EXPECT_EQ(r, rational(5));
}

// ----------------------------------------------------------- decimal texts

TEST(Numbers, DecimalLiterals) {
  // With a decimal point a leading zero does not mean octal, so 08.5 is 17/2 and 010.010 is 10.01.
  // In -0.25 the whole part is zero, so the sign must be taken from the text and not from that
  // part's value.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"2.5", "5/2"},     {"1.05", "21/20"}, {".5", "1/2"},       {"12.50", "25/2"},
      {"7.000", "7"},     {"-1.5", "-3/2"},  {"-0.25", "-1/4"},   {"0.01", "1/100"},
      {"010.010", "1001/100"}, {"08.5", "17/2"}, {"5", "5"},       {"3/4", "3/4"},
      {"-2.5", "-5/2"},   {"0.0", "0"},      {"-0.0", "0"},       {"000.000", "0"},
      {"3/-4", "-3/4"},   {"123456789.987654321", "123456789987654321/1000000000"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(rational_from_string(c.first).str(), c.second);
  }
}

TEST(Numbers, DecimalLiteralErrors) {
  // A point needs digits after it.
  EXPECT_EQ(error_text<std::runtime_error>([] { rational_from_string("5."); }),
            "Could not parse the string \"5.\" as a valid rational number.");
  // The text is split at its first point, so the message quotes only the part that failed: 2.3
  // after the point here, and 1a before it in the next case.
  EXPECT_EQ(error_text<std::runtime_error>([] { rational_from_string("1.2.3"); }),
            "Could not parse the string \"2.3\" as a valid rational number.");
  EXPECT_EQ(error_text<std::runtime_error>([] { rational_from_string("1a.5"); }),
            "Could not parse the string \"1a\" as a valid rational number.");
}

// ---------------------------------------------------------------- rounding

TEST(Numbers, CeilAndRound) {
  struct Case {
    rational x;
    std::string ceil;
    std::string round;
  };
  // A tie goes up, toward positive infinity, for either sign: 5/2 rounds to 3 but -5/2 to -2, and
  // -1/2 to 0. Other values go to the nearest integer, so -27/10 rounds to -3 while its ceiling is
  // -2.
  std::vector<Case> cases = {
      {rational(7, 2), "4", "4"},    {rational(-7, 2), "-3", "-3"}, {rational(4), "4", "4"},
      {rational(5, 2), "3", "3"},    {rational(-5, 2), "-2", "-2"}, {rational(-27, 10), "-2", "-3"},
      {rational(1, 3), "1", "0"},    {rational(-1, 3), "0", "0"},   {rational(2, 3), "1", "1"},
      {rational(-2, 3), "0", "-1"},  {rational(0), "0", "0"},       {rational(-4), "-4", "-4"},
      {rational(1, 2), "1", "1"},    {rational(-1, 2), "0", "0"},   {rational(-3, 2), "-1", "-1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.x.str());
    EXPECT_EQ(ceil(c.x).str(), c.ceil);
    EXPECT_EQ(round(c.x).str(), c.round);
    // Zero digits must give the same result as the form without a digit count.
    EXPECT_EQ(round(c.x, 0).str(), c.round);
  }
}

TEST(Numbers, RoundToDigits) {
  struct Case {
    rational x;
    unsigned long digits;
    std::string expected;
  };
  // The results match scaling by 10^digits, rounding with ties upward and scaling back. 1/8 to 2
  // digits is 12.5, then 13, so 13/100, while -1/8 is -12.5, then -12, which reduces to -3/25.
  // With 25 digits the scale 10^25 no longer fits 64 bits, so it has to be an exact integer too.
  std::vector<Case> cases = {
      {rational(2, 3), 2, "67/100"},   {rational(1, 8), 2, "13/100"},
      {rational(-7, 4), 1, "-17/10"},  {rational(-1, 8), 2, "-3/25"},
      {rational(1, 3), 5, "33333/100000"}, {rational(7, 2), 3, "7/2"},
      {rational_from_string("0.000005"), 5, "1/100000"},
      {rational_from_string("-0.000005"), 5, "0"},
      {rational(3), 5, "3"},           {rational(-1, 4), 5, "-1/4"},
      {rational(1, 3), 25, "3333333333333333333333333/10000000000000000000000000"},
      {rational(integer(1), two_to(70)), 5, "0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.x.str() + " to " + std::to_string(c.digits));
    EXPECT_EQ(round(c.x, c.digits).str(), c.expected);
  }
}

}  // namespace
}  // namespace ridaz
