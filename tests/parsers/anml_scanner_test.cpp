/*
 * Drives the ANML scanner on its own, without a parser, and compares its tokens, line count and
 * error texts with expected tables. scan() holds the whole life of a scanner: create it, attach
 * the input stream, take tokens until the end, read the line number, destroy it. scan_error() runs
 * the same loop and turns the error it throws into text. The tests differ in the part they look
 * at: token codes, token values, the final line or the message.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "parsers/anml_grammar.hpp"
#include "parsers/parse_value_arena.hpp"

namespace {

using Token = std::pair<int, std::string>;

// Runs a fresh scanner over `text` to the end and returns every token with
// its value (empty for tokens without one), and the final line count.
struct Scan {
  // In reading order; the code 0 that ends the input is not stored.
  std::vector<Token> tokens;
  int line = 0;
};

// Decides for which tokens scan() reads and deletes `value.text`. `value` is declared without an
// initialiser, so naming a kind here that carries no text would make scan() follow a pointer that
// was not set.
bool has_value(int token) {
  return token == TK_IDENTIFIER || token == TK_NATURAL || token == TK_RATIONAL ||
         token == TK_STRING;
}

Scan scan(const std::string& text) {
  std::istringstream in(text);
  void* scanner = nullptr;
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function returning a Scan.
  EXPECT_EQ(ridaz_anml_parser_lex_init(&scanner), 0);
  // The stream has to be attached before the first token is asked for, and `in` must live until
  // the scanner is destroyed.
  ridaz_anml_parser_set_extra(&in, scanner);
  Scan result;
  try {
    for (;;) {
      RIDAZ_ANML_PARSER_STYPE value;
      RIDAZ_ANML_PARSER_LTYPE location;
      int token = ridaz_anml_parser_lex(&value, &location, scanner);
      if (token == 0) break;
      std::string text_value;
      if (has_value(token)) {
        // The caller owns the text of a token. With no parser to take it over, it is copied and
        // then freed here.
        text_value = value.text->value;
        delete value.text;
      }
      result.tokens.emplace_back(token, text_value);
    }
  } catch (...) {
    // The scanner is a plain handle without a destructor, so the error path must release it before
    // passing the error on.
    ridaz_anml_parser_lex_destroy(scanner);
    throw;
  }
  // The count is kept inside the scanner, so it has to be read before the destroy call.
  result.line = ridaz_anml_parser_get_lineno(scanner);
  ridaz_anml_parser_lex_destroy(scanner);
  return result;
}

// Gives the message of the ParserError that scanning raises. Input that scans to its end gives "no
// error", which then fails the comparison in the test; an exception of another type is not caught
// here.
std::string scan_error(const std::string& text) {
  try {
    scan(text);
  } catch (const ridaz::ParserError& e) {
    return e.what();
  }
  return "no error";
}

TEST(AnmlScanner, FixedTokensHaveTheirCodes) {
  // The codes are written as numbers and not as TK_ names, so that a renumbering in the grammar
  // shows up here; with names both sides would move together.
  const std::vector<std::pair<std::string, int>> table = {
      {",", 279},        {";", 280},         {":", 282},       {":=", 275},
      {":+=", 276},      {":-=", 277},       {":in", 278},     {"::", 284},
      {"{", 263},        {"}", 264},         {"[", 265},       {"]", 266},
      {"(", 267},        {")", 268},         {"-", 293},       {"+", 294},
      {"*", 295},        {"/", 296},         {"<=", 314},      {">=", 315},
      {">", 316},        {"<", 317},         {"==", 318},      {"!=", 319},
      {".", 281},        {"\\", 301},        {"#t", 306},      {"sqrt", 292},
      {"forall", 283},   {"in", 297},        {"subset", 298},  {"union", 299},
      {"intersection", 300}, {"action", 269}, {"process", 270}, {"type", 271},
      {"instance", 272}, {"fluent", 289},    {"constant", 290}, {"with", 291},
      {"goal", 273},     {"contains", 274},  {"boolean", 286}, {"integer", 287},
      {"float", 288},    {"set", 285},       {"all", 302},     {"start", 303},
      {"end", 304},      {"duration", 305},  {"and", 307},     {"or", 308},
      {"xor", 309},      {"implies", 311},   {"not", 310},     {"true", 313},
      {"false", 312},
  };
  for (const auto& entry : table) {
    Scan result = scan(entry.first);
    // ASSERT, because the next line indexes the first token. The size also shows that ":+=" is one
    // token and not ":" followed by others.
    ASSERT_EQ(result.tokens.size(), 1u) << entry.first;
    EXPECT_EQ(result.tokens[0].first, entry.second) << entry.first;
  }
}

TEST(AnmlScanner, LongestMatchDecides) {
  // "startx" is one identifier because it is longer than the keyword "start"; at equal length the
  // keyword wins. "12." gives a natural and a dot, since a rational needs digits after its dot.
  // Strings lose their outer quotes but keep backslash escapes as written.
  const std::vector<std::pair<std::string, std::vector<Token>>> table = {
      {"startx", {{TK_IDENTIFIER, "startx"}}},
      {"start", {{TK_START, ""}}},
      {":inx", {{TK_IN_ASSIGN, ""}, {TK_IDENTIFIER, "x"}}},
      {"#tx", {{TK_TIME, ""}, {TK_IDENTIFIER, "x"}}},
      {"12.", {{TK_NATURAL, "12"}, {TK_DOT, ""}}},
      {".5", {{TK_DOT, ""}, {TK_NATURAL, "5"}}},
      {"1.2.3", {{TK_RATIONAL, "1.2"}, {TK_DOT, ""}, {TK_NATURAL, "3"}}},
      {"1e5", {{TK_NATURAL, "1"}, {TK_IDENTIFIER, "e5"}}},
      {"-3", {{TK_MINUS, ""}, {TK_NATURAL, "3"}}},
      {"x-y", {{TK_IDENTIFIER, "x"}, {TK_MINUS, ""}, {TK_IDENTIFIER, "y"}}},
      {"Action START IN",
       {{TK_IDENTIFIER, "Action"}, {TK_IDENTIFIER, "START"}, {TK_IDENTIFIER, "IN"}}},
      {"_a1_ a_B9", {{TK_IDENTIFIER, "_a1_"}, {TK_IDENTIFIER, "a_B9"}}},
      {"007", {{TK_NATURAL, "007"}}},
      {"0.50", {{TK_RATIONAL, "0.50"}}},
      {":::=", {{TK_ANNOTATION, ""}, {TK_ASSIGN, ""}}},
      {":+=:-=", {{TK_INCREASE, ""}, {TK_DECREASE, ""}}},
      {"a\\b", {{TK_IDENTIFIER, "a"}, {TK_DIFFERENCE, ""}, {TK_IDENTIFIER, "b"}}},
      {"sqrt(x)", {{TK_SQRT, ""}, {TK_L_PARENTHESIS, ""}, {TK_IDENTIFIER, "x"},
                   {TK_R_PARENTHESIS, ""}}},
      {"a//comment\nb", {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"}}},
      {"a//", {{TK_IDENTIFIER, "a"}}},
      // A carriage return ends a comment; the rest of the line is scanned.
      {"//x\ry", {{TK_IDENTIFIER, "y"}}},
      {"a \t\r\n  b", {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"}}},
      {"\"a\\\"b\"", {{TK_STRING, "a\\\"b"}}},
      {"\"\"", {{TK_STRING, ""}}},
      {"\"x\\ny\"", {{TK_STRING, "x\\ny"}}},
      {"\"two\nlines\"", {{TK_STRING, "two\nlines"}}},
      {"", {}},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(scan(entry.first).tokens, entry.second) << entry.first;
  }
}

TEST(AnmlScanner, CountsLineFeedsOfLineEndsAndStrings) {
  // Counting starts at 1 and adds one per line feed: "a\r\nb\r\n" holds two, hence 3, and the
  // carriage returns add nothing.
  const std::vector<std::pair<std::string, int>> table = {
      {"", 1},
      {"// only a comment", 1},
      {"// one\n// two\n", 3},
      {"a\r\nb\r\n", 3},
      {"\"a\nb\nc\" x", 3},
      {"a\n\n\nb", 4},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(scan(entry.first).line, entry.second) << entry.first;
  }
}

TEST(AnmlScanner, UnknownCharactersNameTheirLine) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"$", "ParserError: Unknown character '$' at line1"},
      {"a\nb\n  %", "ParserError: Unknown character '%' at line3"},
      {"a = b", "ParserError: Unknown character '=' at line1"},
      {"!x", "ParserError: Unknown character '!' at line1"},
      {"#x", "ParserError: Unknown character '#' at line1"},
      {"::=", "ParserError: Unknown character '=' at line1"},
      // Only printable ASCII is shown as itself: the text reaches C and
      // Python callers, where a NUL would end it.
      {"a\vb", "ParserError: Unknown character byte 0x0B at line1"},
      {"a\fb", "ParserError: Unknown character byte 0x0C at line1"},
      {"x ?", "ParserError: Unknown character '?' at line1"},
      {"\x80", "ParserError: Unknown character byte 0x80 at line1"},
      {"\x7f", "ParserError: Unknown character byte 0x7F at line1"},
      {std::string("a\n\0", 3), "ParserError: Unknown character byte 0x00 at line2"},
      // A quote that opens no complete literal is itself the error.
      {"\n\"abc", "ParserError: Unknown character '\"' at line2"},
      {"\"a\\\"", "ParserError: Unknown character '\"' at line1"},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(scan_error(entry.first), entry.second) << entry.first;
  }
}

TEST(AnmlScanner, LongInputsCrossBufferRefills) {
  // Far more than one buffer of input, with tokens split across refills.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "name" + std::to_string(i) + " := 12.5;\n";
  Scan result = scan(text);
  ASSERT_EQ(result.tokens.size(), 80000u);
  EXPECT_EQ(result.tokens[4 * 19999], Token(TK_IDENTIFIER, "name19999"));
  EXPECT_EQ(result.tokens[4 * 19999 + 2], Token(TK_RATIONAL, "12.5"));
  EXPECT_EQ(result.line, 20001);
}

}  // namespace
