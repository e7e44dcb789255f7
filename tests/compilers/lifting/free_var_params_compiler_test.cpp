/*
 * Checks that a state read nested inside another application is turned into an extra action
 * parameter, and that plans can be moved between the source actions and the rewritten ones. The
 * fixture holds a small pool of objects, fluents and one constant. Each test puts its actions into
 * that pool, runs the compiler and compares parameter names and printed bodies, or compares
 * pointers where an action has to come through untouched. The mapping tests start from one action
 * that is already lifted and feed steps and whole plans through the same compiler object, which
 * knows which source action each result came from.
 */
#include "compilers/lifting/free_var_params_compiler.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/lifting/expression_fun_apply.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::FreeVarParamsCompiler;

// The handles below are built by default member initialisers, in declaration order, so thing has
// to stay above everything that takes it as a type.
class FreeVarParamsTest : public CompilerTest {
 protected:
  // The constructor body runs after all member initialisers, so the handles it copies into parts
  // already exist. Actions, metrics and problem expressions are left for the tests to fill in.
  FreeVarParamsTest() {
    parts.user_types = {thing};
    parts.instances = {t1, t2};
    parts.fluents = {f_, g, h, p, b, c, r};
    parts.constants = {k};
  }

  // Builds the problem from whatever parts holds at this moment, so a test has to set its actions
  // first. A new compiler is made each time, which lets one test run several problems in a row.
  std::shared_ptr<FreeVarParamsCompiler> compile() {
    auto compiler = std::make_shared<FreeVarParamsCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // The one action of a problem made of `body`, lifted.
  std::shared_ptr<ActionImpl> lift(std::vector<Node*> body) {
    // Replaces the whole action list. After the call, parts.actions[0] is the source of the latest
    // lift only, and compiler is the one that ran it; tests rely on both to compare source and
    // result.
    parts.actions = {mf.make_action("act", {}, false, {x}, body, {})};
    compiler = compile();
    return compiler->result_problem->actions.at("act");
  }

  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", thing);
  std::shared_ptr<InstanceImpl> t2 = mf.make_instance("t2", thing);
  // Printed as f, which is why the expected strings read f(_p0).
  std::shared_ptr<FluentImpl> f_ =
      mf.make_fluent("f", integer_type(0, 5), {}, {param("y", thing)});
  std::shared_ptr<FluentImpl> g = mf.make_fluent("g", thing, {}, {param("y", thing)});
  std::shared_ptr<FluentImpl> h = mf.make_fluent("h", thing, {}, {param("y", thing)});
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {param("y", thing)});
  std::shared_ptr<FluentImpl> b = mf.make_fluent("b", boolean(), {}, {});
  std::shared_ptr<FluentImpl> c = mf.make_fluent("c", boolean(), {}, {});
  // Its values are rational, so they cannot be listed as a finite parameter domain. The test on
  // infinite values depends on this.
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", rational_type(), {}, {param("y", thing)});
  // Takes a Thing so that a fluent application can be nested in a constant. Its table can stay
  // empty because the tests only compare expressions and never evaluate k.
  std::shared_ptr<ConstantImpl> k =
      mf.make_constant("k", boolean(), {}, {param("y", thing)}, {{"", table({})}});
  std::shared_ptr<ParameterImpl> x = param("x", thing);
  ProblemParts parts;
  std::shared_ptr<FreeVarParamsCompiler> compiler;
};

// For k(g(x)) and b == zero, the collector returns k(g(x)), g(x) and b. The constant zero has no
// arguments and is left out, while the fluent b is kept although it has none either.
TEST_F(FreeVarParamsTest, FunctionApplicationsAreFluentsAndConstantsWithArguments) {
  model::ExpressionFunApply applications(env);
  auto zero = mf.make_constant("zero", thing, {}, {}, {{"", table({{{}, ref(t1)}})}});
  Node* e = f.make_and(app(k, {app(g, {ref(x)})}), f.make_equals(app(b), app(zero)));
  const auto& found = applications(e);
  // The sets hold pointers, so this comparison works only because building an equal expression
  // twice yields the same node. The other tests that compare Node* values lean on the same rule.
  EXPECT_EQ(found, (std::unordered_set<Node*>{app(k, {app(g, {ref(x)})}), app(g, {ref(x)}),
                                              app(b)}));
}

TEST_F(FreeVarParamsTest, NothingToLiftKeepsEveryAction) {
  auto plain = mf.make_action("plain", {}, false, {x},
                              {at_start(app(p, {ref(x)})), at_end(f.make_assign(app(b), truth(true)))},
                              {});
  parts.actions = {plain};
  // Inside an action the nested g(t1) would be lifted. Here it belongs to the problem itself,
  // where there is no action to receive a parameter.
  Node* goal = at_end(app(p, {app(g, {ref(t1)})}));
  parts.expressions = {goal};
  compiler = compile();
  // Pointer equality, not just an equal body: an action without anything to lift is passed on as
  // the same object.
  EXPECT_EQ(compiler->result_problem->actions.at("plain"), plain);
  // Untouched actions are entered in the map too, pointing at themselves, so mapping a step back
  // needs no special case for them.
  EXPECT_EQ(compiler->new_to_input_action.at(plain), plain);
  // Problem expressions are never rewritten.
  EXPECT_EQ(*compiler->result_problem->expressions.begin(), goal);
  EXPECT_TRUE(compiler->result_problem->metrics().empty());
}

// In f(g(x)) := 3 the argument g(x) depends on the state. It is replaced by _p0, whose type is the
// value type of g, and the added condition g(x) == _p0 at the same anchor forces _p0 to be the
// value that g(x) has there.
TEST_F(FreeVarParamsTest, AFluentArgumentBecomesAParameterTiedAtItsAnchor) {
  auto act = lift({at_start(f.make_assign(app(f_, {app(g, {ref(x)})}), num(3)))});
  EXPECT_EQ(parameter_names(act->parameters()),
            (std::vector<std::string>{"x:Thing", "_p0:Thing"}));
  // The source's own parameters stay in front, as the same objects, and the added ones follow.
  EXPECT_EQ(act->parameters()[0], x);
  EXPECT_EQ(body(*act),
            (std::vector<std::string>{"[start] (f(_p0) := 3)", "[start] (g(x) == _p0)"}));
  EXPECT_EQ(compiler->new_to_input_action.at(act), parts.actions[0]);
}

// Traced for f(g(h(x))) := 1: g(h(x)) becomes _p0, and its tie g(h(x)) == _p0 still has a nested
// read, so h(x) becomes _p1. The assignment has no explicit anchor, yet both ties are placed at
// start.
TEST_F(FreeVarParamsTest, OuterApplicationsAreLiftedFirst) {
  auto act = lift({f.make_assign(app(f_, {app(g, {app(h, {ref(x)})})}), num(1))});
  EXPECT_EQ(parameter_names(act->parameters()),
            (std::vector<std::string>{"x:Thing", "_p0:Thing", "_p1:Thing"}));
  std::vector<std::string> lifted = body(*act);
  // Sorted because this test fixes which expressions exist, not the order in which the ties are
  // added.
  std::sort(lifted.begin(), lifted.end());
  EXPECT_EQ(lifted, (std::vector<std::string>{"(f(_p0) := 1)", "[start] (g(_p1) == _p0)",
                                              "[start] (h(x) == _p1)"}));
}

// The key for reuse is the application together with its anchor. Two reads of g(x) at start share
// _p0 and a single tie, which stands right after the expression that first needed it.
TEST_F(FreeVarParamsTest, OneParameterPerApplicationAndAnchor) {
  Node* gx = app(g, {ref(x)});
  auto same = lift({at_start(app(p, {gx})), at_start(f.make_not(app(p, {gx})))});
  EXPECT_EQ(same->parameters().size(), 2u);
  EXPECT_EQ(body(*same), (std::vector<std::string>{"[start] p(_p0)", "[start] (g(x) == _p0)",
                                                   "[start] (not p(_p0))"}));

  // An occurrence at an anchor where nothing was recorded stays as it is.
  Node* at_two = f.make_temporal_expression(f.make_point_interval(num(2)),
                                            f.make_equals(gx, ref(t1)));
  // The value of g(x) may differ between start and end, so each anchor gets its own parameter and
  // tie. At time 2, g(x) is compared directly and is not an argument of another application, so it
  // introduces no third parameter.
  auto apart = lift({at_start(app(p, {gx})), at_end(app(p, {gx})), at_two});
  EXPECT_EQ(parameter_names(apart->parameters()),
            (std::vector<std::string>{"x:Thing", "_p0:Thing", "_p1:Thing"}));
  std::vector<std::string> lifted = body(*apart);
  std::sort(lifted.begin(), lifted.end());
  EXPECT_EQ(lifted, (std::vector<std::string>{"[2] (g(x) == t1)", "[end] (g(x) == _p1)",
                                              "[end] p(_p1)", "[start] (g(x) == _p0)",
                                              "[start] p(_p0)"}));
}

// The tie takes over the whole interval, not just its start: one value of _p0 has to equal g(x)
// for as long as p(_p0) is required.
TEST_F(FreeVarParamsTest, ADurativeConditionTiesItsParameterOverTheInterval) {
  auto act = lift({over_all(app(p, {app(g, {ref(x)})}))});
  EXPECT_EQ(body(*act), (std::vector<std::string>{"[all] p(_p0)", "[all] (g(x) == _p0)"}));
}

// A fluent read in the value of a boolean assignment is lifted even though it is not nested in
// another application. For b := not c at end, c becomes the boolean _p0, tied by c == _p0 at end.
TEST_F(FreeVarParamsTest, TheValueOfABooleanAssignmentIsLifted) {
  auto negate = lift({at_end(f.make_assign(app(b), f.make_not(app(c))))});
  EXPECT_EQ(parameter_names(negate->parameters()),
            (std::vector<std::string>{"x:Thing", "_p0:boolean"}));
  EXPECT_EQ(body(*negate),
            (std::vector<std::string>{"[end] (b := (not _p0))", "[end] (c == _p0)"}));

  // The target stays when it is also read.
  auto toggle = lift({f.make_assign(app(b), f.make_not(app(b)))});
  // Only the read of b on the right is replaced; the b being assigned has to remain a fluent. The
  // source had no anchor, but the rewritten assignment comes out with an explicit start.
  EXPECT_EQ(body(*toggle),
            (std::vector<std::string>{"[start] (b := (not _p0))", "[start] (b == _p0)"}));

  // A literal value reads no state, so the very same action object comes back.
  auto constant = lift({f.make_assign(app(b), truth(true))});
  EXPECT_EQ(constant, parts.actions[0]);
}

// Recording decides which applications get a parameter; rewriting then replaces them wherever they
// occur at that anchor. The two steps have different conditions, as the two runs here show.
TEST_F(FreeVarParamsTest, InfiniteValuesBlockRecordingButNotRewriting) {
  Node* gx = app(g, {ref(x)});
  Node* reads_rational = at_start(f.make_gt(app(r, {gx}), num(0)));
  // The only application around g(x) is r(g(x)), which has rational values. Nothing is recorded,
  // and the action is returned unchanged.
  auto blocked = lift({reads_rational});
  EXPECT_EQ(blocked, parts.actions[0]);

  // Now p(g(x)) records g(x) at start, and r(g(x)) becomes r(_p0) as well. The rational read comes
  // first in the body, so the outcome depends on what the whole body records, not just on earlier
  // expressions.
  auto rewritten = lift({reads_rational, at_start(app(p, {gx}))});
  std::vector<std::string> lifted = body(*rewritten);
  std::sort(lifted.begin(), lifted.end());
  EXPECT_EQ(lifted, (std::vector<std::string>{"[start] (g(x) == _p0)", "[start] (r(_p0) > 0)",
                                              "[start] p(_p0)"}));
}

// k does not vary with the state, so k(...) itself gets no parameter; only the fluent application
// in its argument is replaced.
TEST_F(FreeVarParamsTest, ConstantApplicationsKeepTheirConstant) {
  auto act = lift({at_start(app(k, {app(g, {ref(x)})}))});
  EXPECT_EQ(body(*act), (std::vector<std::string>{"[start] k(_p0)", "[start] (g(x) == _p0)"}));
}

// Numbering restarts at _p0 for each action. The second action has no parameters of its own, so
// _p0 is its entire list.
TEST_F(FreeVarParamsTest, EveryActionNumbersItsOwnParameters) {
  parts.actions = {mf.make_action("one", {}, false, {x}, {at_start(app(p, {app(g, {ref(x)})}))}, {}),
                   mf.make_action("two", {}, false, {}, {at_end(app(p, {app(h, {ref(t2)})}))}, {})};
  compiler = compile();
  EXPECT_EQ(parameter_names(compiler->result_problem->actions.at("one")->parameters()),
            (std::vector<std::string>{"x:Thing", "_p0:Thing"}));
  EXPECT_EQ(parameter_names(compiler->result_problem->actions.at("two")->parameters()),
            std::vector<std::string>{"_p0:Thing"});
}

TEST_F(FreeVarParamsTest, Refusals) {
  // The source parameter already has the name that the first lifted application would get. The
  // compiler reports the collision instead of choosing another name.
  auto clash = param("_p0", thing);
  parts.actions = {mf.make_action("act", {}, false, {clash}, {at_start(app(p, {app(g, {ref(clash)})}))}, {})};
  {
    FreeVarParamsCompiler clashing(parts.make(mf));
    EXPECT_EQ(error_of<RedefinitionError>([&] { clashing.do_computation(); }),
              "RedefinitionError: Parameter '_p0' already defined for this action");
    // A failed run publishes no result, so a caller cannot pick up a half-built problem.
    EXPECT_EQ(clashing.result_problem, nullptr);
  }

  // The clashing action is still in parts, yet the metrics error is the one expected: metrics are
  // refused before any action is lifted.
  parts.metrics = {std::make_shared<model::MinimizeMakespan>()};
  EXPECT_EQ(error_of<InternalError>([&] { FreeVarParamsCompiler(parts.make(mf)).do_computation(); }),
            "InternalError: The free var params compiler does not support metrics");

  auto structured = mf.make_user_type("Robot");
  // An action owned by a user type makes the model hierarchical, which this phase does not accept.
  structured->add_action(mf.make_action("go", {"Robot"}, false, {}, {}, {}));
  ProblemParts nested;
  nested.user_types = {structured};
  // The metrics are carried over on purpose. With both problems present the flattening error has
  // to win, which pins the order of the two checks.
  nested.metrics = parts.metrics;
  EXPECT_EQ(error_of<InternalError>([&] { FreeVarParamsCompiler(nested.make(mf)).do_computation(); }),
            "InternalError: This phase can be only applied to flattened models!");
}

// Starts from f(g(h(x))) := 1, so the lifted action takes x, _p0 and _p1 while its source takes
// only x. A step of the lifted action therefore needs three values and maps back to one.
class FreeVarParamsMappingTest : public FreeVarParamsTest {
 protected:
  FreeVarParamsMappingTest() {
    lifted = lift({f.make_assign(app(f_, {app(g, {app(h, {ref(x)})})}), num(1))});
    source = parts.actions[0];
  }
  std::shared_ptr<ActionImpl> lifted;
  std::shared_ptr<ActionImpl> source;
};

// From the values t1, t2, t1 only the leading one, for x, is kept. The instance is handed through
// unchanged.
TEST_F(FreeVarParamsMappingTest, StepsLoseTheAddedParameters) {
  auto [instance, action, values] = compiler->map_back(t2, lifted, {ref(t1), ref(t2), ref(t1)});
  EXPECT_EQ(instance, t2);
  EXPECT_EQ(action, source);
  EXPECT_EQ(values, std::vector<Node*>{ref(t1)});
}

TEST_F(FreeVarParamsMappingTest, PartialOrderPlansMapBack) {
  Node* post = f.make_equals(app(b), truth(true));
  auto plan = std::make_shared<POTPlan>(env);
  // This step sets every optional field, the next one leaves them null, so both the copying and
  // the absence of values are checked.
  auto first = plan->add_step(rational(1), lifted, {ref(t1), ref(t2), ref(t1)}, rational(2),
                              post, t1);
  auto second = plan->add_step(rational(0), lifted, {ref(t2), ref(t1), ref(t1)}, nullptr, nullptr);
  plan->add_precedence(first, second);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 2u);
  POTPlan::StepPtr new_first, new_second;
  // Steps are recognised by their remaining argument, t1 or t2, so the test does not depend on the
  // order of steps in the new plan.
  for (const auto& step : back->steps) {
    EXPECT_EQ(step->action, source);
    (step->parameters == std::vector<Node*>{ref(t1)} ? new_first : new_second) = step;
  }
  ASSERT_TRUE(new_first && new_second);
  EXPECT_EQ(new_second->parameters, std::vector<Node*>{ref(t2)});
  EXPECT_EQ(new_first->delay, rational(1));
  EXPECT_EQ(new_first->duration, rational(2));
  EXPECT_EQ(new_first->post_condition, post);
  EXPECT_EQ(new_first->instance, t1);
  EXPECT_FALSE(new_second->has_duration);
  // The precedence has to be rebuilt between the new step objects; pointers to the old steps would
  // not match here.
  EXPECT_EQ(back->get_predecessors(new_second), POTPlan::StepSet{new_first});
  // A sum of 3 fits the ids 1 and 2 in either order, so the numbering may follow any traversal.
  EXPECT_EQ(new_first->id + new_second->id, 3u);
}

TEST_F(FreeVarParamsMappingTest, TimeTriggeredPlansMapBack) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(3), lifted, std::vector<Node*>{ref(t2), ref(t1), ref(t2)}, nullptr, nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  // Steps are grouped by start time, so finding the step under 3 also shows that its start was
  // kept.
  const auto& step = back->steps.at(rational(3)).at(0);
  EXPECT_EQ(step->action, source);
  EXPECT_EQ(step->parameters, std::vector<Node*>{ref(t2)});
  EXPECT_FALSE(step->has_duration);
}

// The stranger was never part of the compiled problem, so it has no entry in the map. The same
// error is expected from a single step, a plan mapped back and a plan mapped forward.
TEST_F(FreeVarParamsMappingTest, MappingRefusals) {
  auto stranger = mf.make_action("stranger", {}, false, {}, {app(b)}, {});
  const std::string unknown = "InternalError: Found an action that is unknown to the transformer!";
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, stranger, {}); }), unknown);
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), stranger, std::vector<Node*>{},
                                                     nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(plan); }), unknown);
  // The typed null pointer selects the overload for plans. Null matches no known plan kind and
  // ends in the same error as an unsupported one.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(plan); }), unknown);
  EXPECT_EQ(error_of<InternalError>(
                [&] { compiler->map_forward(std::shared_ptr<TimeTriggeredPlan>()); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
  // A step of a lifted action: the values of its added parameters are not
  // in the plan.
  auto lifted_plan = std::make_shared<TimeTriggeredPlan>(env);
  lifted_plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), source, std::vector<Node*>{ref(t1)}, nullptr, nullptr));
  // Mapping forward would need values for _p0 and _p1, which depend on the state when the step
  // runs. The source step carries only x, so the compiler refuses rather than guess.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(lifted_plan); }),
            "InternalError: Cannot map forward a step of action 'act': its lifted fluent "
            "applications have no values in the plan");
  // The single-step form refuses even an action that the compiler knows; only whole time-triggered
  // plans can go forward.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr, source, {}); }),
            "InternalError: Not supported!");
}

TEST_F(FreeVarParamsTest, TimeTriggeredPlansMapForwardWhereNothingWasLifted) {
  auto plain = mf.make_action("plain", {}, false, {x}, {at_start(app(p, {ref(x)}))}, {});
  auto other = mf.make_action("other", {}, false, {}, {at_end(app(b))}, {});
  parts.actions = {plain, other};
  compiler = compile();
  Node* post = f.make_equals(app(b), truth(true));
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // Two steps share start 2 and one starts at 1, and they are added out of time order, to check
  // both the grouping by time and the order within a group.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(2), plain, std::vector<Node*>{ref(t2)}, rational(5), post, t1));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(2), other, std::vector<Node*>{},
                                                     nullptr, nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(1), plain, std::vector<Node*>{ref(t1)}, nullptr, nullptr));
  auto forward = compiler->map_forward(plan);
  ASSERT_NE(forward, nullptr);
  EXPECT_NE(forward, plan);
  ASSERT_EQ(forward->size(), 3u);
  const auto& at_one = forward->steps.at(rational(1));
  ASSERT_EQ(at_one.size(), 1u);
  EXPECT_EQ(at_one[0]->action, compiler->result_problem->actions.at("plain"));
  EXPECT_EQ(at_one[0]->parameters, std::vector<Node*>{ref(t1)});
  EXPECT_FALSE(at_one[0]->has_duration);
  const auto& at_two = forward->steps.at(rational(2));
  ASSERT_EQ(at_two.size(), 2u);
  EXPECT_EQ(at_two[0]->action, plain);
  EXPECT_EQ(at_two[0]->start, rational(2));
  EXPECT_EQ(at_two[0]->parameters, std::vector<Node*>{ref(t2)});
  EXPECT_TRUE(at_two[0]->has_duration);
  EXPECT_EQ(at_two[0]->duration, rational(5));
  // Unlike the start and duration, the post condition and the instance are not carried forward,
  // although the given step had both.
  EXPECT_EQ(at_two[0]->post_condition, nullptr);
  EXPECT_EQ(at_two[0]->instance, nullptr);
  EXPECT_EQ(at_two[1]->action, other);
  // The given plan is left as it was.
  EXPECT_EQ(plan->steps.at(rational(2))[0]->post_condition, post);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
