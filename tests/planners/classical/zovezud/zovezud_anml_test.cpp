// ANML problems solved end to end: parsed, compiled, searched, and the plan
// mapped back to the actions of the file.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using zovezud::ZOvezudPlanner;

class ZOvezudAnmlTest : public PlannerTest {
 protected:
  std::shared_ptr<Plan> solve(std::string const& file, std::string const& heuristic) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    problem = read_anml(file);
    ZOvezudPlanner planner(env, problem, 0, nullptr);
    return planner.solve();
  }
  // The plan's actions and values belong to the caller's problem.
  std::shared_ptr<ProblemInstanceImpl> problem;
};

TEST_F(ZOvezudAnmlTest, Rooms) {
  for (std::string h : {"blind", "hmax"}) {
    auto plan = solve("rooms.anml", h);
    ASSERT_TRUE(plan);
    auto pot = std::dynamic_pointer_cast<POTPlan>(plan);
    ASSERT_TRUE(pot);
    std::cout << h << ": " << shape_of(*pot) << "\n";
    pot->print(std::cout);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
