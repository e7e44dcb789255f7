#pragma once

// Problems and plans for the tests of the validator and the writers: ANML
// texts parsed into problems, plan texts read against them, and the log of
// one validation.

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "parsers/anml_parser.hpp"
#include "planners/planner_fixture.hpp"
#include "plans/time_triggered_plan.hpp"
#include "plans/ttp_parser.hpp"

namespace ridaz {
namespace testing {

class EncoderTest : public PlannerTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> parse_anml(std::string const& text) {
    std::istringstream in(text);
    AnmlParser parser(env);
    return parser.parse(in);
  }

  std::shared_ptr<ProblemInstanceImpl> read_fixture(std::string const& name) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/encoders/" + name);
    EXPECT_TRUE(in) << name;
    AnmlParser parser(env);
    return parser.parse(in);
  }

  std::shared_ptr<TimeTriggeredPlan> parse_plan(std::shared_ptr<ProblemInstanceImpl> problem,
                                                std::string const& text) {
    std::istringstream in(text);
    TTPParser parser(env, problem);
    return parser.parse(in);
  }

  // The validator's answer, with its DEBUG lines in `log` when given.
  bool validate(std::shared_ptr<ProblemInstanceImpl> const& problem,
                std::shared_ptr<TimeTriggeredPlan> const& plan,
                std::vector<std::string>* log = nullptr) {
    LevelLogCapture capture(LogLevel::DEBUG);
    TTValidator validator(env, problem);
    const bool valid = validator.check_validity(plan);
    if (log != nullptr) *log = capture.lines();
    return valid;
  }

  bool validate(std::shared_ptr<ProblemInstanceImpl> const& problem, std::string const& plan,
                std::vector<std::string>* log = nullptr) {
    return validate(problem, parse_plan(problem, plan), log);
  }

  static bool has_line(std::vector<std::string> const& log, std::string const& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // The DEBUG lines that report why a plan was refused.
  static std::vector<std::string> reasons(std::vector<std::string> const& log) {
    std::vector<std::string> result;
    for (auto const& line : log) {
      if (line.find("violated") != std::string::npos ||
          line.find("Double effect") != std::string::npos ||
          line.find("has no value") != std::string::npos ||
          line.find("out of bounds") != std::string::npos ||
          line.find("negative duration") != std::string::npos ||
          line.find("starts before 0") != std::string::npos) {
        result.push_back(line);
      }
    }
    return result;
  }
};

}  // namespace testing
}  // namespace ridaz
