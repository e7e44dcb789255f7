// Ground actions that a static fact rules out: those that can never open
// are left out of the planner's problem, the others stay, and the search
// expands the same states and returns the same plan either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

class StaticPruningTest : public TpTest {
 protected:
  StaticPruningTest() {
    std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/ftp/roads";
    PddlParser parser(env);
    ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    problem = parser.parse(*in.stream);
  }

  // How many ground actions of the planner's problem come from each lifted
  // action.
  static std::pair<int, int> drive_and_fly(FtpPlanner const& planner) {
    std::pair<int, int> counts{0, 0};
    for (auto const& entry : planner.problem->actions) {
      if (entry.first.get().find("drive") != std::string::npos) ++counts.first;
      if (entry.first.get().find("fly") != std::string::npos) ++counts.second;
    }
    return counts;
  }

  struct Outcome {
    std::string plan;
    unsigned long expansions;
  };
  Outcome solve(std::string const& heuristic, bool prune) {
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    env.configuration.set_value("disable-prune-actions", !prune);
    FtpPlanner planner(env, problem, nullptr);
    auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(planner.solve());
    if (!tt) return {"", planner.expansions_};
    EXPECT_TRUE(TTValidator(env, problem).check_validity(tt));
    std::ostringstream os;
    tt->print(os);
    return {os.str(), planner.expansions_};
  }

  std::shared_ptr<ProblemInstanceImpl> problem;
};

TEST_F(StaticPruningTest, ActionsThatCanNeverOpenAreLeftOut) {
  // Three roads; every flight opens where the plane is and fails later over
  // its interval. The additive heuristics never search such an action, so
  // with them the flights go too; the others make its doomed states, so with
  // them all nine flights stay.
  struct Case {
    char const* heuristics;
    std::vector<std::string> names;
    std::pair<int, int> kept;
  };
  std::vector<Case> const cases = {
      {"hadd", {"hadd"}, {3, 0}},
      {"hff", {"hff"}, {3, 0}},
      {"blind", {"blind"}, {3, 9}},
      {"hmax", {"hmax"}, {3, 9}},
      {"hsize", {"hsize"}, {3, 9}},
      {"hadd, hlandmarks", {"hadd", "hlandmarks"}, {3, 9}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.heuristics);
    env.configuration.set_value("ftp-heuristic", c.names);
    env.configuration.set_value("disable-prune-actions", false);
    FtpPlanner pruned(env, problem, nullptr);
    EXPECT_EQ(drive_and_fly(pruned), c.kept);
    env.configuration.set_value("disable-prune-actions", true);
    FtpPlanner kept(env, problem, nullptr);
    EXPECT_EQ(drive_and_fly(kept), std::make_pair(9, 9));
  }
}

TEST_F(StaticPruningTest, TheSearchIsTheSameWithAndWithoutThem) {
  for (std::string const heuristic : {"blind", "hadd", "hff", "hmax", "hsize", "hlandmarks"}) {
    SCOPED_TRACE(heuristic);
    Outcome const with = solve(heuristic, true);
    Outcome const without = solve(heuristic, false);
    EXPECT_NE(with.plan, "");
    EXPECT_EQ(with.plan, without.plan);
    EXPECT_EQ(with.expansions, without.expansions);
  }
}

// Grounding that leaves those actions out to begin with changes nothing the
// search does: the same actions are openable, the root is estimated alike,
// and the same states are expanded on the way to the same plan. Each run
// has an environment of its own.
struct SearchRecord {
  std::vector<std::string> ground_actions;  // of the planner's problem
  std::vector<std::string> openable;        // after the heuristics' pruning
  std::vector<double> root_estimates;
  std::string plan;
  unsigned long expansions = 0;
};

SearchRecord run_ftp(std::string const& domain, std::string const& problem_file,
            std::string const& heuristic, bool static_pruning) {
  Environment env;
  env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
  std::shared_ptr<ProblemInstanceImpl> problem;
  {
    PddlParser parser(env);
    ConcatIfStream in({domain, problem_file});
    problem = parser.parse(*in.stream);
  }
  FtpPlanner planner(env, problem, nullptr, static_pruning);
  SearchRecord run;
  for (auto const& entry : planner.problem->actions) run.ground_actions.push_back(entry.first);
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(planner.solve());
  for (auto const& action : planner.actions_) run.openable.push_back(action->name());
  if (tt) {
    std::ostringstream os;
    tt->print(os);
    run.plan = os.str();
  }
  run.expansions = planner.expansions_;
  std::unique_ptr<tp::SearchState> root(planner._initial_state());
  if (root && planner.set_heuristics(root.get())) {
    for (std::size_t i = 0; i < std::max<std::size_t>(planner.heuristics_.size(), 1); ++i) {
      run.root_estimates.push_back(root->f(i));
    }
  }
  return run;
}

TEST(FtpStaticGroundingTest, TheSearchIsTheSameAsWithEveryCombinationGrounded) {
  std::string const data = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/";
  struct Case {
    std::string instance;  // under the test data's planners directory
    std::vector<std::string> heuristics;
  };
  std::vector<Case> const cases = {
      {"ftp/roads", {"blind", "hadd", "hff", "hmax", "hsize", "hlandmarks"}},
      {"ftp/hoists", {"blind", "hadd", "hff", "hmax", "hsize", "hlandmarks"}},
      {"classical/blocks-01", {"hadd", "hff", "hmax", "hlandmarks"}},
      {"classical/driverlog-01", {"hadd", "hff"}},
      {"classical/miconic-20", {"hadd"}},
      {"classical/satellite-02", {"hadd"}},
  };
  for (Case const& c : cases) {
    std::string const domain = data + c.instance + "-domain.pddl";
    std::string const problem = data + c.instance + "-problem.pddl";
    for (std::string const& heuristic : c.heuristics) {
      SCOPED_TRACE(c.instance + " " + heuristic);
      SearchRecord const pruned = run_ftp(domain, problem, heuristic, true);
      SearchRecord const all = run_ftp(domain, problem, heuristic, false);
      EXPECT_NE(pruned.plan, "");
      EXPECT_EQ(pruned.plan, all.plan);
      EXPECT_EQ(pruned.expansions, all.expansions);
      if (heuristic == "hadd" || heuristic == "hff") {
        // The additive heuristics' relaxation never reaches an action that
        // a fact only unreachable actions assign rules out: such an action
        // may be missing, and it is none the search holds.
        std::set<std::string> const kept(pruned.ground_actions.begin(),
                                         pruned.ground_actions.end());
        std::set<std::string> const openable(all.openable.begin(), all.openable.end());
        for (std::string const& name : all.ground_actions) {
          if (kept.count(name) == 0) {
            EXPECT_EQ(openable.count(name), 0u) << name;
          }
        }
        for (std::string const& name : pruned.ground_actions) {
          EXPECT_TRUE(std::find(all.ground_actions.begin(), all.ground_actions.end(), name) !=
                      all.ground_actions.end())
              << name;
        }
      } else {
        EXPECT_EQ(pruned.ground_actions, all.ground_actions);
      }
      EXPECT_EQ(pruned.openable, all.openable);
      EXPECT_EQ(pruned.root_estimates, all.root_estimates);
    }
  }
}

// Only trucks move, but each action takes any object in every role: a
// hoist's place is written by actions for hoists in a truck's or a crate's
// role, which a static kind rules out, so it is static per hoist. The
// additive heuristics' relaxation then never reaches a load or an unload by
// a hoist elsewhere, and the grounder does not make one; the other
// heuristics search every action that opens, and keep them.
TEST(FtpStaticGroundingTest, ActionsOfHoistsWhereTheyNeverAreAreNotGrounded) {
  std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/ftp/hoists";
  struct Case {
    std::string heuristic;
    bool static_pruning;
    int loads;  // and as many unloads
  };
  std::vector<Case> const cases = {
      {"hadd", true, 2},        {"hff", true, 2},    {"hadd", false, 6},
      {"blind", true, 6},       {"hmax", true, 6},   {"hsize", true, 6},
      {"hlandmarks", true, 6},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.heuristic + (c.static_pruning ? "" : " without static pruning"));
    SearchRecord const run =
        run_ftp(base + "-domain.pddl", base + "-problem.pddl", c.heuristic, c.static_pruning);
    auto count = [&run](std::string const& prefix) {
      return std::count_if(run.ground_actions.begin(), run.ground_actions.end(),
                           [&prefix](std::string const& name) { return name.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("action_load_"), c.loads);
    EXPECT_EQ(count("action_unload_"), c.loads);
    EXPECT_EQ(count("action_drive_"), 9);
    EXPECT_NE(run.plan, "");
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
