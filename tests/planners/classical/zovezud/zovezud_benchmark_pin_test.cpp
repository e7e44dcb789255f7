// Small instances of the classical benchmark domains, solved with the FF,
// additive and default (max) relaxations: the plans, the number of expanded
// states and the estimates of the initial state and of its successors are
// pinned, so that work on the speed of the search and of its heuristics
// shows at once if it changes a result.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "plans/expression_evaluator.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Replays a table of recorded runs and demands the same numbers and plans again. For each row a
// PDDL pair is parsed and two planners are built in turn on the same problem: the first only
// scores the initial state and its direct successors, the second runs the real search under a log
// capture. The heuristic is chosen through the shared environment, so it has to be set before
// either planner exists. On a mismatch the actual values are printed in the form the table uses.
struct Pin {
  std::string instance;  // "<domain>-<number>": files <instance>-domain.pddl and
                         // -problem.pddl
  std::string heuristic;
  // Compared as a whole line, level prefix included, so a change in the wording of the message
  // fails the test as surely as a change in the count.
  std::string explored;  // the search's "Explored <n> states" line
  // The initial state's estimate, then those of its successors in the
  // order of the planner's action list.
  std::vector<double> estimates;
  // The steps in the order linearised() gives them, each with its duration in brackets.
  std::vector<std::string> plan;
};

// Writes the values as they stand between the braces of a row, so a failure message can be held
// against the table directly; C++ accepts the trailing comma in such a list.
std::string text_of(std::vector<double> const &values) {
  // A fresh stream prints six significant digits, which is enough for the whole numbers pinned
  // here; a longer fraction would be shown rounded although the comparison itself is exact.
  std::ostringstream os;
  for (double v : values) os << v << ", ";
  return os.str();
}

// The same for steps, which are put in quotes because they contain commas of their own, as in
// "action_stack(b, a) [1]".
std::string text_of(std::vector<std::string> const &steps) {
  std::ostringstream os;
  for (auto const &s : steps) os << "\"" << s << "\", ";
  return os.str();
}

// Adds to the ZOvezud fixture the reading of PDDL pairs and the scoring of first states. The
// environment belongs to the fixture and serves all rows of the test, so settings and parsed
// problems meet there.
class ZOvezudBenchmarkPinTest : public ZOvezudTest {
 protected:
  // Called once per row, so blocks-01 is parsed three times into the same environment, each time
  // by a new parser and into a problem of its own.
  std::shared_ptr<ProblemInstanceImpl> read_pair(std::string const &instance) {
    std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/classical/" + instance;
    PddlParser parser(env);
    // The parser takes one stream, so the two files are joined, the domain first because the
    // problem refers to what it declares. The joined stream has to live until parse() returns.
    ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    return parser.parse(*in.stream);
  }

  // The estimates of the initial state and of each of its successors.
  static std::vector<double> estimates(Planner &planner) {
    std::vector<double> result;
    // Held here until the function ends, because the evaluator and every call of apply() below
    // work on this one state.
    std::unique_ptr<zovezud::SearchState> initial = planner.initial_state();
    // The planner's own heuristic object, chosen when the planner was built; changing the
    // configuration afterwards is no way to switch it here.
    Heuristic &h = *planner.heuristic();
    // Scored before any successor, since the first number of a row belongs to the initial state.
    result.push_back(h(*initial));
    ExpressionEvaluator evaluator(planner.env, planner.interpretation(), *initial);
    auto actions = planner.actions();
    // Each action is applied to the initial state and not to the result of the one before, so the
    // list reaches exactly one step deep. Its order is that of the action list, and a reordering
    // of the actions can therefore fail a row even if every single estimate is unchanged.
    for (ClassicalAction &action : actions) {
      zovezud::SearchState *successor = planner.apply(action, initial.get(), evaluator);
      // An action without a successor leaves no gap, so a position in the result is not an index
      // into the actions. The 11 numbers of gripper-01 are the initial state and 10 successors.
      if (successor != nullptr) result.push_back(h(*successor));
    }
    return result;
  }
};

// Six instances, each with hff, hmax and hadd. All three parts of a row are needed: blocks-01 has
// the same plan three times but explores 8, 21 and 18 states, and rovers-01 has the same plan and
// the same 67 states with hff and hadd, so only the estimates, such as 10 against 14 for the
// second successor, tell those two apart. The plans are what the search returns, not the shortest
// ones: gripper-01 takes 11 steps with hff and 13 with hmax.
std::vector<Pin> const kPins = {
    {"blocks-01",
     "hff",
     "DEBUG: Explored 8 states",
     {6, 7, 6, 6, 6},
     {"action_pick_up(b) [1]", "action_stack(b, a) [1]", "action_pick_up(c) [1]",
      "action_stack(c, b) [1]", "action_pick_up(d) [1]", "action_stack(d, c) [1]"}},
    {"blocks-01",
     "hmax",
     "DEBUG: Explored 21 states",
     {302, 303, 303, 303, 303},
     {"action_pick_up(b) [1]", "action_stack(b, a) [1]", "action_pick_up(c) [1]",
      "action_stack(c, b) [1]", "action_pick_up(d) [1]", "action_stack(d, c) [1]"}},
    {"blocks-01",
     "hadd",
     "DEBUG: Explored 18 states",
     {6, 10, 8, 8, 7},
     {"action_pick_up(b) [1]", "action_stack(b, a) [1]", "action_pick_up(c) [1]",
      "action_stack(c, b) [1]", "action_pick_up(d) [1]", "action_stack(d, c) [1]"}},
    {"gripper-01",
     "hff",
     "DEBUG: Explored 98 states",
     {9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 8},
     {"action_pick(ball4, rooma, left) [1]", "action_pick(ball3, rooma, right) [1]",
      "action_move(rooma, roomb) [1]", "action_drop(ball3, roomb, right) [1]",
      "action_drop(ball4, roomb, left) [1]", "action_move(roomb, rooma) [1]",
      "action_pick(ball2, rooma, right) [1]", "action_pick(ball1, rooma, left) [1]",
      "action_move(rooma, roomb) [1]", "action_drop(ball1, roomb, left) [1]",
      "action_drop(ball2, roomb, right) [1]"}},
    {"gripper-01",
     "hmax",
     "DEBUG: Explored 32 states",
     {402, 402, 403, 402, 402, 402, 402, 402, 402, 402, 402},
     {"action_pick(ball2, rooma, right) [1]", "action_move(rooma, roomb) [1]",
      "action_drop(ball2, roomb, right) [1]", "action_move(roomb, rooma) [1]",
      "action_pick(ball1, rooma, left) [1]", "action_move(rooma, roomb) [1]",
      "action_drop(ball1, roomb, left) [1]", "action_move(roomb, rooma) [1]",
      "action_pick(ball3, rooma, left) [1]", "action_pick(ball4, rooma, right) [1]",
      "action_move(rooma, roomb) [1]", "action_drop(ball3, roomb, left) [1]",
      "action_drop(ball4, roomb, right) [1]"}},
    {"gripper-01",
     "hadd",
     "DEBUG: Explored 83 states",
     {12, 12, 12, 11, 11, 11, 11, 11, 11, 11, 11},
     {"action_pick(ball4, rooma, left) [1]", "action_move(rooma, roomb) [1]",
      "action_drop(ball4, roomb, left) [1]", "action_move(roomb, rooma) [1]",
      "action_pick(ball1, rooma, left) [1]", "action_pick(ball3, rooma, right) [1]",
      "action_move(rooma, roomb) [1]", "action_drop(ball1, roomb, left) [1]",
      "action_drop(ball3, roomb, right) [1]", "action_move(roomb, rooma) [1]",
      "action_pick(ball2, rooma, left) [1]", "action_move(rooma, roomb) [1]",
      "action_drop(ball2, roomb, left) [1]"}},
    {"rovers-01",
     "hff",
     "DEBUG: Explored 67 states",
     {9, 8, 10, 9, 9, 10},
     {"action_sample_rock(rover0, rover0store, waypoint3) [1]",
      "action_drop(rover0, rover0store) [1]", "action_navigate(rover0, waypoint3, waypoint1) [1]",
      "action_communicate_rock_data(rover0, general, waypoint3, waypoint1, "
      "waypoint0) [1]",
      "action_navigate(rover0, waypoint1, waypoint2) [1]",
      "action_calibrate(rover0, camera0, objective1, waypoint2) [1]",
      "action_sample_soil(rover0, rover0store, waypoint2) [1]",
      "action_communicate_soil_data(rover0, general, waypoint2, waypoint2, "
      "waypoint0) [1]",
      "action_take_image(rover0, waypoint2, objective1, camera0, high_res) [1]",
      "action_communicate_image_data(rover0, general, objective1, high_res, "
      "waypoint2, waypoint0) [1]"}},
    {"rovers-01",
     "hmax",
     "DEBUG: Explored 26 states",
     {304, 304, 305, 303, 304, 304},
     {"action_calibrate(rover0, camera0, objective1, waypoint3) [1]",
      "action_sample_rock(rover0, rover0store, waypoint3) [1]",
      "action_communicate_rock_data(rover0, general, waypoint3, waypoint3, "
      "waypoint0) [1]",
      "action_drop(rover0, rover0store) [1]",
      "action_take_image(rover0, waypoint3, objective1, camera0, high_res) [1]",
      "action_communicate_image_data(rover0, general, objective1, high_res, "
      "waypoint3, waypoint0) [1]",
      "action_navigate(rover0, waypoint3, waypoint1) [1]",
      "action_navigate(rover0, waypoint1, waypoint2) [1]",
      "action_sample_soil(rover0, rover0store, waypoint2) [1]",
      "action_communicate_soil_data(rover0, general, waypoint2, waypoint2, "
      "waypoint0) [1]"}},
    {"rovers-01",
     "hadd",
     "DEBUG: Explored 67 states",
     {9, 8, 14, 9, 9, 11},
     {"action_sample_rock(rover0, rover0store, waypoint3) [1]",
      "action_drop(rover0, rover0store) [1]", "action_navigate(rover0, waypoint3, waypoint1) [1]",
      "action_communicate_rock_data(rover0, general, waypoint3, waypoint1, "
      "waypoint0) [1]",
      "action_navigate(rover0, waypoint1, waypoint2) [1]",
      "action_calibrate(rover0, camera0, objective1, waypoint2) [1]",
      "action_sample_soil(rover0, rover0store, waypoint2) [1]",
      "action_communicate_soil_data(rover0, general, waypoint2, waypoint2, "
      "waypoint0) [1]",
      "action_take_image(rover0, waypoint2, objective1, camera0, high_res) [1]",
      "action_communicate_image_data(rover0, general, objective1, high_res, "
      "waypoint2, waypoint0) [1]"}},
    {"satellite-02",
     "hff",
     "DEBUG: Explored 94 states",
     {15, 15, 11, 16, 12, 15, 15, 15, 15, 15},
     {"action_switch_on(instrument1, satellite0) [1]",
      "action_turn_to(satellite0, groundstation2, planet4) [1]",
      "action_calibrate(satellite0, instrument1, groundstation2) [1]",
      "action_turn_to(satellite0, planet3, groundstation2) [1]",
      "action_take_image(satellite0, planet3, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, star7, planet3) [1]",
      "action_take_image(satellite0, star7, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, phenomenon5, star7) [1]",
      "action_take_image(satellite0, phenomenon5, instrument1, image2) [1]",
      "action_turn_to(satellite0, planet4, phenomenon5) [1]",
      "action_take_image(satellite0, planet4, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, phenomenon6, planet4) [1]",
      "action_take_image(satellite0, phenomenon6, instrument1, infrared0) "
      "[1]"}},
    {"satellite-02",
     "hmax",
     "DEBUG: Explored 43 states",
     {503, 504, 503, 503, 503, 503, 503, 503, 503, 503},
     {"action_switch_on(instrument1, satellite0) [1]",
      "action_turn_to(satellite0, groundstation2, planet4) [1]",
      "action_calibrate(satellite0, instrument1, groundstation2) [1]",
      "action_turn_to(satellite0, phenomenon6, groundstation2) [1]",
      "action_take_image(satellite0, phenomenon6, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, planet4, phenomenon6) [1]",
      "action_take_image(satellite0, planet4, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, phenomenon5, planet4) [1]",
      "action_take_image(satellite0, phenomenon5, instrument1, image2) [1]",
      "action_turn_to(satellite0, star7, phenomenon5) [1]",
      "action_take_image(satellite0, star7, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, planet3, star7) [1]",
      "action_take_image(satellite0, planet3, instrument1, infrared0) [1]"}},
    {"satellite-02",
     "hadd",
     "DEBUG: Explored 51 states",
     {29, 23, 19, 30, 25, 29, 29, 29, 26, 29},
     {"action_switch_on(instrument1, satellite0) [1]",
      "action_turn_to(satellite0, groundstation2, planet4) [1]",
      "action_calibrate(satellite0, instrument1, groundstation2) [1]",
      "action_turn_to(satellite0, phenomenon5, groundstation2) [1]",
      "action_take_image(satellite0, phenomenon5, instrument1, image2) [1]",
      "action_turn_to(satellite0, star7, phenomenon5) [1]",
      "action_take_image(satellite0, star7, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, planet3, star7) [1]",
      "action_take_image(satellite0, planet3, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, phenomenon6, planet3) [1]",
      "action_take_image(satellite0, phenomenon6, instrument1, infrared0) [1]",
      "action_turn_to(satellite0, planet4, phenomenon6) [1]",
      "action_take_image(satellite0, planet4, instrument1, infrared0) [1]"}},
    {"miconic-20",
     "hff",
     "DEBUG: Explored 97 states",
     {15, 14, 14, 14, 14, 14, 14, 14},
     {"action_up(f0, f7) [1]", "action_board(f7, p0) [1]", "action_down(f7, f5) [1]",
      "action_board(f5, p3) [1]", "action_up(f5, f6) [1]", "action_board(f6, p2) [1]",
      "action_down(f6, f1) [1]", "action_depart(f1, p3) [1]", "action_up(f1, f2) [1]",
      "action_depart(f2, p0) [1]", "action_board(f2, p1) [1]", "action_up(f2, f4) [1]",
      "action_depart(f4, p1) [1]", "action_down(f4, f3) [1]", "action_depart(f3, p2) [1]"}},
    {"miconic-20",
     "hmax",
     "DEBUG: Explored 75 states",
     {403, 403, 403, 403, 403, 403, 403, 403},
     {"action_up(f0, f2) [1]", "action_board(f2, p1) [1]", "action_up(f2, f4) [1]",
      "action_depart(f4, p1) [1]", "action_up(f4, f5) [1]", "action_board(f5, p3) [1]",
      "action_down(f5, f1) [1]", "action_depart(f1, p3) [1]", "action_up(f1, f7) [1]",
      "action_board(f7, p0) [1]", "action_down(f7, f2) [1]", "action_depart(f2, p0) [1]",
      "action_up(f2, f6) [1]", "action_board(f6, p2) [1]", "action_down(f6, f3) [1]",
      "action_depart(f3, p2) [1]"}},
    {"miconic-20",
     "hadd",
     "DEBUG: Explored 99 states",
     {16, 14, 15, 15, 15, 15, 15, 15},
     {"action_up(f0, f7) [1]", "action_board(f7, p0) [1]", "action_down(f7, f2) [1]",
      "action_depart(f2, p0) [1]", "action_board(f2, p1) [1]", "action_up(f2, f6) [1]",
      "action_board(f6, p2) [1]", "action_down(f6, f3) [1]", "action_depart(f3, p2) [1]",
      "action_up(f3, f5) [1]", "action_board(f5, p3) [1]", "action_down(f5, f4) [1]",
      "action_depart(f4, p1) [1]", "action_down(f4, f1) [1]", "action_depart(f1, p3) [1]"}},
    {"driverlog-01",
     "hff",
     "DEBUG: Explored 13 states",
     {6, 7, 7, 7, 7, 5, 7},
     {"action_walk(driver1, s2, p1_2) [1]", "action_walk(driver1, p1_2, s1) [1]",
      "action_walk(driver1, s1, p1_0) [1]", "action_walk(driver1, p1_0, s0) [1]",
      "action_board_truck(driver1, truck1, s0) [1]",
      "action_drive_truck(truck1, s0, s1, driver1) [1]",
      "action_disembark_truck(driver1, truck1, s1) [1]"}},
    {"driverlog-01",
     "hmax",
     "DEBUG: Explored 9 states",
     {206, 306, 306, 306, 306, 205, 205},
     {"action_walk(driver1, s2, p1_2) [1]", "action_walk(driver1, p1_2, s1) [1]",
      "action_walk(driver2, s2, p1_2) [1]", "action_walk(driver2, p1_2, s1) [1]",
      "action_walk(driver2, s1, p1_0) [1]", "action_walk(driver2, p1_0, s0) [1]",
      "action_board_truck(driver2, truck1, s0) [1]",
      "action_drive_truck(truck1, s0, s1, driver2) [1]"}},
    {"driverlog-01",
     "hadd",
     "DEBUG: Explored 20 states",
     {8, 9, 9, 9, 9, 6, 7},
     {"action_walk(driver1, s2, p1_2) [1]", "action_walk(driver1, p1_2, s1) [1]",
      "action_walk(driver1, s1, p1_0) [1]", "action_walk(driver1, p1_0, s0) [1]",
      "action_board_truck(driver1, truck1, s0) [1]",
      "action_drive_truck(truck1, s0, s1, driver1) [1]",
      "action_disembark_truck(driver1, truck1, s1) [1]"}},
};

// One test walks all rows, so every failure message carries the instance and the heuristic to show
// which row it belongs to.
TEST_F(ZOvezudBenchmarkPinTest, PlansExpansionsAndEstimatesStayTheSame) {
  for (Pin const &pin : kPins) {
    // Has to come before the planners are built. The setting stays in the environment, so without
    // this line a row would run with the heuristic of the row before.
    env.configuration.set_value("zovezud-heuristic", pin.heuristic);
    auto problem = read_pair(pin.instance);
    std::string const label = pin.instance + " " + pin.heuristic;
    {
      // The inner block ends this planner before the search begins. Scoring calls the heuristic
      // and makes states, and nothing of that may be left in the planner whose explored states are
      // counted.
      Planner planner(env, problem, 0, nullptr);
      std::vector<double> const values = estimates(planner);
      // Exact equality of doubles is meant, since even a small shift of an estimate can change
      // which state the search takes next. EXPECT lets the row go on, so the plan and the count
      // are reported as well.
      EXPECT_EQ(values, pin.estimates) << label << ": " << text_of(values);
    }
    // Built anew from the same problem and configuration; the null function means that no custom
    // heuristic replaces the configured one.
    Planner planner(env, problem, 0, nullptr);
    // Starts just before the search and ends with the row, so the lines of one row cannot be
    // counted for the next.
    LevelLogCapture log(LogLevel::DEBUG);
    auto plan = solve(planner);
    // The plan is dereferenced below, so a missing one has to stop here. ASSERT leaves the whole
    // test, and the rows after this one are then not run.
    ASSERT_TRUE(plan) << label;
    // Flattens the plan to a single sequence, which makes the order of the steps part of what is
    // compared.
    std::vector<std::string> const steps = linearised(*plan);
    EXPECT_EQ(steps, pin.plan) << label << ": " << text_of(steps);
    // Comparing with a list of one also demands that the search reports its count exactly once; no
    // line or a second one fails just like a different number.
    EXPECT_EQ(log.starting_with("DEBUG: Explored"), std::vector<std::string>{pin.explored})
        << label;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
