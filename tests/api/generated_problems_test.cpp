// Small random temporal problems (generated_problem.hpp), each asked of
// ZOvezud, IW, FTP and the SMT planner, every plan validated. A case fails
// when a planner hands over a plan the validator rejects or cannot judge,
// when the problem text does not read, or when FTP answers "no plan" where
// another planner hands over a plan the validator accepts: every action
// drawn runs at most once, so FTP's search, which tries every order and
// timing of the steps, is exhaustive and misses no plan. Any other refusal
// and "no plan" are answers. Where the SMT planner (which looks only as far
// as its horizon) or ZOvezud and IW (whose steps never overlap) answer "no
// plan" and another configuration finds a valid plan, the case prints a
// "[ FINDING  ]" line and passes.
//
// Each seed asks the SMT planner and one heuristic each of ZOvezud, IW and
// FTP, turning through the heuristics with the seed, so that every
// configuration of planner_configuration.hpp is asked on many problems.
//
// Cases are named by seed (Seeds/GeneratedProblemsTest.EveryPlanIsValid/seed17)
// and print the problem's text when they fail. The seeds are 0-299; others
// by hand, e.g. for a search over more shapes:
//   RIDAZ_GENERATED_SEEDS=300-4999 build/tests/test_api --gtest_filter='Seeds/Generated*'
// (FIRST-LAST, both included; a single number asks that seed alone), and
// with RIDAZ_GENERATED_VERBOSE set every case prints every answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"
#include "api/generated_problem.hpp"

namespace ridaz_api_test {
namespace {

// The SMT planner's horizon: every problem drawn has at most three actions,
// and a short horizon keeps each of its calls to a fraction of a second.
constexpr long kSmtHorizon = 8;

std::vector<std::uint32_t> seeds() {
  std::uint32_t first = 0;
  std::uint32_t last = 299;
  if (char const* range = std::getenv("RIDAZ_GENERATED_SEEDS")) {
    std::string const text = range;
    std::size_t const dash = text.find('-');
    first = static_cast<std::uint32_t>(std::stoul(text.substr(0, dash)));
    last = dash == std::string::npos
               ? first
               : static_cast<std::uint32_t>(std::stoul(text.substr(dash + 1)));
  }
  std::vector<std::uint32_t> all;
  for (std::uint32_t s = first; s <= last; ++s) all.push_back(s);
  return all;
}

// The configurations asked on `seed`: the SMT planner, and ZOvezud, IW and
// FTP each under the heuristic the seed's turn gives.
std::vector<PlannerConfiguration> configurations(std::uint32_t seed) {
  std::vector<PlannerConfiguration> zovezud, iw, ftp, asked;
  for (PlannerConfiguration const& c : planner_configurations()) {
    if (c.planner == "zovezud") zovezud.push_back(c);
    if (c.planner == "iw") iw.push_back(c);
    if (c.planner == "ftp") ftp.push_back(c);
    if (c.planner == "smt") asked.push_back(c);
  }
  asked.push_back(zovezud[seed % zovezud.size()]);
  asked.push_back(iw[(seed / zovezud.size()) % iw.size()]);
  asked.push_back(ftp[seed % ftp.size()]);
  return asked;
}

class GeneratedProblemsTest : public ScratchDirTest,
                              public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(GeneratedProblemsTest, EveryPlanIsValid) {
  std::uint32_t const seed = GetParam();
  std::string const text = generated_problem(seed);
  std::string const file = path("problem.anml");
  std::ofstream(file) << text;
  auto read = [&file](ridaz_env own) { return ridaz_parse_anml(own, file.c_str()); };

  std::string answers;
  std::vector<std::string> planned, unplanned;
  bool wrong = false;
  bool other_plan = false;  // a valid plan from another planner than FTP
  bool ftp_no_plan = false;
  for (PlannerConfiguration const& c : configurations(seed)) {
    std::string const answer = planner_answer(read, c, kSmtHorizon);
    answers += "  " + c.name() + ": " + answer + "\n";
    if (answer == "plan") planned.push_back(c.name());
    if (answer == "no plan") unplanned.push_back(c.name());
    wrong = wrong || answer == "invalid plan" || answer.rfind("validator: ", 0) == 0 ||
            answer.rfind("parse: ", 0) == 0;
    other_plan = other_plan || (c.planner != "ftp" && answer == "plan");
    ftp_no_plan = ftp_no_plan || (c.planner == "ftp" && answer == "no plan");
  }
  wrong = wrong || (other_plan && ftp_no_plan);
  if (std::getenv("RIDAZ_GENERATED_VERBOSE")) std::cout << "seed " << seed << "\n" << answers;
  EXPECT_FALSE(wrong) << "seed " << seed << "\n" << answers << "problem:\n" << text;
  if (!wrong && !planned.empty() && !unplanned.empty()) {
    std::cout << "[ FINDING  ] seed " << seed << ": a valid plan from";
    for (std::string const& name : planned) std::cout << " " << name;
    std::cout << "; no plan from";
    for (std::string const& name : unplanned) std::cout << " " << name;
    std::cout << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedProblemsTest, ::testing::ValuesIn(seeds()),
                         [](::testing::TestParamInfo<std::uint32_t> const& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ridaz_api_test
