// Grounding that leaves out the actions a static fact keeps from ever
// applying changes nothing the searches do: on small instances of the
// classical benchmark domains, ZOvezud with every heuristic, and IW, keep
// the same search actions, estimate the initial state and its successors
// alike, expand as many states and return the same plan as with the chain
// that grounds every combination. Each run has an environment of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/iw/iw_planner.hpp"
#include "plans/expression_evaluator.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using zovezud::ZOvezudPlanner;

std::shared_ptr<ProblemInstanceImpl> read_pair(Environment& env, std::string const& instance) {
  std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/classical/" + instance;
  PddlParser parser(env);
  ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
  return parser.parse(*in.stream);
}

template <typename Map>
std::vector<std::string> names_of(Map const& actions) {
  std::vector<std::string> result;
  for (auto const& entry : actions) result.push_back(entry.first);
  return result;
}

struct Outcome {
  std::vector<std::string> ground_actions;  // of the planner's problem
  std::vector<std::string> search_actions;
  std::vector<double> estimates;  // the initial state's, then its successors'
  std::vector<std::string> search_log;
  std::vector<std::string> plan;
};

Outcome run_zovezud(std::string const& instance, std::string const& heuristic, bool static_pruning) {
  Environment env;
  env.configuration.set_value("zovezud-heuristic", heuristic);
  auto problem = read_pair(env, instance);
  Outcome run;
  {
    ZOvezudPlanner planner(env, problem, 0, nullptr, static_pruning);
    run.ground_actions = names_of(planner.problem->actions);
    for (ClassicalAction const& action : planner.actions()) {
      run.search_actions.push_back(action.action()->name());
    }
    if (planner.heuristic()) {
      std::unique_ptr<zovezud::SearchState> initial = planner.initial_state();
      Heuristic& h = *planner.heuristic();
      run.estimates.push_back(h(*initial));
      ExpressionEvaluator evaluator(env, planner.interpretation(), *initial);
      std::vector<ClassicalAction> actions = planner.actions();
      for (ClassicalAction& action : actions) {
        zovezud::SearchState* successor = planner.apply(action, initial.get(), evaluator);
        if (successor != nullptr) run.estimates.push_back(h(*successor));
      }
    }
  }
  ZOvezudPlanner planner(env, problem, 0, nullptr, static_pruning);
  LevelLogCapture log(LogLevel::INFO);
  std::shared_ptr<Plan> plan = planner.solve();
  run.search_log = log.lines();
  if (auto pot = std::dynamic_pointer_cast<POTPlan>(plan)) run.plan = linearised(*pot);
  return run;
}

// Every action of `fewer` is one of `all`, and fewer there are.
void expect_fewer_among(std::vector<std::string> const& fewer, std::vector<std::string> const& all) {
  EXPECT_LT(fewer.size(), all.size());
  EXPECT_TRUE(std::includes(all.begin(), all.end(), fewer.begin(), fewer.end()));
}

char const* const kInstances[] = {"blocks-01", "driverlog-01", "gripper-01",
                                  "miconic-20", "rovers-01",    "satellite-02"};

TEST(ZOvezudStaticPruningTest, EveryHeuristicSearchesAsWithEveryCombinationGrounded) {
  for (char const* instance : kInstances) {
    for (char const* heuristic : {"hff", "hadd", "hmax", "hlandmarks", "blind"}) {
      // Blind searches of the larger instances, and the landmark count on
      // satellite, take long for a unit test.
      std::string const h = heuristic;
      std::string const i = instance;
      if ((h == "blind" && i != "blocks-01" && i != "driverlog-01") ||
          (h == "hlandmarks" && i == "satellite-02")) {
        continue;
      }
      SCOPED_TRACE(std::string(instance) + " " + heuristic);
      Outcome const pruned = run_zovezud(instance, heuristic, true);
      Outcome const all = run_zovezud(instance, heuristic, false);
      if (std::string(instance) != "blocks-01") {  // no static fact there
        expect_fewer_among(pruned.ground_actions, all.ground_actions);
      }
      EXPECT_EQ(pruned.estimates, all.estimates);
      EXPECT_EQ(pruned.search_log, all.search_log);
      EXPECT_FALSE(pruned.plan.empty());
      EXPECT_EQ(pruned.plan, all.plan);
      // The heuristics that prune the search's actions keep the same ones.
      if (std::string(heuristic) == "hff" || std::string(heuristic) == "hadd" ||
          std::string(heuristic) == "hmax") {
        EXPECT_EQ(pruned.search_actions, all.search_actions);
      }
    }
  }
}

TEST(ZOvezudStaticPruningTest, IteratedWidthSearchesAsWithEveryCombinationGrounded) {
  for (char const* instance : {"blocks-01", "gripper-01"}) {
    SCOPED_TRACE(instance);
    std::vector<std::string> logs[2];
    std::vector<std::string> plans[2];
    std::vector<std::string> ground_actions[2];
    for (bool static_pruning : {true, false}) {
      Environment env;
      auto problem = read_pair(env, instance);
      iw::IWPlanner planner(env, problem, static_pruning);
      LevelLogCapture log(LogLevel::INFO);
      std::shared_ptr<Plan> plan = planner.solve();
      ASSERT_TRUE(plan);
      logs[static_pruning] = log.lines();
      plans[static_pruning] = linearised(*std::dynamic_pointer_cast<POTPlan>(plan));
      ground_actions[static_pruning] = names_of(planner.problem->actions);
    }
    EXPECT_EQ(logs[true], logs[false]);
    EXPECT_EQ(plans[true], plans[false]);
    if (std::string(instance) != "blocks-01") {
      expect_fewer_among(ground_actions[true], ground_actions[false]);
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
