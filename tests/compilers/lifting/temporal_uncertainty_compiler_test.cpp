/*
 * Checks the rewriting of actions whose duration is given as an interval into actions of fixed
 * duration, using a second copy of the affected fluents. The copy, named with a _sigma suffix,
 * receives an end assignment already at the lower bound, while the original receives it at the
 * upper bound, and conditions are repeated over both. Tests fill the shared parts, compile, and
 * compare texts, nodes and names. The second fixture compiles one uncertain and one certain action
 * and then translates steps and plans in both directions.
 */
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::TemporalUncertaintyCompiler;

class TemporalUncertaintyTest : public CompilerTest {
 protected:
  TemporalUncertaintyTest() {
    parts.user_types = {thing};
    parts.instances = {t1};
    parts.fluents = {level, g, h, speed};
  }

  // Reads parts at the time of the call, so a test has to finish its changes first. Errors pass
  // through to the caller, which the refusal tests depend on.
  std::shared_ptr<TemporalUncertaintyCompiler> compile() {
    auto compiler = std::make_shared<TemporalUncertaintyCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // Duration in [lower, upper] with both ends included. Placed directly in an action's body with
  // different bounds, this is what makes the action uncertain.
  Node* uncertain(long lower, long upper) {
    return f.make_in_assign(f.make_duration_anchor(),
                            f.make_closed_interval(num(lower), num(upper)));
  }
  std::shared_ptr<ActionImpl> action(const std::string& name, std::vector<Node*> body,
                                     ParameterList parameters = {}) {
    return mf.make_action(name, {}, false, parameters, body, {});
  }
  // Sorts its own copy, so two lists can be compared without regard to order while duplicates
  // still count.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> problem_expressions(const ProblemInstanceImpl& problem) {
    return sorted(texts(std::vector<Node*>(problem.expressions.begin(), problem.expressions.end())));
  }

  // Used by the initialisers of t1 and speed, so it has to be declared before them.
  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", thing);
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", integer_type(0, 9), {}, {});
  std::shared_ptr<FluentImpl> g = mf.make_fluent("g", boolean(), {}, {});
  std::shared_ptr<FluentImpl> h = mf.make_fluent("h", boolean(), {}, {});
  std::shared_ptr<FluentImpl> speed =
      mf.make_fluent("speed", integer_type(0, 9), {}, {param("who", thing)});
  ProblemParts parts;
};

TEST_F(TemporalUncertaintyTest, AnUncertainActionEndsLateAndCommitsEarlyOnSigmaFluents) {
  // With bounds 3 and 7 the duration is fixed to 7. The effect level := 2 is split: level_sigma
  // gets it at start + 3, the earliest end, and level at the end. After start + 3 and up to the
  // end level_sigma must equal 2, and the start condition level == 1 is repeated for level_sigma,
  // so it has to hold for both fluents.
  auto go = action("go", {uncertain(3, 7), at_start(f.make_equals(app(level), num(1))),
                          at_end(f.make_assign(app(level), num(2)))});
  parts.actions = {go};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  // level is the one fluent assigned at the end of an uncertain action, so it is the one that gets
  // a copy.
  EXPECT_EQ(names(result.fluents),
            (std::vector<std::string>{"g", "h", "level", "level_sigma", "speed"}));
  auto sigma = result.fluents.at("level_sigma");
  EXPECT_EQ(compiler->fluent_to_sigma.at(level), sigma);
  EXPECT_EQ(compiler->sigma_fluents.count(sigma), 1u);
  EXPECT_EQ(sigma->type(), level->type());
  // The original fluent stays in the result as the same object, next to its copy.
  EXPECT_EQ(result.fluents.at("level"), level);
  auto compiled = result.actions.at("go");
  // Six expressions (the body is kept in creation order, so they are
  // compared as a set).
  EXPECT_EQ(sorted(body(*compiled)),
            sorted({"(duration := 7)", "[start] (level == 1)", "[start] (level_sigma == 1)",
                    "[(start + 3)] (level_sigma := 2)", "[end] (level := 2)",
                    "((start + 3), end] (level_sigma == 2)"}));
  EXPECT_EQ(compiler->input_to_new_action.at(go), compiled);
  // The flag is true for an action whose duration was uncertain; the action with equal bounds in
  // the next test gets false.
  EXPECT_EQ(compiler->new_to_input_action.at(compiled), std::make_pair(go, true));
}

TEST_F(TemporalUncertaintyTest, EqualBoundsFixTheDuration) {
  Node* five = num(5);
  // The interval [5, 5] leaves no choice of end, so it becomes duration := 5, and the effect on
  // level stays at the end without a copy.
  auto fixed = action("fixed", {f.make_in_assign(f.make_duration_anchor(),
                                                 f.make_closed_interval(five, five)),
                                at_end(f.make_assign(app(level), num(2)))},
                      {param("who", thing)});
  parts.actions = {fixed};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_TRUE(compiler->sigma_fluents.empty());
  EXPECT_EQ(result.fluents.size(), 4u);
  auto compiled = result.actions.at("fixed");
  EXPECT_EQ(sorted(body(*compiled)),
            sorted({"(duration := 5)", "[end] (level := 2)"}));
  // Fresh parameters all the same.
  ASSERT_EQ(compiled->parameters().size(), 1u);
  EXPECT_NE(compiled->parameters()[0], fixed->parameters()[0]);
  EXPECT_EQ(parameter_names(compiled->parameters()), std::vector<std::string>{"who:Thing"});
  EXPECT_EQ(compiler->new_to_input_action.at(compiled), std::make_pair(fixed, false));
}

TEST_F(TemporalUncertaintyTest, ADurationIntervalNestedDeeperIsKept) {
  // Here the interval is an operand of a conjunction and not a body expression of its own. It is
  // then not treated as the action's duration, even with equal bounds, and the body comes out
  // unchanged.
  Node* nested = f.make_and(uncertain(2, 2), app(g));
  parts.actions = {action("nested", {nested})};
  auto compiler = compile();
  EXPECT_EQ(body(*compiler->result_problem->actions.at("nested")),
            std::vector<std::string>{text(nested)});
}

TEST_F(TemporalUncertaintyTest, ExpressionsOverSigmaFluentsComeInEveryVariant) {
  // g and h are assigned at the end and get copies. level is increased, not assigned, which gives
  // it none.
  auto go = action("go", {uncertain(1, 2), at_end(f.make_assign(app(g), truth(true))),
                          at_end(f.make_assign(app(h), truth(false))),
                          at_end(f.make_increase(app(level), num(1)))});
  // This action has no duration interval, but it reads g, so its condition must be repeated for
  // g_sigma as well.
  auto other = action("other", {at_start(f.make_or(app(g), app(level, {})))});
  parts.actions = {go, other};
  // The variants multiply with the fluents that have copies: two for g := false and two times two
  // for the conjunction of g and h, so six expressions in the result.
  parts.expressions = {at_start(f.make_assign(app(g), truth(false))),
                       at_end(f.make_and(app(g), app(h)))};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(problem_expressions(result),
            (std::vector<std::string>{"[end] (g and h)", "[end] (g and h_sigma)",
                                      "[end] (g_sigma and h)", "[end] (g_sigma and h_sigma)",
                                      "[start] (g := false)", "[start] (g_sigma := false)"}));
  // Only := is split at the end; an increase gets its variants, which are
  // none here since level has no sigma fluent.
  EXPECT_EQ(sorted(body(*result.actions.at("go"))),
            (std::vector<std::string>{"((start + 1), end] (g_sigma == true)",
                                      "((start + 1), end] (h_sigma == false)",
                                      "(duration := 2)", "[(start + 1)] (g_sigma := true)",
                                      "[(start + 1)] (h_sigma := false)", "[end] (g := true)",
                                      "[end] (h := false)", "[end] (level :+= 1)"}));
  EXPECT_EQ(sorted(body(*result.actions.at("other"))),
            (std::vector<std::string>{"[start] (g or level)", "[start] (g_sigma or level)"}));
}

TEST_F(TemporalUncertaintyTest, ParametersAreRenewedAndSigmaFluentsKeepTheirShape) {
  auto who = param("who", thing);
  auto push = action("push", {uncertain(2, 4), at_end(f.make_assign(app(speed, {ref(who)}), num(1)))},
                     {who});
  parts.actions = {push};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  // The cost names the input action's parameter. The compiled action has a new one, so the cost
  // must be rewritten along with the body.
  costs->add_cost(push, app(speed, {ref(who)}));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  parts.metrics = {costs, makespan};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  auto sigma = result.fluents.at("speed_sigma");
  EXPECT_EQ(parameter_names(sigma->parameters()), std::vector<std::string>{"who:Thing"});
  // The copy has a parameter of the same name and type, but as an object of its own.
  EXPECT_NE(sigma->parameters()[0], speed->parameters()[0]);
  auto compiled = result.actions.at("push");
  auto new_who = compiled->parameters().at(0);
  EXPECT_NE(new_who, who);
  // Built over the new parameter, because the lookup below has to find the effect as the compiled
  // action states it.
  Node* end_effect = at_end(f.make_assign(app(speed, {ref(new_who)}), num(1)));
  EXPECT_EQ(compiled->expressions.count(end_effect), 1u);
  // The metric is rebuilt last, its cost over the new parameters.
  const auto& metrics = result.metrics();
  ASSERT_EQ(metrics.size(), 2u);
  EXPECT_EQ(metrics[0], makespan);
  const auto& table = static_cast<const model::MinimizeActionCost&>(*metrics[1]).costs;
  EXPECT_EQ(table.at(compiled), app(speed, {ref(new_who)}));
}

TEST_F(TemporalUncertaintyTest, SigmaNamesAvoidEveryNameInUse) {
  // With these names in use the suffix alone is not enough. level_sigma is taken, which gives
  // level_sigma1; g_sigma and g_sigma1 are both taken, so the number rises to 2.
  auto level_sigma = mf.make_fluent("level_sigma", boolean(), {}, {});
  auto g_sigma = mf.make_fluent("g_sigma", boolean(), {}, {});
  auto g_sigma1 = mf.make_fluent("g_sigma1", boolean(), {}, {});
  parts.fluents = {level, level_sigma, g, g_sigma, g_sigma1};
  auto go = action("go", {uncertain(1, 2), at_end(f.make_assign(app(level), num(0))),
                          at_end(f.make_assign(app(g), truth(true)))});
  parts.actions = {go};
  auto compiler = compile();
  EXPECT_EQ(compiler->fluent_to_sigma.at(level)->name(), "level_sigma1");
  EXPECT_EQ(compiler->fluent_to_sigma.at(g)->name(), "g_sigma2");
  EXPECT_EQ(compiler->name_counter, 2);

  // This compiler is not run. h is not among parts.fluents here, so the plain name is free at
  // first; the second request finds it given out and gets h1.
  TemporalUncertaintyCompiler names_only(parts.make(mf));
  EXPECT_EQ(names_only.get_fluent_fresh_name(h, false), "h");
  EXPECT_EQ(names_only.get_fluent_fresh_name(h, false), "h1");
  EXPECT_EQ(names_only.get_fluent_fresh_name(h, true), "h_sigma");
  EXPECT_EQ(names_only.get_fluent_fresh_name(h, true), "h_sigma1");
  // Numbering starts over for another base name: h_sigma1 gets the number 1 although h1 was given
  // out before.
  EXPECT_EQ(names_only.name_counter, 1);
}

TEST_F(TemporalUncertaintyTest, TheCompilationIsLogged) {
  parts.actions = {action("go", {uncertain(1, 2)})};
  // Has to exist before compile() runs in order to collect its messages. The copies are announced
  // before the actions, whose rewriting needs them.
  LogCapture log;
  compile();
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "Temporal uncertainty compiler started!", "--> Create the sigma fluents",
                "--> Re-introduce the top-level instances, fluents and constants",
                "--> Re-introduce the user types",
                "--> Re-introduce the actions compiling away the temporal uncertainty",
                "--> Re-introduce all the expressions",
                "Temporal uncertainty compiling completed!"}));
}

// parts carries over from one case to the next, so each case replaces the actions, adds metrics or
// uses parts of its own to reach its error.
TEST_F(TemporalUncertaintyTest, Refusals) {
  auto who = param("who", thing);
  // The end effect assigns to the parameter who. Such an effect would be split between a fluent
  // and its copy, which is impossible without a fluent on the left.
  parts.actions = {action("bad", {uncertain(1, 2), at_end(f.make_assign(ref(who), ref(t1)))},
                          {who})};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Found an an assignemnt with no fluent on the LHS");

  // This action has no duration interval at all; the simulated effect is enough for the refusal.
  auto effect = std::make_shared<model::SimulatedEffectImpl>();
  effect->timing = f.make_end_anchor();
  parts.actions = {mf.make_action("simulated", {}, false, {}, {app(g)}, {effect})};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Temporal uncertainty compiler cannot be applied to problem with "
            "simulated effects");

  auto plain = action("plain", {app(g)});
  parts.actions = {plain};
  // costs has no entry for plain, which is an error and not a default cost.
  auto costs = std::make_shared<model::MinimizeActionCost>();
  parts.metrics = {costs};
  {
    // Created outside the lambda so that it outlives the error and can be checked: a failed run
    // leaves result_problem null.
    TemporalUncertaintyCompiler missing(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { missing.do_computation(); }),
              "InternalError: The following action does not have a cost: plain");
    EXPECT_EQ(missing.result_problem, nullptr);
  }
  // plain still has no cost, but the error names the second metric, so the metrics are counted
  // before costs are looked up.
  parts.metrics = {costs, std::make_shared<model::MinimizeActionCost>()};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");

  // Robot contains the type Arm, so this problem is not flat. It gets its own ProblemParts because
  // parts still holds the two cost metrics, which are refused themselves.
  auto structured = mf.make_user_type("Robot");
  structured->add_user_type(mf.make_user_type("Arm"));
  ProblemParts nested;
  nested.user_types = {structured};
  EXPECT_EQ(error_of<InternalError>(
                [&] { TemporalUncertaintyCompiler(nested.make(mf)).do_computation(); }),
            "InternalError: The compile away uncertainty phase can be only applied to flattened "
            "models!");
}

// Compiles one action of each sort: go is uncertain with bounds 3 and 7, rest has no duration
// interval. Which of them a step uses decides what becomes of its duration on the way back.
class TemporalUncertaintyMappingTest : public TemporalUncertaintyTest {
 protected:
  TemporalUncertaintyMappingTest() {
    go = action("go", {uncertain(3, 7), at_end(f.make_assign(app(level), num(2)))});
    rest = action("rest", {at_start(app(g))});
    parts.actions = {go, rest};
    // Compilation fills the maps read below, where at() throws for a key that has no entry. level
    // has a copy because go assigns it at the end.
    compiler = compile();
    new_go = compiler->input_to_new_action.at(go);
    new_rest = compiler->input_to_new_action.at(rest);
    sigma = compiler->fluent_to_sigma.at(level);
  }

  std::shared_ptr<ActionImpl> go;
  std::shared_ptr<ActionImpl> rest;
  std::shared_ptr<TemporalUncertaintyCompiler> compiler;
  std::shared_ptr<ActionImpl> new_go;
  std::shared_ptr<ActionImpl> new_rest;
  std::shared_ptr<FluentImpl> sigma;
};

TEST_F(TemporalUncertaintyMappingTest, TimeTriggeredStepsOfUncertainActionsLoseTheirDuration) {
  Node* on_level = f.make_equals(app(level), num(2));
  // The input problem does not have the copy, so a conjunct on it has to be dropped on the way
  // back, while the one on level is kept.
  Node* on_sigma = f.make_equals(app(sigma), num(2));
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // 7 is the duration fixed by the compiled go. In the input problem the action may end anywhere
  // from 3 to 7, so the mapped step must not state one.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), new_go, std::vector<Node*>{}, rational(7),
      f.make_and(std::vector<Node*>{on_sigma, on_level}), t1));
  // Both conjuncts concern the copy, so none is left; the result is an empty conjunction and not
  // null.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), new_rest, std::vector<Node*>{},
                                                     f.make_and(on_sigma, on_sigma), nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  const auto& steps = back->steps.at(rational(0));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, go);
  EXPECT_FALSE(steps[0]->has_duration);
  EXPECT_EQ(steps[0]->post_condition, f.make_and(std::vector<Node*>{on_level}));
  EXPECT_EQ(steps[0]->instance, nullptr);
  EXPECT_EQ(steps[1]->action, rest);
  // rest is not uncertain and its step had no duration, so a duration of zero is filled in.
  EXPECT_TRUE(steps[1]->has_duration);
  EXPECT_EQ(steps[1]->duration, rational(0));
  EXPECT_EQ(steps[1]->post_condition, f.make_and(std::vector<Node*>{}));
}

TEST_F(TemporalUncertaintyMappingTest, PartialOrderPlansMapBack) {
  auto plan = std::make_shared<POTPlan>(env);
  // The 4 given for rest has to survive the mapping, while the 7 given for go below has to
  // disappear.
  auto first = plan->add_step(rational(1), new_rest, {}, rational(4), nullptr, nullptr);
  auto second = plan->add_step(rational(2), new_go, {}, rational(7), nullptr, nullptr);
  plan->add_precedence(first, second);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  POTPlan::StepPtr new_first, new_second;
  // The steps use different actions, so the action tells them apart whatever order the plan holds
  // them in.
  for (const auto& step : back->steps) (step->action == rest ? new_first : new_second) = step;
  ASSERT_TRUE(new_first && new_second);
  EXPECT_EQ(new_second->action, go);
  EXPECT_EQ(new_first->duration, rational(4));
  EXPECT_TRUE(new_first->has_duration);
  EXPECT_FALSE(new_second->has_duration);
  EXPECT_EQ(new_second->delay, rational(2));
  // A null post condition stays null, unlike one whose conjuncts have all been dropped.
  EXPECT_EQ(new_first->post_condition, nullptr);
  // The precedence is rebuilt between the new step objects, not those of the source plan.
  EXPECT_EQ(back->get_predecessors(new_second), POTPlan::StepSet{new_first});
  EXPECT_EQ(new_first->id + new_second->id, 3u);
}

TEST_F(TemporalUncertaintyMappingTest, StepsAndPlansMapForward) {
  // The instance t1 is dropped, but the same t1 as an argument value is kept.
  auto [instance, action, values] = compiler->map_back(t1, new_go, {ref(t1)});
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(action, go);
  EXPECT_EQ(values, std::vector<Node*>{ref(t1)});

  auto candidates = compiler->map_forward(t1, go, {ref(t1)});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(std::get<0>(candidates[0]), nullptr);
  EXPECT_EQ(std::get<1>(candidates[0]), new_go);
  EXPECT_EQ(std::get<2>(candidates[0]), std::vector<Node*>{ref(t1)});
  EXPECT_EQ(std::get<3>(candidates[0]), nullptr);
  // new_go does not belong to the input problem. The answer is one candidate with a null action
  // and no error, so a caller has to test for null.
  auto none = compiler->map_forward(nullptr, new_go, {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(std::get<1>(none[0]), nullptr);

  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // The duration 5 lies inside [3, 7] but differs from the 7 that the compiled action fixes, so
  // the check below can tell which of the two the step carries.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), go, std::vector<Node*>{},
                                                     rational(5), app(g), t1));
  auto forward = compiler->map_forward(plan);
  const auto& step = forward->steps.at(rational(1)).at(0);
  EXPECT_EQ(step->action, new_go);
  // The duration the plan gave stays.
  EXPECT_EQ(step->duration, rational(5));
  // The post condition and the instance are not carried over to the compiled plan.
  EXPECT_EQ(step->post_condition, nullptr);
  EXPECT_EQ(step->instance, nullptr);
}

TEST_F(TemporalUncertaintyMappingTest, MappingRefusals) {
  const std::string unknown_back =
      "InternalError: Found an action that is unknown to the temporal uncertainty compiler!";
  // go is an input action, while mapping back looks up compiled ones; the partial-order plan below
  // fails for the same reason.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, go, {}); }), unknown_back);
  auto plan = std::make_shared<POTPlan>(env);
  plan->add_step(rational(0), go, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(plan); }), unknown_back);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by the temporal uncertainty "
            "compiler");
  // new_go is already compiled, so it has no forward counterpart. Unlike a single step, a plan
  // raises an error here, with a text that differs from the one for mapping back.
  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  tt->add_step(std::make_shared<TimeTriggeredStep>(rational(0), new_go, std::vector<Node*>{},
                                                   nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(tt); }),
            "InternalError: Found an action that is unknown to the compiler!");
  // A post-condition member that names no fluent.
  auto odd = std::make_shared<TimeTriggeredPlan>(env);
  odd->add_step(std::make_shared<TimeTriggeredStep>(rational(0), new_go, std::vector<Node*>{},
                                                    f.make_and(truth(true), truth(true)),
                                                    nullptr));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { compiler->map_back(odd); }),
            "InvalidParameterError: A fluent reference was expected");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
