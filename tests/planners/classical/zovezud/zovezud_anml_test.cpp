// ANML problems solved end to end: parsed, compiled, searched, and the plan
// mapped back to the actions of the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "planners/iw/iw_planner.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

class ZOvezudAnmlTest : public ZOvezudTest {
 protected:
  // A file is parsed once per test: the environment keeps the user types of
  // a parsed problem, and a second parse of one with members is refused.
  std::shared_ptr<POTPlan> solve_file(std::string const& file, std::string const& heuristic,
                                      Planner::HeuristicFunction function = nullptr) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    if (!problem) problem = read_anml(file);
    planner = std::make_unique<Planner>(env, problem, 0, std::move(function));
    return solve(*planner);
  }
  // The plan's actions and values belong to the caller's problem, which
  // must outlive it; after flattening, its instances are the flattened
  // problem's, which the planner holds.
  std::shared_ptr<ProblemInstanceImpl> problem;
  std::unique_ptr<Planner> planner;
};

PlanShape const& rooms_plan() {
  static PlanShape const shape{
      {"move(hall, kitchen) [2]", "take_key() [1]", "move(kitchen, hall) [2]", "open_door() [3]",
       "move(hall, garden) [2]"},
      {{"move(hall, kitchen) [2]", "take_key() [1]"},
       {"move(hall, kitchen) [2]", "move(kitchen, hall) [2]"},
       {"take_key() [1]", "move(kitchen, hall) [2]"},
       {"take_key() [1]", "open_door() [3]"},
       {"move(kitchen, hall) [2]", "open_door() [3]"},
       {"move(kitchen, hall) [2]", "move(hall, garden) [2]"},
       {"open_door() [3]", "move(hall, garden) [2]"}}};
  return shape;
}

TEST_F(ZOvezudAnmlTest, RoomsBlind) {
  auto plan = solve_file("rooms.anml", "blind");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan), rooms_plan());
  EXPECT_EQ(kinds(*planner), (std::vector<std::string>{"free vars", "ground"}));
}

TEST_F(ZOvezudAnmlTest, RoomsWithTheMaxHeuristic) {
  auto plan = solve_file("rooms.anml", "hmax");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan), rooms_plan());
}

TEST_F(ZOvezudAnmlTest, RoomsWithTheRelaxations) {
  for (std::string heuristic : {"hadd", "hff", "hlandmarks"}) {
    auto plan = solve_file("rooms.anml", heuristic);
    ASSERT_TRUE(plan) << heuristic;
    EXPECT_EQ(shape_of(*plan), rooms_plan()) << heuristic;
  }
}

TEST_F(ZOvezudAnmlTest, RoomsPrunedByTheAdditiveRelaxation) {
  // The lamp serves no goal, and moves into the garden before the door can
  // open are reachable only because the condition is a disjunction.
  solve_file("rooms.anml", "hadd");
  std::vector<std::string> names;
  for (auto const& action : planner->actions()) names.push_back(action.action()->name());
  EXPECT_EQ(std::count(names.begin(), names.end(), "switch_lamp"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "take_key"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "open_door"), 1);
}

TEST_F(ZOvezudAnmlTest, RoomsWithACustomHeuristic) {
  // 0 in the garden, else 1: hardly better than blind, but any estimate
  // serves.
  problem = read_anml("rooms.anml");
  auto robot_at = problem->fluents.at("robot_at");
  Node* garden = f.make_instance_reference(problem->all_instances().at("garden"));
  unsigned long calls = 0;
  auto plan = solve_file("rooms.anml", "hmax",
                         [&](ridaz::SearchState const* state, Interpretation const& map) {
                           ++calls;
                           return state->value(map, app(robot_at)) == garden ? 0.0 : 1.0;
                         });
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan), rooms_plan());
  EXPECT_GT(calls, 5u);
}

TEST_F(ZOvezudAnmlTest, StructuredRobotsAreFlattenedAndGrounded) {
  for (std::string heuristic : {"blind", "hmax", "hadd", "hff", "hlandmarks"}) {
    auto plan = solve_file("depot.anml", heuristic);
    ASSERT_TRUE(plan) << heuristic;
    // Both carry a crate; both write where, so they stay ordered.
    EXPECT_EQ(shape_of(*plan),
              (PlanShape{{"r2.carry(c2, yard, dock) [5]", "r1.carry(c1, depot, dock) [5]"},
                         {{"r2.carry(c2, yard, dock) [5]", "r1.carry(c1, depot, dock) [5]"}}}))
        << heuristic;
    EXPECT_EQ(kinds(*planner), (std::vector<std::string>{"flatten", "free vars", "ground"}));
  }
}

TEST_F(ZOvezudAnmlTest, QuantifiedGoalsOverASet) {
  // The hall is clean already and must be dirtied to be swept; clean and
  // the set's element fluents are written by every step, which orders them
  // as the search found them.
  std::string const dirty = "dirty(hall) [1]";
  std::string const hall = "sweep(hall) [4]";
  std::string const kitchen = "sweep(kitchen) [4]";
  auto plan = solve_file("sweep.anml", "blind");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan), (PlanShape{{dirty, hall, kitchen}, {{dirty, hall}, {hall, kitchen}}}));
  EXPECT_EQ(kinds(*planner), (std::vector<std::string>{"forall", "free vars", "ground", "sets"}));
  plan = solve_file("sweep.anml", "hmax");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan), (PlanShape{{dirty, hall, kitchen},
                                        {{kitchen, dirty}, {kitchen, hall}, {dirty, hall}}}));
}

TEST_F(ZOvezudAnmlTest, GoalsQuantifiedOverAStructuredType) {
  auto plan = solve_file("patrol.anml", "hmax");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan).steps,
            (std::multiset<std::string>{"r1.charge() [3]", "finish(r1) [2]", "finish(r2) [2]"}));
  EXPECT_EQ(kinds(*planner),
            (std::vector<std::string>{"flatten", "forall", "free vars", "ground"}));
  // The plan names the parsed problem's robots, so it outlives the planner
  // and its flat problem.
  planner.reset();
  std::ostringstream text;
  plan->print(text);
  EXPECT_NE(text.str().find("r1.charge() with duration 3"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("finish(r2) with duration 2"), std::string::npos) << text.str();
}

TEST_F(ZOvezudAnmlTest, QuantifiedGoalsOverASetWithTheRelaxations) {
  for (std::string heuristic : {"hadd", "hff", "hlandmarks"}) {
    auto plan = solve_file("sweep.anml", heuristic);
    ASSERT_TRUE(plan) << heuristic;
    std::multiset<std::string> const expected{"dirty(hall) [1]", "sweep(hall) [4]",
                                              "sweep(kitchen) [4]"};
    EXPECT_EQ(shape_of(*plan).steps, expected) << heuristic;
  }
}

TEST_F(ZOvezudAnmlTest, AnUnsolvableProblemHasNoPlan) {
  for (std::string heuristic : {"blind", "hmax", "hadd", "hff", "hlandmarks"}) {
    LevelLogCapture log(LogLevel::DEBUG);
    EXPECT_FALSE(solve_file("locked.anml", heuristic)) << heuristic;
    EXPECT_EQ(log.starting_with("DEBUG: No Plan Exists!").size(), 1u);
  }
}

// Both searches would return load, deliver, which misses the deadline.
TEST_F(ZOvezudAnmlTest, DeadlinesAreRefusedRatherThanMissed) {
  problem = read_anml("deadline.anml");
  std::string const refusal =
      "InternalError: Search planner supports only conditions at the end of the plan: "
      "[30] delivered";
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, nullptr); }), refusal);
  EXPECT_EQ(error_of<InternalError>([&] { iw::IWPlanner(env, problem); }), refusal);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
