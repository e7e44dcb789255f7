#ifndef RIDAZ_PLANS_TTP_LINE_SCANNER_HPP
#define RIDAZ_PLANS_TTP_LINE_SCANNER_HPP

// Recognises the lines of a time-triggered plan file. The format is defined
// by three ECMAScript regular expressions:
//
//   blank or comment  ^\s*(;(.*))?$
//   step              ^\s*(\d+((\.\d+)|(\/\d+))?)\s*:\s*(((\w+)\.)?(\w+))\s*
//                     \(((\w|\/|\.)+(\,\s*(\w|\/|\.)+)*)?\)
//                     (\s*\[\s*(\d+((\.\d+)|(\/\d+))?)\s*\])?\s*$
//
// The bracketed duration is optional: a step of an instantaneous action, or
// of an action whose duration the plan leaves open (an uncertain one), is
// printed without it and must read back the same.
//   argument          ^\s*,\s*((\d+((\.\d+)|(\/\d+))?)|(true)|(false)|(\w+))\s*
//
// The standard library's matcher backtracks recursively and overflows the
// stack on lines of a few kilobytes, so each expression is scanned here by
// hand, in one pass and without recursion. Every piece of these expressions
// is delimited by a character that the piece before it cannot contain, so a
// single greedy pass accepts exactly the lines the expressions match and
// yields the same groups. Character classes are those of the "C" locale,
// which the standard matcher uses by default.

#include <cstddef>
#include <string_view>

namespace ridaz {

// The groups of a step line that the reader uses (views into the line).
struct TTPStepLine {
  std::string_view start;      // group 1
  std::string_view instance;   // group 7, empty without "instance."
  std::string_view action;     // group 8
  std::string_view arguments;  // group 9, empty for "()"
  std::string_view duration;   // group 14, empty when the step has none
};

// One match of the argument expression at the front of a text.
struct TTPArgument {
  std::size_t length = 0;      // characters matched, trailing blanks included
  std::string_view number;     // group 2, with its fraction part
  std::string_view fraction;   // group 3: "." or "/" and digits
  bool is_true = false;        // group 6
  bool is_false = false;       // group 7
  std::string_view name;       // group 8
};

// Where a line that is no step went wrong, for the reader's message.
struct TTPLineError {
  std::size_t column = 0;            // from 1; past the line's end at its end
  char const* expected = "";         // what the line needed there
  char const* negative = nullptr;    // "start time" or "duration" before a "-"
};

class TTPLineScanner {
 public:
  // Whole-line match of the blank-or-comment expression.
  static bool is_blank_or_comment(std::string_view line);
  // Whole-line match of the step expression; fills `out` when it matches,
  // and otherwise `error`, when given, with the first place that does not.
  static bool scan_step(std::string_view line, TTPStepLine& out, TTPLineError* error = nullptr);
  // Match of the argument expression at the front of `text`.
  static bool scan_argument(std::string_view text, TTPArgument& out);
};

}  // namespace ridaz

#endif
