// The standard matcher's own headers trip this warning under the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "plans/ttp_line_scanner.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace ridaz {
namespace {

// The plan-file format as regular expressions; the scanner must agree with
// them on every line short enough for the standard matcher.
std::regex const comment_re(R"(^\s*(;(.*))?$)");
// Of the groups, 1 is the start, 7 the instance, 8 the action, 9 the argument list and 14 the
// duration. Blanks may follow a comma between arguments but not precede it, nor stand just inside
// the parentheses, so "a(b,  c)" matches while "a(b ,c)" does not.
std::regex const step_re(
    R"(^\s*(\d+((\.\d+)|(\/\d+))?)\s*:\s*(((\w+)\.)?(\w+))\s*\(((\w|\/|\.)+(\,\s*(\w|\/|\.)+)*)?\)(\s*\[\s*(\d+((\.\d+)|(\/\d+))?)\s*\])?\s*$)");
// Alternatives are tried from left to right and no word boundary is asked for: "truex" matches as
// true and leaves "x", and "1.5.3" matches as 1.5 and leaves ".3".
std::regex const argument_re(R"(^\s*,\s*((\d+((\.\d+)|(\/\d+))?)|(true)|(false)|(\w+))\s*)");

void expect_same_as_regex(std::string const& line) {
  SCOPED_TRACE("line: \"" + line + "\"");
  EXPECT_EQ(TTPLineScanner::is_blank_or_comment(line), std::regex_match(line, comment_re));

  std::smatch m;
  bool matched = std::regex_match(line, m, step_re);
  TTPStepLine step;
  // A fatal check, since the fields below mean something only when both sides accept the line. It
  // leaves just this helper, not the calling test.
  ASSERT_EQ(TTPLineScanner::scan_step(line, step), matched);
  if (matched) {
    EXPECT_EQ(step.start, m[1].str());
    EXPECT_EQ(step.instance, m[7].str());
    EXPECT_EQ(step.action, m[8].str());
    EXPECT_EQ(step.arguments, m[9].str());
    // A group that took no part yields an empty string, so a step without a duration must leave
    // the field empty.
    EXPECT_EQ(step.duration, m[14].str());
  }

  // The argument expression is applied to "," and the argument list, then
  // to whatever each match leaves; the same walk on any text.
  std::string rest = "," + (matched ? m[9].str() : line);
  // Each match consumes at least a comma and one character, so the text shrinks every round; the
  // bound caps the walk on long lists.
  for (int guard = 0; guard < 100; ++guard) {
    SCOPED_TRACE("arguments: \"" + rest + "\"");
    std::smatch a;
    bool found = std::regex_search(rest, a, argument_re);
    TTPArgument arg;
    ASSERT_EQ(TTPLineScanner::scan_argument(rest, arg), found);
    if (!found) break;
    EXPECT_EQ(arg.length, static_cast<std::size_t>(a.length(0)));
    EXPECT_EQ(arg.number, a[2].str());
    EXPECT_EQ(arg.fraction, a[3].str());
    EXPECT_EQ(arg.is_true, a[6].matched);
    EXPECT_EQ(arg.is_false, a[7].matched);
    EXPECT_EQ(arg.name, a[8].str());
    // The suffix refers into `rest`, so it is copied out before `rest` is overwritten.
    rest = a.suffix().str();
  }
}

// Also the seeds of the mutation test. Lines with a zero byte give their length, as a plain
// literal would end at that byte.
std::vector<std::string> const table = {
    "",
    " ",
    "\t \r",
    "\v\f",
    ";",
    "; a comment",
    "   ;; (0: a() [1])",
    "; ends in a carriage return\r",
    "x; not a comment",
    ";\x01\xff",
    "0: a() [1]",
    "1/2 : a() [3/4]",
    "0.5:a()[1.25]",
    "  12 :\tmove(r1, l1,  l2)  [ 3 ]  ",
    "0: a() [1]\r",
    "0: a()",
    "0: a() []",
    "0: a() [1.]",
    "0: a() [.5]",
    "0: a( b) [1]",
    "0: a(b ,c) [1]",
    "0: a(b,c ) [1]",
    "0: a(b,  c) [1]",
    "0: a(b,\tc) [1]",
    "0: a(b,,c) [1]",
    "0: a(,b) [1]",
    "0: a(b,) [1]",
    "0: a(1.5.3, x/y, .z) [1]",
    "0: a(true, false, truex, falsely, True) [1]",
    "0: a(7, 0.5, 3/4, 2147483648, 010) [1]",
    "0: r.a() [1]",
    "0: r . a() [1]",
    "0: r.s.a() [1]",
    "0: r.() [1]",
    "0: .a() [1]",
    "0 : a () [1]",
    "0:a(b)[1] x",
    "1.5.2: a() [1]",
    "1/: a() [1]",
    "1/2/3: a() [1]",
    ": a() [1]",
    "a: a() [1]",
    "-1: a() [1]",
    "0: a-b() [1]",
    "0: a() [1/2/3]",
    "0: a() [1 2]",
    "0: \xc3\xa9() [1]",
    "0: a(\xc3\xa9) [1]",
    std::string("0: a() [1]\0", 11),
    std::string("0: a(b\0) [1]", 12),
    "0010: a() [007/010]",
    // Steps without a duration.
    "0: a()  \t",
    "7/2: r.a(b, c)",
    "0: a() x",
    "0: a() [",
    "0: a() ]",
    "0: a()[]",
};

TEST(TTPLineScannerTest, AgreesWithTheExpressionsOnATable) {
  for (auto const& line : table) expect_same_as_regex(line);
}

TEST(TTPLineScannerTest, AgreesWithTheExpressionsOnMutatedLines) {
  std::string const alphabet = std::string(" \t\r\v0123456789.:/;,()[]_abtruefls\xe9", 34) + '\0';
  // The fixed seed makes every run produce the same lines.
  std::mt19937 random(2024);
  for (int i = 0; i < 30000; ++i) {
    std::string line = table[random() % table.size()];
    int edits = 1 + random() % 3;
    for (int e = 0; e < edits; ++e) {
      // The position may be one past the end: there an insertion appends, while erasing and
      // replacing do nothing.
      std::size_t at = line.empty() ? 0 : random() % (line.size() + 1);
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: line.insert(line.begin() + at, c); break;
        case 1: if (at < line.size()) line.erase(at, 1); break;
        default: if (at < line.size()) line[at] = c; break;
      }
    }
    expect_same_as_regex(line);
    // Stops at the first line that disagrees.
    if (HasFailure()) return;
  }
}

TEST(TTPLineScannerTest, ScansMegabyteLinesInOnePass) {
  std::string comment = ";" + std::string(1 << 20, 'x');
  EXPECT_TRUE(TTPLineScanner::is_blank_or_comment(comment));

  std::string args;
  // Gives 2^18 names and 2^18 - 1 commas, 524287 characters.
  for (int i = 0; i < (1 << 18); ++i) args += i ? ",o" : "o";
  TTPStepLine step;
  ASSERT_TRUE(TTPLineScanner::scan_step("0: a(" + args + ") [1]", step));
  EXPECT_EQ(step.arguments.size(), args.size());
  // The blank before the closing parenthesis is refused only after the whole list has been read.
  EXPECT_FALSE(TTPLineScanner::scan_step("0: a(" + args + " ) [1]", step));
  EXPECT_FALSE(TTPLineScanner::scan_step(std::string(1 << 20, ' ') + "0: a(", step));
}

}  // namespace
}  // namespace ridaz
