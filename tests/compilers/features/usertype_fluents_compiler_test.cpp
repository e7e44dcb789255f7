/*
 * Checks the compilation of fluents with object values into boolean fluents that take the value as
 * an extra last parameter, and the mapping of plans back to the source problem. Tests fill parts,
 * compile() runs the compiler, and the rewritten statements are compared as sorted text. An
 * assignment becomes one assignment per possible value and a comparison becomes a conjunction over
 * those values. Plans are mapped back by the same compiler that rewrote the problem, because it
 * has to recognise the compiled actions in them.
 */
#include "compilers/features/usertype_fluents_compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::UserTypeFluentsCompiler;

class UserTypeFluentsTest : public CompilerTest {
 protected:
  // Dock is made a subtype of Place, so a fluent of type Place ranges over a, b, c and d1, while
  // r1 is outside it. The members declared below are already built when this body runs.
  UserTypeFluentsTest() {
    dock->add_base_type(place);
    parts.user_types = {place, robot, dock};
    parts.instances = {a, b, c, d1, r1};
    parts.fluents = {loc, at, count};
  }

  // Reads parts as they are at the call. Tests that expect a refusal build the compiler
  // themselves, so that the exception is raised where they catch it.
  std::shared_ptr<UserTypeFluentsCompiler> compile() {
    auto compiler = std::make_shared<UserTypeFluentsCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  std::vector<std::string> statements(const ProblemInstanceImpl& problem) {
    return texts(std::vector<Node*>(problem.expressions.begin(), problem.expressions.end()));
  }
  // The parameter list is empty because the compiler takes ground actions only; Refusals shows
  // what an action with a parameter leads to.
  std::shared_ptr<ActionImpl> action(const std::string& name, std::vector<Node*> body) {
    return mf.make_action(name, {}, false, {}, body, {});
  }

  // Members are initialised in the order of their declaration, so the types must stay above the
  // instances and fluents that use them.
  std::shared_ptr<UserTypeImpl> place = mf.make_user_type("Place");
  std::shared_ptr<UserTypeImpl> dock = mf.make_user_type("Dock");
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("Robot");
  std::shared_ptr<InstanceImpl> a = mf.make_instance("a", place);
  std::shared_ptr<InstanceImpl> b = mf.make_instance("b", place);
  std::shared_ptr<InstanceImpl> c = mf.make_instance("c", place);
  std::shared_ptr<InstanceImpl> d1 = mf.make_instance("d1", dock);
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<FluentImpl> loc = mf.make_fluent("loc", place, {}, {});
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", place, {}, {param("r", robot)});
  // Not an object fluent: it is here to show that other fluents pass through as the same object.
  std::shared_ptr<FluentImpl> count = mf.make_fluent("count", integer_type(0, 5), {}, {});
  ProblemParts parts;
};

TEST_F(UserTypeFluentsTest, ObjectFluentsBecomeBooleanFluentsOverTheirValues) {
  // Covers an assignment and a comparison with the object on either side; the last statement has
  // it on the left.
  parts.expressions = {at_start(f.make_assign(app(loc), ref(b))),
                       at_end(f.make_equals(app(loc), ref(c))),
                       at_end(f.make_equals(ref(a), app(at, {ref(r1)})))};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  auto replacement = result.fluents.at("loc");
  EXPECT_NE(replacement, loc);
  EXPECT_TRUE(replacement->type()->is_boolean());
  // The value parameter is appended after the fluent's own, so at(r) becomes at(r, value).
  EXPECT_EQ(parameter_names(replacement->parameters()), std::vector<std::string>{"ut:Place"});
  EXPECT_EQ(parameter_names(result.fluents.at("at")->parameters()),
            (std::vector<std::string>{"r:Robot", "ut:Place"}));
  EXPECT_EQ(result.fluents.at("count"), count);
  EXPECT_EQ(compiler->source_fluents.at(replacement), loc);
  // Only loc and at were replaced, so count has no entry here.
  EXPECT_EQ(compiler->source_fluents.size(), 2u);
  // A subtype's objects are values of the fluent too, so exactly one
  // value is true.
  auto expressions = statements(result);
  // The order of the rewritten statements is not part of what is checked.
  std::sort(expressions.begin(), expressions.end());
  EXPECT_EQ(expressions,
            (std::vector<std::string>{
                "[end] ((at(r1, a) == true) and (at(r1, b) == false) and (at(r1, c) == false) and "
                "(at(r1, d1) == false))",
                "[end] ((loc(a) == false) and (loc(b) == false) and (loc(c) == true) and "
                "(loc(d1) == false))",
                "[start] (loc(a) := false)", "[start] (loc(b) := true)",
                "[start] (loc(c) := false)", "[start] (loc(d1) := false)"}));
}

TEST_F(UserTypeFluentsTest, ActionsAreRewrittenAndSplit) {
  // Only the assignment to loc is split, into four effects that all keep its time, the end. The
  // duration and count assignments must come out as they went in.
  auto go =
      action("go", {f.make_assign(f.make_duration_anchor(), num(5)),
                    at_end(f.make_assign(app(loc), ref(d1))), f.make_assign(app(count), num(1))});
  parts.actions = {go};
  auto compiler = compile();
  auto compiled = compiler->result_problem->actions.at("go");
  // Keyed by the compiled action and leading to the source, the direction needed to map a plan
  // back.
  EXPECT_EQ(compiler->source_actions.at(compiled), go);
  auto text_body = body(*compiled);
  std::sort(text_body.begin(), text_body.end());
  EXPECT_EQ(text_body,
            (std::vector<std::string>{"(count := 1)", "(duration := 5)", "[end] (loc(a) := false)",
                                      "[end] (loc(b) := false)", "[end] (loc(c) := false)",
                                      "[end] (loc(d1) := true)"}));
}

TEST_F(UserTypeFluentsTest, ObjectsOfAnotherTypeAreRefused) {
  // r1 is a Robot and equals none of a, b, c and d1. Spreading this assignment over the values
  // would make all four false and leave loc without a value, hence the refusal.
  parts.expressions = {at_start(f.make_assign(app(loc), ref(r1)))};
  auto compiler = std::make_shared<UserTypeFluentsCompiler>(parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->do_computation(); }),
            "InternalError: The object is not a value of the fluent's type: r1 for loc");
}

TEST_F(UserTypeFluentsTest, Refusals) {
  auto k = mf.make_constant("k", place, {}, {}, {});
  auto who = param("who", robot);
  // arrange changes parts for one refusal, and message is the expected text without the
  // "InternalError: " prefix, which the loop adds.
  struct Case {
    std::function<void()> arrange;
    std::string message;
  };
  auto costs = std::make_shared<model::MinimizeActionCost>();
  std::vector<Case> cases{
      {[&] { parts.expressions = {at_start(f.make_assign(app(loc), app(at, {ref(r1)})))}; },
       "The UserTypeFluentsSubstituter supports only constant value as right-value assignment!"},
      {[&] {
         // The constant is declared in the problem, so the refusal is due to its use as an
         // assigned value and not to an unknown name.
         parts.constants = {k};
         parts.expressions = {at_start(f.make_assign(app(loc), app(k)))};
       },
       "The UserTypeFluentsSubstituter supports only constant value as right-value assignment!"},
      {[&] { parts.expressions = {at_end(f.make_equals(app(at, {app(at, {ref(r1)})}), ref(a)))}; },
       "The UserTypeFluentsSubstituter works only with fluents with constant parameters!"},
      {[&] { parts.expressions = {at_end(f.make_equals(app(loc), app(at, {ref(r1)})))}; },
       "The UserTypeFluentsSubstituter compares object fluents only with objects: "
       "(loc == at(r1))"},
      {[&] { parts.actions = {mf.make_action("move", {}, false, {who}, {}, {})}; },
       "UserTypeFluentsCompiler transformer only works with ground actions!"},
      {[&] {
         // Left empty, as the mere presence of a simulated effect is enough for the refusal.
         auto effect = std::make_shared<model::SimulatedEffectImpl>();
         parts.actions = {mf.make_action("sim", {}, false, {}, {}, {effect})};
       },
       "Usertype fluents compiler cannot be applied to problem with simulated effects"},
      {[&] {
         // The metric holds no cost for go, and a missing entry is refused instead of being read
         // as 0.
         parts.actions = {action("go", {})};
         parts.metrics = {costs};
       },
       "The following action does not have a cost: go"},
      {[&] {
         parts.metrics = {costs, costs};
       },
       "Multiple MINIMIZE_ACTION_COST metrics"},
  };
  for (const Case& one : cases) {
    // Starts each row from fresh parts, so nothing arranged for an earlier one can cause the
    // error. The subtype link needs no renewal because it lives in the dock object.
    parts = ProblemParts{};
    parts.user_types = {place, robot, dock};
    parts.instances = {a, b, c, d1, r1};
    parts.fluents = {loc, at, count};
    one.arrange();
    auto compiler = std::make_shared<UserTypeFluentsCompiler>(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { compiler->do_computation(); }),
              "InternalError: " + one.message);
    EXPECT_FALSE(compiler->result_problem);
  }
}

TEST_F(UserTypeFluentsTest, PlansGetTheirObjectValuesBack) {
  auto go = action("go", {at_end(f.make_assign(app(loc), ref(a)))});
  parts.actions = {go};
  auto compiler = compile();
  auto compiled = compiler->result_problem->actions.at("go");
  auto replacement = compiler->result_problem->fluents.at("loc");
  // On the way back the true comparison names the value, giving loc == b, the false one for a
  // disappears, and the one on count is kept.
  Node* post = f.make_and(std::vector<Node*>{
      f.make_equals(app(replacement, {ref(a)}), truth(false)),
      f.make_equals(app(replacement, {ref(b)}), truth(true)), f.make_equals(app(count), num(3))});
  auto plan = std::make_shared<POTPlan>(env);
  // This overload takes no duration, while the one used for s2 is given 2. The mapped copy of s1
  // is still expected to have a duration, of 0.
  auto s1 = plan->add_step(rational(0), compiled, {}, post, nullptr);
  auto s2 = plan->add_step(rational(1), compiled, {}, rational(2), nullptr, nullptr);
  plan->add_precedence(s1, s2);
  auto mapped = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  auto steps = mapped->steps_by_id();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, go);
  EXPECT_TRUE(steps[0]->has_duration);
  EXPECT_EQ(steps[0]->duration, rational(0));
  EXPECT_EQ(text(steps[0]->post_condition), "((loc == b) and (count == 3))");
  // The precedence must link the mapped steps to each other, not to the steps of the plan passed
  // in.
  EXPECT_EQ(mapped->get_predecessors(steps[1]), POTPlan::StepSet{steps[0]});

  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  tt->add_step(std::make_shared<TimeTriggeredStep>(rational(4), compiled, std::vector<Node*>{},
                                                   nullptr, nullptr));
  auto tt_mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(tt));
  ASSERT_TRUE(tt_mapped);
  EXPECT_EQ(tt_mapped->steps.at(rational(4))[0]->action, go);
  EXPECT_TRUE(tt_mapped->steps.at(rational(4))[0]->has_duration);

  auto foreign = std::make_shared<POTPlan>(env);
  // go is the source action, not its compiled form, so the compiler does not know it even though
  // the two share a name.
  foreign->add_step(rational(0), go, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(foreign); }),
            "InternalError: Found an action that is unknown to the usertype fluents compiler!");
  // A null plan matches none of the plan kinds and ends in the same error as an unknown kind.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr); }),
            "InternalError: Unknown plan kind to be converted by the usertype fluents compiler");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr); }),
            "InternalError: Not supported!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
