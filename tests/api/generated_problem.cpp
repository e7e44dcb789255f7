#include "api/generated_problem.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

namespace ridaz_api_test {
namespace {

// splitmix64: a few lines, the same numbers everywhere.
class Draw {
 public:
  // Streams of one seed are apart: a stream drawn for a shape added later
  // leaves the draws of the others, and so their problems, as they were.
  explicit Draw(std::uint32_t seed, std::uint64_t stream = 0)
      : state_(0x9E3779B97F4A7C15ull * (seed + 1ull) ^ 0xD1B54A32D192ED03ull * stream) {}

  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
  bool percent(unsigned p) { return below(100) < p; }
  template <typename T>
  T const& pick(std::vector<T> const& from) {
    return from[below(static_cast<unsigned>(from.size()))];
  }

 private:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

// A duration as written, its value in halves (the value it starts from when
// it is read from a fluent), and whether it is written at all.
struct Duration {
  std::string text;
  int halves;
  bool stated = true;
  // Read from the state: the action's length is known only once a plan
  // runs it, so its effects keep to its start and end.
  bool read = false;
};

// The start and the end written with offsets that add up to 0.
std::vector<char const*> const kZeroStarts = {"0 + 0 + start", "start + 0 + 0", "(2 - 2) + start",
                                              "-0 + start", "0 + start"};
std::vector<char const*> const kZeroEnds = {"end - 0 - 0", "0 + 0 + end", "end + (1 - 1)"};
// Offsets from an anchor, in halves.
std::vector<int> const kOffsets = {1, 2, 4};
// The instances of Loc, each with a value of q.
std::vector<char const*> const kPlaces = {"a", "b", "c"};

// No action plays the role.
constexpr unsigned kNobody = 99;

std::string halves(int h) {
  std::ostringstream text;
  text << h / 2;
  if (h % 2 != 0) text << ".5";
  return text.str();
}

class Writer {
 public:
  explicit Writer(std::uint32_t seed) : draw_(seed), nesting_(seed, 1) {}

  std::string problem() {
    booleans_ = 2 + draw_.below(2);
    counter_ = draw_.percent(20);
    places_ = draw_.percent(20);
    quantified_ = draw_.percent(25);
    copies_ = draw_.percent(20);
    read_length_ = draw_.percent(20);
    actions_ = 1 + draw_.below(3);
    // The action that reads a fluent and the one that sets it: another
    // action, or the problem's own timed effect when there is one action.
    if (copies_) roles(copy_reader_, copy_setter_);
    if (read_length_) roles(length_reader_, length_setter_);
    declare();
    initial_values();
    unsigned const goal_giver = draw_.below(actions_);
    for (unsigned a = 0; a < actions_; ++a) action(a, a == goal_giver);
    problem_statements();
    return out_.str();
  }

 private:
  void roles(unsigned& reader, unsigned& setter) {
    reader = draw_.below(actions_);
    setter = actions_ == 1 ? kNobody : (reader + 1 + draw_.below(actions_ - 1)) % actions_;
  }

  // A boolean fluent, now and then q of an instance.
  std::string fluent() {
    if (quantified_ && draw_.percent(20)) return std::string("q(") + draw_.pick(kPlaces) + ")";
    return "f" + std::to_string(draw_.below(booleans_));
  }
  // Drawn one after the other: the operands of + are not sequenced.
  std::string literal() {
    std::string const sign = draw_.percent(35) ? "not " : "";
    return sign + fluent();
  }
  // A fluent the action writes nowhere else yet, as a rule: two
  // assignments of one fluent at one time make an action that the planners
  // refuse.
  std::string unwritten() {
    std::string chosen = fluent();
    for (int tries = 0; tries < 3; ++tries) {
      if (std::find(written_.begin(), written_.end(), chosen) == written_.end()) break;
      chosen = fluent();
    }
    written_.push_back(chosen);
    return chosen;
  }
  char const* value() { return draw_.percent(50) ? "true" : "false"; }
  // An assignment's value: now and then another fluent's, which may be set
  // by another action or by the problem.
  std::string assigned() { return draw_.percent(15) ? literal() : value(); }

  void declare() {
    for (unsigned i = 0; i < booleans_; ++i) out_ << "fluent boolean f" << i << ";\n";
    out_ << "fluent boolean g;\n";
    for (unsigned a = 0; a < actions_; ++a) out_ << "fluent boolean u" << a << ";\n";
    if (counter_) out_ << "fluent integer [0, 9] n;\n";
    // Each action runs at most once, so va stays below 4 and vb below 10.
    if (copies_) out_ << "fluent integer [0, 9] va;\nfluent integer [0, 9] vb;\n";
    if (read_length_) out_ << "fluent integer [0, 9] dl;\n";
    if (places_ || quantified_) out_ << "type Loc;\ninstance Loc a, b, c;\n";
    if (places_) {
      // ok(c) has no value: an action may never read it.
      out_ << "constant boolean ok(Loc l);\nok(a) := true;\nok(b) := false;\n";
    }
    if (quantified_) out_ << "fluent boolean q(Loc l);\n";
    named_duration_ = draw_.percent(15);
    if (named_duration_) out_ << "constant integer d := 2;\n";
  }

  void initial_values() {
    for (unsigned i = 0; i < booleans_; ++i) {
      unsigned const how = draw_.below(40);
      std::string const at = how == 0   ? ""
                              : how == 1 ? "[0] "
                              : how <= 3 ? std::string("[") + draw_.pick(kZeroStarts) + "] "
                                         : "[start] ";
      out_ << at << "f" << i << " := " << value() << ";\n";
    }
    out_ << "[start] g := false;\n";
    for (unsigned a = 0; a < actions_; ++a) out_ << "[start] u" << a << " := false;\n";
    if (counter_) out_ << "[start] n := 0;\n";
    if (copies_) out_ << "[start] va := " << draw_.below(2) << ";\n[start] vb := 0;\n";
    if (read_length_) {
      length_start_ = static_cast<int>(draw_.below(5));
      out_ << "[start] dl := " << length_start_ << ";\n";
    }
    if (quantified_) {
      for (char const* place : kPlaces) {
        out_ << "[start] q(" << place << ") := " << value() << ";\n";
      }
    }
  }

  // Steps of 0 come fixed, unstated (0 or more) and read from dl.
  Duration duration(unsigned index) {
    if (index == length_reader_) {
      // dl - 1 lies below 0 while dl is 0: no step until another sets it.
      bool const less = draw_.percent(40);
      int const h = 2 * (length_start_ - (less ? 1 : 0));
      return {less ? "dl - 1" : "dl", h < 0 ? 0 : h, true, true};
    }
    std::vector<Duration> durations = {{"1", 2},     {"2", 4},     {"3", 6},     {"0.5", 1},
                                       {"4/2", 4},   {"1 + 1", 4}, {"3 - 1", 4}, {"0", 0},
                                       {"1 - 1", 0}};
    if (named_duration_) durations.push_back({"d", 4});
    Duration chosen = draw_.pick(durations);
    chosen.stated = draw_.percent(92);
    return chosen;
  }

  // A time point of an action of `length` halves, for a condition.
  std::string condition_time(int length) {
    int const c = draw_.pick(kOffsets);
    switch (draw_.below(15)) {
      case 0:
        return "[start] ";
      case 1:
        return "[end] ";
      case 2:
        return "[start, end] ";
      case 3:  // inside the action or after its end
        return "[start + " + halves(c) + "] ";
      case 4:  // inside the action or before its start
        return "[end - " + halves(c) + "] ";
      case 5:
        return "[start - " + halves(c) + "] ";
      case 6:
        return "(start - " + halves(c) + ", end) ";
      case 7: {  // a bare time, a point or an interval
        unsigned const from = 1 + draw_.below(6);
        if (draw_.percent(50)) return "[" + std::to_string(from) + "] ";
        return "[" + std::to_string(from) + ", " + std::to_string(from + 1 + draw_.below(3)) + "] ";
      }
      case 8:
        return std::string("[") +
               (draw_.percent(50) ? draw_.pick(kZeroStarts) : draw_.pick(kZeroEnds)) + "] ";
      case 9:
        return "[start, start + " + halves(c < length ? c : 1) + "] ";
      case 10:  // read as at the start
        return "";
      case 11:  // open at the start: read from the state the start leaves
        return "(start, end] ";
      case 12:
        return "(start, end) ";
      case 13:
        return "[end + " + halves(c) + "] ";
      default: {  // one to three durations after the end, counted from the start
        int const after = length > 0 ? length * (2 + static_cast<int>(draw_.below(3))) : c;
        return "[start + " + halves(after) + "] ";
      }
    }
  }

  // A time point of an action of `length` halves, for an effect: never
  // after its end nor before its start but at a bare time.
  std::string effect_time(int length) {
    switch (draw_.below(8)) {
      case 0:
      case 1:
        return "[start] ";
      case 2:
      case 3:
        return "[end] ";
      case 4:
        return length > 1 ? "[start + " + halves(length / 2) + "] " : "[start] ";
      case 5:
        return length > 1 ? "[end - " + halves(length / 2) + "] " : "[end] ";
      case 6:
        return "";
      default:
        return draw_.percent(50) ? "[" + std::to_string(1 + draw_.below(6)) + "] "
                                 : std::string("[") + draw_.pick(kZeroStarts) + "] ";
    }
  }

  // Statements over every place: a bare time, a condition at a time of the
  // action, or an effect. Now and then the block, or a statement of it,
  // stands inside a block over the places again: with the inner variable
  // unused (the same statement once per place), under the statement's
  // time, or in place of l (every place, once per place of the outer
  // block); so may an effect on q(l) meet one on every place at one time.
  void quantified_statements(int length) {
    bool const whole = nesting_.percent(15);
    out_ << "  forall(Loc l) {\n";
    if (whole) out_ << "  forall(Loc k) {\n";
    unsigned const statements = 1 + draw_.below(2);
    for (unsigned i = 0; i < statements; ++i) {
      std::string const lit = (draw_.percent(30) ? "not q(l)" : "q(l)");
      std::string time;
      std::string body = lit;
      switch (draw_.below(3)) {
        case 0: {
          unsigned const at = 1 + draw_.below(6);
          time = "[" + std::to_string(at);
          if (draw_.percent(30)) time += ", " + std::to_string(at + 1 + draw_.below(3));
          time += "] ";
          break;
        }
        case 1:
          time = condition_time(length);
          break;
        default:
          time = effect_time(length);
          body = std::string("q(l) := ") + value();
      }
      out_ << "    " << nested(time, body) << ";\n";
    }
    if (whole) out_ << "  };\n";
    out_ << "  };\n";
  }

  // The statement `time body`, as written inside a block over the places
  // or, drawn from its own stream, inside another block.
  std::string nested(std::string const& time, std::string body) {
    if (!nesting_.percent(30)) return time + body;
    switch (nesting_.below(3)) {
      case 0:
        return "forall(Loc k) { " + time + body + "; }";
      case 1:
        if (!time.empty()) return time + "forall(Loc k) { " + body + "; }";
        return "forall(Loc k) { " + body + "; }";
      default:
        body.replace(body.find("q(l)"), 4, "q(k)");
        return "forall(Loc k) { " + time + body + "; }";
    }
  }

  void action(unsigned index, bool gives_goal) {
    bool const placed = places_ && draw_.percent(60);
    out_ << "action a" << index << "(" << (placed ? "Loc x" : "") << ") {\n";
    written_.clear();
    Duration const length = duration(index);
    if (length.stated) out_ << "  duration := " << length.text << ";\n";
    // Where the length is read from the state, an effect drawn inside the
    // action could fall after its end.
    int const inside = length.read ? 0 : length.halves;
    // Each action runs at most once, so that every search ends: FTP's
    // search, blind or under hsize, would otherwise go on adding steps to a
    // problem without a plan.
    out_ << "  [start] not u" << index << ";\n  [start] u" << index << " := true;\n";
    if (placed) {
      out_ << "  [start] " << (draw_.percent(50) ? "ok(x)" : "ok(x) or " + fluent()) << ";\n";
    }
    if (quantified_ && draw_.percent(50)) quantified_statements(inside);
    unsigned const conditions = draw_.below(3);
    for (unsigned i = 0; i < conditions; ++i) {
      out_ << "  " << condition_time(length.halves) << literal() << ";\n";
    }
    unsigned const effects = 1 + draw_.below(2);
    for (unsigned i = 0; i < effects; ++i) {
      out_ << "  " << effect_time(inside) << unwritten() << " := " << assigned() << ";\n";
    }
    // A step that may be 0 long: one fluent written at both ends (the same
    // value or another), and a condition over the instants after its start.
    bool const may_be_instant = length.halves == 0 || !length.stated;
    if (draw_.percent(may_be_instant ? 60 : 10)) {
      std::string const both = unwritten();
      char const* first = value();
      out_ << "  [start] " << both << " := " << first << ";\n  [end] " << both << " := "
           << (draw_.percent(30) ? first : value()) << ";\n";
    }
    if (draw_.percent(may_be_instant ? 50 : 5)) out_ << "  (start, end] " << literal() << ";\n";
    if (counter_ && draw_.percent(50)) {
      out_ << "  " << effect_time(inside) << "n := n + 1;\n";
      if (draw_.percent(50)) out_ << "  [end] n >= 1;\n";
    }
    if (index == copy_reader_) {
      out_ << "  " << effect_time(inside) << (draw_.percent(60) ? "vb := vb + va" : "vb := va")
           << ";\n";
    }
    if (index == copy_setter_) out_ << "  " << effect_time(inside) << copy() << ";\n";
    if (index == length_setter_) out_ << "  " << effect_time(inside) << new_length() << ";\n";
    if (gives_goal) out_ << "  " << effect_time(inside) << "g := true;\n";
    out_ << "};\n";
  }

  std::string copy() { return "va := " + std::to_string(1 + draw_.below(3)); }
  std::string new_length() { return "dl := " + std::to_string(draw_.below(4)); }

  void problem_statements() {
    if (draw_.percent(30)) {
      out_ << "[" << 1 + draw_.below(8) << "] " << fluent() << " := " << value() << ";\n";
    }
    if (copies_ && copy_setter_ == kNobody) {
      out_ << "[" << 1 + draw_.below(4) << "] " << copy() << ";\n";
    }
    if (read_length_ && length_setter_ == kNobody) {
      out_ << "[" << 1 + draw_.below(4) << "] " << new_length() << ";\n";
    }
    if (draw_.percent(25)) out_ << "[end] " << fluent() << " := " << value() << ";\n";
    if (draw_.percent(35)) {
      // A window open at 0 excludes the initial state.
      unsigned const shape = draw_.below(6);
      unsigned const from = shape < 2 ? 0 : draw_.below(7);
      out_ << (shape == 0 || shape == 1 ? "(" : "[") << from << ", " << from + 1 + draw_.below(6)
           << (shape == 1 ? ")" : "]") << " contains " << literal() << ";\n";
    }
    if (draw_.percent(25)) out_ << "[" << 1 + draw_.below(14) << "] " << literal() << ";\n";
    out_ << "goal [end] g;\n";
    if (draw_.percent(25)) out_ << "goal [end] " << literal() << ";\n";
    if (counter_ && draw_.percent(40)) out_ << "goal [end] n >= 1;\n";
    if (copies_ && draw_.percent(60)) out_ << "goal [end] vb >= " << 1 + draw_.below(2) << ";\n";
  }

  Draw draw_;
  // The draws of nested blocks, apart from draw_: the problems without
  // them are the ones drawn before they were.
  Draw nesting_;
  std::ostringstream out_;
  unsigned booleans_ = 2;
  unsigned actions_ = 1;
  bool counter_ = false;
  bool places_ = false;
  bool quantified_ = false;
  bool copies_ = false;
  bool read_length_ = false;
  bool named_duration_ = false;
  int length_start_ = 0;
  std::vector<std::string> written_;  // by the action being written
  unsigned copy_reader_ = kNobody;
  unsigned copy_setter_ = kNobody;
  unsigned length_reader_ = kNobody;
  unsigned length_setter_ = kNobody;
};

}  // namespace

std::string generated_problem(std::uint32_t seed) { return Writer(seed).problem(); }

}  // namespace ridaz_api_test
