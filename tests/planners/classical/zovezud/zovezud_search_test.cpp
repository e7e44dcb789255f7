// The best-first search: ordering by weight, duplicates, dead ends, the
// novelty test, integer ranges, goal serialisation and the log.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/expressions/print_expression.hpp"
#include "model/types/set.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::SimulatedEffectImpl;

// Gives the search tests a suite name of their own and serves as the base of the fixtures below
// that need further fluents.
class ZOvezudSearchTest : public ZOvezudTest {};

// Start and goal are both a, so the initial state is the one state explored, and the step to b is
// not taken. The log is captured after construction and holds what solve() writes.
TEST_F(ZOvezudSearchTest, AnInitialStateThatSatisfiesTheGoalsNeedsNoStep) {
  ProblemParts parts = graph({{"a", "b"}}, "a", "a");
  for (std::string heuristic : {"blind", "hmax"}) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    Planner planner(env, parts.make(mf), 0, nullptr);
    LevelLogCapture log(LogLevel::DEBUG);
    auto plan = solve(planner);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->size(), 0u);
    EXPECT_EQ(log.starting_with("DEBUG: Explored"),
              std::vector<std::string>{"DEBUG: Explored 1 states"});
  }
}

TEST_F(ZOvezudSearchTest, AProblemWithoutGoalsIsSolvedAtOnce) {
  ProblemParts parts = graph({{"a", "b"}}, "a", "a");
  // The goal is the last expression graph() adds, so this leaves just the initial value of pos.
  parts.expressions.pop_back();
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_TRUE(planner.goals().empty());
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->size(), 0u);
}

// The way through a, b and c takes four steps and the way through d two. Without estimates the
// path cost decides, so the shorter way must win although its edges come later in the list.
TEST_F(ZOvezudSearchTest, BlindSearchFindsAShortestPath) {
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(
      env,
      graph({{"s", "a"}, {"a", "b"}, {"b", "c"}, {"c", "g"}, {"s", "d"}, {"d", "g"}}, "s", "g")
          .make(mf),
      0, nullptr);
  EXPECT_FALSE(planner.heuristic());
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_s_d() [1]", "go_d_g() [1]"}));
}

// Two ways from s to g: through a (short, but estimated farther) and through
// b, c, d (long, estimated closer all the way).
class WeightTest : public ZOvezudSearchTest {
 protected:
  std::vector<std::string> plan_with_weight(double weight) {
    // The option is set before the planner is constructed. Passing a heuristic function as the
    // last argument replaces the one the option would name, whereas other tests pass nullptr to
    // have it chosen by option.
    env.configuration.set_value("weight", weight);
    Planner planner(
        env,
        graph({{"s", "a"}, {"a", "g"}, {"s", "b"}, {"b", "c"}, {"c", "d"}, {"d", "g"}}, "s", "g")
            .make(mf),
        0, by_place({{"s", 3}, {"a", 2.5}, {"b", 1}, {"c", 1}, {"d", 1}, {"g", 0}}));
    auto plan = solve(planner);
    // An empty list stands for a missing plan, so a failed search shows up as a mismatch in the
    // caller's comparison.
    return plan ? linearised(*plan) : std::vector<std::string>{};
  }
};

// Counting path cost and estimate equally, b comes first with 1 + 1 = 2, then c with 2 + 1 = 3.
// Next a with 1 + 2.5 = 3.5 beats d with 3 + 1 = 4, and g follows through a with 2 + 0 = 2. The
// estimate 2.5 keeps these sums apart, so no tie decides the result.
TEST_F(WeightTest, TheDefaultWeightBalancesEstimateAndPathCost) {
  EXPECT_EQ(plan_with_weight(0.5), (std::vector<std::string>{"go_s_a() [1]", "go_a_g() [1]"}));
}

// With path cost ignored, b, c and d are each estimated at 1 and so precede a at 2.5. The search
// reaches g without expanding a, and the plan is two steps longer than necessary.
TEST_F(WeightTest, WeightOneFollowsTheEstimateAlone) {
  EXPECT_EQ(plan_with_weight(1.0), (std::vector<std::string>{"go_s_b() [1]", "go_b_c() [1]",
                                                             "go_c_d() [1]", "go_d_g() [1]"}));
}

// Adding path cost and estimate, p1 has 1.1 and p2 has 2.1, so both are expanded before q with 3,
// and x enters with 3 + 1 = 4. Then q is expanded while x still waits, and offers it at cost 2.
// Changing an estimate can reverse this order and leave the test without a duplicate in the open
// list.
TEST_F(ZOvezudSearchTest, AnOpenStateIsNeverReplacedByACheaperDuplicate) {
  // x is first reached through p1 and p2 (g = 3), then through q (g = 2)
  // while still open: the cheaper path is dropped.
  std::vector<std::string> seen;
  Planner planner(
      env,
      graph({{"s", "p1"}, {"s", "q"}, {"p1", "p2"}, {"p2", "x"}, {"q", "x"}, {"x", "g"}}, "s", "g")
          .make(mf),
      0, by_place({{"s", 5}, {"p1", 0.1}, {"p2", 0.1}, {"q", 2}, {"x", 1}, {"g", 0}}, &seen));
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_s_p1() [1]", "go_p1_p2() [1]",
                                                         "go_p2_x() [1]", "go_x_g() [1]"}));
  // x was estimated once only: the duplicate is dropped before its estimate.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "x"), 1);
}

// Of the three ways to g only c has a valid estimate, and it must be taken although 4 is the
// largest number given. NaN needs its own case, because comparing it with 0 is false and a plain
// test for negative values would let it pass. The start also has -1, which shows that the initial
// state is expanded whatever its estimate.
TEST_F(ZOvezudSearchTest, NegativeAndUndefinedEstimatesAreDeadEnds) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  Planner planner(
      env,
      graph({{"s", "a"}, {"s", "b"}, {"s", "c"}, {"a", "g"}, {"b", "g"}, {"c", "g"}}, "s", "g")
          .make(mf),
      0, by_place({{"s", -1}, {"a", -1}, {"b", nan}, {"c", 4}, {"g", 0}}));
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_s_c() [1]", "go_c_g() [1]"}));
}

// The states explored are s and a: go_a_s leads back to the known s, and go_b_g needs a place that
// cannot be reached. The search therefore ends by running out of open states, and still reports
// its count.
TEST_F(ZOvezudSearchTest, NoPlanGivesAnEmptyResultAndTheCount) {
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, graph({{"s", "a"}, {"a", "s"}, {"b", "g"}}, "s", "g").make(mf), 0, nullptr);
  LevelLogCapture log(LogLevel::DEBUG);
  EXPECT_FALSE(planner.solve());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"DEBUG: Start Zovezud", "DEBUG: Goals 1",
                                      "DEBUG: Landmarks 0", "INFO: Initial H=0",
                                      "DEBUG: No Plan Exists!", "DEBUG: Explored 2 states"}));
}

// In the validator's trace the first step ends at 1 and the second starts 1/100 later, at 101/100,
// and ends at 201/100, where pos becomes g. The three states explored are s, a and g, which also
// gives the final depth of 2. These lines are compared in full, so a new message anywhere in the
// search or the replay changes the expected list.
TEST_F(ZOvezudSearchTest, TheLogOfASolvedProblem) {
  Planner planner(env, graph({{"s", "a"}, {"a", "g"}}, "s", "g").make(mf), 0, nullptr);
  LevelLogCapture log(LogLevel::DEBUG);
  ASSERT_TRUE(planner.solve());
  // The plan found is replayed by the validator before the search ends,
  // whose trace comes in between.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "DEBUG: Start Zovezud", "DEBUG: Goals 1", "DEBUG: Landmarks 0",
                             "INFO: Initial H=102", "DEBUG: Simulation Time: 0",
                             "DEBUG: Simulation Time: 0", "DEBUG: Simulation Time: 1",
                             "DEBUG: Assigning pos := a", "DEBUG: Simulation Time: 101/100",
                             "DEBUG: Simulation Time: 101/100", "DEBUG: Simulation Time: 201/100",
                             "DEBUG: Assigning pos := g", "DEBUG: Simulation Time: 301/100",
                             "INFO: Final depth: 2, Open size: 0, Closed size: 3, Ratio: 0, H: 0",
                             "DEBUG: Plan Found!", "DEBUG: Explored 3 states"}));
}

// This is the problem of the test above, whose messages are at DEBUG and INFO, so a capture at
// WARNING must stay empty.
TEST_F(ZOvezudSearchTest, NothingIsLoggedBelowTheLevel) {
  Planner planner(env, graph({{"s", "a"}, {"a", "g"}}, "s", "g").make(mf), 0, nullptr);
  LevelLogCapture log(LogLevel::WARNING);
  ASSERT_TRUE(planner.solve());
  EXPECT_TRUE(log.lines().empty());
}

// A counter to raise 1500 times: enough expansions for the progress lines.
class LongSearchTest : public ZOvezudSearchTest {
 protected:
  // The upper bound lies above the targets used below, so no step is refused for leaving the
  // range.
  std::shared_ptr<TypeBase> range = integer_type(0, 2000);
  std::shared_ptr<FluentImpl> counter = mf.make_fluent("counter", range, {}, {});

  std::shared_ptr<ProblemInstanceImpl> counting(long target) {
    ProblemParts parts;
    parts.fluents = {counter};
    // The single action has no condition and adds 1, so a state has one successor and the depth
    // equals the counter's value.
    parts.actions = {
        mf.make_action("raise", {}, false, {},
                       {duration_is(1), set(app(counter), f.make_plus(app(counter), num(1)))}, {})};
    parts.expressions = {at_start(f.make_assign(app(counter), num(0))),
                         at_end(f.make_equals(app(counter), num(target)))};
    return parts.make(mf);
  }
};

// The 1500 steps pass the thousandth expansion once, hence one progress line. At that point the
// states 0 to 999 are closed, which makes 1000, the depth is 999, and the open list is empty
// because the single successor has just been taken from it.
TEST_F(LongSearchTest, BlindProgressLinesHaveNoEstimate) {
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, counting(1500), 0, nullptr);
  LevelLogCapture log(LogLevel::TRACE);
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->size(), 1500u);
  std::vector<std::string> progress = log.starting_with("INFO: Current depth: ");
  ASSERT_EQ(progress.size(), 1u);
  std::string const head =
      "INFO: Current depth: 999, Open size: 0, Closed size: 1000, Ratio: 0, H: ";
  EXPECT_EQ(progress[0].substr(0, head.size()), head);
  std::string const h = progress[0].substr(head.size());
  // Without a heuristic the estimate is NaN, and whether its sign is printed depends on the
  // platform, so both spellings are accepted.
  EXPECT_TRUE(h == "nan" || h == "-nan") << h;
  std::vector<std::string> trace = log.starting_with("TRACE: Current state:\n");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], "TRACE: Current state:\n((counter == 999) and (0 == 0))");
}

// The target 1200 is beyond the thousandth expansion, so a progress line would be due here; the
// capture at WARNING shows that it is held back by level and not by a short search.
TEST_F(LongSearchTest, ProgressLinesNeedTheInfoLevel) {
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, counting(1200), 0, nullptr);
  LevelLogCapture log(LogLevel::WARNING);
  ASSERT_TRUE(planner.solve());
  EXPECT_TRUE(log.lines().empty());
}

// The step would raise level from 10 to 11, outside its range of 0 to 10, while its simulated
// effect would set the goal done. If the range were ignored, a plan would be found. The count of 0
// calls adds that the range is checked before simulated effects run, so a refused step has no side
// effects in user code.
TEST_F(ZOvezudSearchTest, AValueOutOfItsRangeGivesNoSuccessor) {
  std::shared_ptr<TypeBase> range = integer_type(0, 10);
  auto level = mf.make_fluent("level", range, {}, {});
  auto done = mf.make_fluent("done", boolean(), {}, {});
  int calls = 0;
  auto effect = std::make_shared<SimulatedEffectImpl>(SimulatedEffectImpl{
      f.make_end_anchor(),
      {app(done)},
      [&](ridaz::SearchState const*, Interpretation const&, std::vector<Node*> const&) {
        ++calls;
        return std::vector<Node*>{truth(true)};
      }});
  ProblemParts parts;
  parts.fluents = {level, done};
  // The assignment and the simulated effect belong to the same action, so either both take place
  // or neither does.
  parts.actions = {mf.make_action("overflow", {}, false, {},
                                  {duration_is(1), set(app(level), num(11))}, {effect})};
  parts.expressions = {at_start(f.make_assign(app(level), num(10))),
                       at_start(f.make_assign(app(done), truth(false))), at_end(app(done))};
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_FALSE(planner.solve());
  EXPECT_EQ(calls, 0);
}

TEST_F(ZOvezudSearchTest, ConditionsCompareNumbersOfEitherKind) {
  // level holds the rational 1, which equals the integer 1 of the conditions
  // though the two are different nodes; a boolean slot compared with a
  // truth constant is decided either way.
  std::shared_ptr<TypeBase> rationals = rational_type();
  auto level = mf.make_fluent("level", rationals, {}, {});
  auto done = mf.make_fluent("done", boolean(), {}, {});
  auto ready = mf.make_fluent("ready", boolean(), {}, {});
  // A rational constant is made explicitly here, since num(1) in the condition of finish gives the
  // integer node.
  Node* one = f.make_rational_constant(rational(1));
  ProblemParts parts;
  parts.fluents = {level, done, ready};
  // Both actions reach the goal in one step, so the action named in the plan tells which
  // conditions held. wrong asks for ready to be false while it is true; finish has the constant on
  // the left, so the comparison is tested with its sides in either order.
  parts.actions = {
      mf.make_action("wrong", {}, false, {},
                     {duration_is(1), at_start(f.make_equals(app(ready), truth(false))),
                      set(app(done), truth(true))},
                     {}),
      mf.make_action(
          "finish", {}, false, {},
          {duration_is(1), at_start(f.make_equals(app(level), num(1))),
           at_start(f.make_equals(truth(true), app(ready))), set(app(done), truth(true))},
          {})};
  parts.expressions = {at_start(f.make_assign(app(level), one)),
                       at_start(f.make_assign(app(done), truth(false))),
                       at_start(f.make_assign(app(ready), truth(true))), at_end(app(done))};
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, parts.make(mf), 0, nullptr);
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(linearised(*plan), std::vector<std::string>{"finish() [1]"});
}

// The action assigns nothing itself, so the goal can be reached only through the value its
// simulated effect returns. The callback also checks that it is given the state before the step,
// in which done is still false.
TEST_F(ZOvezudSearchTest, SimulatedEffectsWriteTheirValues) {
  auto done = mf.make_fluent("done", boolean(), {}, {});
  std::vector<ridaz::SearchState const*> parents;
  auto effect = std::make_shared<SimulatedEffectImpl>(
      SimulatedEffectImpl{f.make_end_anchor(),
                          {app(done)},
                          [&](ridaz::SearchState const* state, Interpretation const& map,
                              std::vector<Node*> const& parameters) {
                            parents.push_back(state);
                            EXPECT_TRUE(parameters.empty());
                            EXPECT_EQ(state->value(map, app(done)), truth(false));
                            return std::vector<Node*>{truth(true)};
                          }});
  ProblemParts parts;
  parts.fluents = {done};
  parts.actions = {mf.make_action("finish", {}, false, {}, {duration_is(1)}, {effect})};
  parts.expressions = {at_start(f.make_assign(app(done), truth(false))), at_end(app(done))};
  auto problem = parts.make(mf);
  for (unsigned long width : {0ul, 1ul}) {
    // The same effect object serves both planners, so the calls of the previous round have to be
    // cleared before counting again.
    parents.clear();
    env.configuration.set_value("zovezud-heuristic", "blind");
    Planner planner(env, problem, width, nullptr);
    auto plan = solve(planner);
    if (width == 0) {
      ASSERT_TRUE(plan);
      EXPECT_EQ(linearised(*plan), std::vector<std::string>{"finish() [1]"});
    } else {
      // With a width, a step that assigns nothing itself brings nothing new.
      EXPECT_FALSE(plan);
    }
    // Once by the search, and once more by the validator's replay of the
    // plan found, if any.
    EXPECT_EQ(parents.size(), width == 0 ? 2u : 1u);
  }
}

// The effect names one fluent but returns an empty list. Constructing the planner succeeds; the
// mismatch is found when solve() applies the action, and the message gives both counts and the
// action's name.
TEST_F(ZOvezudSearchTest, ASimulatedEffectMustGiveOneValuePerFluent) {
  auto done = mf.make_fluent("done", boolean(), {}, {});
  auto effect = std::make_shared<SimulatedEffectImpl>(
      SimulatedEffectImpl{f.make_end_anchor(),
                          {app(done)},
                          [](ridaz::SearchState const*, Interpretation const&,
                             std::vector<Node*> const&) { return std::vector<Node*>{}; }});
  ProblemParts parts;
  parts.fluents = {done};
  parts.actions = {mf.make_action("finish", {}, false, {}, {duration_is(1)}, {effect})};
  parts.expressions = {at_start(f.make_assign(app(done), truth(false))), at_end(app(done))};
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { planner.solve(); }),
            "InternalError: A simulated effect of action finish gave 0 values for 1 fluents");
}

// The goal is the integer fluent count itself, which evaluates to 3 in the initial state and is
// neither true nor false. The problem has no actions, so the error must come from testing the goal
// on that first state.
TEST_F(ZOvezudSearchTest, AGoalMustBeACondition) {
  std::shared_ptr<TypeBase> digits = integer_type(0, 9);
  auto count = mf.make_fluent("count", digits, {}, {});
  ProblemParts parts;
  parts.fluents = {count};
  parts.expressions = {at_start(f.make_assign(app(count), num(3))), at_end(app(count))};
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { planner.solve(); }),
            "InternalError: Unreachable code, a condition evaluates to 3");
}

// stray is given no initial value and is not read by a condition or goal; litter merely assigns
// it. The graph has no edges, but its start and goal already register the places a and b, so the
// action added afterwards refers to instances the problem knows.
TEST_F(ZOvezudSearchTest, AFluentOnlyAssignedNeedsNoInitialValueNorShowsInPostConditions) {
  auto stray = mf.make_fluent("stray", boolean(), {}, {});
  ProblemParts parts = graph({}, "a", "b");
  parts.fluents.push_back(stray);
  parts.actions.push_back(mf.make_action(
      "litter", {}, false, {},
      {duration_is(1), at_start(f.make_equals(app(pos), at("a"))), set(app(pos), at("b")),
       set(app(stray), truth(true))},
      {}));
  env.configuration.set_value("zovezud-heuristic", "blind");
  Planner planner(env, parts.make(mf), 0, nullptr);
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->steps.size(), 1u);
  std::ostringstream post;
  // The plan has one step, so the first element is the step litter. Its post-condition is searched
  // as text, for the value of pos that must be there and for the name of stray that must not.
  post << print_expression{(*plan->steps.begin())->post_condition};
  EXPECT_NE(post.str().find("pos == b"), std::string::npos) << post.str();
  EXPECT_EQ(post.str().find("stray"), std::string::npos) << post.str();
}

// The first call estimates s and the next two its successors a and c, so the exception is thrown
// in the middle of expanding s, when one new state is already stored and another is being made.
TEST_F(ZOvezudSearchTest, AFailingHeuristicLeavesNoStateBehind) {
  // Run under the address sanitizer, a state left unfreed is reported.
  int calls = 0;
  Planner planner(env, graph({{"s", "a"}, {"a", "b"}, {"b", "g"}, {"s", "c"}}, "s", "g").make(mf),
                  0, [&](ridaz::SearchState const*, Interpretation const&) -> double {
                    if (++calls == 3) throw std::runtime_error("estimate failed");
                    return 1.0;
                  });
  EXPECT_THROW(planner.solve(), std::runtime_error);
  // Past 3, the counter cannot trigger the exception again. Solving with the same planner then
  // shows that nothing from the broken search remains: if a were still known as visited, the three
  // steps through a and b could not be found.
  calls = 10;
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->size(), 3u);
}

// Out to b, mark it, and back to a: the way back assigns a value seen before.
class NoveltyTest : public ZOvezudSearchTest {
 protected:
  std::shared_ptr<FluentImpl> marked = mf.make_fluent("marked", boolean(), {}, {});

  // The goal pos == a already holds at the start, so it is the second goal, marked, that forces
  // the trip to b and makes the return necessary.
  std::shared_ptr<ProblemInstanceImpl> errand() {
    ProblemParts parts = graph({{"a", "b"}, {"b", "a"}}, "a", "a");
    parts.fluents.push_back(marked);
    parts.actions.push_back(mf.make_action(
        "mark", {}, false, {},
        {duration_is(1), at_start(f.make_equals(app(pos), at("b"))), set(app(marked), truth(true))},
        {}));
    parts.expressions.push_back(at_start(f.make_assign(app(marked), truth(false))));
    parts.expressions.push_back(at_end(app(marked)));
    return parts.make(mf);
  }
};

// With width 1 a state must bring a value not seen before. go_a_b brings pos = b and mark brings
// marked = true, but go_b_a brings back pos = a, recorded with the initial state, so it is dropped
// and no plan remains. With width 2 the pair of pos = a and marked = true is new, so the return is
// kept, and width 0 applies no such test.
TEST_F(NoveltyTest, WidthOneKeepsOnlyStatesWithANewValue) {
  auto problem = errand();
  for (unsigned long width : {0ul, 1ul, 2ul}) {
    env.configuration.set_value("zovezud-heuristic", "blind");
    Planner planner(env, problem, width, nullptr);
    EXPECT_EQ(planner.width(), width);
    auto plan = solve(planner);
    if (width == 1) {
      EXPECT_FALSE(plan);
    } else {
      ASSERT_TRUE(plan) << width;
      EXPECT_EQ(linearised(*plan),
                (std::vector<std::string>{"go_a_b() [1]", "mark() [1]", "go_b_a() [1]"}));
    }
  }
}

// The result tells whether a tuple was new, and the call records it, so asking twice gives true
// and then false. The order of the calls below matters, since each one depends on what the earlier
// ones recorded.
TEST_F(NoveltyTest, TuplesAreRecordedOnce) {
  auto problem = errand();
  Planner planner(env, problem, 1, nullptr);
  auto state = planner.initial_state();  // records (pos, a) and (marked, false)
  // The interpretation maps a fluent expression to its slot in the state. The slot and value
  // passed on stand for a changed value, which is combined with the state's other values; the
  // state itself keeps pos = a throughout.
  unsigned long const slot = planner.interpretation().at(app(pos));
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 1, slot, at("a")));
  EXPECT_TRUE(planner.add_all_tuple_combinations(state.get(), 1, slot, at("b")));
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 1, slot, at("b")));
  // Pairs: (pos, b) with (marked, false) is new, then known.
  EXPECT_TRUE(planner.add_all_tuple_combinations(state.get(), 2, slot, at("b")));
  // The width-1 calls above did not make this pair known: the call before this one still found it
  // new, so tuples of different sizes are recorded apart.
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 2, slot, at("b")));
  // All pairs of the state: (pos, a) with (marked, false).
  EXPECT_TRUE(planner.add_all_tuple_combinations(state.get(), 2, 0, nullptr));
  // The call above, with a null value, took the tuples from the state as it stands. Naming pos = a
  // explicitly leads to the same pair, which is now known.
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 2, slot, at("a")));
  // Wider than the state, or of width 0: no tuple at all.
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 3, 0, nullptr));
  EXPECT_FALSE(planner.add_all_tuple_combinations(state.get(), 0, 0, nullptr));
}

// The same question gives false in the test above, because there the initial state has recorded
// pos = a. With the option set nothing is recorded at the start, so a later return to an initial
// value can still count as new once.
TEST_F(NoveltyTest, InitialTuplesCanBeLeftOut) {
  env.configuration.set_value("iw-disable-tuple-computation-in-initial-states", true);
  Planner planner(env, errand(), 1, nullptr);
  auto state = planner.initial_state();
  unsigned long const slot = planner.interpretation().at(app(pos));
  EXPECT_TRUE(planner.add_all_tuple_combinations(state.get(), 1, slot, at("a")));
}

// s -> w achieves the first goal; s -> d -> e does not, and d and e are
// estimated closer than w's successor.
class SerialisationTest : public ZOvezudSearchTest {
 protected:
  std::shared_ptr<FluentImpl> first = mf.make_fluent("first", boolean(), {}, {});

  // Returns the places in the order in which the heuristic was asked about them, which shows the
  // course of the search even where the plan is the same. The start comes first.
  std::vector<std::string> estimated(bool serialise) {
    env.configuration.set_value("zovezud-goals-serialization", serialise);
    ProblemParts parts =
        graph({{"s", "d"}, {"d", "e"}, {"e", "x"}, {"s", "w"}, {"w", "g"}}, "s", "g");
    parts.fluents.push_back(first);
    // Going to w achieves the first goal as well.
    for (auto& action : parts.actions) {
      if (action->name() != "go_s_w") continue;
      // graph() cannot add effects, so the action is rebuilt under its old name with the same
      // duration, condition and move plus the assignment of first. The loop variable is a
      // reference, so this replaces the entry in the problem's parts.
      action = mf.make_action("go_s_w", {}, false, {},
                              {duration_is(1), at_start(f.make_equals(app(pos), at("s"))),
                               set(app(pos), at("w")), set(app(first), truth(true))},
                              {});
    }
    parts.expressions.push_back(at_start(f.make_assign(app(first), truth(false))));
    parts.expressions.push_back(at_end(app(first)));
    std::vector<std::string> seen;
    Planner planner(
        env, parts.make(mf), 0,
        by_place({{"s", 9}, {"d", 0.1}, {"e", 0.1}, {"x", 0.1}, {"w", 0.5}, {"g", 0.5}}, &seen));
    auto plan = solve(planner);
    EXPECT_TRUE(plan);
    return seen;
  }
};

// Adding path cost and estimate, d has 1.1, w 1.5 and e 2.1, so w is expanded while e is waiting.
// Its successor g has 2.5, so e would go before it and produce x. Reaching w satisfies the goal
// first, one more than before, and with serialisation this empties the open list, leaving g as the
// next state.
TEST_F(SerialisationTest, AStateWithMoreGoalsStartsTheSearchOver) {
  // Without serialisation e, generated before w was expanded, is expanded
  // next and x is estimated; with it, e is dropped when w is expanded.
  EXPECT_EQ(estimated(false), (std::vector<std::string>{"s", "d", "w", "e", "g", "x"}));
  // The list still contains e, because it was estimated when d was expanded, before w had its
  // turn; what serialisation saves is x.
  EXPECT_EQ(estimated(true), (std::vector<std::string>{"s", "d", "w", "e", "g"}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
