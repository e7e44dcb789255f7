/*
 * Runs the reentrant flex scanner for PDDL over short strings and compares what comes out with
 * tables: token codes, rewritten names, line counts and error texts. The tests go through scan(),
 * which drives one scanner from initialisation to destruction and returns its tokens as pairs of
 * code and text. scan_error() wraps scan() and turns a thrown ParserError into its message, so
 * failing input can be checked by table too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "parsers/parse_value_arena.hpp"
#include "parsers/pddl_grammar.hpp"

namespace {

using Token = std::pair<int, std::string>;

// Tells scan() when the scanner has filled the text member of the semantic value. For other tokens
// that member is not set, so reading or deleting it would be undefined behaviour.
bool has_value(int token) {
  return token == TK_IDENTIFIER || token == TK_PARAMETER || token == TK_NATURAL ||
         token == TK_RATIONAL;
}

// Every token of `text` with its value (empty for tokens without one).
std::vector<Token> scan(const std::string& text, int* line = nullptr) {
  // The scanner is given only the address of this stream, so the stream has to live until the
  // scanner is destroyed.
  std::istringstream in(text);
  void* scanner = nullptr;
  EXPECT_EQ(ridaz_pddl_parser_lex_init(&scanner), 0);
  ridaz_pddl_parser_set_extra(&in, scanner);
  std::vector<Token> tokens;
  try {
    for (;;) {
      RIDAZ_PDDL_PARSER_STYPE value;
      RIDAZ_PDDL_PARSER_LTYPE location;
      int token = ridaz_pddl_parser_lex(&value, &location, scanner);
      // Code 0 is the flex and bison convention for the end of input; it is not stored as a token.
      if (token == 0) break;
      std::string text_value;
      if (has_value(token)) {
        // The text is copied out before the object that holds it is deleted. No parser runs here
        // to take that object over, so this loop has to free it.
        text_value = value.text->value;
        delete value.text;
      }
      tokens.emplace_back(token, text_value);
    }
  } catch (...) {
    // The scanner is a C handle without a destructor, so it is released on the error path as well,
    // before the exception travels on to scan_error().
    ridaz_pddl_parser_lex_destroy(scanner);
    throw;
  }
  // The line count lives inside the scanner and has to be read before the handle is destroyed.
  if (line != nullptr) *line = ridaz_pddl_parser_get_lineno(scanner);
  ridaz_pddl_parser_lex_destroy(scanner);
  return tokens;
}

std::string scan_error(const std::string& text) {
  try {
    scan(text);
  } catch (const ridaz::ParserError& e) {
    return e.what();
  }
  // Input that scans cleanly gives this text, so a table row that expected an error fails as a
  // plain mismatch.
  return "no error";
}

// The codes are written as numbers instead of the grammar's names, so a change in token numbering
// fails here. Entries with a space, such as "at start", must come back as a single token.
TEST(PddlScanner, FixedTokensHaveTheirCodes) {
  const std::vector<std::pair<std::string, int>> table = {
      {"(", 262}, {")", 263}, {"-", 264}, {"+", 265}, {"*", 266}, {"/", 267},
      {"<=", 268}, {">=", 269}, {">", 270}, {"<", 271}, {"=", 272},
      {"define", 281}, {"domain", 282}, {"problem", 283}, {"either", 284},
      {":requirements", 273}, {":types", 285}, {":predicates", 286}, {":functions", 287},
      {":uncontrollable-durative-action", 288}, {":durative-action", 289},
      {":parameters", 290}, {":duration", 291}, {":condition", 292}, {":effect", 293},
      {":typing", 274}, {":fluents", 275}, {":uncontrollable-durative-actions", 276},
      {":durative-actions", 277}, {":strips", 278}, {":equality", 279},
      {":negative-preconditions", 280}, {"?duration", 294}, {":domain", 295},
      {":objects", 296}, {":init", 297}, {":goal", 298}, {":metric", 299},
      {"minimize", 300}, {"total-time", 301}, {"at start", 302}, {"at end", 303},
      {"over all", 304}, {"at", 305}, {"and", 306}, {"or", 307}, {"not", 308},
      {"true", 311}, {"false", 310}, {":constants", 312},
  };
  for (const auto& entry : table) {
    auto tokens = scan(entry.first);
    // Stops the test on a wrong count, because the next line reads tokens[0], which does not exist
    // for an empty result.
    ASSERT_EQ(tokens.size(), 1u) << entry.first;
    EXPECT_EQ(tokens[0].first, entry.second) << entry.first;
  }
}

// The longest match wins: "at startend" gives the eight characters of "at start" and then the name
// "end", while two spaces or a tab after "at" break the fixed phrase. In names a hyphen becomes an
// underscore and a leading '?' becomes "_param_", so "?to-loc" turns into "_param_to_loc".
// Keywords are case-sensitive.
TEST(PddlScanner, LongestMatchAndNameRewriting) {
  const std::vector<std::pair<std::string, std::vector<Token>>> table = {
      {"at-robot", {{TK_IDENTIFIER, "at_robot"}}},
      {"either-x", {{TK_IDENTIFIER, "either_x"}}},
      {"total-timex", {{TK_IDENTIFIER, "total_timex"}}},
      {"at startend", {{TK_AT_START, ""}, {TK_IDENTIFIER, "end"}}},
      {"at  start", {{TK_AT, ""}, {TK_IDENTIFIER, "start"}}},
      {"at\tstart", {{TK_AT, ""}, {TK_IDENTIFIER, "start"}}},
      {":requirementsx", {{TK_REQUIREMENTS, ""}, {TK_IDENTIFIER, "x"}}},
      {"?durationx", {{TK_PARAMETER, "_param_durationx"}}},
      {"?duration-x", {{TK_PARAMETER, "_param_duration_x"}}},
      {"?to-loc", {{TK_PARAMETER, "_param_to_loc"}}},
      {"my-truck", {{TK_IDENTIFIER, "my_truck"}}},
      {"-1", {{TK_MINUS, ""}, {TK_NATURAL, "1"}}},
      {"==", {{TK_EQUALS, ""}, {TK_EQUALS, ""}}},
      {"x;c", {{TK_IDENTIFIER, "x"}}},
      {"007 1.50", {{TK_NATURAL, "007"}, {TK_RATIONAL, "1.50"}}},
      {"DEFINE Define AND Not start end all over",
       {{TK_IDENTIFIER, "DEFINE"}, {TK_IDENTIFIER, "Define"}, {TK_IDENTIFIER, "AND"},
        {TK_IDENTIFIER, "Not"}, {TK_IDENTIFIER, "start"}, {TK_IDENTIFIER, "end"},
        {TK_IDENTIFIER, "all"}, {TK_IDENTIFIER, "over"}}},
      {"imply implies", {{TK_IDENTIFIER, "imply"}, {TK_IDENTIFIER, "implies"}}},
      {"(a\r\n b)", {{TK_L_PARENTHESIS, ""}, {TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"},
                     {TK_R_PARENTHESIS, ""}}},
      {"", {}},
  };
  for (const auto& entry : table) EXPECT_EQ(scan(entry.first), entry.second) << entry.first;
}

TEST(PddlScanner, CountsLines) {
  int line = 0;
  scan("; comment\n(a)\n\n", &line);
  // Counting starts at 1 and the three newlines, the one ending the comment included, bring it to
  // 4.
  EXPECT_EQ(line, 4);
  scan("", &line);
  EXPECT_EQ(line, 1);
}

// An error may come after good tokens: "1." first yields the number 1 and then fails on the dot.
// The string with the zero byte is given its length of 5, since otherwise construction would stop
// at that byte and drop it.
TEST(PddlScanner, UnknownCharactersNameTheirLine) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"1.", "ParserError: Unknown character '.' at line1"},
      {"?1", "ParserError: Unknown character '?' at line1"},
      {"?-a", "ParserError: Unknown character '?' at line1"},
      {"\n:constant", "ParserError: Unknown character ':' at line2"},
      {"a, b", "ParserError: Unknown character ',' at line1"},
      {"[", "ParserError: Unknown character '[' at line1"},
      {"{", "ParserError: Unknown character '{' at line1"},
      {"!", "ParserError: Unknown character '!' at line1"},
      {"\"s\"", "ParserError: Unknown character '\"' at line1"},
      {"#", "ParserError: Unknown character '#' at line1"},
      // Bytes that are no printable ASCII are named by their value: the text
      // reaches C and Python callers, where a NUL would end it.
      {"\n\n\xe9", "ParserError: Unknown character byte 0xE9 at line3"},
      {std::string("(a)\n\0", 5), "ParserError: Unknown character byte 0x00 at line2"},
      {"\x7f", "ParserError: Unknown character byte 0x7F at line1"},
  };
  for (const auto& entry : table) EXPECT_EQ(scan_error(entry.first), entry.second) << entry.first;
}

}  // namespace
