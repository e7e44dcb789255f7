#pragma once

// Building blocks for the tests of the planners: the compilers' fixture for
// making problems, a reader of ANML fixtures, and a plan in a form that can
// be compared without step ids.

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "model/action.hpp"
#include "model/instance.hpp"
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

class PlannerTest : public CompilerTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> read_anml(std::string const& name) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/planners/" + name);
    EXPECT_TRUE(in) << name;
    AnmlParser parser(env);
    return parser.parse(in);
  }
};

}  // namespace testing
}  // namespace ridaz
