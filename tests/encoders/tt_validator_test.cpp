#include <cstddef>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <string>
#include <vector>

#include "encoders/encoder_fixture.hpp"
#include "parsers/pddl_parser.hpp"
#include "plans/search_state.hpp"

namespace ridaz {
namespace testing {
namespace {


struct PlanCase {
  const char* name;
  const char* plan;
  bool valid;
  const char* reason;  // the first line that says why, when invalid
};

class TTValidatorTest : public EncoderTest {
 protected:
  // Each plan is judged on `problem` as its case says, with its first reason.
  template <std::size_t N>
  void expect_verdicts(std::shared_ptr<ProblemInstanceImpl> const& problem,
                       PlanCase const (&cases)[N]) {
    for (PlanCase const& c : cases) expect_verdict(problem, c);
  }

  void expect_verdict(std::shared_ptr<ProblemInstanceImpl> const& problem, PlanCase const& c) {
    SCOPED_TRACE(c.name);
    expect_verdict(problem, parse_plan(problem, c.plan), c.valid, c.reason);
  }

  void expect_verdict(std::shared_ptr<ProblemInstanceImpl> const& problem,
                      std::shared_ptr<TimeTriggeredPlan> const& plan, bool valid,
                      const char* reason) {
    LevelLogCapture capture(LogLevel::DEBUG);
    TTValidator validator(env, problem);
    EXPECT_EQ(validator.check_validity(plan), valid);
    std::vector<std::string> why = reasons(capture.lines());
    if (valid) {
      EXPECT_TRUE(why.empty());
      EXPECT_EQ(validator.rejection(), "");
    } else {
      ASSERT_FALSE(why.empty());
      EXPECT_EQ(why.front(), std::string("DEBUG: ") + reason);
      // The reason kept is the last one logged: the one the verdict rests on.
      EXPECT_EQ("DEBUG: " + validator.rejection(), why.back());
    }
  }

  // Each case's plan judged on its own problem: `common` and the case's text.
  struct ProblemCase {
    std::string problem;
    PlanCase plan;
  };
  template <std::size_t N>
  void expect_verdicts(std::string const& common, ProblemCase const (&cases)[N]) {
    for (ProblemCase const& c : cases) {
      SCOPED_TRACE(c.problem);
      expect_verdict(parse_anml(common + c.problem), c.plan);
    }
  }

  std::shared_ptr<ProblemInstanceImpl> lamp = read_fixture("lamp.anml");
};

constexpr char kGoodPlan[] =
    "0: move(hall, kitchen) [2]\n"
    "0: switch_on() [1]\n"
    "1.01: read_book() [4]\n";

const PlanCase kPlanCases[] = {
    {"a plan that reaches the goals", kGoodPlan, true, ""},
    // The second move starts at the instant the first one arrives: the
    // arrival is not visible yet.
    {"condition at the instant of the effect it needs",
     "0: move(hall, kitchen) [2]\n2: move(kitchen, hall) [2]\n2.01: move(hall, kitchen) [2]\n"
     "0: switch_on() [1]\n1.01: read_book() [4]\n",
     false, "Condition (robot_at == kitchen) is violated!"},
    {"duration other than the constraint", "0: move(hall, kitchen) [3]\n", false,
     "Condition false is violated!"},
    {"duration within the tolerance",
     "0: move(hall, kitchen) [1.999996]\n0: switch_on() [1]\n1.01: read_book() [4.000004]\n", true,
     ""},
    {"duration outside the tolerance",
     "0: move(hall, kitchen) [2.0001]\n0: switch_on() [1]\n1.01: read_book() [4]\n", false,
     "Condition false is violated!"},
    // 1.000004 is rounded to 1, where the lamp is not on yet.
    {"start rounded to five digits", "0: switch_on() [1]\n1.000004: switch_off() [1]\n", false,
     "Condition lamp is violated!"},
    {"two assignments at one instant, equal values", "0: switch_on() [1]\n0: switch_on() [1]\n",
     false, "Double effect on lamp at the same time!"},
    {"over-all condition broken by another step",
     "0: move(hall, kitchen) [2]\n0: switch_on() [1]\n1.01: read_book() [4]\n"
     "2: switch_off() [1]\n",
     false, "Durative Condition lamp is violated at time 501/100"},
    {"empty plan: the goals are tested at 1", "", false,
     "Condition (robot_at == kitchen) is violated!"},
};

TEST_F(TTValidatorTest, PlansAreAcceptedOrRefusedWithTheirReason) {
  expect_verdicts(lamp, kPlanCases);
}

// Windows of every closedness, watched by the events of other steps.
constexpr char kWindows[] =
    "fluent boolean p;\n"
    "fluent boolean q;\n"
    "fluent boolean done;\n"
    "action set_p() { duration := 1; [end] p := true; };\n"
    "action clear_p() { duration := 1; [end] p := false; };\n"
    "action set_q() { duration := 1; [end] q := true; };\n"
    "action closed_watch() { duration := 2; [start, end] p; [end] done := true; };\n"
    "action open_watch() { duration := 2; (start, end] p; };\n"
    "action left_watch() { duration := 2; (start, end] p; [end] done := true; };\n"
    "[start] p := false;\n"
    "[start] q := false;\n"
    "[start] done := false;\n";

TEST_F(TTValidatorTest, WindowsAreTestedAtTheEventsInsideThem) {
  auto problem = parse_anml(kWindows);
  const PlanCase cases[] = {
      // Closed at its start: tested at 1, before p is set at that instant.
      {"closed window at the instant of its enabler", "0: set_p() [1]\n1: closed_watch() [2]\n",
       false, "Durative Condition p is violated at time 3"},
      {"closed window after its enabler", "0: set_p() [1]\n1.01: closed_watch() [2]\n", true, ""},
      // Open at its start, and no event after it up to its end.
      {"open window with no event inside", "0: set_p() [1]\n1: open_watch() [2]\n", true, ""},
      // Open at its start: read in the state its start leaves, over (0, 2].
      {"open window never true", "0: open_watch() [2]\n", false,
       "Durative Condition p is violated at time 2"},
      // The end effect of the step tests the window at 3, after p is cleared
      // at 2.5.
      {"window broken inside", "0: set_p() [1]\n1: left_watch() [2]\n1.5: clear_p() [1]\n", false,
       "Durative Condition p is violated at time 3"},
      // Cleared exactly at the window's end: not visible there.
      {"window broken at its end", "0: set_p() [1]\n1: left_watch() [2]\n2: clear_p() [1]\n", true,
       ""},
  };
  expect_verdicts(problem, cases);
}

// A condition over an interval holds over the whole of it: in the state
// before each happening inside it, and in the state each happening at its
// start or inside it leaves, up to the next happening or the interval's end,
// though no later happening reads that state.
TEST_F(TTValidatorTest, ConditionsOverAnIntervalHoldOverTheWholeOfIt) {
  const std::string common =
      "fluent boolean p;\nfluent boolean g;\n[start] p := true;\n[start] g := false;\n";
  const std::string late_change = "[4] p := false;\ngoal [end] g;\n";
  auto watch = [](const char* interval) {
    return std::string("action a() { duration := 3; ") + interval +
           " p; [start] g := true; };\n";
  };
  const ProblemCase cases[] = {
      // p is false over (4, 5], and no happening lies there.
      {watch("[start, end]") + late_change,
       {"closed, changed inside", "2: a() [3]\n", false,
        "Durative Condition p is violated at time 5"}},
      {watch("[start, end)") + late_change,
       {"right-open, changed inside", "2: a() [3]\n", false,
        "Durative Condition p is violated at time 5"}},
      {watch("(start, end]") + late_change,
       {"left-open, changed inside", "2: a() [3]\n", false,
        "Durative Condition p is violated at time 5"}},
      {watch("(start, end)") + late_change,
       {"open, changed inside", "2: a() [3]\n", false,
        "Durative Condition p is violated at time 5"}},
      {watch("[start, end]") + late_change, {"closed, ending before", "0.5: a() [3]\n", true, ""}},
      {watch("(start, end)") + late_change, {"open, ending before", "1: a() [3]\n", true, ""}},
      // Changed exactly at the end: the state it leaves lies outside.
      {watch("[start, end]") + late_change, {"closed, changed at its end", "1: a() [3]\n", true, ""}},
      // The action breaks its own condition at its start.
      {"action a() { duration := 3; [start, end] p; [start] p := false; [start] g := true; };\n"
       "goal [end] g;\n",
       {"broken by its own start", "0: a() [3]\n", false,
        "Durative Condition p is violated at time 3"}},
      {"action a() { duration := 3; [start, end] p; [end] p := false; [start] g := true; };\n"
       "goal [end] g;\n",
       {"changed by its own end", "0: a() [3]\n", true, ""}},
      // Open at its start: read in the state the start leaves, with nothing
      // happening inside.
      {"action a() { duration := 3; (start, end] not p; [start] g := true; };\ngoal [end] g;\n",
       {"open at its start, never true", "0: a() [3]\n", false,
        "Durative Condition (not p) is violated at time 3"}},
      {"action a() { (start, end] not p; [start] g := true; };\ngoal [end] g;\n",
       {"open at its start, no duration statement", "0: a() [1.5]\n", false,
        "Durative Condition (not p) is violated at time 3/2"}},
      {"action a() { duration := 3; (start, end] not p; [start] p := false; [start] g := true; "
       "};\ngoal [end] g;\n",
       {"open at its start, made true there", "0: a() [3]\n", true, ""}},
      // Offsets from both anchors, changed inside.
      {"action a() { duration := 4; [start + 1, end - 1] p; [end] g := true; };\n"
       "[3] p := false;\ngoal [end] g;\n",
       {"offsets, changed inside", "0.5: a() [4]\n", false,
        "Durative Condition p is violated at time 7/2"}},
      {"action a() { duration := 4; [start + 1, end - 1] p; [end] g := true; };\n"
       "[3] p := false;\ngoal [end] g;\n",
       {"offsets, changed at the end", "0: a() [4]\n", true, ""}},
      // A goal over the whole plan, with no goal at its end to read it.
      {"action a() { duration := 3; [end] p := false; };\ngoal [all] p;\n",
       {"goal over the plan, broken by a step", "0: a() [3]\n", false,
        "Durative Condition p is violated at time 4"}},
      {"action a() { duration := 3; [end] p := false; };\ngoal [all] p;\ngoal [end] g;\n",
       {"goal over the plan beside a goal at its end", "0: a() [3]\n", false,
        "Durative Condition p is violated at time 4"}},
      {"action a() { duration := 3; [end] p := false; };\ngoal [all] p;\n",
       {"goal over the plan, no step", "", true, ""}},
  };
  expect_verdicts(common, cases);
}

// The same reading of PDDL's over-all conditions: the open interval between
// the step's start and end, after the start's effects.
TEST_F(TTValidatorTest, OverAllConditionsHoldOverTheWholeStep) {
  const std::string domain =
      "(define (domain d) (:requirements :durative-actions)\n"
      "(:predicates (p) (g))\n"
      "(:durative-action a :parameters () :duration (= ?duration 3)\n"
      " :condition (over all (p)) :effect (at start (g))))\n";
  const std::string negated =
      "(define (domain d) (:requirements :durative-actions :negative-preconditions)\n"
      "(:predicates (p) (g))\n"
      "(:durative-action a :parameters () :duration (= ?duration 3)\n"
      " :condition (over all (not (p))) :effect (at start (g))))\n";
  const std::string breaking =
      "(define (domain d) (:requirements :durative-actions)\n"
      "(:predicates (p) (g))\n"
      "(:durative-action a :parameters () :duration (= ?duration 3)\n"
      " :condition (over all (p)) :effect (and (at start (not (p))) (at start (g)))))\n";
  const std::string timed =
      "(define (problem q) (:domain d) (:init (p) (at 4 (not (p)))) (:goal (g)))\n";
  const std::string plain = "(define (problem q) (:domain d) (:init (p)) (:goal (g)))\n";
  struct Case {
    const char* name;
    std::string text;
    const char* plan;
    bool valid;
  } const cases[] = {
      {"changed inside by a timed literal", domain + timed, "2: action_a() [3]\n", false},
      {"ending before the timed literal", domain + timed, "0.5: action_a() [3]\n", true},
      {"never true", negated + plain, "0: action_a() [3]\n", false},
      {"broken by its own start", breaking + plain, "0: action_a() [3]\n", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    PddlParser parser(env);
    EXPECT_EQ(validate(parser.parse(in), c.plan), c.valid);
  }
}

TEST_F(TTValidatorTest, TimedInitialEffectsMoveTheGoalsAndConflictWithSteps) {
  auto late = parse_anml(
      "fluent boolean p;\naction set_p() { duration := 1; [end] p := true; };\n"
      "[start] p := false;\n[5] p := true;\ngoal [end] p;\n");
  std::vector<std::string> log;
  EXPECT_TRUE(validate(late, "", &log));
  EXPECT_TRUE(has_line(log, "DEBUG: Simulation Time: 6"));

  EXPECT_FALSE(validate(late, "4: set_p() [1]\n", &log));
  EXPECT_EQ(reasons(log), std::vector<std::string>{"DEBUG: Double effect on p at the same time!"});
}

// The problem's own effect at the end of the plan: the goals and the
// windows closing there read the state before it, as conditions read before
// the effects of every instant.
TEST_F(TTValidatorTest, EffectsAtTheEndComeAfterTheGoals) {
  struct Case {
    const char* name;
    const char* problem;
    const char* plan;
    bool valid;
  };
  const char* const go = "action go() { duration := 2; [start] x; [end] g := true; };\n";
  const Case cases[] = {
      {"goal on the value before the effect", "[end] x := false;\ngoal [end] x;\n", "", true},
      {"goal on the value the effect gives", "[end] x := false;\ngoal [end] not x;\n", "",
       false},
      {"window closing at the end", "[end] x := false;\n[start, end] x;\ngoal [end] g;\n",
       "0: go() [2]\n", true},
      {"step reading the value before the end", "[end] x := false;\ngoal [end] g;\n",
       "0: go() [2]\n", true},
      {"step needing the value the end gives", "[end] x := true;\n[start] x := false;\n"
       "goal [end] g;\n", "0: go() [2]\n", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto problem = parse_anml(std::string("fluent boolean x;\nfluent boolean g;\n"
                                          "[start] x := true;\n[start] g := false;\n") +
                              go + c.problem);
    std::vector<std::string> log;
    EXPECT_EQ(validate(problem, c.plan, &log), c.valid);
  }
}

TEST_F(TTValidatorTest, ContainsWindowsMustBecomeTrueBeforeTheirEnd) {
  auto problem = parse_anml(
      "fluent boolean p;\nfluent boolean q;\nfluent boolean r;\n"
      "action set_p() { duration := 1; [end] p := true; };\n"
      "action set_q() { duration := 1; [end] q := true; };\n"
      "action set_r() { duration := 1; [end] r := true; };\n"
      "[start] p := false;\n[start] q := false;\n[start] r := false;\n"
      "[1, 3] contains p;\n");
  std::vector<std::string> log;
  // p is set at 2 and seen at 2.5, the next event inside the window.
  EXPECT_TRUE(validate(problem, "1: set_p() [1]\n1.5: set_q() [1]\n", &log));
  EXPECT_TRUE(has_line(log, "DEBUG: Contains condition p satisfied at time 5/2"));
  // An event after the window's end finds it unsatisfied.
  EXPECT_FALSE(validate(problem, "1.5: set_q() [1]\n3: set_r() [1]\n", &log));
  EXPECT_EQ(reasons(log), std::vector<std::string>{"DEBUG: Contains condition p is violated!"});
  // Still open when the events run out: the state stays as the last
  // happening leaves it, so the window holds only if its condition holds
  // there before the window closes.
  EXPECT_FALSE(validate(problem, "1.5: set_q() [1]\n", &log));
  EXPECT_EQ(reasons(log), std::vector<std::string>{"DEBUG: Contains condition p is violated!"});
  EXPECT_FALSE(validate(problem, "", &log));
  EXPECT_TRUE(validate(problem, "0.5: set_q() [1]\n1.5: set_p() [1]\n", &log));
  EXPECT_TRUE(has_line(log, "DEBUG: Contains condition p satisfied after the last event"));
  // Set exactly at the window's end, by the last happening: not seen inside.
  EXPECT_FALSE(validate(problem, "2: set_p() [1]\n", &log));
}

// A contains window is met where its condition holds at some instant inside
// it: at a happening inside it, before that happening's effects, or in the
// stretch after a happening inside it, up to the next happening, in the
// state its effects leave; a happening at the window's end leaves a stretch
// outside it.
TEST_F(TTValidatorTest, ContainsWindowsAreMetInTheStretchAHappeningLeaves) {
  const std::string common =
      "fluent boolean p;\nfluent boolean q;\n"
      "action set_p() { duration := 1; [end] p := true; };\n"
      "action set_q() { duration := 1; [end] q := true; };\n"
      "action watch() { duration := 4; [start, end] contains p; };\n"
      "action watch_open() { duration := 4; (start, end] contains p; };\n"
      "[start] p := false;\n[start] q := false;\n";
  const char* const armed =
      "fluent boolean armed;\nfluent boolean ready;\n"
      "[start] armed := false;\n[start] ready := false;\n"
      "action arm() { duration := 3; [end] armed := true; };\n"
      "action work() { duration := 10; [end] ready := true; };\n"
      "[0, 5] contains armed;\ngoal [end] ready;\n";
  // The end anchor lies at 11.5, past the window.
  const char* const light =
      "fluent boolean wl;\n[start] wl := false;\n"
      "action light() { duration := 3; [end] wl := true; };\n"
      "[1, 11] contains wl;\ngoal [end] wl;\n";
  const char* const falls = "fluent boolean r;\n[start] r := true;\n[1] r := false;\n";
  const ProblemCase cases[] = {
      {armed, {"made at 3, next happening after the window", "0: arm() [3]\n5.01: work() [10]\n",
               true, ""}},
      {armed,
       {"made at 3, read at the window's end", "0: arm() [3]\n5: work() [10]\n", true, ""}},
      {armed, {"made at the window's end", "2: arm() [3]\n6: work() [10]\n", false,
               "Contains condition armed is violated!"}},
      {armed, {"made after the window", "2.5: arm() [3]\n6: work() [10]\n", false,
               "Contains condition armed is violated!"}},
      {light, {"made at 10.5, the end anchor after the window", "7.5: light() [3]\n", true, ""}},
      {light, {"made at the window's end", "8: light() [3]\n", false,
               "Contains condition wl is violated!"}},
      // Open at its start: not met there, but in the stretch its start leaves.
      {"(1, 3] contains p;\n", {"open window made at its start, next happening after it",
                                 "0: set_p() [1]\n5: set_q() [1]\n", true, ""}},
      {"(1, 3] contains p;\n", {"open window made at its start, no happening after it",
                                 "0: set_p() [1]\n", true, ""}},
      {"[1, 3] contains p;\n", {"made inside, next happening after the window",
                                 "1: set_p() [1]\n5: set_q() [1]\n", true, ""}},
      {"[1, 3] contains p;\n", {"made at the window's end, happening after it",
                                 "2: set_p() [1]\n5: set_q() [1]\n", false,
                                 "Contains condition p is violated!"}},
      {std::string(falls) + "[1, 3] contains r;\n",
       {"closed window holding only before the effects at its start", "", true, ""}},
      {std::string(falls) + "(1, 3] contains r;\n",
       {"open window holding only before the effects at its start", "", false,
        "Contains condition r is violated!"}},
      // Windows that close at the end of the plan read the state before the
      // problem's effects there; one that closes later sees them.
      {"[1, end] contains p;\ngoal [end] q;\n",
       {"closing at the end, made before it", "0: set_q() [1]\n1: set_p() [1]\n", true, ""}},
      {"[1, end] contains p;\n[end] p := true;\ngoal [end] q;\n",
       {"closing at the end, made only by the end effect", "0: set_q() [1]\n", false,
        "Contains condition p is violated!"}},
      {"[1, 100] contains p;\n[end] p := true;\ngoal [end] q;\n",
       {"closing after the end, made by the end effect", "0: set_q() [1]\n", true, ""}},
      // An action's windows: no happening at the step's end reads them.
      {"", {"an action's window made inside it", "0: set_p() [1]\n0.5: watch() [4]\n", true,
            ""}},
      {"", {"an action's window made inside, next happening after it",
            "0.5: watch() [4]\n3: set_p() [1]\n9: set_q() [1]\n", true, ""}},
      {"", {"an action's window made at its end, happening after it",
            "0.5: watch() [4]\n3.5: set_p() [1]\n9: set_q() [1]\n", false,
            "Contains condition p is violated!"}},
      {"", {"an action's window open at its start, made there",
            "0: set_p() [1]\n1: watch_open() [4]\n9: set_q() [1]\n", true, ""}},
      {"", {"an action's window never made", "0.5: watch() [4]\n9: set_q() [1]\n", false,
            "Contains condition p is violated!"}},
  };
  expect_verdicts(common, cases);
}

// The end of the plan lies 1 after its last happening and the problem's own
// timed effects, not after its timed conditions: a condition after the last
// step sees the problem's effects at the end.
TEST_F(TTValidatorTest, TheEndLiesAfterTheLastHappeningNotAfterTheTimedConditions) {
  auto problem = parse_anml(
      "fluent boolean f0;\nfluent boolean g;\n[start] f0 := true;\n[start] g := false;\n"
      "[end] f0 := true;\n"
      "action a1() { duration := 2; [start] f0 := false; [end] g := true; };\n"
      "[10] not f0;\ngoal [end] g;\n");
  const PlanCase cases[] = {
      {"ending at 3, before the condition at 10", "0: a1() [2]\n", false,
       "Condition (not f0) is violated!"},
      {"ending at 9, before the condition at 10", "6: a1() [2]\n", false,
       "Condition (not f0) is violated!"},
      {"last step ending at the condition", "8: a1() [2]\n", true, ""},
  };
  expect_verdicts(problem, cases);
}

// A step never lasts less than 0, not even one of an action that has no
// duration statement to break.
TEST_F(TTValidatorTest, AStepWithANegativeDurationIsInvalid) {
  auto problem = parse_anml(
      "fluent boolean f0;\n[start] f0 := true;\n"
      "action a2() { [end] f0; [start] f0 := false; };\ngoal [end] not f0;\n");
  struct Case {
    rational duration;
    bool valid;
    const char* reason;
  } const cases[] = {
      {rational(-1, 2), false, "The step at time 1/4 of a2() has a negative duration, -1/2!"},
      {rational(0), true, ""},
      {rational(1, 2), false, "Condition f0 is violated!"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.duration);
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    plan->add_step(std::make_shared<TimeTriggeredStep>(
        rational(1, 4), problem->actions.at("a2"), std::vector<Node*>{}, c.duration, nullptr,
        nullptr));
    expect_verdict(problem, plan, c.valid, c.reason);
  }
}

// A plan starts at 0: a step made before it, which the plan reader would
// refuse, is no step of the plan either.
TEST_F(TTValidatorTest, AStepStartingBeforeZeroIsInvalid) {
  auto problem = parse_anml(
      "fluent boolean f0;\n[start] f0 := false;\n"
      "action a() { duration := 1; [end] f0 := true; };\ngoal [end] f0;\n");
  struct Case {
    rational start;
    bool valid;
    const char* reason;
  } const cases[] = {
      {rational(-5), false, "The step at time -5 of a() starts before 0, when the plan starts!"},
      {rational(-1, 1000000), false,
       "The step at time -1/1000000 of a() starts before 0, when the plan starts!"},
      {rational(0), true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.start);
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    plan->add_step(std::make_shared<TimeTriggeredStep>(c.start, problem->actions.at("a"),
                                                       std::vector<Node*>{}, rational(1),
                                                       nullptr, nullptr));
    expect_verdict(problem, plan, c.valid, c.reason);
  }
}

// A problem's statement without a time is an initial value, as `[start]`
// is; of two initial values the later one holds.
TEST_F(TTValidatorTest, AProblemStatementWithoutATimeIsAnInitialValue) {
  const std::string common =
      "fluent boolean lit;\nfluent boolean g;\n[start] g := false;\n"
      "action go() { duration := 2; [start] lit; [end] g := true; };\n";
  const ProblemCase cases[] = {
      {"lit := true;\ngoal [end] lit;\n", {"the goal it gives", "", true, ""}},
      {"lit := false;\ngoal [end] lit;\n", {"the goal it denies", "", false,
                                             "Condition lit is violated!"}},
      {"lit := true;\ngoal [end] g;\n", {"a step reading it", "0: go() [2]\n", true, ""}},
      {"[start] lit := true;\nlit := false;\ngoal [end] g;\n",
       {"after an initial value", "0: go() [2]\n", false, "Condition lit is violated!"}},
      {"lit := false;\n[start] lit := true;\ngoal [end] g;\n",
       {"before an initial value", "0: go() [2]\n", true, ""}},
  };
  expect_verdicts(common, cases);
}

// Inside an action a bare time is the time of the plan it names, not a
// time after the step's start, and an effect without a time happens at the
// step's start.
TEST_F(TTValidatorTest, ABareTimeInAnActionIsTheTimeItNames) {
  const std::string common =
      "fluent boolean p;\nfluent boolean q;\nfluent boolean g;\nfluent boolean h;\n"
      "fluent integer [0, 9] n;\n"
      "[start] p := true;\n[start] q := false;\n[start] g := false;\n[start] h := false;\n"
      "[start] n := 0;\n[4] p := false;\n"
      "action mk() { duration := 2; [end] q := true; };\n"
      "action a0() { duration := 5; [start] q; [3] p; [end] g := true; };\n"
      "action at3() { duration := 1; [3] h := true; };\n"
      "action add() { duration := 1.5; [end] n := n + 1; n := n + 1; };\n"
      "action early() { duration := 2; [start + 1] h; h := true; };\n";
  const ProblemCase cases[] = {
      // p holds at 3 and not after 4.
      {"goal [end] g;\n", {"a condition at 3 read at 3, the step starting before it",
                           "0: mk() [2]\n2.01: a0() [5]\n", true, ""}},
      {"goal [end] g;\n", {"a condition at 3 read at 3, the step starting after it",
                           "4.01: mk() [2]\n6.02: a0() [5]\n", true, ""}},
      {"[3.5] h;\n", {"an effect at 3 made at 3", "0.5: at3() [1]\n", true, ""}},
      {"[2.5] h;\n", {"an effect at 3 not made before it", "0.5: at3() [1]\n", false,
                      "Condition h is violated!"}},
      // The untimed effect and the end effect would be two at one instant.
      {"goal [end] n == 2;\n", {"an untimed effect, not at the end", "0: add() [1.5]\n", true,
                                ""}},
      {"goal [end] n == 2;\n", {"an untimed effect in each of two steps",
                                "0: add() [1.5]\n1.51: add() [1.5]\n", false,
                                "Condition (n == 2) is violated!"}},
      {"goal [end] h;\n", {"an untimed effect seen after the start", "0: early() [2]\n", true,
                           ""}},
  };
  expect_verdicts(common, cases);
}

// Quantified blocks inside blocks are read as written out, and a block of
// conditions inside a condition as the conjunction of its instances.
TEST_F(TTValidatorTest, NestedQuantifiersAreReadAsWrittenOut) {
  const std::string common =
      "type Loc;\ntype Pkg;\ninstance Loc l1, l2;\ninstance Pkg k1, k2;\n"
      "fluent boolean ready(Pkg k, Loc l);\nfluent boolean open;\nfluent boolean g;\n"
      "[start] ready(k1, l1) := true;\n[start] ready(k2, l1) := true;\n"
      "[start] ready(k1, l2) := true;\n[start] ready(k2, l2) := false;\n"
      "[start] open := false;\n[start] g := false;\n"
      "action prep() { duration := 1; [end] ready(k2, l2) := true; };\n"
      "action opn() { duration := 1; [end] open := true; };\n";
  const std::string blocks =
      "action go() { duration := 1; forall (Loc l) { forall (Pkg k) { [start] ready(k, l); }; }; "
      "[end] g := true; };\ngoal [end] g;\n";
  const std::string either =
      "action go() { duration := 1; [start] open or (forall (Loc l) { forall (Pkg k) { "
      "ready(k, l); }; }); [end] g := true; };\ngoal [end] g;\n";
  const ProblemCase cases[] = {
      {blocks, {"every pair ready", "0: prep() [1]\n1.01: go() [1]\n", true, ""}},
      {blocks, {"a pair not ready", "0: go() [1]\n", false,
                "Condition ready(k2, l2) is violated!"}},
      {either, {"every pair ready", "0: prep() [1]\n1.01: go() [1]\n", true, ""}},
      {either, {"open", "0: opn() [1]\n1.01: go() [1]\n", true, ""}},
      {either, {"neither", "0: go() [1]\n", false,
                "Condition (open or ((ready(k1, l1) and ready(k2, l1)) and (ready(k1, l2) and "
                "ready(k2, l2)))) is violated!"}},
      {"goal forall (Loc l) { forall (Pkg k) { [end] ready(k, l); }; };\n",
       {"a goal over every pair", "0: prep() [1]\n", true, ""}},
      {"goal forall (Loc l) { forall (Pkg k) { [end] ready(k, l); }; };\n",
       {"a goal over every pair, unmet", "0: opn() [1]\n", false,
        "Condition ready(k2, l2) is violated!"}},
  };
  expect_verdicts(common, cases);
}

TEST_F(TTValidatorTest, ExpressionsThatDoNotReduceToConstantsAreErrors) {
  auto unset = parse_anml(
      "fluent boolean p;\nfluent boolean r;\n"
      "action look() { duration := 1; [start] r; };\n[start] p := false;\n");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { validate(unset, "0: look() [1]\n"); }),
            "InvalidParameterError: Unable to simplify to a constant! r -> r");
  auto increase = parse_anml(
      "fluent integer [0, 5] n;\n"
      "action count() { duration := 1; [end] n :+= 1; };\n[start] n := 0;\n");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { validate(increase, "0: count() [1]\n"); })
                .rfind("InvalidParameterError: Unable to simplify to a constant! ", 0),
            0u);
}

// A constant gives values for some arguments only; a step that reads one
// it does not give, directly or through a fluent argument, makes the plan
// invalid, as a plan that reads a fluent without a value would be.
TEST_F(TTValidatorTest, APlanReadingAConstantWhereItHasNoValueIsInvalid) {
  auto roads = parse_anml(
      "type Loc;\ninstance Loc a, b, c;\n"
      "constant boolean conn(Loc x, Loc y);\nconn(a, b) := true;\n"
      "constant integer [0, 9] toll(Loc x);\ntoll(a) := 1;\n"
      "fluent boolean at(Loc l);\nfluent Loc pos;\nfluent integer [0, 9] paid;\n"
      "[start] at(a) := true;\n[start] at(b) := false;\n[start] at(c) := false;\n"
      "[start] pos := a;\n[start] paid := 0;\n"
      "action go(Loc x, Loc y) { duration := 2; [start] at(x); [start] conn(x, y);\n"
      "  [start] at(x) := false; [end] at(y) := true; };\n"
      "action drive(Loc y) { duration := 2; [start, end] conn(pos, y); [end] pos := y; };\n"
      "action pay(Loc x) { duration := 1; [end] paid := toll(x); };\n");
  const PlanCase cases[] = {
      {"a condition over given values", "0: go(a, b) [2]\n", true, ""},
      {"a condition over arguments without a value", "0: go(a, c) [2]\n", false,
       "conn(a, c) reads conn(a, c), which has no value!"},
      {"a window over a fluent argument", "0: drive(c) [2]\n", false,
       "conn(pos, c) reads conn(a, c), which has no value!"},
      {"an assigned value", "0: pay(b) [1]\n", false,
       "toll(b) reads toll(b), which has no value!"},
  };
  expect_verdicts(roads, cases);
}

TEST_F(TTValidatorTest, StepsThatDoNotFitTheProblemAreRefused) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  auto ghost = mf.make_action("ghost", {}, false, {}, {}, {});
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), ghost, std::vector<Node*>{},
                                                     rational(1), nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { validate(lamp, plan); }),
            "InternalError: Found an action that is unknown to the validator: ghost");

  Node* hall = f.make_instance_reference(lamp->all_instances().at("hall"));
  auto short_step = std::make_shared<TimeTriggeredPlan>(env);
  short_step->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), lamp->actions.at("move"), std::vector<Node*>{hall}, rational(2), nullptr,
      nullptr));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { validate(lamp, short_step); }),
            "InvalidParameterError: Wrong number of parameter values for action move: 1 given, "
            "2 expected");
}

// A step that leaves an uncertain duration open must work for every
// duration the action may take; the replay follows one, so such a step is
// refused with the step and the reason, never answered "invalid".
TEST_F(TTValidatorTest, StepsLeavingAnUncertainDurationOpenAreRefused) {
  auto problem = parse_anml(
      "type Room;\ninstance Room k;\nfluent boolean done(Room r);\nfluent boolean ready;\n"
      "action wait(Room r) { duration :in [1, 5]; [start] ready; [end] done(r) := true; };\n"
      "action fixed() { duration :in [2, 2]; [end] ready := true; };\n"
      "action tick() { [start] ready := true; };\n"
      "[start] ready := true;\n[start] done(k) := false;\ngoal [end] done(k);\n");
  struct Case {
    const char* plan;
    const char* refusal;  // empty when the plan is judged
  } const cases[] = {
      {"0: wait(k)\n",
       "InvalidParameterError: Cannot validate the step at time 0 of wait(k): its duration is "
       "uncertain, (duration :in [1, 5]), and the plan leaves it open; the plan must work for "
       "every such duration, which a replay of one duration cannot show"},
      {"0: tick()\n7/2: wait(k)\n",
       "InvalidParameterError: Cannot validate the step at time 7/2 of wait(k): its duration is "
       "uncertain, (duration :in [1, 5]), and the plan leaves it open; the plan must work for "
       "every such duration, which a replay of one duration cannot show"},
      // A duration with equal bounds is no uncertainty, and an instantaneous
      // step has no duration to leave open: both are judged.
      {"0: fixed() [2]\n", ""},
      {"0: tick()\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    auto plan = parse_plan(problem, c.plan);
    if (*c.refusal == '\0') {
      EXPECT_NO_THROW(validate(problem, plan));
    } else {
      EXPECT_EQ(error_of<InvalidParameterError>([&] { validate(problem, plan); }), c.refusal);
    }
  }
}

TEST_F(TTValidatorTest, ProcessesAndContinuousChangeAreRefused) {
  auto process = parse_anml(
      "fluent boolean p;\nprocess tick() { [start] p := true; };\n[start] p := false;\n");
  EXPECT_EQ(error_of<InternalError>([&] { TTValidator(env, process); }),
            "InternalError: Processes are not supported!");
  auto change = parse_anml(
      "fluent float x;\naction drain() { duration := 2; [end] x := 5 - #t; };\n[start] x := 5;\n");
  EXPECT_EQ(error_of<InternalError>([&] { TTValidator(env, change); }),
            "InternalError: Continuous change is not supported!");
}

TEST_F(TTValidatorTest, SimulatedEffectsWriteCheckedValues) {
  auto level = mf.make_fluent("level", integer_type(0, 10), {}, {});
  auto count = std::make_shared<std::vector<Node*>>();
  Node* result = num(7);
  auto effect = std::make_shared<model::SimulatedEffectImpl>(model::SimulatedEffectImpl{
      f.make_point_interval(f.make_end_anchor()),
      {app(level)},
      [&](ridaz::SearchState const* state, std::unordered_map<Node*, unsigned long> const& index,
          std::vector<Node*> const& arguments) {
        *count = arguments;
        EXPECT_EQ(state->value(index, app(level)), num(1));
        return std::vector<Node*>(result == nullptr ? 0 : 1, result);
      }});
  auto lifted = param("v", integer_type(0, 3));
  ProblemParts parts;
  parts.fluents = {level};
  parts.actions = {mf.make_action("fill", {}, false, {lifted},
                                  {f.make_assign(f.make_duration_anchor(), num(1))}, {effect})};
  parts.expressions = {at_start(f.make_assign(app(level), num(1))),
                       at_end(f.make_equals(app(level), num(7)))};
  auto problem = parts.make(mf);
  auto plan = [&] {
    auto p = std::make_shared<TimeTriggeredPlan>(env);
    p->add_step(std::make_shared<TimeTriggeredStep>(rational(0), problem->actions.at("fill"),
                                                    std::vector<Node*>{num(2)}, rational(1),
                                                    nullptr, nullptr));
    return p;
  };
  EXPECT_TRUE(validate(problem, plan()));
  EXPECT_EQ(*count, std::vector<Node*>{num(2)});  // the step's values, not the caller's

  std::vector<std::string> log;
  result = num(11);
  EXPECT_FALSE(validate(problem, plan(), &log));
  EXPECT_EQ(reasons(log), std::vector<std::string>{"DEBUG: Simulated value 11 of level is out of bounds!"});

  result = nullptr;
  EXPECT_EQ(error_of<InternalError>([&] { validate(problem, plan()); }),
            "InternalError: Simulated effect returned 0 values for 1 fluents");
}

// Each check keeps the reason of its own verdict, and keeps it with the log
// silenced: a caller reads it without touching the process-wide log.
TEST_F(TTValidatorTest, ValidationLeavesTheValidatorReusable) {
  LevelLogCapture silent(LogLevel::NONE);
  TTValidator validator(env, lamp);
  const struct {
    const char* plan;
    bool valid;
    const char* rejection;
  } checks[] = {
      {kGoodPlan, true, ""},
      {"", false, "Condition (robot_at == kitchen) is violated!"},
      {"0: switch_on() [1]\n0: switch_on() [1]\n", false,
       "Double effect on lamp at the same time!"},
      {kGoodPlan, true, ""},
      {"0: move(hall, kitchen) [2]\n0: switch_on() [1]\n1.01: read_book() [4]\n"
       "2: switch_off() [1]\n",
       false, "Durative Condition lamp is violated at time 501/100"},
  };
  for (auto const& c : checks) {
    SCOPED_TRACE(c.plan);
    EXPECT_EQ(validator.check_validity(parse_plan(lamp, c.plan)), c.valid);
    EXPECT_EQ(validator.rejection(), c.rejection);
  }
  EXPECT_TRUE(silent.lines().empty());
}

// One validator keeps what it walked for a step to the next steps and
// plans; a step of the same action with another duration or other values
// must still be judged afresh, as a new validator judges it.
TEST_F(TTValidatorTest, OneValidatorJudgesPlanAfterPlanAsNewOnesDo) {
  auto problem = parse_anml(
      "type Room;\ninstance Room hall, kitchen, cellar;\n"
      "fluent Room robot_at;\nfluent boolean lit;\n"
      "action walk(Room from, Room to) {\n"
      "  duration >= 1 and duration <= 2;\n"
      "  [start] robot_at == from;\n  [start] from != to;\n  [end] robot_at := to;\n};\n"
      "action light() { duration := 1; [start] robot_at == cellar; [end] lit := true; };\n"
      "[start] robot_at := hall;\n[start] lit := false;\n"
      "goal [end] robot_at == kitchen;\n");
  const struct {
    const char* plan;
    bool valid;
  } checks[] = {
      {"0: walk(hall, kitchen) [1]\n", true},
      {"0: walk(hall, kitchen) [3]\n", false},  // too long
      {"0: walk(hall, kitchen) [2]\n", true},
      {"0: walk(hall, kitchen) [0.5]\n", false},  // too short
      {"0: walk(hall, cellar) [1]\n1.01: walk(cellar, kitchen) [1]\n", true},
      {"0: walk(hall, cellar) [1]\n1.01: walk(hall, kitchen) [1]\n", false},
      {"0: walk(hall, hall) [1]\n", false},
      {"0: walk(hall, cellar) [2]\n2.01: light() [1]\n3.02: walk(cellar, kitchen) [1]\n", true},
      {"0: walk(hall, kitchen) [1]\n1.01: light() [1]\n", false},
      {"0: walk(hall, kitchen) [1]\n", true},
  };
  LevelLogCapture silent(LogLevel::NONE);
  TTValidator kept(env, problem);
  for (auto const& c : checks) {
    SCOPED_TRACE(c.plan);
    auto const plan = parse_plan(problem, c.plan);
    TTValidator fresh(env, problem);
    EXPECT_EQ(fresh.check_validity(plan), c.valid);
    EXPECT_EQ(kept.check_validity(plan), c.valid);
    EXPECT_EQ(kept.rejection(), fresh.rejection());
  }
}

TEST_F(TTValidatorTest, TheLogComesInTheSameOrderEveryTime) {
  std::vector<std::string> first;
  std::vector<std::string> again;
  validate(lamp, kGoodPlan, &first);
  for (int i = 0; i < 5; ++i) {
    validate(lamp, kGoodPlan, &again);
    EXPECT_EQ(again, first);
  }
  EXPECT_TRUE(has_line(first, "DEBUG: Assigning robot_at := kitchen"));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
