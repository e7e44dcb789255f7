// The learning simulator through the C interface: sizes, steps and their
// cache, failures, an episode to the goals.

#include <cstdlib>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"
#include "api/handles.hpp"
#include "planners/rl/rl_simulator.hpp"

namespace ridaz_api_test {
namespace {

// Charge (open, light, fill up), then open the move to the garden.
constexpr unsigned int kCharge = 1, kMove = 3, kActions = 5;

// Drives the learning simulator through C handles, with simulator() as the entry point: it parses
// the errands problem and builds a simulator from it, whose states the tests then step and
// inspect. Results are judged in two parts, the returned value and the text in the slot. An error
// handle with an empty slot means there is no successor, while one with text means the call
// failed. States are compared by the address of the object behind the handle, which is how the
// tests tell a cached step from a new one.
class SimulatorTest : public ApiTest {
 protected:
  // The switches are passed by position, so flags needs at least ten entries. Each call parses the
  // problem again and overwrites the member. A failed build is recorded, but the error handle is
  // still returned and the test goes on.
  ridaz_simulator simulator(std::vector<int> flags = std::vector<int>(10, 1),
                            int max_plan_size = 10, int capacity = 8) {
    problem = parse("../planners/rl/errands.anml");
    ridaz_simulator sim = keep(ridaz_new_simulator(
        env, problem, max_plan_size, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5],
        flags[6], flags[7], flags[8], flags[9], capacity));
    EXPECT_FALSE(ridaz_simulator_is_error(sim)) << slot();
    return sim;
  }
  // Returns the error handle unchecked, since some tests expect a step to give no state.
  ridaz_state step(ridaz_simulator sim, ridaz_state s, unsigned int a) {
    return keep(ridaz_do_step(sim, s, a, 0));
  }
  // Two handles can refer to one state, so identity is tested on the object's address and not on
  // the handles.
  static const void* object(ridaz_state s) { return TO_CXX_PTR(s).get(); }

  // Null until simulator() has run; the test that mixes two environments relies on this value
  // after that call.
  ridaz_problem problem{nullptr};
};

TEST_F(SimulatorTest, SizesFollowTheSwitches) {
  struct Case {
    std::vector<int> flags;
    // With all switches on, the eight part sizes add up to 3+6+5+5+5+3+3+15 = 45 while the total
    // is 47, so the state vector has two entries that none of the part getters counts. A check
    // that the total equals the sum of the parts would fail here.
    std::vector<int> sizes;  // fluents .. goals, tn, total
  };
  const std::vector<Case> cases = {
      {std::vector<int>(10, 1), {3, 6, 5, 5, 5, 3, 3, 15, 47}},
      // Anything but 1 is off.
      {{1, 2, -1, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0, 3}},
      {std::vector<int>(10, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ridaz_simulator sim = simulator(c.flags);
    const std::vector<int> sizes = {
        ridaz_get_fluent_number(sim),  ridaz_get_action_number(sim),
        ridaz_get_is_applicable_number(sim), ridaz_get_was_applied_number(sim),
        ridaz_get_will_be_applicable_number(sim), ridaz_get_constant_number(sim),
        ridaz_get_goal_number(sim),    ridaz_get_tn_vec_size(sim),
        ridaz_get_state_size(sim)};
    EXPECT_EQ(sizes, c.sizes);
    // The array has the state size; even an empty one is an array.
    ridaz_state root = keep(ridaz_get_initial_state(sim));
    float* values = ridaz_get_state_values(sim, root, 0);
    // Must be fatal, because the loop below reads through the pointer.
    ASSERT_NE(values, nullptr) << slot();
    // Every entry readable and normalised.
    for (int i = 0; i < c.sizes[8]; ++i) {
      // A NaN entry fails this comparison too, so the pair of bounds also rules out values that
      // are not numbers.
      EXPECT_GE(values[i], -1.0f) << i;
      EXPECT_LE(values[i], 1.0f) << i;
    }
    // The caller owns the array and releases it with free, not delete.
    free(values);
  }
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(SimulatorTest, StepsAreCachedPerStateObject) {
  ridaz_simulator sim = simulator();
  ridaz_state root = keep(ridaz_get_initial_state(sim));
  ridaz_state again = keep(ridaz_get_initial_state(sim));
  // Two requests for the initial state give two objects, which the cache then treats as different
  // starting points.
  EXPECT_NE(object(root), object(again));
  ridaz_state opened = step(sim, root, kCharge);
  ASSERT_FALSE(ridaz_state_is_error(opened)) << slot();
  // The same state object and action give back the very object of the first step; the next line
  // shows that an equal state in another object does not share that entry.
  EXPECT_EQ(object(step(sim, root, kCharge)), object(opened));
  EXPECT_NE(object(step(sim, again, kCharge)), object(opened));
  EXPECT_EQ(ridaz_simulation_is_action_running(sim, opened, kCharge), 1);
  EXPECT_EQ(ridaz_simulation_is_action_running(sim, root, kCharge), 0);
  // After a reset the states already handed out stay usable.
  EXPECT_EQ(ridaz_simulator_reset(sim), 0);
  EXPECT_EQ(ridaz_simulation_is_action_running(sim, opened, kCharge), 1);
  // With capacity 0 nothing is remembered.
  ridaz_simulator forgetful = simulator(std::vector<int>(10, 1), 10, 0);
  ridaz_state start = keep(ridaz_get_initial_state(forgetful));
  // Both results are held through handles while their addresses are compared, so different
  // addresses really mean two separate steps.
  EXPECT_NE(object(step(forgetful, start, kCharge)), object(step(forgetful, start, kCharge)));
}

TEST_F(SimulatorTest, NoSuccessorIsAnAnswer) {
  ridaz_simulator sim = simulator();
  ridaz_state root = keep(ridaz_get_initial_state(sim));
  // The error handle alone does not tell a missing successor from a failure; the empty slot
  // checked next does.
  EXPECT_TRUE(ridaz_state_is_error(step(sim, root, 0)));  // broken never starts
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(ridaz_simulation_is_action_never_applicable(sim, 0), 1);
  EXPECT_EQ(ridaz_simulation_is_action_never_applicable(sim, kCharge), 0);
  // Action 99 does not exist, yet these queries answer instead of failing: it is not "never
  // applicable", and below it counts as both applicable and running. A 1 from them therefore does
  // not prove that an action index is valid.
  EXPECT_EQ(ridaz_simulation_is_action_never_applicable(sim, 99), 0);
  EXPECT_EQ(ridaz_simulation_is_action_applicable(sim, root, kCharge), 1);
  EXPECT_EQ(ridaz_simulation_is_action_applicable(sim, root, 99), 1);
  EXPECT_EQ(ridaz_simulation_is_action_running(sim, root, 99), 1);
}

TEST_F(SimulatorTest, FailuresGoToTheSlot) {
  ridaz_simulator sim = simulator();
  ridaz_state root = keep(ridaz_get_initial_state(sim));
  struct Case {
    std::string what, expected;
    // Makes the call and reports whether it returned its failure value: an error handle, a null
    // pointer, -1 or -1.0, depending on the return type. The lambdas capture the test's locals by
    // reference and so must run before it ends.
    std::function<bool()> failed;
  };
  const ridaz_state none{nullptr};
  const ridaz_simulator no_sim{nullptr};
  // Step numbers from kActions on select a list by their offset: kActions + 2 is 7, hence index 2
  // in a vector of size 1. The expected text is the one libstdc++ gives for vector::at, so this
  // case depends on that standard library.
  const std::vector<Case> cases = {
      {"list past the end",
       "vector::_M_range_check: __n (which is 2) >= this->size() (which is 1)",
       [&] { return ridaz_state_is_error(step(sim, root, kActions + 2)) == 1; }},
      {"unknown goal", "InternalError: Found an unknown fluent: speed",
       [&] { return ridaz_simulator_get_goal_index(sim, "speed") == -1; }},
      {"unknown constant", "InternalError: Found an unknown constant: area(porch)",
       [&] { return ridaz_simulator_get_constant_index(sim, "area(porch)") == -1; }},
      {"null name", null_text("name"), [&] { return ridaz_simulator_get_goal_index(sim, nullptr) == -1; }},
      {"null state in a step", kDeref,
       [&] { return ridaz_state_is_error(step(sim, none, kCharge)) == 1; }},
      {"null state values", kDeref,
       [&] { return ridaz_get_state_values(sim, none, 0) == nullptr; }},
      {"null state done", kDeref, [&] { return ridaz_simulation_done(sim, none) == -1; }},
      {"null state goal", kDeref, [&] { return ridaz_state_goal_eval(none) == -1; }},
      {"null target reward", kDeref,
       [&] { return ridaz_simulation_reward(sim, root, none) == -1.0; }},
      {"null state heuristic", kDeref,
       [&] { return ridaz_get_heuristic_value(sim, none) == -1.0; }},
      {"null state applicable", kDeref,
       [&] { return ridaz_simulation_is_action_applicable(sim, none, 1) == -1; }},
      {"null state running", kDeref,
       [&] { return ridaz_simulation_is_action_running(sim, none, 1) == -1; }},
      {"null simulator size", kDeref, [&] { return ridaz_get_state_size(no_sim) == -1; }},
      {"null simulator reset", kDeref, [&] { return ridaz_simulator_reset(no_sim) == -1; }},
      {"null simulator start", kDeref,
       [&] { return ridaz_state_is_error(keep(ridaz_get_initial_state(no_sim))) == 1; }},
      {"null problem", kDeref,
       [&] {
         return ridaz_simulator_is_error(keep(ridaz_new_simulator(
                    env, ridaz_problem{nullptr}, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1))) == 1;
       }},
      {"another environment's problem",
       "InvalidParameterError: The call mixes handles of two environments: what one "
       "environment made cannot be used with what another made",
       [&] {
         ridaz_env other = ridaz_env_new();
         ridaz_simulator made =
             ridaz_new_simulator(other, problem, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
         // Read before the handle is released, because the answer is needed after both the
         // simulator and its environment are gone.
         const bool failed = ridaz_simulator_is_error(made) == 1;
         if (!failed) release(made);  // before the environment it was made in
         ridaz_env_destroy(other);
         return failed;
       }},
  };
  for (const Case& c : cases) {
    // Many cases expect the same text, so without this reset a call that reported nothing could
    // pass on what the case before it left behind.
    ridaz_reset_error_message();
    EXPECT_TRUE(c.failed()) << c.what;
    EXPECT_EQ(slot(), c.expected) << c.what;
  }
}

// Plays the whole errand: three charge steps, the move, more move steps for as long as it is
// running, and last the goals' list. The goals hold only after that last step, not as soon as the
// move is over.
TEST_F(SimulatorTest, AnEpisodeToTheGoals) {
  ridaz_simulator sim = simulator();
  const int lamp = ridaz_simulator_get_goal_index(sim, "lamp_on");
  const int robot = ridaz_simulator_get_goal_index(sim, "robot_at");
  EXPECT_EQ(lamp, 0);
  EXPECT_EQ(robot, 2);
  EXPECT_EQ(ridaz_simulator_get_constant_index(sim, "area(hall)"), 1);
  ridaz_state s = keep(ridaz_get_initial_state(sim));
  double total = 0.0;
  // Hides the fixture's take() for the rest of this test. It advances s and total by reference; a
  // failed ASSERT leaves only the lambda, with both unchanged.
  auto take = [&](unsigned int a) {
    ridaz_state next = ridaz_do_step(sim, s, a, 1);
    ASSERT_FALSE(ridaz_state_is_error(keep(next))) << a << slot();
    // The reward belongs to the transition, so it is read before s is replaced by its successor.
    total += ridaz_simulation_reward(sim, s, next);
    s = next;
    // Whenever the goal test holds, the episode is over.
    if (ridaz_state_goal_eval(s) == 1) {
      EXPECT_EQ(ridaz_simulation_done(sim, s), 1) << a;
    }
  };
  for (unsigned int a : {kCharge, kCharge, kCharge, kMove}) take(a);
  while (ridaz_simulation_is_action_running(sim, s, kMove) == 1) take(kMove);
  EXPECT_EQ(ridaz_state_goal_eval(s), 0);
  EXPECT_EQ(ridaz_simulation_done(sim, s), 0);
  take(kActions);  // the goals' list, the only one left
  EXPECT_EQ(ridaz_state_goal_eval(s), 1);
  EXPECT_EQ(ridaz_simulation_done(sim, s), 1);
  EXPECT_GE(total, 1.0);
  EXPECT_GE(ridaz_get_heuristic_value(sim, s), 0.0);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(SimulatorTest, MemoriesOfARunAsText) {
  ridaz_simulator sim = simulator();
  // A run that yields no memories still returns text, the bare separator, and not null.
  EXPECT_EQ(take(ridaz_simulator_get_memory_from_a_ftp_run(sim, 1, 5)), "|");
  const std::string text = take(ridaz_simulator_get_memory_from_a_ftp_run(sim, 0, 1));
  const std::size_t bar = text.find('|');
  ASSERT_NE(bar, std::string::npos) << text;
  // The goal-reaching state's memory first, with its final successor.
  EXPECT_EQ(text.rfind('[', 0), 0u);
  // Looks at the first line alone. Without a line break find gives npos, and substr then takes the
  // whole text.
  EXPECT_NE(text.substr(0, text.find('\n')).find(";1:["), std::string::npos) << text;
  ridaz_reset_error_message();
  // The result is null here, so it is compared directly instead of going through take().
  EXPECT_EQ(ridaz_simulator_get_memory_from_a_ftp_run(ridaz_simulator{nullptr}, 0, 1), nullptr);
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
