// Small random temporal problems (generated_problem.hpp), each asked of
// ZOvezud, IW, FTP and the SMT planner, every plan validated. A case fails
// when a planner hands over a plan the validator rejects or cannot judge,
// when the problem text does not read, or when FTP, under any heuristic,
// answers "no plan" where another run hands over a plan the validator
// accepts: every action drawn runs at most once, so FTP's search, which
// tries every order and timing of the steps, is exhaustive and misses no
// plan, and a heuristic decides which plan it finds, never whether. Any
// other refusal and "no plan" are answers. Where the SMT planner (which
// looks only as far as its horizon) or ZOvezud and IW (whose steps never
// overlap) answer "no plan", or a planner refuses, and another run finds a
// valid plan, the case prints a "[ FINDING  ]" line and passes.
//
// Each seed asks the SMT planner at two horizons and with "smt-optimal";
// ZOvezud, IW and FTP each under one heuristic, turning through the
// heuristics with the seed, so that every configuration of
// planner_configuration.hpp is asked on many problems; and FTP also as it
// is configured by default, blind, and under a caller's heuristic beside
// one of its own.
//
// Cases are named by seed (Seeds/GeneratedProblemsTest.EveryPlanIsValid/seed17)
// and print the problem's text when they fail. The seeds are 0-299; others
// by hand, e.g. for a search over more shapes:
//   RIDAZ_GENERATED_SEEDS=300-4999 build/tests/test_api --gtest_filter='Seeds/Generated*'
// (FIRST-LAST, both included; a single number asks that seed alone), and
// with RIDAZ_GENERATED_VERBOSE set every case prints every answer and the
// time it took.

#include <gtest/gtest.h>

#include <chrono>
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

// The SMT planner's horizons: every problem drawn has at most three
// actions, and short horizons keep each of its calls to a fraction of a
// second. Below its horizon the longer one encodes what the shorter does,
// so it is asked only where the shorter finds no plan.
constexpr long kShortSmtHorizon = 5;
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

// One way of asking a planner: a configuration, with the SMT planner's
// horizon and "smt-optimal", or FTP under the caller's heuristic below.
struct Asking {
  PlannerConfiguration configuration;
  long horizon = kSmtHorizon;
  bool optimal = false;
  bool callers_heuristic = false;
  // Asked only where the run before it answered "no plan".
  bool after_no_plan = false;

  std::string name() const {
    if (callers_heuristic) return "ftp caller's heuristic and " + configuration.heuristic;
    if (configuration.planner != "smt") return configuration.name();
    return "smt " + std::string(optimal ? "optimal " : "") + "horizon " + std::to_string(horizon);
  }
};

// The runs asked on `seed`: the SMT planner at two horizons and optimal;
// ZOvezud, IW and FTP each under the heuristic the seed's turn gives; FTP
// also as configured by default, blind and under a caller's heuristic
// beside one of its own.
std::vector<Asking> runs(std::uint32_t seed) {
  std::vector<PlannerConfiguration> zovezud, iw, ftp;
  PlannerConfiguration smt;
  for (PlannerConfiguration const& c : planner_configurations()) {
    if (c.planner == "zovezud") zovezud.push_back(c);
    if (c.planner == "iw") iw.push_back(c);
    if (c.planner == "ftp") ftp.push_back(c);
    if (c.planner == "smt") smt = c;
  }
  std::vector<Asking> asked = {{smt, kShortSmtHorizon},
                               {smt, kSmtHorizon, false, false, true},
                               {smt, kSmtHorizon, true}};
  asked.push_back({zovezud[seed % zovezud.size()]});
  asked.push_back({iw[(seed / zovezud.size()) % iw.size()]});
  PlannerConfiguration const turn = ftp[seed % ftp.size()];
  asked.push_back({turn});
  for (char const* always : {"hadd", "blind"}) {
    if (turn.heuristic != always) asked.push_back({{"ftp", always}});
  }
  // FTP searches under a caller's heuristic beside those of "ftp-heuristic",
  // and each may mark a dead end: the list turns too, at another pace.
  asked.push_back({ftp[(seed / ftp.size()) % ftp.size()], kSmtHorizon, false, true});
  return asked;
}

// A caller's heuristic: 1 until the goal fluent g holds, then 0. It never
// marks a dead end.
struct GoalFluent {
  ridaz_env env{nullptr};
  ridaz_expr g{nullptr};
};

double goal_distance(ridaz_classical_state state, ridaz_interpretation index, void* data) {
  GoalFluent const& goal = *static_cast<GoalFluent const*>(data);
  ridaz_expr const value = ridaz_state_get_value(state, index, goal.g);
  bool const holds =
      !ridaz_expr_is_error(value) && ridaz_expr_get_boolean_constant(goal.env, value) == 1;
  return holds ? 0.0 : 1.0;
}

// FTP under goal_distance on `problem`, read into `env`.
ridaz_ttplan plan_with_callers_heuristic(ridaz_env env, ridaz_problem problem) {
  GoalFluent goal;
  goal.env = env;
  ridaz_fluent_iter it = ridaz_problem_get_fluents(problem);
  for (ridaz_fluent f = ridaz_fluent_iter_next(it); !ridaz_fluent_is_error(f);
       f = ridaz_fluent_iter_next(it)) {
    if (std::string(ridaz_fluent_get_name(f)) == "g") {
      goal.g = ridaz_expr_make_fluent_reference(env, f, nullptr, 0);
    }
    ridaz_fluent_destroy(f);
  }
  ridaz_fluent_iter_destroy(it);
  return ridaz_do_ftp_planning_with_custom_heuristic(problem, goal_distance, &goal);
}

class GeneratedProblemsTest : public ScratchDirTest,
                              public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(GeneratedProblemsTest, EveryPlanIsValid) {
  std::uint32_t const seed = GetParam();
  std::string const text = generated_problem(seed);
  std::string const file = path("problem.anml");
  std::ofstream(file) << text;

  std::string answers;
  std::vector<std::string> planned, unplanned, refused;
  bool wrong = false;
  bool ftp_no_plan = false;
  std::string answer;
  for (Asking const& run : runs(seed)) {
    if (run.after_no_plan && answer != "no plan") continue;
    ridaz_env env{nullptr};
    auto read = [&](ridaz_env own) {
      env = own;
      if (run.optimal) ridaz_env_set_boolean_option(own, "smt-optimal", 1);
      return ridaz_parse_anml(own, file.c_str());
    };
    PlanCall call = nullptr;
    if (run.callers_heuristic) {
      call = [&env](ridaz_problem problem) { return plan_with_callers_heuristic(env, problem); };
    }
    auto const began = std::chrono::steady_clock::now();
    answer = planner_answer(read, run.configuration, run.horizon, call);
    auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    answers += "  " + run.name() + ": " + answer + "  (" + std::to_string(took.count()) + " ms)\n";
    if (answer == "plan") planned.push_back(run.name());
    bool const judged = answer == "plan" || answer == "no plan";
    bool const failed = answer == "invalid plan" || answer.rfind("validator: ", 0) == 0 ||
                        answer.rfind("parse: ", 0) == 0;
    if (answer == "no plan") unplanned.push_back(run.name());
    if (!judged && !failed) refused.push_back(run.name());
    wrong = wrong || failed;
    ftp_no_plan = ftp_no_plan || (run.configuration.planner == "ftp" && answer == "no plan");
  }
  wrong = wrong || (!planned.empty() && ftp_no_plan);
  if (std::getenv("RIDAZ_GENERATED_VERBOSE")) std::cout << "seed " << seed << "\n" << answers;
  EXPECT_FALSE(wrong) << "seed " << seed << "\n" << answers << "problem:\n" << text;
  if (!wrong && !planned.empty() && (!unplanned.empty() || !refused.empty())) {
    std::cout << "[ FINDING  ] seed " << seed << ": a valid plan from";
    for (std::string const& name : planned) std::cout << " " << name;
    if (!unplanned.empty()) std::cout << "; no plan from";
    for (std::string const& name : unplanned) std::cout << " " << name;
    if (!refused.empty()) std::cout << "; refused by";
    for (std::string const& name : refused) std::cout << " " << name;
    std::cout << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedProblemsTest, ::testing::ValuesIn(seeds()),
                         [](::testing::TestParamInfo<std::uint32_t> const& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ridaz_api_test
