#pragma once

// Building blocks for the tests of the planners: the compilers' fixture for
// making problems, a reader of ANML fixtures, and a plan in a form that can
// be compared without step ids.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compilers/compiler_fixture.hpp"
#include "core/log.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "parsers/anml_parser.hpp"
#include "plans/pot_plan.hpp"

namespace ridaz {
namespace testing {

// A partial-order plan as multisets: each step as "action(args) [duration]"
// and each precedence as a pair of such texts (before, after).
struct PlanShape {
  std::multiset<std::string> steps;
  std::multiset<std::pair<std::string, std::string>> precedences;

  bool operator==(PlanShape const& other) const {
    return steps == other.steps && precedences == other.precedences;
  }
};

inline std::ostream& operator<<(std::ostream& os, PlanShape const& shape) {
  os << "steps {";
  for (auto const& s : shape.steps) os << " " << s << ";";
  os << " } precedences {";
  for (auto const& p : shape.precedences) os << " " << p.first << " < " << p.second << ";";
  return os << " }";
}

inline std::string step_text(POTStep const& step) {
  std::ostringstream os;
  if (step.instance) os << step.instance->name() << ".";
  os << step.action->name() << "(";
  for (std::size_t i = 0; i < step.parameters.size(); ++i) {
    os << (i == 0 ? "" : ", ") << print_expression{step.parameters[i]};
  }
  os << ") [" << step.duration << "]";
  return os.str();
}

inline PlanShape shape_of(POTPlan const& plan) {
  PlanShape shape;
  for (auto const& step : plan.steps) {
    shape.steps.insert(step_text(*step));
    for (auto const& before : plan.get_predecessors(step)) {
      shape.precedences.emplace(step_text(*before), step_text(*step));
    }
  }
  return shape;
}

// The steps in an order their precedences allow; steps released together
// come in name order.
inline std::vector<std::string> linearised(POTPlan const& plan) {
  std::vector<std::string> order;
  POTPlan::StepSet done;
  while (done.size() < plan.steps.size()) {
    std::vector<std::shared_ptr<POTStep>> ready = plan.schedulable_steps(done);
    if (ready.empty()) break;  // a cycle: the caller sees a short order
    std::vector<std::string> names;
    for (auto const& step : ready) {
      names.push_back(step_text(*step));
      done.insert(step);
    }
    std::sort(names.begin(), names.end());
    order.insert(order.end(), names.begin(), names.end());
  }
  return order;
}

// Routes log lines of every level up to `level` into a string for the
// lifetime of the object; each line is kept as "LEVEL: message", the lines
// of a message that spans several joined by line ends.
class LevelLogCapture {
 public:
  explicit LevelLogCapture(int level) : level_(Log::reporting_level_), stream_(Log::stream_) {
    Log::reporting_level_ = level;
    Log::stream_ = &out_;
  }
  ~LevelLogCapture() {
    Log::reporting_level_ = level_;
    Log::stream_ = stream_;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("- ", 0) != 0 && !result.empty()) {
        result.back() += "\n" + line;
        continue;
      }
      // "- date time LEVEL: message"
      std::size_t at = 0;
      for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at + 1);
      result.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return result;
  }
  // The lines that start with `prefix`.
  std::vector<std::string> starting_with(std::string const& prefix) const {
    std::vector<std::string> result;
    for (auto const& line : lines()) {
      if (line.rfind(prefix, 0) == 0) result.push_back(line);
    }
    return result;
  }

 private:
  int level_;
  std::ostream* stream_;
  std::ostringstream out_;
};

class PlannerTest : public CompilerTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> read_anml(std::string const& name) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/planners/" + name);
    EXPECT_TRUE(in) << name;
    AnmlParser parser(env);
    return parser.parse(in);
  }
  // A problem read from ANML text.
  std::shared_ptr<ProblemInstanceImpl> parse(std::string const& text) {
    std::istringstream in(text);
    AnmlParser parser(env);
    return parser.parse(in);
  }
};

}  // namespace testing
}  // namespace ridaz
