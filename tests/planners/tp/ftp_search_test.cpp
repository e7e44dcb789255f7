// The FTP planner end to end: plans of small fixtures under the option
// combinations that change the search, each checked by replaying it and by
// the plan validator; unsolvable fixtures whose search trees are finite;
// the custom heuristic; the replay of a goal path.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/objects/interference_rule.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/smt/plan_replay.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/ftp/open_queue.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

class FtpSearchTest : public TpTest {
 protected:
  FtpSearchTest() { blind(); }

  void blind() {
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"blind"});
  }

  std::shared_ptr<ProblemInstanceImpl> fixture(std::string const& name) {
    return read_anml("ftp/" + name);
  }

  // The plan of the problem, null when there is none; every plan found is
  // checked by both checkers against the problem it was asked for.
  std::shared_ptr<TimeTriggeredPlan> solve(std::shared_ptr<ProblemInstanceImpl> const& problem,
                                           FtpPlanner::HeuristicFunction h = nullptr) {
    FtpPlanner planner(env, problem, std::move(h));
    std::shared_ptr<Plan> plan = planner.solve();
    expansions = planner.expansions_;
    if (!plan) return nullptr;
    auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
    EXPECT_TRUE(tt != nullptr);
    if (!tt) return nullptr;
    EXPECT_EQ(PlanReplay(env, *problem).check(*tt), "") << text_of(*tt);
    EXPECT_TRUE(TTValidator(env, problem).check_validity(tt)) << text_of(*tt);
    return tt;
  }

  static std::string text_of(Plan const& plan) {
    std::ostringstream os;
    plan.print(os);
    return os.str();
  }

  static std::vector<TimeTriggeredStep const*> steps_of(TimeTriggeredPlan const& plan) {
    std::vector<TimeTriggeredStep const*> steps;
    for (auto const& entry : plan.steps) {
      for (auto const& step : entry.second) steps.push_back(step.get());
    }
    return steps;
  }

  unsigned long expansions = 0;
};

TEST_F(FtpSearchTest, OneActionWithItsEffectAtTheEnd) {
  auto plan = solve(fixture("one_action.anml"));
  ASSERT_TRUE(plan != nullptr);
  EXPECT_EQ(text_of(*plan), "0: a() [5]\n");
}

TEST_F(FtpSearchTest, NothingToDoGivesAnEmptyPlan) {
  auto empty = solve(parse(""));
  ASSERT_TRUE(empty != nullptr);
  EXPECT_EQ(empty->size(), 0u);
  // The root itself is the goal: found at the first expansion.
  EXPECT_EQ(expansions, 1u);
  auto already = solve(fixture("already_true.anml"));
  ASSERT_TRUE(already != nullptr);
  EXPECT_EQ(already->size(), 0u);
}

// Every fixture that has a plan, under every option that changes how
// successors are made or ordered.
TEST_F(FtpSearchTest, FixturesArePlannedUnderEveryOptionSet) {
  struct Options {
    char const* name;
    bool deordering, deordering_plan, simultaneity, weak_equality;
    long diamond;
  } const option_sets[] = {
      {"default", false, false, false, false, -1},
      {"deordering", true, false, false, false, -1},
      {"deordering plan", false, true, false, false, -1},
      {"simultaneity", false, false, true, false, -1},
      {"weak equality", false, false, false, true, -1},
      {"diamond", false, false, false, false, 0},
      {"diamond 1 and deordering", true, true, false, true, 1},
  };
  char const* const fixtures[] = {"one_action.anml", "match.anml", "window.anml",
                                  "relay.anml", "late_start.anml"};
  for (auto const& o : option_sets) {
    env.configuration.set_value("ftp-deordering", o.deordering);
    env.configuration.set_value("ftp-deordering-plan", o.deordering_plan);
    env.configuration.set_value("simultaneity", o.simultaneity);
    env.configuration.set_value("weak-equality", o.weak_equality);
    env.configuration.set_value("ftp-diamond", o.diamond);
    for (char const* name : fixtures) {
      SCOPED_TRACE(std::string(o.name) + ": " + name);
      auto plan = solve(fixture(name));
      ASSERT_TRUE(plan != nullptr);
      EXPECT_GT(plan->size(), 0u);
      // The replay restores what it changes.
      EXPECT_EQ(env.configuration.get_boolean_value("simultaneity"), o.simultaneity);
      EXPECT_EQ(env.configuration.get_boolean_value("ftp-deordering"), o.deordering);
    }
  }
}

TEST_F(FtpSearchTest, AnActionRunsInsideAnother) {
  auto plan = solve(fixture("match.anml"));
  ASSERT_TRUE(plan != nullptr);
  auto steps = steps_of(*plan);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action->name(), "light_match");
  EXPECT_EQ(steps[1]->action->name(), "mend_fuse");
  EXPECT_LT(steps[0]->start, steps[1]->start);
  EXPECT_LE(steps[1]->start + steps[1]->duration, steps[0]->start + steps[0]->duration);
}

TEST_F(FtpSearchTest, TimedEffectsAndDurationRanges) {
  auto window = solve(fixture("window.anml"));
  ASSERT_TRUE(window != nullptr);
  auto walk = steps_of(*window);
  ASSERT_EQ(walk.size(), 1u);
  // Within the window: at the earliest an epsilon after the door opens, at
  // the latest ending at the instant it closes (a condition is read before
  // an effect of the same instant). The plan ends after the closing either
  // way, so a search by plan length may take either.
  EXPECT_GE(walk[0]->start, rational("1001/100"));
  EXPECT_LE(walk[0]->start, rational(16));
  EXPECT_EQ(walk[0]->duration, rational(4));

  auto ranged = solve(fixture("late_start.anml"));
  ASSERT_TRUE(ranged != nullptr);
  for (auto const* step : steps_of(*ranged)) {
    if (step->action->name() != "pump") continue;
    EXPECT_GE(step->duration, rational(3));
    EXPECT_LE(step->duration, rational(5));
  }
}

TEST_F(FtpSearchTest, UnsolvableFixturesWithFiniteTreesEnd) {
  for (bool weak_equality : {false, true}) {
    env.configuration.set_value("weak-equality", weak_equality);
    for (char const* name : {"unreachable.anml", "once.anml"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(solve(fixture(name)), nullptr);
    }
  }
}

// Weak equality compares the values, the number of todo lists and the
// length of the first list only, which is the plan's own while any of its
// events is pending. Closing the condition of the open action changes none
// of them, so that step matches its parent and is dropped: the search with
// weak equality finds nothing, and the tree search that follows finds the plan.
TEST_F(FtpSearchTest, WeakEqualityLooksAtTheFirstTodoListOnly) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean g;\n[start] p := true;\n[start] g := false;\n"
      "action a() { duration := 5; [all] p; [end] g := true; };\ngoal [end] g;\n");
  env.configuration.set_value("weak-equality", true);
  LevelLogCapture log(LogLevel::INFO);
  auto plan = solve(problem);
  ASSERT_TRUE(plan != nullptr);
  EXPECT_EQ(text_of(*plan), "0: a() [5]\n");
  EXPECT_EQ(log.starting_with("INFO: Weak Equality detected unsolvability. Resorting to "
                              "tree-search!")
                .size(),
            1u);
  EXPECT_EQ(log.starting_with("INFO: Start FTP").size(), 2u);
}

// The problem's own effect at the plan's end comes after the goals there,
// as the validator has it, and so does the effect that closes a contains
// window at the end. Under every heuristic: an effect that undoes a goal
// already read must not make the state after it a dead end.
TEST_F(FtpSearchTest, EffectsAtThePlansEndComeAfterItsGoals) {
  struct Case {
    char const* name;
    char const* text;
    bool solvable;
  };
  std::string const lit =
      "fluent boolean lit;\nfluent boolean g;\n[start] g := false;\n"
      "action go() { duration := 2; [end] g := true; };\ngoal [end] g;\n";
  std::string const x =
      "fluent boolean x;\nfluent boolean g;\n[start] x := true;\n[start] g := false;\n";
  std::vector<Case> const cases = {
      {"a window over the whole plan, kept from the start",
       "[start] lit := true;\n[all] contains lit;\n", true},
      {"a window from 1 to the end, met by a make and a use",
       "fluent boolean on;\n[start] on := false;\n[start] lit := false;\n"
       "action make() { duration := 2; [end] on := true; };\n"
       "action use() { duration := 1; [start] on; [end] lit := true; };\n"
       "[1, end] contains on;\n",
       true},
      {"an effect at the end after a goal on its fluent", "[end] x := false;\ngoal [end] x;\n",
       true},
      {"an effect at the end that the goal would need", "[end] x := false;\ngoal [end] not x;\n",
       false},
      {"an effect at the end after a step that reads its fluent",
       "[end] x := false;\naction go() { duration := 2; [start] x; [end] g := true; };\n"
       "goal [end] g;\n",
       true},
  };
  for (char const* heuristic : {"blind", "hadd", "hff", "hmax", "hlandmarks"}) {
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + heuristic);
      std::string const text = std::string(c.text).find("lit") != std::string::npos
                                   ? lit + c.text
                                   : x + c.text;
      // The replay of the SMT tests reads no windows nor effects at the
      // end: the validator alone checks these plans.
      auto problem = parse(text);
      auto plan = std::dynamic_pointer_cast<TimeTriggeredPlan>(
          FtpPlanner(env, problem, nullptr).solve());
      ASSERT_EQ(plan != nullptr, c.solvable);
      if (plan) {
        EXPECT_TRUE(TTValidator(env, problem).check_validity(plan)) << text_of(*plan);
      }
    }
  }
}

TEST_F(FtpSearchTest, AFalseConditionAtTimeZeroLeavesNoRootState) {
  auto problem = parse(
      "fluent boolean p;\n[start] p := false;\n[start] p;\n"
      "action a() { duration := 1; [end] p := true; };\ngoal [end] p;\n");
  EXPECT_EQ(solve(problem), nullptr);
  EXPECT_EQ(expansions, 0u);
}

TEST_F(FtpSearchTest, TheCustomHeuristicGuidesAndMayCutTheRoot) {
  auto problem = fixture("relay.anml");
  unsigned long calls = 0;
  auto plan = solve(problem, [&](SearchState const*, std::unordered_map<Node*, unsigned long> const&) {
    ++calls;
    return 1.0;
  });
  ASSERT_TRUE(plan != nullptr);
  EXPECT_GT(calls, 0u);

  calls = 0;
  auto dead = solve(problem, [&](SearchState const*, std::unordered_map<Node*, unsigned long> const&) {
    ++calls;
    return -1.0;
  });
  EXPECT_EQ(dead, nullptr);
  EXPECT_EQ(calls, 1u);  // the root is a dead end: nothing else is evaluated

  // Only exactly -1 is a dead end.
  for (double value : {-2.0, std::numeric_limits<double>::quiet_NaN()}) {
    auto kept = solve(problem, [value](SearchState const*,
                                       std::unordered_map<Node*, unsigned long> const&) {
      return value;
    });
    EXPECT_TRUE(kept != nullptr);
  }
}

TEST_F(FtpSearchTest, ANegativePlanEpsilonIsRefused) {
  env.configuration.set_value("plan-epsilon", std::string("-1/100"));
  EXPECT_EQ(error_of<InvalidParameterError>(
                [&] { FtpPlanner planner(env, fixture("one_action.anml"), nullptr); }),
            "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked "
            "with times to 5 decimals, where the happenings it separates could fall at one "
            "instant");
}

// The networks are exact to a hundredth of the plan epsilon, and plans are
// checked with times to 5 decimals: a plan epsilon outside the range both
// allow is refused before any search, with the limit it breaks; inside it
// the plan is valid (solve() checks it).
TEST_F(FtpSearchTest, APlanEpsilonOutsideWhatTheSchedulesAllowIsRefused) {
  std::string const twice =
      "fluent boolean a;\nfluent boolean b;\n[start] a := false;\n[start] b := false;\n"
      "action first() { duration := 2; [start] not a; [end] a := true; };\n"
      "action second() { duration := $; [start] a; [start] not b; [end] b := true; };\n"
      "goal [end] b;\n";
  auto with = [&](std::string const& duration) {
    std::string text = twice;
    return parse(text.replace(text.find('$'), 1, duration));
  };
  char const* const small =
      "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked with "
      "times to 5 decimals, where the happenings it separates could fall at one instant";
  struct Case {
    char const* epsilon;
    char const* duration;  // of the second action; the first lasts 2
    char const* refusal;   // null: a valid plan of two steps
  } const cases[] = {
      {"0.000001", "1", small},
      {"0.00001", "1", small},
      {"0.00002", "1", nullptr},
      {"0.01", "1", nullptr},
      {"99", "1", nullptr},
      {"100", "1",
       "InvalidParameterError: plan-epsilon must be below 100 here, 100 times the shortest time "
       "of the problem (1): schedules are exact only to a hundredth of it"},
      {"200", "1",
       "InvalidParameterError: plan-epsilon must be below 100 here, 100 times the shortest time "
       "of the problem (1): schedules are exact only to a hundredth of it"},
      {"150", "3", nullptr},
      {"200", "3",
       "InvalidParameterError: plan-epsilon must be below 200 here, 100 times the shortest time "
       "of the problem (2): schedules are exact only to a hundredth of it"},
      {"1", "0.01",
       "InvalidParameterError: plan-epsilon must be below 1 here, 100 times the shortest time "
       "of the problem (1/100): schedules are exact only to a hundredth of it"},
      {"0.5", "0.01", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.epsilon) + ", duration " + c.duration);
    env.configuration.set_value("plan-epsilon", std::string(c.epsilon));
    auto problem = with(c.duration);
    if (c.refusal != nullptr) {
      EXPECT_EQ(error_of<InvalidParameterError>([&] { FtpPlanner(env, problem, nullptr); }),
                c.refusal);
      continue;
    }
    auto plan = solve(problem);
    ASSERT_TRUE(plan != nullptr);
    EXPECT_EQ(steps_of(*plan).size(), 2u) << text_of(*plan);
  }
}

TEST_F(FtpSearchTest, AReplayThatCannotFollowThePathFailsAndRestoresTheOptions) {
  env.configuration.set_value("simultaneity", true);
  env.configuration.set_value("ftp-deordering-plan", true);
  FtpPlanner planner(env, fixture("unreachable.anml"), nullptr);
  planner.initialize_heuristic();
  std::unique_ptr<tp::ftp::SearchState<double>> goal(planner.initial_state<double>());
  ASSERT_TRUE(goal != nullptr);
  // A path whose first step opens an action whose start condition fails.
  auto enter = planner.problem->actions.at("enter");
  goal->add_to_path({planner.start_end_events(enter).first, 2});
  std::string const message =
      error_of<InternalError>([&] { planner.build_plan(goal.get()); });
  EXPECT_EQ(message.rfind("InternalError: FTP plan replay failed at event (START_ACTION", 0), 0u)
      << message;
  EXPECT_TRUE(env.configuration.get_boolean_value("simultaneity"));
  EXPECT_FALSE(env.configuration.get_boolean_value("ftp-deordering"));
}

// The brief reads (free bob), which the rest deletes at its start; it must
// end while Bob rests, so the two start together or nearly. PDDL 2.1 forbids
// the read and the delete at one instant: the rest starts an epsilon later.
TEST_F(FtpSearchTest, AReadAndAnInterferingEffectAreAnEpsilonApart) {
  std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/ftp/briefing";
  PddlParser parser(env);
  ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
  auto problem = parser.parse(*in.stream);
  struct Options {
    char const* name;
    char const* heuristic;
    double weight;
    bool deordering, simultaneity, weak_equality;
    long diamond;
  } const option_sets[] = {
      {"default", "hadd", 0.5, false, false, false, -1},
      {"hff, weight 0.9", "hff", 0.9, false, false, false, -1},
      {"hff, weight 0.9, weak equality", "hff", 0.9, false, false, true, -1},
      {"hmax", "hmax", 0.5, false, false, false, -1},
      {"deordering", "hadd", 0.5, true, false, false, -1},
      {"simultaneity", "hadd", 0.5, false, true, false, -1},
      {"diamond", "hadd", 0.5, false, false, false, 0},
  };
  rational const epsilon(1, 100);  // the default "plan-epsilon"
  for (auto const& o : option_sets) {
    SCOPED_TRACE(o.name);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{o.heuristic});
    env.configuration.set_value("weight", o.weight);
    env.configuration.set_value("ftp-deordering", o.deordering);
    env.configuration.set_value("simultaneity", o.simultaneity);
    env.configuration.set_value("weak-equality", o.weak_equality);
    env.configuration.set_value("ftp-diamond", o.diamond);
    auto plan = solve(problem);
    ASSERT_TRUE(plan != nullptr);
    // Every brief's start (its read) against every rest's start and end
    // (its writes of (free bob)).
    auto apart = [&](rational a, rational b) { return a - b >= epsilon || b - a >= epsilon; };
    int briefs = 0;
    for (TimeTriggeredStep const* b : steps_of(*plan)) {
      if (b->action->name() != "action_brief") continue;
      ++briefs;
      for (TimeTriggeredStep const* r : steps_of(*plan)) {
        if (r->action->name() != "action_rest") continue;
        EXPECT_TRUE(apart(b->start, r->start)) << text_of(*plan);
        EXPECT_TRUE(apart(b->start, r->start + r->duration)) << text_of(*plan);
      }
    }
    EXPECT_GT(briefs, 0) << text_of(*plan);
  }
}

// Every value the option "ftp-heuristic" accepts, one at a time.
char const* const kHeuristics[] = {"hadd",  "hlandmarks", "hmax",    "hff",
                                   "hsize", "blind",      "rlvalue", "rldistance"};

// An instant's conditions are read before its effects: a's end may read p
// at 10, the instant the timed effect makes it false. Under PDDL 2.1's rule
// the two would be an epsilon apart, and a, which cannot start before 0,
// could not end in time.
TEST_F(FtpSearchTest, AConditionMayBeReadAtTheInstantAnotherHappeningWritesIt) {
  auto problem = parse(
      "fluent boolean p; fluent boolean done; [start] p := true; [start] done := false; "
      "[10] p := false; action a() { duration := 10; [end] p; [end] done := true; }; "
      "goal [end] done;");
  ASSERT_EQ(problem->interference_rule(), model::InterferenceRule::kConditionsFirst);
  auto apart = under_rule(*problem, model::InterferenceRule::kEpsilonApart);
  for (char const* heuristic : kHeuristics) {
    SCOPED_TRACE(heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    auto plan = solve(problem);
    ASSERT_TRUE(plan != nullptr);
    EXPECT_EQ(text_of(*plan), "0: a() [10]\n");
    EXPECT_EQ(solve(apart), nullptr);
  }
}

// The same read at another's write in a problem read from PDDL: PDDL 2.1's
// rule holds, and a ends an epsilon before hold closes the window. Under the
// library's own rule both start at 0.
TEST_F(FtpSearchTest, ProblemsReadFromPddlKeepAReadAnEpsilonFromAnotherWrite) {
  std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/ftp/window";
  PddlParser parser(env);
  ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
  auto problem = parser.parse(*in.stream);
  ASSERT_EQ(problem->interference_rule(), model::InterferenceRule::kEpsilonApart);
  auto together = under_rule(*problem, model::InterferenceRule::kConditionsFirst);
  rational const epsilon(1, 100);  // the default "plan-epsilon"
  for (char const* heuristic : kHeuristics) {
    SCOPED_TRACE(heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    auto plan = solve(problem);
    ASSERT_TRUE(plan != nullptr);
    auto steps = steps_of(*plan);
    ASSERT_EQ(steps.size(), 2u) << text_of(*plan);
    TimeTriggeredStep const* a = steps[0]->action->name() == "action_a" ? steps[0] : steps[1];
    TimeTriggeredStep const* hold = a == steps[0] ? steps[1] : steps[0];
    ASSERT_EQ(hold->action->name(), "action_hold") << text_of(*plan);
    // a's end reads (open), which hold writes at its start and its end.
    EXPECT_GE(a->start + a->duration - hold->start, epsilon) << text_of(*plan);
    EXPECT_GE(hold->start + hold->duration - (a->start + a->duration), epsilon)
        << text_of(*plan);
    auto close = solve(together);
    ASSERT_TRUE(close != nullptr);
    ASSERT_EQ(steps_of(*close).size(), 2u) << text_of(*close);
    for (TimeTriggeredStep const* step : steps_of(*close)) {
      EXPECT_EQ(step->start, rational(0)) << text_of(*close);
    }
  }
}

TEST_F(FtpSearchTest, StepsAtOneTimeComeInTheOrderTheyWereOpened) {
  // Two independent actions both start at 0.
  auto problem = parse(
      "fluent boolean p;\nfluent boolean q;\n[start] p := false;\n[start] q := false;\n"
      "action b() { duration := 2; [end] p := true; };\n"
      "action a() { duration := 3; [end] q := true; };\n"
      "goal [end] p and q;\n");
  std::string first;
  for (int run = 0; run < 3; ++run) {
    auto plan = solve(problem);
    ASSERT_TRUE(plan != nullptr);
    if (run == 0) first = text_of(*plan);
    EXPECT_EQ(text_of(*plan), first);
  }
  // b is opened first on the way the search finds.
  EXPECT_EQ(first, "0: b() [2]\n0: a() [3]\n");
}

TEST_F(FtpSearchTest, OpenableSetsComeDepthFirstLastNameFirst) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean q;\nfluent boolean r;\n"
      "[start] p := false;\n[start] q := false;\n[start] r := false;\n"
      "action a() { duration := 4; [start + 2] p := true; };\n"
      "action b() { duration := 4; [start + 2] p := false; };\n"
      "action c() { duration := 4; [start + 2] r := true; };\n"
      "goal [end] p and r;\n");
  auto names = [](FtpPlanner const& planner) {
    std::vector<std::string> sets;
    for (auto const& set : planner.openable_sets_) {
      std::set<std::string> members;
      for (auto const& a : set) members.insert(a->name());
      std::string text;
      for (auto const& m : members) text += m;
      sets.push_back(text);
    }
    return sets;
  };
  {
    FtpPlanner planner(env, problem, nullptr);
    EXPECT_TRUE(planner.openable_sets_.empty());
  }
  env.configuration.set_value("ftp-diamond", 1L);
  EXPECT_EQ(names(FtpPlanner(env, problem, nullptr)), (std::vector<std::string>{"c", "b", "a"}));
  env.configuration.set_value("ftp-diamond", 2L);
  {
    LevelLogCapture log(4);
    FtpPlanner planner(env, problem, nullptr);
    // a and b both assign p at start + 2.
    EXPECT_EQ(names(planner), (std::vector<std::string>{"c", "b", "bc", "a", "ac"}));
    EXPECT_EQ(log.starting_with("DEBUG:      -> They are mutex because of p is affected at time [").size(),
              1u);
    EXPECT_EQ(log.starting_with(
                  "INFO:  -> The compressed branching factor for action opening will be 5."),
              std::vector<std::string>{
                  "INFO:  -> The compressed branching factor for action opening will be 5."});
  }
  auto plan = solve(problem);
  ASSERT_TRUE(plan != nullptr);
}

// An error in the middle of the search (here a simulated effect that fails
// on its third call) leaves it with every state it made released; the
// sanitizer build checks that nothing leaks.
TEST_F(FtpSearchTest, AnErrorDuringTheSearchPassesAndReleasesEveryState) {
  auto p = mf.make_fluent("p", boolean(), {}, {});
  auto done = mf.make_fluent("done", boolean(), {}, {});
  int calls = 0;
  auto effect = std::make_shared<model::SimulatedEffectImpl>(model::SimulatedEffectImpl{
      f.make_point_interval(f.make_end_anchor()), {app(p)},
      [&calls, this](ridaz::SearchState const*, std::unordered_map<Node*, unsigned long> const&,
                     std::vector<Node*> const&) {
        if (++calls == 3) throw std::runtime_error("effect failed");
        return std::vector<Node*>{truth(true)};
      }});
  ProblemParts parts;
  parts.fluents = {p, done};
  // Two actions keep several branches alive when the error comes.
  for (char const* name : {"a", "b"}) {
    parts.actions.push_back(mf.make_action(
        name, {}, false, {},
        {f.make_assign(f.make_duration_anchor(), num(2)), at_end(f.make_assign(app(done), truth(false)))},
        {effect}));
  }
  parts.expressions = {at_start(f.make_assign(app(p), truth(false))),
                       at_start(f.make_assign(app(done), truth(false))), at_end(app(done))};
  auto problem = parts.make(mf);
  FtpPlanner planner(env, problem, nullptr);
  EXPECT_THROW(planner.solve(), std::runtime_error);
  EXPECT_EQ(calls, 3);
}

// An entry keeps each queue's f value, whether the values sit in the entry
// (one or two queues) or in a block of their own (more).
TEST(FtpOpenQueue, EntriesKeepTheValueOfEveryQueue) {
  for (unsigned long n : {1ul, 2ul, 3ul, 5ul}) {
    tp::ftp::SearchState<double> s(0, n, rational("1/100"));
    s.todo_.resize(n);
    for (unsigned long k = 0; k < n; ++k) s.set_f(10.0 * static_cast<double>(k) + 0.5, k);
    tp::ftp::StateContainer const entry(&s, n);
    ASSERT_EQ(entry.f_.size(), n);
    for (unsigned long k = 0; k < n; ++k) EXPECT_EQ(entry.f_[k], 10.0 * k + 0.5) << n << " " << k;
    EXPECT_EQ(entry.open_actions_, n);
  }
}

TEST(FtpOpenQueue, ValuesWithinTheToleranceLeaveByTheirNumberOfTodoLists) {
  tp::ftp::SearchState<double> few(0, 1, rational("1/100"));
  tp::ftp::SearchState<double> many(0, 1, rational("1/100"));
  many.todo_.resize(2);
  auto entry = [](tp::ftp::SearchState<double>& s, double f) {
    s.set_f(f, 0);
    return std::make_shared<tp::ftp::StateContainer>(&s, 1);
  };
  tp::ftp::SearchStateContainerLt after(0);
  double const tolerance = 1.0000000116860974e-07;
  EXPECT_TRUE(after(entry(many, 1.0), entry(few, 1.0 + tolerance / 2)));
  EXPECT_FALSE(after(entry(few, 1.0 + tolerance / 2), entry(many, 1.0)));
  EXPECT_TRUE(after(entry(few, 1.0 + tolerance), entry(many, 1.0)));
  EXPECT_FALSE(after(entry(many, 1.0), entry(few, 1.0 + tolerance)));

  // NaN values and tolerance ties do not break the heap: every entry leaves.
  tp::ftp::OpenQueue queue(0);
  std::vector<std::unique_ptr<tp::ftp::SearchState<double>>> states;
  double const values[] = {3, std::nan(""), 1, 1 + tolerance / 3, std::nan(""), 0, 2, 1};
  for (double v : values) {
    states.push_back(std::make_unique<tp::ftp::SearchState<double>>(0, 1, rational("1/100")));
    queue.push(entry(*states.back(), v));
  }
  std::size_t popped = 0;
  while (!queue.empty()) {
    queue.pop();
    ++popped;
  }
  EXPECT_EQ(popped, 8u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
