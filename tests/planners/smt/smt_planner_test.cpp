// The SMT planner end to end: plans of small ANML and PDDL problems,
// checked by replaying them; optimal makespans; unsolvable problems; the
// horizon bound.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/objects/interference_rule.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/plan_replay.hpp"
#include "planners/smt/smt_planner.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

class SmtPlannerTest : public PlannerTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> read_pddl(std::string const& name) {
    std::string base = std::string(RIDAZ_TEST_DATA_DIR) + "/planners/smt/" + name;
    PddlParser parser(env);
    ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    return parser.parse(*in.stream);
  }
  std::shared_ptr<TimeTriggeredPlan> plan(std::shared_ptr<ProblemInstanceImpl> const& problem,
                                          long horizon, bool optimal = false) {
    env.configuration.set_value("smt-max-horizon", horizon);
    env.configuration.set_value("smt-optimal", optimal);
    SmtPlanner planner(env, problem);
    auto result = planner.solve();
    if (!result) return nullptr;
    auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(result);
    EXPECT_TRUE(tt != nullptr);
    return tt;
  }
  static rational makespan(TimeTriggeredPlan const& plan) {
    rational end;
    for (auto const& entry : plan.steps) {
      for (auto const& step : entry.second) {
        if (end < step->start + step->duration) end = step->start + step->duration;
      }
    }
    return end;
  }
  // The actions of the plan's steps, in order.
  static std::string names(TimeTriggeredPlan const& plan) {
    std::string text;
    for (auto const& entry : plan.steps) {
      for (auto const& step : entry.second) {
        text += (text.empty() ? "" : " ") + step->action->name();
      }
    }
    return text;
  }
  // The plan has these actions in order (none for null), passes the
  // validator, and no step of it lasts less than 0.
  void expect_plan(std::shared_ptr<ProblemInstanceImpl> const& problem,
                   std::shared_ptr<TimeTriggeredPlan> const& result, char const* steps) {
    if (steps == nullptr) {
      EXPECT_EQ(result, nullptr);
      return;
    }
    ASSERT_TRUE(result != nullptr);
    EXPECT_EQ(names(*result), steps);
    EXPECT_TRUE(TTValidator(env, problem).check_validity(result));
    for (auto const& entry : result->steps) {
      for (auto const& step : entry.second) EXPECT_GE(step->duration, rational(0));
    }
  }
  static std::size_t count(TimeTriggeredPlan const& plan) {
    std::size_t n = 0;
    for (auto const& entry : plan.steps) n += entry.second.size();
    return n;
  }
};

TEST_F(SmtPlannerTest, PlansReplayOnTheirProblems) {
  struct Case {
    char const* name;
    bool pddl;
    long horizon;
  } cases[] = {
      {"rooms.anml", false, 12},       // parameters, objects, a constant
      {"smt/overlap.anml", false, 8},  // two actions must overlap
      {"ferry", true, 12},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto problem = c.pddl ? read_pddl(c.name) : read_anml(c.name);
    auto result = plan(problem, c.horizon);
    ASSERT_TRUE(result != nullptr);
    EXPECT_GT(count(*result), 0u);
    EXPECT_EQ(PlanReplay(env, *problem).check(*result), "");
    EXPECT_TRUE(TTValidator(env, problem).check_validity(result));
  }
}

TEST_F(SmtPlannerTest, StructuredTypesAreFlattenedFirst) {
  auto problem = read_anml("depot.anml");
  auto result = plan(problem, 12);
  ASSERT_TRUE(result != nullptr);
  ASSERT_GT(count(*result), 0u);
  EXPECT_TRUE(TTValidator(env, problem).check_validity(result));
  // Mapped back to the robots' own actions.
  for (auto const& entry : result->steps) {
    for (auto const& step : entry.second) EXPECT_TRUE(step->instance != nullptr);
  }
}

TEST_F(SmtPlannerTest, OverlapIsNeeded) {
  auto problem = read_anml("smt/overlap.anml");
  auto result = plan(problem, 8);
  ASSERT_TRUE(result != nullptr);
  ASSERT_EQ(count(*result), 2u);
  std::vector<TimeTriggeredStep const*> steps;
  for (auto const& entry : result->steps) {
    for (auto const& step : entry.second) steps.push_back(step.get());
  }
  // The fuse is mended inside the burning of the match.
  EXPECT_EQ(steps[0]->action->name(), "light_match");
  EXPECT_LT(steps[0]->start, steps[1]->start);
  EXPECT_LE(steps[1]->start + steps[1]->duration, steps[0]->start + steps[0]->duration);
}

TEST_F(SmtPlannerTest, ReplayCatchesBrokenPlans) {
  // Guards the checker the other tests rely on.
  auto problem = read_anml("smt/overlap.anml");
  auto result = plan(problem, 8);
  ASSERT_TRUE(result != nullptr);
  TimeTriggeredPlan only_mend(env);
  for (auto const& entry : result->steps) {
    for (auto const& step : entry.second) {
      if (step->action->name() == "mend_fuse") only_mend.add_step(step);
    }
  }
  EXPECT_NE(PlanReplay(env, *problem).check(only_mend), "");
  TimeTriggeredPlan empty(env);
  EXPECT_EQ(PlanReplay(env, *problem).check(empty), "goal mended fails");
}

TEST_F(SmtPlannerTest, OptimalPlansHaveMinimalMakespan) {
  auto problem = read_anml("smt/choice.anml");
  auto result = plan(problem, 10, true);
  ASSERT_TRUE(result != nullptr);
  EXPECT_EQ(PlanReplay(env, *problem).check(*result), "");
  ASSERT_EQ(count(*result), 1u);
  // Time points after 0 are strictly positive, so the best makespan is
  // approached, not reached: what matters is the fast action.
  EXPECT_EQ(result->steps.begin()->second[0]->action->name(), "fast");
  EXPECT_LT(makespan(*result), rational(10));
}

TEST_F(SmtPlannerTest, UnsolvableProblems) {
  {
    // Without optimisation every horizon up to the bound is tried.
    LevelLogCapture log(3);
    EXPECT_EQ(plan(read_anml("smt/unsolvable.anml"), 5), nullptr);
    EXPECT_EQ(log.starting_with("INFO: [SMTPlanner] h: ").size(), 3u);
  }
  {
    // With it the abstract step proves at once that no plan exists.
    LevelLogCapture log(3);
    EXPECT_EQ(plan(read_anml("smt/unsolvable.anml"), 50, true), nullptr);
    std::vector<std::string> expected{
        "INFO: [SMTPlanner] h: 2",
        "INFO: [SMTPlanner] The formula with the abstract step is unsatisfiable: problem unsolvable."};
    EXPECT_EQ(log.lines(), expected);
  }
  EXPECT_EQ(plan(read_anml("locked.anml"), 5), nullptr);
}

// PDDL 2.1 forbids two happenings at one instant when one writes what the
// other reads or writes, and the plan epsilon separates dependent ones.
TEST_F(SmtPlannerTest, InterferingHappeningsAreSeparated) {
  auto problem = read_pddl("crew");
  rational const epsilon(1, 100);  // the default "plan-epsilon"
  for (bool optimal : {false, true}) {
    SCOPED_TRACE(optimal ? "optimal" : "first plan");
    auto result = plan(problem, 12, optimal);
    ASSERT_TRUE(result != nullptr);
    EXPECT_TRUE(TTValidator(env, problem).check_validity(result));
    std::vector<TimeTriggeredStep const*> briefs, rests;
    for (auto const& entry : result->steps) {
      for (auto const& step : entry.second) {
        (step->action->name() == "action_brief" ? briefs : rests).push_back(step.get());
      }
    }
    ASSERT_FALSE(briefs.empty());
    ASSERT_FALSE(rests.empty());
    // A brief reads (free ?b) at its start, which a rest of ?b writes at
    // its start and at its end; a rest of another person touches nothing
    // the brief reads.
    auto apart = [&](rational a, rational b) { return a - b >= epsilon || b - a >= epsilon; };
    for (TimeTriggeredStep const* b : briefs) {
      for (TimeTriggeredStep const* r : rests) {
        if (r->parameters[0] != b->parameters[1]) continue;
        EXPECT_TRUE(apart(b->start, r->start));
        EXPECT_TRUE(apart(b->start, r->start + r->duration));
      }
    }
  }
}

// An instant's conditions are read before its effects: a happening may read
// a fluent at the instant another one writes it. Under PDDL 2.1's rule the
// two are at least "plan-epsilon" apart.
TEST_F(SmtPlannerTest, AReadMayMeetAWriteUnlessTheProblemKeepsThemApart) {
  // The deadline leaves less than 0.005 between the rest's end and the
  // brief's start that reads it: too little for the default epsilon.
  auto problem = read_anml("smt/handover.anml");
  ASSERT_EQ(problem->interference_rule(), model::InterferenceRule::kConditionsFirst);
  auto apart = under_rule(*problem, model::InterferenceRule::kEpsilonApart);
  auto result = plan(problem, 8);
  ASSERT_TRUE(result != nullptr);
  EXPECT_EQ(PlanReplay(env, *problem).check(*result), "");
  EXPECT_TRUE(TTValidator(env, problem).check_validity(result));
  EXPECT_EQ(plan(apart, 8), nullptr);

  // With a smaller epsilon the handover fits PDDL 2.1's rule too.
  env.configuration.set_value("plan-epsilon", std::string("0.001"));
  result = plan(apart, 8);
  ASSERT_TRUE(result != nullptr);
  EXPECT_EQ(PlanReplay(env, *apart).check(*result), "");
  ASSERT_EQ(count(*result), 2u);
  TimeTriggeredStep const& rest = *result->steps.begin()->second[0];
  TimeTriggeredStep const& brief = *result->steps.rbegin()->second[0];
  ASSERT_EQ(rest.action->name(), "rest");
  EXPECT_GE(brief.start - (rest.start + rest.duration), rational(1, 1000));
}

// A constant gives values for some arguments only: an action never takes
// arguments under which it would read one it does not give, whether its
// arguments or a fluent it reads name them, and a problem expression that
// may read one is refused.
TEST_F(SmtPlannerTest, AConstantIsNeverReadWhereItHasNoValue) {
  std::string const places =
      "type Loc;\ninstance Loc a, b, c;\nconstant boolean conn(Loc x, Loc y);\n"
      "conn(a, b) := true;\n";
  // A walk whose roads are those where `road` holds.
  auto walk_where = [](std::string const& road) {
    return "fluent boolean at(Loc l);\n"
           "[start] at(a) := true;\n[start] at(b) := false;\n[start] at(c) := false;\n"
           "action go(Loc x, Loc y) { duration := 2; [start] at(x); [start] " +
           road + ";\n  [start] at(x) := false; [end] at(y) := true; };\ngoal [end] at(c);\n";
  };
  std::string const walk = walk_where("conn(x, y)");
  std::string const drive =
      "fluent Loc pos;\n[start] pos := a;\n"
      "action drive(Loc y) { duration := 2; [start] conn(pos, y); [end] pos := y; };\n"
      "goal [end] pos == c;\n";
  struct Case {
    char const* name;
    std::string text;
    char const* steps;  // the actions of the plan, in order; null for none
  } const cases[] = {
      {"no road to c", places + walk, nullptr},
      {"a road through b", places + "conn(b, c) := true;\n" + walk, "go go"},
      {"every road given", places + "conn := false;\nconn(b, c) := true;\n" + walk, "go go"},
      {"no road from where the fluent is", places + drive, nullptr},
      {"a road from where the fluent is", places + "conn(b, c) := true;\n" + drive,
       "drive drive"},
      // A statement decided by a member that has a value reads no other.
      {"a road either way",
       places + "conn(c, b) := true;\n" + walk_where("conn(x, y) or conn(y, x)"), "go go"},
      {"no road either way", places + walk_where("conn(x, y) or conn(y, x)"), nullptr},
      {"no road needed to c", places + walk_where("y == c or conn(x, y)"), "go"},
      {"a road needed but to c", places + walk_where("not (y != c and not conn(x, y))"), "go"},
      {"a road needed from a", places + walk_where("x == a implies conn(x, y)"), "go go"},
  };
  for (Case const& c : cases) {
    for (bool optimal : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (optimal ? ", optimal" : ""));
      auto problem = parse(c.text);
      expect_plan(problem, plan(problem, 8, optimal), c.steps);
    }
  }

  struct Refused {
    char const* goal;
    char const* read;
  } const refused[] = {
      {"goal [end] conn(a, c);\n", "conn(a, c)"},
      // pos may name a place without a road to b.
      {"goal [end] not conn(pos, b);\n", "conn(pos, b)"},
  };
  std::string const stay_at_c =
      "fluent Loc pos;\n[start] pos := c;\n"
      "action drive(Loc y) { duration := 2; [end] pos := y; };\n";
  for (Refused const& c : refused) {
    SCOPED_TRACE(c.goal);
    auto problem = parse(places + stay_at_c + c.goal);
    EXPECT_EQ(error_of<InvalidParameterError>([&] { plan(problem, 6); }),
              std::string("InvalidParameterError: Found uninitialized constant in the model: ") +
                  c.read);
  }
  // A goal that a member with a value decides is kept, and met at once.
  auto problem = parse(places + stay_at_c + "goal [end] conn(a, b) or conn(pos, b);\n");
  auto result = plan(problem, 6);
  ASSERT_TRUE(result != nullptr);
  EXPECT_TRUE(result->steps.empty());
}

// A step lasts 0 or more, also where nothing fixes its duration; a
// problem's own statement without a time gives an initial value.
TEST_F(SmtPlannerTest, StepsNeverLastLessThanZero) {
  struct Case {
    char const* name;
    char const* steps;  // the actions of the plan, in order; null for none
  } const cases[] = {
      {"smt/duration_unstated.anml", "a2"},
      {"smt/duration_unstated_end_reads.anml", "a2"},
      {"smt/duration_below_zero.anml", nullptr},
      {"smt/problem_untimed_initial.anml", "on"},
  };
  for (Case const& c : cases) {
    for (bool optimal : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (optimal ? ", optimal" : ""));
      auto problem = read_anml(c.name);
      expect_plan(problem, plan(problem, 8, optimal), c.steps);
    }
  }
}

// With a metric the optimal search relaxes the plans of a horizon with an
// abstract step; the plan it hands over ends where the plan's replay puts
// the end, against the problem's own end effects, timed conditions and
// windows, and keeps the guards of the first-plan search.
TEST_F(SmtPlannerTest, OptimalPlansEndWhereTheirReplayEnds) {
  struct Case {
    char const* name;   // under the test data folder
    char const* steps;  // the actions of the plan, in order; null for none
  } const cases[] = {
      {"planners/plan_end/end_effect_after_timed_condition.anml", "a1"},
      {"planners/plan_end/end_effect_before_timed_condition.anml", "a1"},
      {"planners/plan_end/end_effect_before_timed_condition_and_effect.anml", "a1"},
      {"planners/plan_end/end_effect_between_timed_effects.anml", "a1"},
      {"planners/plan_end/end_effect_only_timed_condition.anml", nullptr},
      {"planners/plan_end/goal_at_end_against_end_effect.anml", "a1"},
      {"planners/plan_end/window_closing_after_end_effect.anml", "go"},
      {"planners/plan_end/window_closing_at_end_effect.anml", nullptr},
      {"planners/plan_end/window_met_by_end_effect.anml", "go"},
      {"api/answers/anchor_offsets_add_to_zero_end.anml", "a0"},
      {"api/answers/anchor_offsets_add_to_zero_false.anml", nullptr},
      {"api/answers/anchor_offsets_add_to_zero_initial.anml", "a0"},
      {"api/answers/anchor_offsets_add_to_zero_true.anml", "a0"},
      {"api/answers/anchor_offsets_added_up.anml", "a0"},
      {"api/answers/anchor_zero_plus_start_false.anml", nullptr},
      {"api/answers/anchor_zero_plus_start_initial.anml", "a0"},
      {"api/answers/anchor_zero_plus_start_true.anml", "a0"},
      {"api/answers/end_effect_goal_needs_it.anml", nullptr},
      {"api/answers/end_effect_goal_reads_before.anml", nullptr},
      {"api/answers/end_effect_read_at_start.anml", "go"},
      {"api/answers/end_window_all_kept.anml", "go"},
      {"api/answers/end_window_light_finish.anml", "light finish"},
      {"api/answers/end_window_made_then_read.anml", "make use"},
      {"api/answers/end_window_start_end.anml", "go"},
      {"api/answers/smt_before_start_false.anml", nullptr},
      {"api/answers/smt_before_start_true.anml", "a0"},
      {"api/answers/smt_no_road.anml", nullptr},
      {"api/answers/smt_road_from_here.anml", nullptr},
      {"api/answers/smt_road_through.anml", "go go"},
      {"api/answers/start_undoes_end.anml", nullptr},
      {"api/answers/start_undoes_nothing.anml", "a0"},
      {"api/answers/start_undoes_over_all.anml", nullptr},
      {"api/answers/unvalued_never_started.anml", ""},
      {"api/answers/validator_action_window.anml", "set_p watch"},
      {"api/answers/validator_untimed_after_start.anml", nullptr},
      {"api/answers/validator_untimed_before_start.anml", "go"},
      {"api/answers/validator_untimed_lit_false.anml", nullptr},
      {"api/answers/validator_untimed_lit_true.anml", "go"},
      {"api/answers/validator_window_stretch_armed.anml", "arm work"},
      {"api/answers/validator_window_stretch_light.anml", "light"},
      {"api/answers/windows_early.anml", "go"},
      {"api/answers/windows_later.anml", "go"},
      {"api/answers/windows_lit_at_end.anml", "light"},
      {"api/answers/windows_lit_then_spent.anml", "light finish"},
      {"api/answers/windows_never_lit.anml", "light"},
      {"planners/smt/bare_time_in_action.anml", nullptr},
      {"planners/smt/bare_time_in_action_made.anml", "mk mp a0"},
      {"planners/smt/choice.anml", "fast"},
      {"planners/smt/constant_and_false_member.anml", "go"},
      {"planners/smt/constant_either_way.anml", "go"},
      {"planners/smt/constant_implication.anml", "go"},
      {"planners/smt/constant_neither_way.anml", nullptr},
      {"planners/smt/constant_or_destination.anml", "go"},
      {"planners/smt/constant_or_open.anml", "go"},
      {"planners/smt/costs.anml", "fill"},
      {"planners/smt/duration_below_zero.anml", nullptr},
      {"planners/smt/duration_unstated.anml", "a2"},
      {"planners/smt/duration_unstated_end_reads.anml", "a2"},
      {"planners/smt/handover.anml", "rest brief"},
      {"planners/smt/names.anml", nullptr},
      {"planners/smt/overlap.anml", "light_match mend_fuse"},
      {"planners/smt/problem_untimed_initial.anml", "on"},
      {"planners/smt/unsolvable.anml", nullptr},
      {"planners/smt/untimed_effect_goal.anml", "a"},
      {"planners/smt/untimed_effect_twice.anml", "add"},
      {"planners/smt/zero_offsets_action.anml", "a0"},
      {"planners/smt/zero_offsets_problem.anml", "a0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/" + c.name);
    ASSERT_TRUE(in);
    std::ostringstream text;
    text << in.rdbuf();
    // Those without a metric of their own minimise the makespan.
    if (text.str().find("\"metric\"") == std::string::npos) {
      text << "\n:: (\"metric\", \"minimize-makespan\");\n";
    }
    auto problem = parse(text.str());
    expect_plan(problem, plan(problem, 8, true), c.steps);
  }
}

TEST_F(SmtPlannerTest, HorizonBound) {
  auto problem = read_anml("smt/overlap.anml");
  for (long m : {-3L, 0L, 1L, 2L}) {
    LevelLogCapture log(3);
    EXPECT_EQ(plan(problem, m), nullptr);
    EXPECT_TRUE(log.lines().empty());
  }
  LevelLogCapture log(3);
  EXPECT_EQ(plan(problem, 3), nullptr);
  std::vector<std::string> expected{"INFO: [SMTPlanner] h: 2"};
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(SmtPlanner(env, problem).name(), "SMT Planner");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
