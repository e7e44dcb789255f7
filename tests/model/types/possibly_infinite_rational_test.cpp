/*
 * Checks arithmetic, comparison and access on rationals extended with two infinities. The main
 * test is driven by a table: operand texts become values, a character selects the operator, and
 * the outcome is turned back into text, so results and error messages can be compared in the same
 * way. The remaining tests cover what text cannot show, namely the sign of zero, the identity of
 * the operand returned by max and min, and the refusal to read a number from an infinity.
 */
#include "model/types/possibly_infinite_rational.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.hpp"

namespace ridaz {
namespace {

using PIR = PossiblyInfiniteRational;

PIR value_of(const std::string& text) {
  if (text == "+inf") return PIR(PIR::Infinity::PLUS);
  if (text == "-inf") return PIR(PIR::Infinity::MINUS);
  return PIR(rational(text));
}

std::string text_of(const PIR& v) {
  // The infinity test has to come first, because num() throws on an infinite value. The sign is
  // then all that is left to tell the two infinities apart.
  if (v.is_infinite()) return v.is_non_negative() ? "+inf" : "-inf";
  return v.num().str();
}

const char* const kSum = "InternalError: Sum between -inf and +inf is not possible";
const char* const kDifference =
    "InternalError: Subtraction between -inf and -inf or between +inf and +inf is not possible";
const char* const kZeroDivisor =
    "InternalError: Division having the divisor equal to 0 is not possible";
const char* const kInfiniteDivisor =
    "InternalError: Division having the divisor not finite is not allowed";

// Operands must be spelled the way text_of prints them, because they are compared with these same
// texts after the operation.
struct Case {
  const char* left;
  char op;
  const char* right;
  const char* expected;  // a value, or the full error text
};

// Zero times an infinity is 0 here, while adding opposite infinities or subtracting equal ones is
// an error. Finite results are in lowest terms: -2/3 * 3/4 is -6/12, written "-1/2".
const Case kCases[] = {
    // sums
    {"5", '+', "+inf", "+inf"},
    {"+inf", '+', "5", "+inf"},
    {"-inf", '+', "-inf", "-inf"},
    {"+inf", '+', "+inf", "+inf"},
    {"+inf", '+', "-inf", kSum},
    {"-inf", '+', "+inf", kSum},
    {"1/2", '+', "1/3", "5/6"},
    // differences
    {"5", '-', "+inf", "-inf"},
    {"5", '-', "-inf", "+inf"},
    {"-inf", '-', "5", "-inf"},
    {"+inf", '-', "-inf", "+inf"},
    {"-inf", '-', "+inf", "-inf"},
    {"+inf", '-', "+inf", kDifference},
    {"-inf", '-', "-inf", kDifference},
    {"3", '-', "3", "0"},
    // products
    {"0", '*', "+inf", "0"},
    {"0", '*', "-inf", "0"},
    {"+inf", '*', "0", "0"},
    {"-inf", '*', "0", "0"},
    {"-2", '*', "+inf", "-inf"},
    {"+inf", '*', "-3", "-inf"},
    {"-inf", '*', "-inf", "+inf"},
    {"+inf", '*', "+inf", "+inf"},
    {"+inf", '*', "-inf", "-inf"},
    {"-2/3", '*', "3/4", "-1/2"},
    // quotients: the divisor is tested before the dividend
    {"+inf", '/', "4", "+inf"},
    {"+inf", '/', "-4", "-inf"},
    {"-inf", '/', "-2", "+inf"},
    {"7", '/', "0", kZeroDivisor},
    {"7", '/', "+inf", kInfiniteDivisor},
    {"+inf", '/', "+inf", kInfiniteDivisor},
    {"+inf", '/', "0", kZeroDivisor},
    {"0", '/', "-5", "0"},
    {"1", '/', "3", "1/3"},
};

TEST(PossiblyInfiniteRationalTest, ArithmeticTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.op + " " + c.right);
    const PIR a = value_of(c.left);
    const PIR b = value_of(c.right);
    // Stays empty if no case matches the operator, which fails the row because no expected text is
    // empty.
    std::string result;
    try {
      switch (c.op) {
        case '+':
          result = text_of(a + b);
          break;
        case '-':
          result = text_of(a - b);
          break;
        case '*':
          result = text_of(a * b);
          break;
        case '/':
          result = text_of(a / b);
          break;
      }
    } catch (const InternalError& e) {
      // The message takes the place of the result, so error rows need no separate check. Another
      // exception type would leave the loop and skip the remaining rows.
      result = e.what();
    }
    EXPECT_EQ(result, c.expected);
    // The operands are left as they were.
    EXPECT_EQ(text_of(a), c.left);
    EXPECT_EQ(text_of(b), c.right);
  }
}

TEST(PossiblyInfiniteRationalTest, FiniteZeroIsNonNegative) {
  const PIR difference = PIR(rational(3)) - PIR(rational(3));
  EXPECT_FALSE(difference.is_infinite());
  EXPECT_TRUE(difference.is_non_negative());
  // The sign of the infinity must not carry over into the zero, and likewise for the negative
  // divisor below.
  const PIR product = difference * PIR(PIR::Infinity::MINUS);
  EXPECT_FALSE(product.is_infinite());
  EXPECT_TRUE(product.is_non_negative());
  const PIR quotient = PIR(rational(0)) / PIR(rational(-5));
  EXPECT_TRUE(quotient.is_non_negative());
  EXPECT_FALSE(PIR(rational(-1, 2)).is_non_negative());
}

TEST(PossiblyInfiniteRationalTest, MaxAndMinReturnOneOfTheOperands) {
  const PIR minus = value_of("-inf");
  const PIR plus = value_of("+inf");
  const PIR three = value_of("3");
  const PIR two = value_of("2");
  const PIR other_two = value_of("2");
  // Addresses are compared, since max and min return references to an operand and not copies. The
  // operands are named constants so that they outlive those references.
  EXPECT_EQ(&minus.max(three), &three);
  EXPECT_EQ(&three.max(minus), &three);
  EXPECT_EQ(&three.max(plus), &plus);
  EXPECT_EQ(&plus.min(minus), &minus);
  EXPECT_EQ(&minus.min(plus), &minus);
  EXPECT_EQ(&two.min(three), &two);
  EXPECT_EQ(&three.min(two), &two);
  // For equal operands only the value is checked, which leaves open which of the two is returned.
  EXPECT_EQ(text_of(two.min(other_two)), "2");
  EXPECT_EQ(text_of(plus.max(plus)), "+inf");
  EXPECT_EQ(text_of(minus.min(minus)), "-inf");
}

TEST(PossiblyInfiniteRationalTest, NumIsDefinedOnFiniteValuesOnly) {
  EXPECT_EQ(value_of("7/2").num(), rational(7, 2));
  for (const char* infinity : {"+inf", "-inf"}) {
    try {
      value_of(infinity).num();
      // Without this, a call that does not throw would skip the handler and the test would pass.
      ADD_FAILURE() << "no error for " << infinity;
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(),
                   "InternalError: Accessing num() on an infinite PossiblyInfiniteRational "
                   "instance");
    }
  }
}

}  // namespace
}  // namespace ridaz
