// Small problems whose answer depends on time -- deadlines, windows,
// invariants, timed effects to wait for, required concurrency, a constant
// chain -- each beside a twin without a plan. FTP answers every one as its
// blind search does under every heuristic, openable-set and weak-equality
// setting, and never fails; the SMT planner answers the same; the classical
// searches refuse the problems with conditions at absolute times.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

// One problem in two twins: its text with "$" replaced by `solvable` has a
// plan, with `unsolvable` none.
struct Case {
  char const* name;
  char const* text;
  char const* solvable;
  char const* unsolvable;
  // What ZOvezud and IW say of both twins: a refusal's text, or "no plan";
  // none where they answer each twin as FTP does.
  char const* classical;
};

Case const kCases[] = {
    {"deadline only",
     "fluent boolean delivered;\n"
     "[start] delivered := false;\n"
     "action deliver() { duration := 40; [start] not delivered; [end] delivered := true; };\n"
     "goal [$] delivered;\n",
     "50", "30",
     "InternalError: Search planner supports only conditions at the end of the plan: "
     "[$] delivered"},
    {"deadline beside an end goal",
     "fluent boolean delivered;\nfluent boolean cleaned;\n"
     "[start] delivered := false;\n[start] cleaned := false;\n"
     "action deliver() { duration := 40; [start] not delivered; [end] delivered := true; };\n"
     "action clean() { duration := 10; [start] not cleaned; [end] cleaned := true; };\n"
     "goal [$] delivered;\ngoal [end] cleaned;\n",
     "50", "30",
     "InternalError: Search planner supports only conditions at the end of the plan: "
     "[$] delivered"},
    // The heater must have finished before the window opens.
    {"window",
     "fluent boolean hot;\n[start] hot := false;\n"
     "action heat() { duration := $; [start] not hot; [end] hot := true; };\n"
     "[10, 20] hot;\n",
     "5", "15", "InternalError: Search planner supports only conditions at the end of the plan: "
     "[10, 20] hot"},
    // Daylight ends at 10 while the work lasts 15: the lamp must be on by then.
    {"invariant",
     "fluent boolean daylight;\nfluent boolean lamp_on;\nfluent boolean done;\n"
     "[start] daylight := true;\n[start] lamp_on := false;\n[start] done := false;\n"
     "[10] daylight := false;\n"
     "action switch_on() { duration := $; [start] not lamp_on; [end] lamp_on := true; };\n"
     "action work() { duration := 15; [start] not done; [end] done := true; };\n"
     "[start, end] daylight or lamp_on;\n"
     "goal [end] done;\n",
     "2", "12", "InternalError: Search planner supports only conditions at the end of the plan: "
     "[all] (daylight or lamp_on)"},
    // The door is open from 10 to the time given; entering takes 4.
    {"timed effect to wait for",
     "fluent boolean open;\nfluent boolean inside;\n"
     "[start] open := false;\n[start] inside := false;\n"
     "[10] open := true;\n[$] open := false;\n"
     "action enter() { duration := 4; [start, end] open; [end] inside := true; };\n"
     "goal [end] inside;\n",
     "20", "12", "InternalError: Search planner does not support TILs!"},
    // The fuse can be mended only while the match burns. The classical
    // searches see each action as one step with the match out at its end.
    {"required concurrency",
     "fluent boolean light;\nfluent boolean mended;\nfluent boolean have_match;\n"
     "[start] light := false;\n[start] mended := false;\n[start] have_match := true;\n"
     "action light_match() { duration := $; [start] have_match; [start] have_match := false;\n"
     "  [start] light := true; [end] light := false; };\n"
     "action mend_fuse() { duration := 3; [start, end] light; [end] mended := true; };\n"
     "goal [end] mended;\n",
     "6", "2", "no plan"},
    // A bound read through a constant defined by a constant.
    // The room is tidied only while the door is open, and at 6 it is made
    // untidy again: a plan that ends before 6 is no plan.
    {"a timed effect undoes the goal",
     "fluent boolean tidy;\nfluent boolean open;\n"
     "[start] tidy := false;\n[start] open := true;\n"
     "[6] tidy := false;\n[$] open := false;\n"
     "action tidy_up() { duration := 2; [start] open; [start] not tidy; [end] tidy := true; };\n"
     "goal [end] tidy;\n",
     "10", "3", "InternalError: Search planner does not support TILs!"},
    {"constant chain",
     "constant integer d := 3;\nconstant integer c := d;\n"
     "fluent integer [0, 10] n;\nfluent boolean done;\n"
     "[start] n := $;\n[start] done := false;\n"
     "action finish() { duration := 2; [start] n < c; [start] not done; [end] done := true; };\n"
     "goal [end] done;\n",
     "0", "5", nullptr},
};

// Every value the option "ftp-heuristic" accepts, one at a time.
char const* const kHeuristics[] = {"hadd",  "hlandmarks", "hmax",    "hff",
                                   "hsize", "blind",      "rlvalue", "rldistance"};

class FtpTimedAnswersTest : public TpTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> twin(Case const& c, char const* value) {
    return parse(replaced(c.text, value));
  }
  static std::string replaced(std::string text, std::string const& value) {
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
      text.replace(at, 1, value);
      at += value.size();
    }
    return text;
  }

  // The plan must be one the validator accepts.
  void expect_valid(std::shared_ptr<ProblemInstanceImpl> const& problem,
                    std::shared_ptr<Plan> const& plan) {
    auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
    ASSERT_TRUE(tt != nullptr);
    std::ostringstream text;
    tt->print(text);
    EXPECT_GT(tt->size(), 0u) << text.str();
    EXPECT_TRUE(TTValidator(env, problem).check_validity(tt)) << text.str();
  }

  // FTP's plan, after a failure of the test when it throws.
  std::shared_ptr<Plan> ftp(std::shared_ptr<ProblemInstanceImpl> const& problem) {
    try {
      FtpPlanner planner(env, problem, nullptr);
      return planner.solve();
    } catch (std::exception const& e) {
      ADD_FAILURE() << "thrown: " << e.what();
    }
    return nullptr;
  }
};

TEST_F(FtpTimedAnswersTest, EveryConfigurationAnswersLikeTheBlindSearch) {
  for (Case const& c : kCases) {
    for (bool const solvable : {true, false}) {
      auto problem = twin(c, solvable ? c.solvable : c.unsolvable);
      for (char const* heuristic : kHeuristics) {
        for (long diamond : {-1L, 0L, 1L}) {
          for (bool weak : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (solvable ? "" : " (no plan)") + ", " +
                         heuristic + ", diamond " + std::to_string(diamond) +
                         (weak ? ", weak equality" : ""));
            env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
            env.configuration.set_value("ftp-diamond", diamond);
            env.configuration.set_value("weak-equality", weak);
            std::shared_ptr<Plan> plan = ftp(problem);
            EXPECT_EQ(plan != nullptr, solvable);
            if (plan) expect_valid(problem, plan);
          }
        }
      }
    }
  }
}

// No plan in which a fluent is assigned twice at one time is valid: FTP
// refuses such a problem as written, whatever guides its search.
TEST_F(FtpTimedAnswersTest, AFluentAssignedTwiceAtOneTimeIsRefusedUnderEveryHeuristic) {
  std::string const common =
      "fluent boolean b;\nfluent boolean g;\n[start] b := false;\n[start] g := false;\n"
      "goal [end] g;\n";
  struct Twice {
    std::string text;
    char const* refusal;
  } const cases[] = {
      {common + "[5] b := true;\n[5] b := false;\n"
                "action a() { duration := 2; [end] g := true; };\n",
       "InvalidParameterError: The timed effects assign b twice at one time: [5] (b := true); "
       "[5] (b := false)"},
      {common + "action a() { duration := 2; [start] b := true; [start] b := false;\n"
                "  [end] g := true; };\n",
       "InvalidParameterError: Action a assigns b twice at one time: [start] (b := true); "
       "[start] (b := false)"},
  };
  for (Twice const& c : cases) {
    auto problem = parse(c.text);
    for (char const* heuristic : kHeuristics) {
      SCOPED_TRACE(c.text + heuristic);
      env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
      EXPECT_EQ(error_of<InvalidParameterError>(
                    [&] { FtpPlanner(env, problem, nullptr).solve(); }),
                c.refusal);
    }
  }
}

TEST_F(FtpTimedAnswersTest, TheSmtPlannerAnswersTheSame) {
  for (Case const& c : kCases) {
    for (bool const solvable : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (solvable ? "" : " (no plan)"));
      auto problem = twin(c, solvable ? c.solvable : c.unsolvable);
      env.configuration.set_value("smt-max-horizon", 8L);
      std::shared_ptr<Plan> plan;
      try {
        plan = SmtPlanner(env, problem).solve();
      } catch (std::exception const& e) {
        ADD_FAILURE() << "thrown: " << e.what();
      }
      EXPECT_EQ(plan != nullptr, solvable);
      if (plan) expect_valid(problem, plan);
    }
  }
}

TEST_F(FtpTimedAnswersTest, TheClassicalSearchesRefuseTimedProblems) {
  // The answer of a search, or the text of its refusal.
  auto answer = [](std::function<std::shared_ptr<Plan>()> const& solve) -> std::string {
    try {
      return solve() ? "a plan" : "no plan";
    } catch (RidazError const& e) {
      return e.what();
    }
  };
  for (Case const& c : kCases) {
    for (bool const solvable : {true, false}) {
      char const* value = solvable ? c.solvable : c.unsolvable;
      SCOPED_TRACE(std::string(c.name) + (solvable ? "" : " (no plan)"));
      auto problem = twin(c, value);
      std::string const expected =
          c.classical ? replaced(c.classical, value) : solvable ? "a plan" : "no plan";
      EXPECT_EQ(answer([&] { return zovezud::ZOvezudPlanner(env, problem, 0, nullptr).solve(); }),
                expected);
      EXPECT_EQ(answer([&] { return iw::IWPlanner(env, problem).solve(); }), expected);
    }
  }
}

// Problems without actions, whose answer hangs on timed effects alone: the
// goals are read after every timed effect, so one still to come that
// undoes a goal leaves no plan, and one that makes it true is waited for.
TEST_F(FtpTimedAnswersTest, GoalsAreReadAfterEveryTimedEffect) {
  struct Timed {
    char const* name;
    char const* text;
    bool solvable;
  } const cases[] = {
      {"undone later", "fluent boolean f;\n[start] f := false;\n[1] f := true;\ngoal [end] not f;\n",
       false},
      {"made true later", "fluent boolean f;\n[start] f := false;\n[1] f := true;\ngoal [end] f;\n",
       true},
      {"undone, then made true again",
       "fluent boolean f;\n[start] f := true;\n[1] f := false;\n[2] f := true;\ngoal [end] f;\n",
       true},
      {"made true, then undone",
       "fluent boolean f;\n[start] f := false;\n[1] f := true;\n[2] f := false;\ngoal [end] f;\n",
       false},
      // A condition timed back from the end is due before the timed effect
      // is: the plan's own events are taken in the order the search took.
      {"a condition from the end before a timed effect",
       "fluent boolean x;\n[start] x := false;\n[10] x := true;\n[end - 5] not x;\n"
       "goal [end] x;\n",
       true},
  };
  for (Timed const& c : cases) {
    auto problem = parse(c.text);
    for (char const* heuristic : kHeuristics) {
      for (bool weak : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + heuristic + (weak ? ", weak equality" : ""));
        env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
        env.configuration.set_value("weak-equality", weak);
        std::shared_ptr<Plan> plan = ftp(problem);
        EXPECT_EQ(plan != nullptr, c.solvable);
        if (plan == nullptr) continue;
        auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
        ASSERT_TRUE(tt != nullptr);
        EXPECT_TRUE(TTValidator(env, problem).check_validity(tt));
      }
    }
  }
}

// Constant arithmetic in a time point is the number it folds to (two
// integers divide as integers): every planner answers a problem so written
// with the same text as the problem written with that number.
TEST_F(FtpTimedAnswersTest, TimesWrittenAsArithmeticPlanAsTheirNumbers) {
  struct Written {
    char const* text;  // "$" is the time
    char const* arithmetic;
    char const* number;
  } const cases[] = {
      {"fluent boolean g;\nfluent boolean done;\n[start] g := false;\n[start] done := false;\n"
       "[$] g := true;\n"
       "action use() { duration := 1; [start] g; [start] not done; [end] done := true; };\n"
       "goal [end] done;\n",
       "7.0/2", "3.5"},
      {nullptr, "7/2", "3"},
      {nullptr, "1 + 1.0/4", "1.25"},
      {"fluent boolean g;\nfluent boolean h;\n[start] g := false;\n[start] h := false;\n"
       "action a() { duration := 1; [$] g := true; };\n"
       "action b() { duration := 1; [start] g; [end] h := true; };\n"
       "goal [end] h;\n",
       "start + 1.0/2", "start + 0.5"},
      {nullptr, "start + 3/2", "start + 1"},
      {nullptr, "end - 1.0/4", "end - 0.25"},
      {nullptr, "end - 2 * 0.125", "end - 0.25"},
  };
  auto answer = [](std::function<std::shared_ptr<Plan>()> const& solve) -> std::string {
    try {
      std::shared_ptr<Plan> plan = solve();
      if (!plan) return "no plan";
      std::ostringstream text;
      TimeTriggeredPlan(plan).print(text);
      return text.str();
    } catch (RidazError const& e) {
      return e.what();
    }
  };
  char const* text = nullptr;
  for (Written const& c : cases) {
    if (c.text != nullptr) text = c.text;
    SCOPED_TRACE(std::string(c.arithmetic) + " as " + c.number);
    auto arithmetic = parse(replaced(text, c.arithmetic));
    auto number = parse(replaced(text, c.number));
    env.configuration.set_value("smt-max-horizon", 8L);
    using Solver = std::function<std::shared_ptr<Plan>(std::shared_ptr<ProblemInstanceImpl> const&)>;
    std::pair<char const*, Solver> const planners[] = {
        {"FTP", [&](auto const& p) { return FtpPlanner(env, p, nullptr).solve(); }},
        {"ZOvezud", [&](auto const& p) { return zovezud::ZOvezudPlanner(env, p, 0, nullptr).solve(); }},
        {"IW", [&](auto const& p) { return iw::IWPlanner(env, p).solve(); }},
    };
    // The solver's model may place an SMT plan anywhere the constraints
    // allow, so its answer is read as found and valid, not as a text.
    auto smt_answer = [&](std::shared_ptr<ProblemInstanceImpl> const& p) -> std::string {
      std::shared_ptr<Plan> plan = SmtPlanner(env, p).solve();
      if (!plan) return "no plan";
      auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
      return TTValidator(env, p).check_validity(tt) ? "a valid plan" : "an invalid plan";
    };
    EXPECT_EQ(smt_answer(arithmetic), "a valid plan");
    EXPECT_EQ(smt_answer(number), "a valid plan");
    for (auto const& [name, solve] : planners) {
      SCOPED_TRACE(name);
      std::string const expected = answer([&] { return solve(number); });
      EXPECT_EQ(answer([&] { return solve(arithmetic); }), expected);
      if (std::string(name) == "FTP") {
        EXPECT_EQ(expected.find("Error"), std::string::npos) << expected;
        EXPECT_NE(expected, "no plan");
        // The validator reads the written times as the planner does.
        std::shared_ptr<Plan> plan = FtpPlanner(env, arithmetic, nullptr).solve();
        ASSERT_TRUE(plan != nullptr);
        EXPECT_TRUE(TTValidator(env, arithmetic)
                        .check_validity(std::dynamic_pointer_cast<TimeTriggeredPlan>(plan)));
      }
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
