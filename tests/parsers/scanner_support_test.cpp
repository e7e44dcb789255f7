/*
 * Tests the helpers beneath the generated scanners and parsers, each on its own: refilling a flex
 * buffer from a stream, turning flex's fatal errors into exceptions, reading decimal literals
 * exactly, and enlarging the parser's three stacks together. The tests share no state. DripBuffer
 * is a stream source made for the refill case in which no characters are known to be waiting.
 */
#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "parsers/decimal_number.hpp"
#include "parsers/parser_stacks.hpp"
#include "parsers/scanner_support.hpp"

namespace {

// The seven characters are drawn with limits 3, 1 and 8, giving 3, 1 and 3. A count below the
// limit is still data; only 0 reports the end.
TEST(FlexGetInput, FillsUpToTheLimitThenReportsTheEnd) {
  std::istringstream in("abcdefg");
  char buffer[8] = {};
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 3), 3);
  // The refill returns a count and is not expected to add a terminating zero, so the length is
  // passed explicitly.
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'd');
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), "efg");
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 8), 0);
  // Asking again after the end must give 0 once more, not an error or old characters.
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 8), 0);
}

TEST(FlexGetInput, EmptyStreamIsAtItsEnd) {
  std::istringstream in("");
  char buffer[4];
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 4), 0);
}

// A stream buffer that offers nothing ahead: every refill must fall back on
// blocking single-character reads.
class DripBuffer : public std::streambuf {
 public:
  explicit DripBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  // Offers one character at a time through a get area of length one. Once it is read the area is
  // empty, so the stream comes back here for the next one. Since showmanyc() is not overridden,
  // the buffer reports nothing available in between.
  int_type underflow() override {
    if (pos_ >= text_.size()) return traits_type::eof();
    current_ = text_[pos_];
    // The get area points into the object itself, which is why the current character is a member
    // and not a local variable.
    setg(&current_, &current_, &current_ + 1);
    ++pos_;
    return traits_type::to_int_type(current_);
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  char current_ = 0;
};

TEST(FlexGetInput, KeepsReadingWhenNothingIsAvailableAhead) {
  DripBuffer drip("hello");
  std::istream in(&drip);
  char buffer[16];
  // One call has to collect all five characters. Taking "nothing available" for the end of input
  // would stop too early.
  EXPECT_EQ(ridaz::flex_get_input(&in, buffer, 16), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

// Flex's default handler prints the message and exits the process. Here the message decides the
// exception: running out of memory gives std::bad_alloc, and the other text gives a ParserError
// that carries it.
TEST(ScannerFatalError, ThrowsInsteadOfEndingTheProcess) {
  EXPECT_THROW(ridaz::scanner_fatal_error("out of dynamic memory in yy_create_buffer()"),
               std::bad_alloc);
  try {
    ridaz::scanner_fatal_error("fatal flex scanner internal error--end of buffer missed");
    FAIL();
  } catch (const ridaz::ParserError& e) {
    EXPECT_STREQ(e.what(),
                 "ParserError: fatal flex scanner internal error--end of buffer missed");
  }
}

// Number readers that detect the base from a prefix take "010" as octal 8 and reject "0089". These
// literals must be read in base ten, and the fractions must be exact: "00.08" is 8/100, which
// equals 2/25.
TEST(DecimalNumber, LeadingZerosDoNotMakeOctal) {
  EXPECT_EQ(ridaz::decimal_integer("010"), ridaz::integer(10));
  EXPECT_EQ(ridaz::decimal_integer("0"), ridaz::integer(0));
  EXPECT_EQ(ridaz::decimal_integer("000"), ridaz::integer(0));
  EXPECT_EQ(ridaz::decimal_integer("0089"), ridaz::integer(89));
  EXPECT_EQ(ridaz::decimal_integer("123456789012345678901234567890"),
            ridaz::integer(std::string("123456789012345678901234567890")));
  EXPECT_EQ(ridaz::decimal_rational("0.50"), ridaz::rational(1) / ridaz::rational(2));
  EXPECT_EQ(ridaz::decimal_rational("010.5"), ridaz::rational(21) / ridaz::rational(2));
  EXPECT_EQ(ridaz::decimal_rational("00.08"), ridaz::rational(2) / ridaz::rational(25));
  EXPECT_EQ(ridaz::decimal_rational("2.5"), ridaz::rational(5) / ridaz::rational(2));
}

// Short literals are read in a machine word, long ones by the big-number
// reader: both give the exact value on either side of the limit.
TEST(DecimalNumber, ShortAndLongLiteralsReadAlike) {
  using ridaz::integer;
  using ridaz::rational;
  // The expected values are built by big-number arithmetic, independent of the literal reader
  // under test. The rows step from 18 digits to 19: "99999999999999999.9" is (10^18 - 1)/10, and
  // one more nine gives (10^19 - 1)/10, whose numerator no longer fits a signed 64-bit word.
  const integer e17 = integer(10).pow(17);
  const integer e18 = integer(10).pow(18);
  const integer e19 = integer(10).pow(19);
  const std::vector<std::pair<std::string, rational>> rationals = {
      {"0.0", rational(0)},
      {"0.001", rational(1) / rational(1000)},
      {"123.456", rational(integer(123456), integer(1000))},
      {"99999999999999999.9", rational(e18 - integer(1), integer(10))},
      {"0.00000000000000001", rational(integer(1), e17)},
      {"999999999999999999.9", rational(e19 - integer(1), integer(10))},
      {"0.000000000000000001", rational(integer(1), e18)},
      {"00000000000000000000.5", rational(1) / rational(2)},
      {"12345678901234567890.125", rational(integer(std::string("12345678901234567890125")),
                                            integer(1000))},
  };
  for (const auto& [text, value] : rationals) {
    EXPECT_EQ(ridaz::decimal_rational(text), value) << text;
  }
  // The last row is long only through its leading zeros, so the length of the text says nothing
  // about the size of the value.
  const std::vector<std::pair<std::string, integer>> integers = {
      {"999999999999999999", e18 - integer(1)},
      {"1000000000000000000", e18},
      {"0000000000000000000000042", integer(42)},
  };
  for (const auto& [text, value] : integers) {
    EXPECT_EQ(ridaz::decimal_integer(text), value) << text;
  }
}

TEST(ParserStacks, DoublesAndKeepsTheEntriesInUse) {
  ridaz::ParserStacks stacks;
  short states_local[2] = {7, 8};
  long values_local[2] = {70, 80};
  int locations_local[2] = {1, 2};
  short* states = states_local;
  long* values = values_local;
  int* locations = locations_local;
  long capacity = 2;
  // The sizes are the bytes in use in each stack, while the capacity counts entries and is shared
  // by all three. On success the pointers are redirected to larger storage and the capacity goes
  // from 2 to 4.
  ASSERT_TRUE(stacks.grow(&states, sizeof states_local, &values, sizeof values_local,
                          &locations, sizeof locations_local, &capacity));
  EXPECT_EQ(capacity, 4);
  EXPECT_NE(states, states_local);
  EXPECT_EQ(states[1], 8);
  EXPECT_EQ(values[0], 70);
  EXPECT_EQ(locations[1], 2);
  states[3] = 9;
  // The second round starts from storage that grow() itself supplied. It declares four states in
  // use but only two values and two locations, so each stack must be copied by its own size.
  ASSERT_TRUE(stacks.grow(&states, 4 * sizeof(short), &values, 2 * sizeof(long), &locations,
                          2 * sizeof(int), &capacity));
  EXPECT_EQ(capacity, 8);
  EXPECT_EQ(states[3], 9);
  EXPECT_EQ(values[1], 80);
}

TEST(ParserStacks, RefusesSizesThatWouldOverflow) {
  ridaz::ParserStacks stacks;
  short state = 0;
  long value = 0;
  int location = 0;
  short* states = &state;
  long* values = &value;
  int* locations = &location;
  // With a 64-bit long, doubling 2^62 gives 2^63, which does not fit. The refusal must leave
  // pointers and capacity as they were, so the caller still holds its valid stacks.
  long capacity = 1L << 62;
  EXPECT_FALSE(stacks.grow(&states, sizeof state, &values, sizeof value, &locations,
                           sizeof location, &capacity));
  EXPECT_EQ(states, &state);
  EXPECT_EQ(capacity, 1L << 62);
}

}  // namespace
