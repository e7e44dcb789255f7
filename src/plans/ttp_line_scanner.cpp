#include "plans/ttp_line_scanner.hpp"

namespace ridaz {
namespace {

// \s, \d and \w of the "C" locale; bytes above 127 belong to none of them.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// An argument character of the step expression: \w, "/" or ".".
bool is_argument_char(char c) { return is_word(c) || c == '/' || c == '.'; }

// A cursor over one text; every operation moves past what it accepts.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  std::size_t pos() const { return pos_; }
  bool at_end() const { return pos_ == text_.size(); }
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool has(std::size_t ahead = 0) const { return pos_ + ahead < text_.size(); }
  std::string_view since(std::size_t from) const { return text_.substr(from, pos_ - from); }

  template <class Pred>
  std::size_t skip(Pred pred) {
    std::size_t from = pos_;
    while (pos_ < text_.size() && pred(text_[pos_])) ++pos_;
    return pos_ - from;
  }
  void skip_spaces() { skip(is_space); }
  bool accept(char c) {
    if (!has() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool accept(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // \d+((\.\d+)|(\/\d+))? : the fraction is taken only when a digit follows
  // its "." or "/", exactly as the optional group would be.
  bool number(std::string_view* fraction = nullptr) {
    if (skip(is_digit) == 0) return false;
    std::size_t from = pos_;
    if ((peek() == '.' || peek() == '/') && has(1) && is_digit(peek(1))) {
      ++pos_;
      skip(is_digit);
    }
    if (fraction) *fraction = since(from);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool TTPLineScanner::is_blank_or_comment(std::string_view line) {
  Cursor c(line);
  c.skip_spaces();
  if (c.at_end()) return true;
  if (!c.accept(';')) return false;
  // "." stops at a line terminator, and "$" is only the end of the text.
  c.skip([](char ch) { return ch != '\n' && ch != '\r'; });
  return c.at_end();
}

bool TTPLineScanner::scan_step(std::string_view line, TTPStepLine& out, TTPLineError* error) {
  Cursor c(line);
  // Records where and why the line stops being a step.
  auto fail = [&](char const* expected) {
    if (error) {
      error->column = c.pos() + 1;
      error->expected = expected;
      error->negative = nullptr;
    }
    return false;
  };
  // A number the format would take but for its sign.
  auto fail_number = [&](char const* expected, char const* what) {
    fail(expected);
    if (error && c.peek() == '-' && is_digit(c.peek(1))) error->negative = what;
    return false;
  };
  c.skip_spaces();
  // A comment is a step line's only other shape: one that is no comment
  // holds a line terminator, which "." does not take.
  if (c.accept(';')) {
    c.skip([](char ch) { return ch != '\n' && ch != '\r'; });
    return fail("the end of the comment");
  }
  std::size_t from = c.pos();
  if (!c.number()) return fail_number("a start time (a number)", "start time");
  out.start = c.since(from);
  c.skip_spaces();
  if (!c.accept(':')) return fail("':' after the start time");
  c.skip_spaces();

  from = c.pos();
  if (c.skip(is_word) == 0) return fail("an action name (letters, digits and '_')");
  std::string_view first = c.since(from);
  if (c.accept('.')) {
    from = c.pos();
    if (c.skip(is_word) == 0) return fail("an action name after the object's '.'");
    out.instance = first;
    out.action = c.since(from);
  } else {
    out.instance = std::string_view();
    out.action = first;
  }
  c.skip_spaces();
  if (!c.accept('(')) return fail("'(' after the action name");

  from = c.pos();
  if (c.peek() != ')') {
    if (c.skip(is_argument_char) == 0) return fail("an argument or ')'");
    while (c.accept(',')) {
      c.skip_spaces();
      if (c.skip(is_argument_char) == 0) return fail("an argument after ','");
    }
  }
  out.arguments = c.since(from);
  if (!c.accept(')')) return fail("',' or ')' closing the arguments");

  c.skip_spaces();
  out.duration = std::string_view();
  if (c.at_end()) return true;
  if (!c.accept('[')) return fail("'[' opening the duration, or the end of the line");
  c.skip_spaces();
  from = c.pos();
  if (!c.number()) return fail_number("a duration (a number)", "duration");
  out.duration = c.since(from);
  c.skip_spaces();
  if (!c.accept(']')) return fail("']' closing the duration");
  c.skip_spaces();
  if (!c.at_end()) return fail("the end of the line after the duration");
  return true;
}

bool TTPLineScanner::scan_argument(std::string_view text, TTPArgument& out) {
  out = TTPArgument();
  Cursor c(text);
  c.skip_spaces();
  if (!c.accept(',')) return false;
  c.skip_spaces();
  std::size_t from = c.pos();
  // The alternatives in the expression's order; the first that fits wins
  // and nothing after it is required.
  if (c.number(&out.fraction)) {
    out.number = c.since(from);
  } else if (c.accept("true")) {
    out.is_true = true;
  } else if (c.accept("false")) {
    out.is_false = true;
  } else if (c.skip(is_word) > 0) {
    out.name = c.since(from);
  } else {
    return false;
  }
  c.skip_spaces();
  out.length = c.pos();
  return true;
}

}  // namespace ridaz
