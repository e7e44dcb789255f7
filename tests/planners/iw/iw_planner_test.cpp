// The iterated-width planner: its compilers, the widths it tries with their
// log lines, the plans it maps back, and its refusals.

#include "planners/iw/iw_planner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "planners/classical/zovezud/zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Runs the iterated-width planner on graphs made in code and on parsed fixtures. The widths tried
// are read from the log, so a capture at INFO level must exist before solve_iw() is called.
class IWPlannerTest : public ZOvezudTest {
 protected:
  using IW = iw::IWPlanner;

  // Null means that no plan was found. A plan of another type also comes back as null, but the
  // EXPECT_TRUE has then already failed the test, so the two cases can be told apart.
  std::shared_ptr<POTPlan> solve_iw(IW& planner) {
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return nullptr;
    auto pot = std::dynamic_pointer_cast<POTPlan>(plan);
    EXPECT_TRUE(pot) << "not a partial-order plan";
    return pot;
  }
  // Matches the planner's log text by prefix, so a change to that wording empties the list. Lines
  // keep the order of the attempts, and repeated solves under one capture add up.
  std::vector<std::string> widths(LevelLogCapture const& log) {
    return log.starting_with("INFO: Start IW(");
  }
  // The plan's actions belong to the parsed problem, kept for the test.
  std::shared_ptr<ProblemInstanceImpl> parsed;
};

TEST_F(IWPlannerTest, AWalkIsSolvedAtWidthOne) {
  // The walk a, b, c gives the position a new value at each step, so width 1 prunes no state on
  // the way.
  auto problem = graph({{"a", "b"}, {"b", "c"}, {"c", "a"}}, "a", "c").make(mf);
  IW planner(env, problem);
  EXPECT_EQ(planner.name(), "IW");
  // Ground and flat: nothing to compile, and the plan is the one the
  // best-first planner gives at width 1.
  EXPECT_TRUE(planner.transformers.empty());
  // Pointer equality: with no compiler in the chain, the planner searches the very object it was
  // given.
  EXPECT_EQ(planner.problem, problem);
  LevelLogCapture log(LogLevel::INFO);
  auto plan = solve_iw(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(widths(log), std::vector<std::string>{"INFO: Start IW(1)"});
  // The third argument is the width; a direct search at 1 must give the same steps and precedences
  // as the loop's first round.
  Planner direct(env, problem, 1, nullptr);
  auto expected = solve(direct);
  ASSERT_TRUE(expected);
  EXPECT_EQ(shape_of(*plan), shape_of(*expected));
  EXPECT_EQ(linearised(*plan), (std::vector<std::string>{"go_a_b() [1]", "go_b_c() [1]"}));
}

TEST_F(IWPlannerTest, ReturningToAPlaceNeedsWidthTwo) {
  // The robot must come back to the hall with the key: at width 1 the
  // return brings no new value and is pruned.
  parsed = read_anml("rooms.anml");
  IW planner(env, parsed);
  EXPECT_EQ(kinds(planner), std::vector<std::string>{"ground"});
  LevelLogCapture log(LogLevel::INFO);
  auto plan = solve_iw(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(widths(log), (std::vector<std::string>{"INFO: Start IW(1)", "INFO: Start IW(2)"}));
  // linearised() sorts steps that are released together, and this order is not alphabetical, so it
  // must come from the plan's precedences.
  EXPECT_EQ(linearised(*plan),
            (std::vector<std::string>{"move(hall, kitchen) [2]", "take_key() [1]",
                                      "move(kitchen, hall) [2]", "open_door() [3]",
                                      "move(hall, garden) [2]"}));
  // Each call runs the loop again.
  auto again = solve_iw(planner);
  ASSERT_TRUE(again);
  EXPECT_EQ(shape_of(*again), shape_of(*plan));
}

TEST_F(IWPlannerTest, EveryWidthUpToTheFluentCountIsTriedWithoutAPlan) {
  parsed = read_anml("locked.anml");
  IW planner(env, parsed);
  {
    // The block ends the INFO capture before the next one starts. At WARNING the start lines are
    // filtered out, so the empty result below shows that finding no plan logs no warning either.
    LevelLogCapture log(LogLevel::INFO);
    EXPECT_FALSE(planner.solve());
    EXPECT_EQ(widths(log), (std::vector<std::string>{"INFO: Start IW(1)", "INFO: Start IW(2)",
                                                     "INFO: Start IW(3)"}));
  }
  LevelLogCapture quiet(LogLevel::WARNING);
  EXPECT_FALSE(planner.solve());
  EXPECT_TRUE(quiet.lines().empty());
}

// The widths go up to the number of ground fluents the search sees, after
// a set fluent became one boolean per element; a problem without fluents
// still gets its one state judged.
TEST_F(IWPlannerTest, WidthsCountTheFluentsTheSearchSees) {
  struct Case {
    std::string file;
    std::vector<std::string> plan;  // empty: the empty plan
    // Kept apart from the plan, because an empty list stands both for a solved problem with no
    // steps and for one without a plan.
    bool solved;
    unsigned long widths;  // the widths tried
  };
  std::vector<Case> const cases = {
      {"iw/packed_set.anml", {"pack(b1) [2]", "pack(b2) [2]"}, true, 2},
      {"iw/packed_booleans.anml", {"pack(b1) [2]", "pack(b2) [2]"}, true, 2},
      {"iw/nothing_to_do.anml", {}, true, 1},
      {"iw/nothing_possible.anml", {}, false, 1},
  };
  for (Case const& c : cases) {
    parsed = read_anml(c.file);
    IW planner(env, parsed);
    LevelLogCapture log(LogLevel::INFO);
    auto plan = solve_iw(planner);
    EXPECT_EQ(static_cast<bool>(plan), c.solved) << c.file;
    if (plan) {
      // The two pack steps may come in either order; sorting brings them into the alphabetical
      // order the table uses.
      std::vector<std::string> steps = linearised(*plan);
      std::sort(steps.begin(), steps.end());
      EXPECT_EQ(steps, c.plan) << c.file;
    }
    EXPECT_EQ(widths(log).size(), c.widths) << c.file;
  }
}

TEST_F(IWPlannerTest, StructuredProblemsAreFlattenedAndGrounded) {
  parsed = read_anml("depot.anml");
  IW planner(env, parsed);
  EXPECT_EQ(kinds(planner), (std::vector<std::string>{"flatten", "ground"}));
  auto plan = solve_iw(planner);
  ASSERT_TRUE(plan);
  // step_text() puts the instance before the dot, so the plan's steps must again belong to r1 and
  // r2 although the search ran on a flattened problem. A multiset leaves their order open.
  EXPECT_EQ(shape_of(*plan).steps, (std::multiset<std::string>{"r1.carry(c1, depot, dock) [5]",
                                                               "r2.carry(c2, yard, dock) [5]"}));
}

TEST_F(IWPlannerTest, QuantifiersAreExpandedHereAndSetsLeftToEachWidth) {
  parsed = read_anml("sweep.anml");
  IW planner(env, parsed);
  EXPECT_EQ(kinds(planner), (std::vector<std::string>{"forall", "ground"}));
  auto plan = solve_iw(planner);
  ASSERT_TRUE(plan);
  EXPECT_EQ(shape_of(*plan).steps, (std::multiset<std::string>{"dirty(hall) [1]", "sweep(hall) [4]",
                                                               "sweep(kitchen) [4]"}));
}

TEST_F(IWPlannerTest, EachWidthUsesTheHeuristicTheOptionNames) {
  parsed = read_anml("rooms.anml");
  IW planner(env, parsed);
  // The planner is built once, before the option is first set, so a new heuristic can take effect
  // only if solve() reads the option on each call.
  for (std::string heuristic : {"blind", "hadd", "hff", "hlandmarks"}) {
    env.configuration.set_value("zovezud-heuristic", heuristic);
    auto plan = solve_iw(planner);
    ASSERT_TRUE(plan) << heuristic;
    EXPECT_EQ(plan->size(), 5u) << heuristic;
  }
}

TEST_F(IWPlannerTest, AWidthBeyondTheStateFailsCleanly) {
  // One state variable: width 2 has no tuple, so every successor is pruned.
  auto problem = graph({{"a", "b"}}, "a", "b").make(mf);
  // Giving the width directly goes round the loop, which would start at 1 and find the one-step
  // plan before reaching 2.
  Planner wide(env, problem, 2, nullptr);
  EXPECT_FALSE(solve(wide));
  Planner narrow(env, problem, 1, nullptr);
  EXPECT_TRUE(solve(narrow));
}

TEST_F(IWPlannerTest, ContinuousChangeAndProcessesAreRefusedAfterCompiling) {
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  ProblemParts change = graph({{"a", "b"}}, "a", "b");
  // The action has no effect at all: reading the time anchor in its start condition is enough to
  // count as continuous change.
  change.actions.push_back(
      mf.make_action("wait", {}, false, {},
                     {duration_is(1), at_start(f.make_gt(f.make_time_anchor(), num(0)))}, {}));
  auto with_change = change.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { IW(env, with_change); }),
            "InternalError: Continuous change is not supported!");
  ProblemParts process = graph({{"a", "b"}}, "a", "b");
  process.fluents.push_back(q);
  // The third argument, false for the ordinary action above, makes this one a process. Its effect
  // holds over the whole span and it is given no duration.
  process.actions.push_back(
      mf.make_action("leak", {}, true, {}, {over_all(f.make_assign(app(q), truth(true)))}, {}));
  auto with_process = process.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { IW(env, with_process); }),
            "InternalError: Processes are not supported!");
}

TEST_F(IWPlannerTest, ConditionsBeforeTheEndAreRefusedWhenBuilt) {
  ProblemParts parts = graph({{"a", "b"}}, "a", "b");
  parts.expressions.push_back(over_all(f.make_not(f.make_equals(app(pos), at("b")))));
  auto problem = parts.make(mf);
  // The constructor alone must throw, as solve() is never called; the message also pins how the
  // offending condition is printed.
  EXPECT_EQ(error_of<InternalError>([&] { IW(env, problem); }),
            "InternalError: Search planner supports only conditions at the end of the plan: "
            "[all] (not (pos == b))");
}

TEST_F(IWPlannerTest, TimedInitialValuesFailOnlyWhenSolving) {
  ProblemParts parts = graph({{"a", "b"}}, "a", "b");
  parts.expressions.push_back(
      f.make_temporal_expression(f.make_point_interval(num(5)), f.make_assign(app(pos), at("b"))));
  // Built outside the lambda on purpose: a throw from the constructor would fail the test, so only
  // solve() may refuse the assignment at time 5.
  IW planner(env, parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { planner.solve(); }),
            "InternalError: Search planner does not support TILs!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
