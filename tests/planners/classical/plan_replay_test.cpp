// The validator's replay of the plans the planners find: what it accepts,
// the refusal that names what the first rejected plan fails, and every
// planner's answers where the first plan it finds is one the validator
// rejects.

#include "planners/classical/plan_replay.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/planner_configuration.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/time_triggered_plan.hpp"
#include "plans/ttp_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

class PlanReplayTest : public PlannerTest {
 protected:
  std::shared_ptr<TimeTriggeredPlan> plan(std::shared_ptr<ProblemInstanceImpl> problem,
                                          std::string const& text) {
    std::istringstream in(text);
    return TTPParser(env, problem).parse(in);
  }

  // "plan" for a plan the validator accepts (a partial-order plan is
  // scheduled first), "invalid plan", "no plan", or the error's text.
  std::string answer(std::string const& fixture, PlannerConfiguration const& c,
                     tp::ftp::FtpPlanner::HeuristicFunction custom = nullptr,
                     bool optimal = false) {
    auto problem = read_anml(fixture);
    env.configuration.set_value("zovezud-heuristic",
                                c.planner == "ftp" || c.planner == "smt" ? "hmax" : c.heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{
                                                     c.planner == "ftp" ? c.heuristic : "hadd"});
    env.configuration.set_value("smt-max-horizon", 8L);
    env.configuration.set_value("smt-optimal", optimal);
    try {
      std::shared_ptr<Plan> found;
      if (c.planner == "zovezud") {
        found = zovezud::ZOvezudPlanner(env, problem, 0, nullptr).solve();
      } else if (c.planner == "iw") {
        found = iw::IWPlanner(env, problem).solve();
      } else if (c.planner == "ftp") {
        found = tp::ftp::FtpPlanner(env, problem, std::move(custom)).solve();
      } else {
        found = SmtPlanner(env, problem).solve();
      }
      if (!found) return "no plan";
      auto schedule = std::dynamic_pointer_cast<TimeTriggeredPlan>(found);
      if (!schedule) schedule = std::make_shared<TimeTriggeredPlan>(found);
      return TTValidator(env, problem).check_validity(schedule) ? "plan" : "invalid plan";
    } catch (RidazError const& e) {
      return e.what();
    }
  }
};

std::string const kFluents =
    "fluent boolean q;\nfluent boolean g;\n[start] q := false;\n[start] g := false;\n"
    "action mk() { duration := 1; [end] q := true; };\n";

// Where the view of the searches that read each step at once may differ
// from the validator's: there, an action that looks useless to that view
// is kept (see ZOvezudPlanner::prune_actions).
TEST_F(PlanReplayTest, TellsWhereTheOneStepViewMayDiffer) {
  struct Case {
    std::string label;
    std::string action;
    bool differs;
  };
  std::vector<Case> const cases = {
      {"start and end", "[start] q; [end] g := true;", false},
      {"over all", "[start, end] q; (start, end) q; [end] g := true;", false},
      {"untimed", "q; g := true;", false},
      {"start + 0 and end - 0", "[start + 0] q; [end - 0] g := true;", false},
      {"before the start", "[start - 2] q; [end] g := true;", true},
      {"after the end", "[end + 1] q; [end] g := true;", true},
      {"an effect in between", "[start + 1] q := false; [end] g := true;", true},
      {"a window in the action", "[start, end] contains q; [end] g := true;", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    auto problem = parse(kFluents + "action a() { duration := 3; " + c.action + " };\ngoal [end] g;\n");
    EXPECT_EQ(PlanReplay(env, problem, "ZOvezud").step_view_may_differ(), c.differs);
  }
  auto windowed = parse(kFluents + "[0, 5] contains q;\n");
  EXPECT_TRUE(PlanReplay(env, windowed, "ZOvezud").step_view_may_differ());
}

TEST_F(PlanReplayTest, RefusesNamingWhatTheFirstRejectedPlanFails) {
  auto problem = parse(kFluents +
                       "action rd() { duration := 3; [start - 2] q; [end] g := true; };\n"
                       "goal [end] g;\n");
  for (std::string const planner : {"ZOvezud", "IW", "FTP", "SMT Planner"}) {
    SCOPED_TRACE(planner);
    PlanReplay replay(env, problem, planner);
    // Nothing rejected: nothing to refuse.
    replay.refuse_rejected();
    replay.refuse_rejected_step_view();
    EXPECT_FALSE(replay.accepts(plan(problem, "0: mk() [1]\n1.01: rd() [3]\n")));
    EXPECT_TRUE(replay.accepts(plan(problem, "0: mk() [1]\n3.01: rd() [3]\n")));
    // The second rejected plan is not the one named.
    EXPECT_FALSE(replay.accepts(plan(problem, "0: rd() [3]\n")));
    std::string const refusal =
        "InternalError: " + planner +
        " found no plan that the validator accepts: Condition q is violated!";
    EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
    EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected_step_view(); }), refusal);
    // The reason comes from the validator, not from the log: the caller's
    // log stays where it is, silent or not.
    {
      LevelLogCapture silent(LogLevel::NONE);
      EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
      EXPECT_TRUE(silent.lines().empty());
    }
    LevelLogCapture debug(LogLevel::DEBUG);
    EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }), refusal);
    EXPECT_FALSE(debug.starting_with("DEBUG: Condition q is violated!").empty());
  }
}

// For the searches that read each step at once, a window the plan misses is
// named as written.
TEST_F(PlanReplayTest, NamesTheWindowThatTheFirstRejectedPlanMisses) {
  auto problem = parse(kFluents + "[0, 0.5] contains q;\naction a() { duration := 1; "
                                  "[end] g := true; };\ngoal [end] g;\n");
  PlanReplay replay(env, problem, "ZOvezud");
  EXPECT_FALSE(replay.accepts(plan(problem, "0: mk() [1]\n1.01: a() [1]\n")));
  EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected_step_view(); }),
            "InternalError: Search planner's plan misses a contains window, [0, 1/2] contains q: "
            "once the plan is scheduled, q never holds within the window");
  EXPECT_EQ(error_of<InternalError>([&] { replay.refuse_rejected(); }),
            "InternalError: ZOvezud found no plan that the validator accepts: Contains condition "
            "q is violated!");
}

// The validator's error is no verdict: such a plan goes as the planner made
// it, and nothing is refused.
TEST_F(PlanReplayTest, AcceptsAPlanTheValidatorCannotJudge) {
  auto problem = parse(
      "fluent boolean done;\n[start] done := false;\n"
      "action wait() { duration :in [1, 5]; [end] done := true; };\ngoal [end] done;\n");
  PlanReplay replay(env, problem, "FTP");
  EXPECT_TRUE(replay.accepts(plan(problem, "0: wait()\n")));
  replay.refuse_rejected();
}

// Fixtures where a planner's first plan is one the validator rejects: the
// plan goes no further, and the search (the solver, for SMT) goes on to one
// that passes. The other planners answer them as well.
TEST_F(PlanReplayTest, EveryPlannerSearchesPastARejectedPlan) {
  std::vector<std::string> const fixtures = {
      // ZOvezud and IW read the step of 0 as one effect on `f`.
      "plan_replay/zero_step_both_ends.anml",
      // The SMT planner reads (start, end] of a step of 0 as empty.
      "plan_replay/zero_step_open_end.anml",
      // The SMT planner reads the untimed condition after the effects of
      // the instant where `p` is made.
      "ftp/untimed_condition_made.anml",
  };
  for (std::string const& fixture : fixtures) {
    for (PlannerConfiguration const& c : planner_configurations()) {
      SCOPED_TRACE(fixture + ", " + c.name());
      EXPECT_EQ(answer(fixture, c), "plan");
    }
    SCOPED_TRACE(fixture);
    EXPECT_EQ(answer(fixture, {"smt", ""}, nullptr, true), "plan");
  }
}

// FTP under hff, or with a caller's heuristic, reaches `a0` at 0 first,
// inside the window but before `f1` holds anywhere in it.
TEST_F(PlanReplayTest, FtpSearchesPastAPlanThatMissesAWindow) {
  std::string const fixture = "plan_replay/window_open_at_zero.anml";
  for (char const* h : {"blind", "hadd", "hff", "hmax", "hlandmarks", "hsize"}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(answer(fixture, {"ftp", h}), "plan");
  }
  auto constant = [](ridaz::SearchState const*, std::unordered_map<Node*, unsigned long> const&) {
    return 1.0;
  };
  EXPECT_EQ(answer(fixture, {"ftp", "blind"}, constant), "plan");
}

// Where every plan a planner finds is one the validator rejects, it says so
// with the validator's reason, or answers that there is no plan; it never
// hands over a rejected plan.
TEST_F(PlanReplayTest, RefusesWhereEveryPlanFoundIsRejected) {
  std::string const fixture = "plan_replay/zero_step_open_end_only.anml";
  std::vector<std::pair<PlannerConfiguration, bool>> runs;
  for (PlannerConfiguration const& c : planner_configurations()) runs.emplace_back(c, false);
  runs.emplace_back(PlannerConfiguration{"smt", ""}, true);
  for (auto const& run : runs) {
    PlannerConfiguration const& c = run.first;
    SCOPED_TRACE(c.name() + (run.second ? " optimal" : ""));
    std::string const name = c.planner == "zovezud" ? "ZOvezud"
                             : c.planner == "iw"    ? "IW"
                             : c.planner == "ftp"   ? "FTP"
                                                    : "SMT Planner";
    std::string const got = answer(fixture, c, nullptr, run.second);
    if (got == "no plan") continue;
    EXPECT_EQ(got, "InternalError: " + name +
                       " found no plan that the validator accepts: Condition (not f0) is violated!");
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
