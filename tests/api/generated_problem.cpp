#include "api/generated_problem.hpp"

#include <sstream>
#include <vector>

namespace ridaz_api_test {
namespace {

// splitmix64: a few lines, the same numbers everywhere.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : state_(0x9E3779B97F4A7C15ull * (seed + 1ull)) {}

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

// A duration as written, and its value in halves.
struct Duration {
  char const* text;
  int halves;
};

// The start and the end written with offsets that add up to 0.
std::vector<char const*> const kZeroStarts = {"0 + 0 + start", "start + 0 + 0", "(2 - 2) + start",
                                              "-0 + start", "0 + start"};
std::vector<char const*> const kZeroEnds = {"end - 0 - 0", "0 + 0 + end", "end + (1 - 1)"};
// Offsets from an anchor, in halves.
std::vector<int> const kOffsets = {1, 2, 4};

std::string halves(int h) {
  std::ostringstream text;
  text << h / 2;
  if (h % 2 != 0) text << ".5";
  return text.str();
}

class Writer {
 public:
  explicit Writer(std::uint32_t seed) : draw_(seed) {}

  std::string problem() {
    booleans_ = 2 + draw_.below(2);
    counter_ = draw_.percent(20);
    places_ = draw_.percent(20);
    actions_ = 1 + draw_.below(3);
    declare();
    initial_values();
    unsigned const goal_giver = draw_.below(actions_);
    for (unsigned a = 0; a < actions_; ++a) action(a, a == goal_giver);
    problem_statements();
    return out_.str();
  }

 private:
  std::string fluent() { return "f" + std::to_string(draw_.below(booleans_)); }
  // Drawn one after the other: the operands of + are not sequenced.
  std::string literal() {
    std::string const sign = draw_.percent(35) ? "not " : "";
    return sign + fluent();
  }
  char const* value() { return draw_.percent(50) ? "true" : "false"; }

  void declare() {
    for (unsigned i = 0; i < booleans_; ++i) out_ << "fluent boolean f" << i << ";\n";
    out_ << "fluent boolean g;\n";
    for (unsigned a = 0; a < actions_; ++a) out_ << "fluent boolean u" << a << ";\n";
    if (counter_) out_ << "fluent integer [0, 9] n;\n";
    if (places_) {
      // ok(c) has no value: an action may never read it.
      out_ << "type Loc;\ninstance Loc a, b, c;\nconstant boolean ok(Loc l);\n"
           << "ok(a) := true;\nok(b) := false;\n";
    }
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
  }

  Duration duration() {
    std::vector<Duration> durations = {{"1", 2}, {"2", 4}, {"3", 6}, {"0.5", 1},
                                       {"4/2", 4}, {"1 + 1", 4}, {"3 - 1", 4}};
    if (named_duration_) durations.push_back({"d", 4});
    return draw_.pick(durations);
  }

  // A time point of an action of `length` halves, for a condition.
  std::string condition_time(int length) {
    int const c = draw_.pick(kOffsets);
    switch (draw_.below(11)) {
      case 0:
        return "[start]";
      case 1:
        return "[end]";
      case 2:
        return "[start, end]";
      case 3:  // inside the action or after its end
        return "[start + " + halves(c) + "]";
      case 4:  // inside the action or before its start
        return "[end - " + halves(c) + "]";
      case 5:
        return "[start - " + halves(c) + "]";
      case 6:
        return "(start - " + halves(c) + ", end)";
      case 7:
        return "[" + std::to_string(1 + draw_.below(6)) + "]";
      case 8: {
        unsigned const from = 1 + draw_.below(5);
        return "[" + std::to_string(from) + ", " + std::to_string(from + 1 + draw_.below(3)) + "]";
      }
      case 9:
        return std::string("[") +
               (draw_.percent(50) ? draw_.pick(kZeroStarts) : draw_.pick(kZeroEnds)) + "]";
      default:
        return "[start, start + " + halves(c < length ? c : 1) + "]";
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

  void action(unsigned index, bool gives_goal) {
    bool const placed = places_ && draw_.percent(60);
    out_ << "action a" << index << "(" << (placed ? "Loc x" : "") << ") {\n";
    Duration const length = duration();
    if (draw_.percent(95)) out_ << "  duration := " << length.text << ";\n";
    // Each action runs at most once, so that every search ends: FTP's
    // search, blind or under hsize, would otherwise go on adding steps to a
    // problem without a plan.
    out_ << "  [start] not u" << index << ";\n  [start] u" << index << " := true;\n";
    if (placed) {
      out_ << "  [start] " << (draw_.percent(50) ? "ok(x)" : "ok(x) or " + fluent()) << ";\n";
    }
    unsigned const conditions = draw_.below(3);
    for (unsigned i = 0; i < conditions; ++i) {
      out_ << "  " << condition_time(length.halves) << " " << literal() << ";\n";
    }
    unsigned const effects = 1 + draw_.below(2);
    for (unsigned i = 0; i < effects; ++i) {
      out_ << "  " << effect_time(length.halves) << fluent() << " := " << value() << ";\n";
    }
    if (counter_ && draw_.percent(50)) {
      out_ << "  " << effect_time(length.halves) << "n := n + 1;\n";
      if (draw_.percent(50)) out_ << "  [end] n >= 1;\n";
    }
    if (gives_goal) out_ << "  " << effect_time(length.halves) << "g := true;\n";
    out_ << "};\n";
  }

  void problem_statements() {
    if (draw_.percent(30)) {
      out_ << "[" << 1 + draw_.below(8) << "] " << fluent() << " := " << value() << ";\n";
    }
    if (draw_.percent(25)) out_ << "[end] " << fluent() << " := " << value() << ";\n";
    if (draw_.percent(30)) {
      unsigned const from = draw_.below(7);
      out_ << "[" << from << ", " << from + 1 + draw_.below(6) << "] contains " << literal()
           << ";\n";
    }
    if (draw_.percent(25)) out_ << "[" << 1 + draw_.below(14) << "] " << literal() << ";\n";
    out_ << "goal [end] g;\n";
    if (draw_.percent(25)) out_ << "goal [end] " << literal() << ";\n";
    if (counter_ && draw_.percent(40)) out_ << "goal [end] n >= 1;\n";
  }

  Draw draw_;
  std::ostringstream out_;
  unsigned booleans_ = 2;
  unsigned actions_ = 1;
  bool counter_ = false;
  bool places_ = false;
  bool named_duration_ = false;
};

}  // namespace

std::string generated_problem(std::uint32_t seed) { return Writer(seed).problem(); }

}  // namespace ridaz_api_test
