/*
 * Checks that a problem with set-valued fluents and constants is rewritten into one with a boolean
 * per possible element, and that plans can be carried between the two problems. A test fills the
 * shared parts, compiles them and compares printed bodies or nodes with the expected ones. Helpers
 * that name compiled fluents read the stored compiler, so compilation has to come first. The
 * second fixture compiles one small action up front and uses the resulting action maps to
 * translate steps and whole plans in both directions.
 */
#include "compilers/lifting/set_compiler.hpp"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "model/types/set.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::SetCompiler;

class SetCompilerTest : public CompilerTest {
 protected:
  // Instances are given as c, a, b, while the expanded assignments expected below run a, b, c, so
  // the order of this list must not show there. Five of the seven fluents hold sets; g and o do
  // not and serve as the untouched cases.
  SetCompilerTest() {
    parts.user_types = {thing};
    parts.instances = {c, a, b};
    parts.fluents = {s, n, owned, g, o, flags, single};
  }

  // Set types live as long as someone holds them (a parsed problem does);
  // here the fixture does.
  std::shared_ptr<TypeBase> set_of(std::shared_ptr<TypeBase> element) {
    set_types.push_back(mf.make_set_type(std::move(element)));
    return set_types.back();
  }
  // Builds a new compiler from the current parts and runs it. The local variable hides the member
  // of the same name, so a test that later calls element() has to store the returned pointer
  // itself.
  std::shared_ptr<SetCompiler> compile() {
    auto compiler = std::make_shared<SetCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // The body of an action made of `expressions`, compiled.
  std::vector<std::string> compiled_body(std::vector<Node*> expressions) {
    parts.actions = {mf.make_action("act", {}, false, {}, expressions, {})};
    compiler = compile();
    return body(*compiler->result_problem->actions.at("act"));
  }
  Node* set(std::vector<Node*> members) { return f.make_set_constant(members); }
  // Element fluent of the compiled problem applied to `arguments`.
  Node* element(const std::string& fluent, std::vector<Node*> arguments) {
    // The element goes after the fluent's own arguments: element("owned", {ref(a), ref(c)}) is the
    // membership of c in owned(a). An unknown fluent name makes at() throw.
    return app(compiler->result_problem->fluents.at(fluent), std::move(arguments));
  }

  // Declared ahead of the fluents because members are initialised in declaration order and
  // set_of() already pushes into this vector while they are built.
  std::vector<std::shared_ptr<TypeBase>> set_types;
  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> a = mf.make_instance("a", thing);
  std::shared_ptr<InstanceImpl> b = mf.make_instance("b", thing);
  std::shared_ptr<InstanceImpl> c = mf.make_instance("c", thing);
  std::shared_ptr<FluentImpl> s = mf.make_fluent("s", set_of(thing), {}, {});
  // Four possible elements, 0 to 3; the tests use 5 and 7 as values outside the domain.
  std::shared_ptr<FluentImpl> n = mf.make_fluent("n", set_of(integer_type(0, 3)), {}, {});
  std::shared_ptr<FluentImpl> owned =
      mf.make_fluent("owned", set_of(thing), {}, {param("who", thing)});
  std::shared_ptr<FluentImpl> g = mf.make_fluent("g", integer_type(0, 9), {}, {});
  std::shared_ptr<FluentImpl> o = mf.make_fluent("o", thing, {}, {});
  std::shared_ptr<FluentImpl> flags = mf.make_fluent("flags", set_of(boolean()), {}, {});
  std::shared_ptr<FluentImpl> single = mf.make_fluent("single", set_of(point_type(2)), {}, {});
  ProblemParts parts;
  std::shared_ptr<SetCompiler> compiler;
};

TEST_F(SetCompilerTest, SetFluentsBecomeBooleanElementFluents) {
  compiler = compile();
  const auto& fluents = compiler->result_problem->fluents;
  // Fluents that hold no set are passed on as the same objects, not as copies.
  EXPECT_EQ(fluents.at("g"), g);
  EXPECT_EQ(fluents.at("o"), o);
  auto new_owned = fluents.at("owned");
  EXPECT_TRUE(new_owned->type()->is_boolean());
  // The element parameter is appended after the existing one, so the membership of a in owned(b)
  // reads owned(b, a).
  EXPECT_EQ(parameter_names(new_owned->parameters()),
            (std::vector<std::string>{"who:Thing", "_st:Thing"}));
  EXPECT_NE(new_owned->parameters()[0], owned->parameters()[0]);
  EXPECT_EQ(parameter_names(fluents.at("n")->parameters()),
            std::vector<std::string>{"_st:integer [0, 3]"});
  EXPECT_EQ(compiler->new_to_input_fluent.at(new_owned), owned);
  // The entries are for s, n, owned, flags and single; g and o were not replaced and have none.
  EXPECT_EQ(compiler->new_to_input_fluent.size(), 5u);
  EXPECT_EQ(compiler->result_problem->all_instances(), compiler->source_problem->all_instances());
  EXPECT_EQ(compiler->result_problem->user_types, compiler->source_problem->user_types);
}

TEST_F(SetCompilerTest, ASetAssignmentBecomesOneAssignmentPerElement) {
  // The constant {a} is tested against the three things: a becomes true, b and c become false. The
  // false assignments are needed, or an old element would stay in the set.
  EXPECT_EQ(compiled_body({f.make_assign(app(s), set({ref(a)}))}),
            (std::vector<std::string>{"(s(a) := true)", "(s(b) := false)", "(s(c) := false)"}));
  EXPECT_EQ(compiled_body({at_end(f.make_assign(app(owned, {ref(b)}), set({ref(c), ref(a)})))}),
            (std::vector<std::string>{"[end] (owned(b, a) := true)",
                                      "[end] (owned(b, b) := false)",
                                      "[end] (owned(b, c) := true)"}));
  // Nothing changes: the empty conjunction, simplified.
  EXPECT_EQ(compiled_body({f.make_assign(app(s), app(s))}), std::vector<std::string>{"true"});
  // For a and c the new value is the old one, so no assignment is made; b is in the union whatever
  // s held before.
  EXPECT_EQ(compiled_body({f.make_assign(app(s), f.make_union(app(s), set({ref(b)})))}),
            std::vector<std::string>{"(s(b) := true)"});
  EXPECT_EQ(compiled_body({f.make_assign(app(s), f.make_difference(app(s), set({ref(b)})))}),
            std::vector<std::string>{"(s(b) := false)"});
}

TEST_F(SetCompilerTest, SetConditionsBecomeBooleanFormulas) {
  struct Case {
    Node* e;
    std::string expected;
  };
  // Formulas range over the domain of the element type. 7 in n is false because the elements of n
  // are 0 to 3, and n == {5} is false because n cannot hold 5. s == {a} needs a inside and both b
  // and c outside, which gives three conjuncts, while {a, c} as a subset of s asks nothing about
  // b. For flags the elements are the two booleans, so the equality with {true} mentions both.
  const Case cases[] = {
      {f.make_in(ref(b), app(s)), "s(b)"},
      {f.make_in(num(2), app(n)), "n(2)"},
      // No possible element.
      {f.make_in(num(7), app(n)), "false"},
      {f.make_equals(app(n), set({num(5)})), "false"},
      {f.make_equals(app(s), set({ref(a)})), "(s(a) and (not s(b)) and (not s(c)))"},
      {f.make_subset(set({}), app(s)), "true"},
      {f.make_subset(set({ref(a), ref(c)}), app(s)), "(s(a) and s(c))"},
      {f.make_in(ref(a), f.make_union(app(s), app(owned, {ref(b)}))), "(owned(b, a) or s(a))"},
      {f.make_in(ref(a), f.make_intersection(app(s), app(owned, {ref(b)}))),
       "(s(a) and owned(b, a))"},
      {f.make_in(ref(a), f.make_difference(app(s), app(owned, {ref(b)}))),
       "(s(a) and (not owned(b, a)))"},
      // Values that are no sets stay equalities.
      {f.make_equals(app(g), num(3)), "(g == 3)"},
      {f.make_equals(app(o), ref(a)), "(o == a)"},
      {f.make_in(truth(false), app(flags)), "flags(false)"},
      {f.make_equals(app(flags), set({truth(true)})), "(flags(true) and (not flags(false)))"},
      // A one-point rational domain has one element.
      {f.make_not(f.make_subset(app(single), set({}))),
       "(not (not single(2.0)))"},
  };
  for (const Case& test : cases) {
    // Each case swaps the action and recompiles. The source expression is printed on failure to
    // tell the cases apart.
    EXPECT_EQ(compiled_body({at_start(test.e)}),
              std::vector<std::string>{"[start] " + test.expected})
        << text(test.e);
  }
}

TEST_F(SetCompilerTest, AUnionKeepsTheConditionsOfItsFirstOperand) {
  // Only b, the element of the second operand, gets a new (here simplified)
  // condition.
  Node* u = f.make_union(f.make_intersection(app(s), app(owned, {ref(a)})), set({ref(b)}));
  // The subset becomes one implication per thing. For a and c the premise is the condition from
  // the intersection; for b it is true, since {b} puts b in u whatever s holds, and a true premise
  // leaves just owned(c, b).
  EXPECT_EQ(compiled_body({f.make_subset(u, app(owned, {ref(c)}))}),
            std::vector<std::string>{"(((s(a) and owned(a, a)) implies owned(c, a)) and "
                                     "owned(c, b) and ((s(c) and owned(a, c)) implies owned(c, "
                                     "c)))"});
}

TEST_F(SetCompilerTest, SetConstantsBecomeBooleanElementConstants) {
  auto p = param("p", thing);
  auto allowed = mf.make_constant("allowed", set_of(integer_type(1, 2)), {}, {p},
                                  {{"", table({{{ref(a)}, set({num(1)})}})}});
  parts.constants = {allowed, mf.make_constant("limit", integer_type(0, 9), {}, {},
                                               {{"", table({{{}, num(4)}})}})};
  auto x = param("x", thing);
  // x has no value at compile time, so 2 in allowed(x) remains an application. The two memberships
  // for a can be looked up: 1 is in {1}, 2 is not.
  parts.actions = {mf.make_action("act", {}, false, {x},
                                  {f.make_in(num(2), app(allowed, {ref(x)})),
                                   f.make_in(num(1), app(allowed, {ref(a)})),
                                   f.make_in(num(2), app(allowed, {ref(a)}))},
                                  {})};
  compiler = compile();
  const auto& constants = compiler->result_problem->constants;
  EXPECT_EQ(constants.at("limit"), parts.constants[1]);
  auto element_constant = constants.at("allowed");
  EXPECT_TRUE(element_constant->type()->is_boolean());
  // Here the element parameter comes first and is called st, unlike for fluents, where _st comes
  // last. The value keys below follow this order, as in (1, a).
  EXPECT_EQ(parameter_names(element_constant->parameters()),
            (std::vector<std::string>{"st:integer [1, 2]", "p:Thing"}));
  EXPECT_EQ(element_constant->all_values().size(), 1u);
  const auto& values = element_constant->value();
  EXPECT_EQ(values->assignments().size(), 2u);
  EXPECT_EQ(values->assignment({}), truth(false));
  EXPECT_EQ(values->assignment({num(1), ref(a)}), truth(true));
  EXPECT_EQ(values->assignment({num(2), ref(a)}), truth(false));
  // Applied to values, the element constant is evaluated by the result's
  // simplification.
  EXPECT_EQ(body(*compiler->result_problem->actions.at("act")),
            (std::vector<std::string>{"false", "true", "allowed(2, x)"}));
}

TEST_F(SetCompilerTest, ActionsProblemExpressionsOrderingsAndMetricsAreRewritten) {
  auto who = param("who", thing);
  // Adding a to s shrinks to the single assignment s(a) := true. The condition on o keeps its form
  // but has to move to the new action's parameter.
  auto take = mf.make_action("take", {}, false, {who},
                             {at_end(f.make_assign(app(s), f.make_union(app(s), set({ref(a)})))),
                              at_start(f.make_equals(app(o), ref(who)))},
                             {});
  parts.actions = {take};
  // Problem-level expressions are expanded like action bodies: emptying s gives three false
  // assignments, and the membership of c makes four expressions.
  parts.expressions = {at_start(f.make_assign(app(s), set({}))),
                       at_end(f.make_in(ref(c), app(s)))};
  Node* first = f.make_label_reference("first");
  parts.orderings = {{f.make_in(ref(a), app(s)), first}};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  costs->add_cost(take, f.make_plus(num(1), app(g)));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  auto final_value =
      std::make_shared<model::MaximizeExpressionOnFinalValue>(f.make_in(ref(b), app(s)));
  parts.metrics = {makespan, costs, final_value};
  compiler = compile();
  const auto& result = *compiler->result_problem;

  auto compiled = result.actions.at("take");
  EXPECT_NE(compiled, take);
  EXPECT_EQ(compiler->new_to_input_action.at(compiled), take);
  EXPECT_EQ(compiler->input_to_new_action.at(take), compiled);
  // The body names the compiled action's own parameter.
  auto new_who = compiled->parameters().at(0);
  EXPECT_NE(new_who, who);
  EXPECT_EQ(compiled->expressions.count(at_start(f.make_equals(app(o), ref(new_who)))), 1u);
  EXPECT_EQ(compiled->expressions.count(at_end(f.make_assign(element("s", {ref(a)}), truth(true)))),
            1u);
  // Together with the two lookups above, a size of two rules out extra expressions, such as
  // assignments for b and c.
  EXPECT_EQ(compiled->expressions.size(), 2u);

  std::vector<std::string> expressions =
      texts(std::vector<Node*>(result.expressions.begin(), result.expressions.end()));
  // Sorted as text so that the comparison does not depend on the iteration order of the container.
  std::sort(expressions.begin(), expressions.end());
  EXPECT_EQ(expressions,
            (std::vector<std::string>{"[end] s(c)", "[start] (s(a) := false)",
                                      "[start] (s(b) := false)", "[start] (s(c) := false)"}));
  ASSERT_EQ(result.labels_orderings().size(), 1u);
  EXPECT_EQ(*result.labels_orderings().begin(), std::make_pair(element("s", {ref(a)}), first));

  const auto& metrics = result.metrics();
  ASSERT_EQ(metrics.size(), 3u);
  // The order of the input metrics is kept. The makespan metric is the same object, while the
  // other two have their action and expression translated.
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  // Node pointers are compared, so this relies on f returning the same node for equal expressions.
  // The operands are expected as g, 1 although the cost was given as 1 + g.
  EXPECT_EQ(static_cast<const model::MinimizeActionCost&>(*metrics[1]).costs.at(compiled),
            f.make_plus(std::vector<Node*>{app(g), num(1)}));
  ASSERT_EQ(metrics[2]->kind, model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(static_cast<const model::MaximizeExpressionOnFinalValue&>(*metrics[2]).expression,
            element("s", {ref(b)}));
}

// The cases share parts and change it step by step, so a later refusal is reached with what the
// earlier ones left behind.
TEST_F(SetCompilerTest, Refusals) {
  struct Case {
    Node* e;
    std::string expected;
  };
  auto x = param("x", thing);
  // Expansion needs known values, so the parameter x is refused both as the element sought and as
  // a member of a set constant. An increase of a set is refused, and so is a quantifier, even one
  // whose body holds no set.
  const Case cases[] = {
      {f.make_in(ref(x), app(s)), "InternalError: Set compiler is not able to handle this "
                                  "expression: (x in s)"},
      {f.make_in(ref(a), set({ref(x)})), "InternalError: Set compiler is not able to handle "
                                         "this expression: {x}"},
      {f.make_increase(app(s), set({ref(a)})),
       "InternalError: Set compiler is not able to handle this expression: (s :+= {a})"},
      {f.make_forall({x}, {f.make_equals(app(o), ref(x))}),
       "InternalError: Set compiler is not able to handle this expression: forall (Thing x ) "
       "{(o == x);}"},
  };
  for (const Case& test : cases) {
    parts.actions = {mf.make_action("act", {}, false, {x}, {test.e}, {})};
    EXPECT_EQ(error_of<InternalError>([&] { compile(); }), test.expected) << text(test.e);
  }

  auto effect = std::make_shared<model::SimulatedEffectImpl>();
  effect->timing = f.make_start_anchor();
  parts.actions = {mf.make_action("simulated", {}, false, {}, {app(g)}, {effect})};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Set compiler cannot be applied to problem with simulated effects");

  // An action without an entry in the cost metric is an error; it is not given a default cost.
  auto plain = mf.make_action("plain", {}, false, {}, {app(g)}, {});
  parts.actions = {plain};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  parts.metrics = {costs};
  {
    // Built directly and not through compile(), so that the object is still there after the error
    // and can be seen to hold no result.
    SetCompiler missing(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { missing.do_computation(); }),
              "InternalError: The following action does not have a cost: plain");
    EXPECT_EQ(missing.result_problem, nullptr);
  }
  // costs still has no entry for plain, yet the expected error is about the two metrics, so the
  // number of metrics has to be checked before the costs are looked up.
  parts.metrics = {costs, std::make_shared<model::MinimizeActionCost>()};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
  parts.metrics.clear();

  // An integer type without bounds has no finite list of elements to expand over.
  parts.fluents = {mf.make_fluent("numbers", set_of(mf.make_integer_type()), {}, {})};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: Infinite sets are not supported: set(integer)");

  parts.fluents = {s};
  parts.constants = {mf.make_constant("nothing", set_of(thing), {}, {}, {})};
  EXPECT_EQ(error_of<std::out_of_range>([&] { compile(); }), "map::at");
}

// Keeps one action, which assigns {1} to n, in both forms: act belongs to the input problem and
// new_act to the compiled one. The mapping directions accept one or the other, so the two must not
// be mixed up.
class SetMappingTest : public SetCompilerTest {
 protected:
  SetMappingTest() {
    act = mf.make_action("act", {}, false, {}, {f.make_assign(app(n), set({num(1)}))}, {});
    parts.actions = {act};
    compiler = compile();
    new_act = compiler->input_to_new_action.at(act);
  }
  std::shared_ptr<ActionImpl> act;
  std::shared_ptr<ActionImpl> new_act;
};

TEST_F(SetMappingTest, PostConditionsGetTheirSetValuesBack) {
  // True atoms are grouped by fluent and arguments and turned into set equalities. n(2) and n(0)
  // are true and n(3) is false, which gives n == {2, 0}, with members in the order they appear
  // here; owned(a, c) gives owned(a) == {c}. The equality on g concerns no set and is kept.
  Node* post = f.make_and(std::vector<Node*>{
      f.make_equals(element("n", {num(2)}), truth(true)),
      f.make_equals(element("n", {num(3)}), truth(false)), f.make_equals(app(g), num(4)),
      f.make_equals(element("owned", {ref(a), ref(c)}), truth(true)),
      f.make_equals(element("n", {num(0)}), truth(true)),
      f.make_equals(element("s", {ref(b)}), truth(false))});
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // The step has no duration but has an instance; after mapping back it has a duration of zero and
  // no instance.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), new_act, std::vector<Node*>{},
                                                     post, a));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  const auto& step = back->steps.at(rational(1)).at(0);
  EXPECT_EQ(step->action, act);
  EXPECT_TRUE(step->has_duration);
  EXPECT_EQ(step->duration, rational(0));
  EXPECT_EQ(step->instance, nullptr);
  // A set fluent none of whose atoms is true does not appear.
  EXPECT_EQ(text(step->post_condition),
            "((g == 4) and (n == {2, 0}) and (owned(a) == {c}))");
}

TEST_F(SetMappingTest, PartialOrderPlansMapBack) {
  auto plan = std::make_shared<POTPlan>(env);
  auto first = plan->add_step(rational(0), new_act, {}, nullptr, nullptr);
  auto second = plan->add_step(rational(3), new_act, {}, rational(2), nullptr, nullptr);
  plan->add_precedence(first, second);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  POTPlan::StepPtr new_first, new_second;
  // Steps are identified by their delays, 0 and 3, so the test does not rely on the order in which
  // the plan holds them.
  for (const auto& step : back->steps) {
    EXPECT_EQ(step->action, act);
    EXPECT_TRUE(step->has_duration);
    (step->delay == rational(0) ? new_first : new_second) = step;
  }
  ASSERT_TRUE(new_first && new_second);
  EXPECT_EQ(new_first->duration, rational(0));
  EXPECT_EQ(new_second->duration, rational(2));
  // The precedence has to link the new step objects, not those of the source plan.
  EXPECT_EQ(back->get_predecessors(new_second), POTPlan::StepSet{new_first});
  // The sum fits ids 1 and 2 in either order, since the order of numbering is left open.
  EXPECT_EQ(new_first->id + new_second->id, 3u);
}

TEST_F(SetMappingTest, StepsAndPlansMapForward) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), act, std::vector<Node*>{},
                                                     app(g), a));
  auto forward = compiler->map_forward(plan);
  const auto& step = forward->steps.at(rational(0)).at(0);
  // Mapping forward drops the post condition and the instance. Unlike mapping back, it leaves a
  // step without a duration as it is.
  EXPECT_EQ(step->action, new_act);
  EXPECT_FALSE(step->has_duration);
  EXPECT_EQ(step->post_condition, nullptr);
  EXPECT_EQ(step->instance, nullptr);

  auto candidates = compiler->map_forward(a, act, {num(1)});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(std::get<1>(candidates[0]), new_act);
  EXPECT_EQ(std::get<2>(candidates[0]), std::vector<Node*>{num(1)});
  // new_act is no input action. For a single step this gives one candidate with a null action, so
  // a caller has to test for null; a whole plan with such a step raises an error instead.
  EXPECT_EQ(std::get<1>(compiler->map_forward(nullptr, new_act, {}).at(0)), nullptr);

  auto [instance, action, values] = compiler->map_back(a, new_act, {num(2)});
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(action, act);
  EXPECT_EQ(values, std::vector<Node*>{num(2)});
}

TEST_F(SetMappingTest, MappingRefusals) {
  // Mapping back expects compiled actions and mapping forward expects input ones. The three calls
  // checked against this text each pass an action of the wrong problem.
  const std::string unknown = "InternalError: Found an action that is unknown to the set compiler!";
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, act, {}); }), unknown);
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), new_act, std::vector<Node*>{},
                                                     nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(plan); }), unknown);
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(rational(0), act, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(pot); }), unknown);
  // A null plan matches none of the handled plan kinds.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by the set compiler");
  // n(1) is a boolean atom in the compiled problem, so comparing it with the integer 1 does not
  // tell whether 1 is in the set.
  auto odd = std::make_shared<TimeTriggeredPlan>(env);
  odd->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), new_act, std::vector<Node*>{},
      f.make_and(f.make_equals(element("n", {num(1)}), num(1)), app(g)), nullptr));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { compiler->map_back(odd); }),
            "InvalidParameterError: A boolean constant was expected");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
