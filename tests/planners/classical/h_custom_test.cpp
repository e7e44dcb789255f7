// The heuristic base's weight and the caller's heuristic function.

#include "planners/classical/h_custom.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "planners/planner_fixture.hpp"
#include "plans/search_state.hpp"

namespace ridaz {
namespace testing {
namespace {

// Each test builds its heuristic from the fixture's env and an interpretation that starts empty,
// then checks the weight, what the caller's function receives, and how its result or exception
// comes back.
class HCustomTest : public PlannerTest {
 protected:
  Interpretation interpretation;
};

TEST_F(HCustomTest, TheWeightFollowsTheOptionAtOnce) {
  HCustom h(env, interpretation, nullptr);
  EXPECT_EQ(h.weight(), 0.5);
  // Set after construction, so a weight stored once by the constructor would still read 0.5 below.
  env.configuration.set_value("weight", 0.8);
  EXPECT_EQ(h.weight(), 0.8);
}

TEST_F(HCustomTest, TheFunctionSeesEachStateAndOneInterpretation) {
  auto p = mf.make_fluent("p", boolean(), {}, {});
  interpretation.emplace(app(p), 0);
  std::vector<SearchState const*> states;
  // Addresses are kept because equal contents could not tell one shared map from separate copies.
  std::vector<Interpretation const*> maps;
  HCustom h(env, interpretation, [&](SearchState const* s, Interpretation const& map) {
    states.push_back(s);
    maps.push_back(&map);
    EXPECT_EQ(map.at(app(p)), 0u);
    // With g at 0 for the first state this gives -7; with 3 for the second, -4.
    return s->g() - 7.0;
  });
  SearchState first(1, 1);
  SearchState second(1, 1);
  second.set_g(3.0);
  // The value passes unchecked, negative or not.
  EXPECT_EQ(h(first), -7.0);
  EXPECT_EQ(h(second), -4.0);
  EXPECT_EQ(states, (std::vector<SearchState const*>{&first, &second}));
  // ASSERT ends the test on a wrong size, before the indexing below could run past the end.
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0], maps[1]);
  // A copy of the planner's map, not the map itself.
  EXPECT_NE(maps[0], &interpretation);
}

TEST_F(HCustomTest, FailuresOfTheFunctionPassThrough) {
  HCustom empty(env, interpretation, nullptr);
  SearchState s(0, 1);
  EXPECT_THROW(empty(s), std::bad_function_call);
  // The return type is spelled out because a body that only throws would deduce void, which does
  // not convert to a function returning double.
  HCustom failing(env, interpretation, [](SearchState const*, Interpretation const&) -> double {
    throw std::runtime_error("no estimate");
  });
  EXPECT_THROW(failing(s), std::runtime_error);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
