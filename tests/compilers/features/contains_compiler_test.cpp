/*
 * Checks the compiler that rewrites top-level contains statements into plain planning elements. A
 * statement turns into a fluent that timed assignments switch on and off with its window, a goal
 * fluent required at the end, and an action of duration 1 that sets the goal fluent while the
 * window is open and the condition holds. Tests fill the shared parts, build a problem from them,
 * run the compiler and compare names, printed expressions and pointers of the result. The second
 * fixture compiles one statement before its tests run and passes plans through the compiler's
 * mappings, so those plans can use the generated action and goal fluent.
 */
#include "compilers/features/contains_compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::ContainsCompiler;

// Fixture that holds the source problem as loose parts, which a test edits before it calls
// compile(). Since compile() builds a new problem from the current parts, a test can change them
// and compile again, as the table of windows and the refusals do.
class ContainsCompilerTest : public CompilerTest {
 protected:
  // The fluents are set up by their member initializers, which run before this body, so the list
  // holds real fluents and not null pointers.
  ContainsCompilerTest() { parts.fluents = {p, q, done}; }

  std::shared_ptr<ContainsCompiler> compile() {
    // A fresh compiler per call means that no generated name or fluent of an earlier run can reach
    // the next one.
    auto compiler = std::make_shared<ContainsCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  Node* contains(Node* interval, Node* condition, const std::string& label = "",
                 Node* duration = nullptr) {
    // The condition becomes the operand of the temporal expression, while window, duration and
    // label go into the contains interval itself.
    return f.make_temporal_expression(f.make_contains(interval, duration, label), condition);
  }
  Node* window(long from, long to) { return f.make_closed_interval(num(from), num(to)); }
  // Copies the expressions in the container's own order without sorting, so a comparison with a
  // full vector also pins the order in which the compiler emits them.
  std::vector<std::string> problem_expressions(const ProblemInstanceImpl& problem) {
    return texts(std::vector<Node*>(problem.expressions.begin(), problem.expressions.end()));
  }
  // A plain durative action of duration 2 whose one effect sets done at its end. It has no
  // conditions and does not touch p or q, so it is independent of the statements under test.
  std::shared_ptr<ActionImpl> work(const std::string& name) {
    return mf.make_action(name, {}, false, {},
                          {f.make_assign(f.make_duration_anchor(), num(2)),
                           at_end(f.make_assign(app(done), truth(true)))},
                          {});
  }

  // The start condition of a gadget: its member that is a conjunction.
  static std::string condition_of(const ActionImpl& action) {
    // The duration and the effect of a gadget print without " and ", so the search does not depend
    // on the order of the body. An action without a conjunction gives the empty string, which
    // fails the comparison in the caller.
    for (const std::string& e : body(action)) {
      if (e.find(" and ") != std::string::npos) return e;
    }
    return "";
  }

  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> done = mf.make_fluent("done", boolean(), {}, {});
  ProblemParts parts;
};

// Follows one statement through the whole translation: contains p within [10, 20] gives two
// fluents, one action, two timed switches, two initial values and one goal.
TEST_F(ContainsCompilerTest, AWindowBecomesFlagsAnActionAndAGoal) {
  parts.actions = {work("go")};
  parts.expressions = {contains(window(10, 20), app(p))};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(
      names(result.fluents),
      (std::vector<std::string>{"__contains_active_0", "__contains_goal_0", "done", "p", "q"}));
  EXPECT_EQ(names(result.actions), (std::vector<std::string>{"__contains_action_0", "go"}));
  // Pointer equality: the source action is reused as it is and not cloned, so a plan step that
  // refers to it needs no translation.
  EXPECT_EQ(result.actions.at("go"), parts.actions[0]);
  // The order matters here: first the switches at 10 and 20, then both fluents set to false at the
  // start, then the goal at the end.
  EXPECT_EQ(problem_expressions(result),
            (std::vector<std::string>{
                "[10] (__contains_active_0 := true)", "[20] (__contains_active_0 := false)",
                "[start] (__contains_active_0 := false)", "[start] (__contains_goal_0 := false)",
                "[end] __contains_goal_0"}));
  auto gadget = result.actions.at("__contains_action_0");
  std::vector<std::string> gadget_body = body(*gadget);
  // The body is sorted first because the order of an action's members is not what this test is
  // about.
  std::sort(gadget_body.begin(), gadget_body.end());
  // The condition asks for the goal fluent to be still false and the effect makes it true, so once
  // the gadget has run its own condition no longer holds.
  EXPECT_EQ(gadget_body, (std::vector<std::string>{
                             "(duration := 1)",
                             "[start] (__contains_active_0 and (not __contains_goal_0) and p)",
                             "[start] (__contains_goal_0 := true)"}));
  EXPECT_EQ(compiler->generated_actions.count(gadget), 1u);
  // The two references are those of the active fluent and of the goal fluent. The set is keyed by
  // nodes, so the lookup below relies on app() giving the same node for the same fluent.
  EXPECT_EQ(compiler->generated_fluent_refs.size(), 2u);
  EXPECT_EQ(compiler->generated_fluent_refs.count(app(result.fluents.at("__contains_goal_0"))), 1u);
  EXPECT_FALSE(result.has_contains());
}

// start + 0 is the start too: closing its window at the start as well
// would shut it, the later of two initial values standing.
TEST_F(ContainsCompilerTest, AWindowFromTheStartIsOpenFromTheStart) {
  // The left end of a window, and whether the active fluent still needs the initial value false.
  struct Case {
    Node* left;
    bool closes_at_start;
  };
  // Several spellings of the same start: the anchor, an integer 0, a rational 0 and start + 0.
  // Only start + 1 opens later, so only there must the window begin shut.
  for (const Case& c : {Case{f.make_start_anchor(), false}, Case{num(0), false},
                        Case{f.make_rational_constant(rational(0)), false},
                        Case{f.make_plus(f.make_start_anchor(), num(0)), false},
                        Case{f.make_plus(f.make_start_anchor(), num(1)), true}}) {
    // The window carries a duration operand of 3, a value different from the gadget's own 1, so
    // that the check on the gadget below can tell them apart.
    parts.expressions = {contains(f.make_closed_interval(c.left, num(5)), app(p), "", num(3))};
    auto compiler = compile();
    auto expressions = problem_expressions(*compiler->result_problem);
    // Five are the opening, the closing, two initial values and the goal. A window open from the
    // start has no initial closing, which leaves four: for num(0) the opening at the start stands
    // alone.
    EXPECT_EQ(expressions.size(), c.closes_at_start ? 5u : 4u) << text(c.left);
    // The duration operand plays no part.
    const auto gadget = body(*compiler->result_problem->actions.at("__contains_action_0"));
    EXPECT_NE(std::find(gadget.begin(), gadget.end(), "(duration := 1)"), gadget.end());
  }
}

// A window open at its left end is met only after what happens there: its
// action is listed for the planner, whatever its right end.
TEST_F(ContainsCompilerTest, ActionsOfWindowsOpenAtTheirLeftEndAreListed) {
  // The four statements are created in the order in which they are listed, so they receive the
  // numbers 0 to 3. The expected actions below rest on that.
  Node* closed = contains(window(0, 4), app(p));
  Node* left_open = contains(f.make_left_open_interval(num(0), num(4)), app(p));
  Node* open = contains(f.make_open_interval(num(2), num(4)), app(q));
  Node* right_open = contains(f.make_right_open_interval(num(0), num(4)), app(q));
  parts.expressions = {closed, left_open, open, right_open};
  auto compiler = compile();
  const auto& actions = compiler->result_problem->actions;
  // Numbers 1 and 2 are the left-open and the fully open window. The right-open one, number 3, is
  // absent because its left end is closed.
  EXPECT_EQ(compiler->left_open_actions,
            (std::unordered_set<std::shared_ptr<ActionImpl>>{actions.at("__contains_action_1"),
                                                             actions.at("__contains_action_2")}));
  EXPECT_EQ(compiler->generated_actions.size(), 4u);
}

TEST_F(ContainsCompilerTest, StatementsAreNumberedInCreationOrder) {
  Node* first = contains(window(1, 2), app(p));
  Node* second = contains(window(3, 4), app(q));
  // Listed in the reverse of their creation, so numbering by position in the list would give the
  // condition on q the number 0 and fail the check below.
  parts.expressions = {second, first};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(names(result.actions),
            (std::vector<std::string>{"__contains_action_0", "__contains_action_1"}));
  EXPECT_EQ(condition_of(*result.actions.at("__contains_action_1")),
            "[start] (__contains_active_1 and (not __contains_goal_1) and q)");
  // Two generated fluents per statement, so two statements give four references.
  EXPECT_EQ(compiler->generated_fluent_refs.size(), 4u);
}

// Labels disappear with the statements that carry them, so what referred to a label must now be
// expressed through the goal fluent of its statement: being true stands for the statement having
// been met.
TEST_F(ContainsCompilerTest, LabelOrderingsAndLabelBoundsMoveOntoTheGoalFluents) {
  Node* x = contains(window(1, 9), app(p), "x");
  Node* y = contains(window(2, 8), app(q), "y");
  Node* from_x = f.make_temporal_expression(
      f.make_open_interval(f.make_label_reference("x"), num(5)), app(done));
  Node* between = f.make_temporal_expression(
      f.make_closed_interval(f.make_label_reference("x"), f.make_label_reference("y")), app(q));
  Node* at_label =
      f.make_temporal_expression(f.make_point_interval(f.make_label_reference("y")), app(p));
  parts.expressions = {x, y, from_x, between, at_label};
  // Means that x has to be met before y.
  parts.orderings = {{x, y}};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  Node* gx = app(result.fluents.at("__contains_goal_0"));
  Node* gy = app(result.fluents.at("__contains_goal_1"));
  // The ordering turns into an extra conjunct on the later gadget: y can be met only when the goal
  // fluent of x is already true. The gadget of x gets nothing extra.
  EXPECT_EQ(condition_of(*result.actions.at("__contains_action_1")),
            "[start] (__contains_active_1 and (not __contains_goal_1) and q and "
            "__contains_goal_0)");
  EXPECT_EQ(condition_of(*result.actions.at("__contains_action_0")),
            "[start] (__contains_active_0 and (not __contains_goal_0) and p)");
  auto expressions = problem_expressions(result);
  auto has = [&](const std::string& s) {
    return std::find(expressions.begin(), expressions.end(), s) != expressions.end();
  };
  // With the label as lower bound the interval is widened back to the start. While x is unmet the
  // first disjunct holds and nothing is asked; from then on, up to 5, done must hold.
  EXPECT_TRUE(has("[start, 5] ((not __contains_goal_0) or done)"));
  // With labels at both ends the interval covers everything and two disjuncts cut it down: before
  // x is met the first holds, after y is met the second does, so q is needed only in between.
  EXPECT_TRUE(has("[all] ((not __contains_goal_0) or __contains_goal_1 or q)"));
  // A point interval at a label comes through with its text unchanged, unlike the two intervals
  // above.
  EXPECT_TRUE(has(text(at_label)));
  ASSERT_EQ(result.labels_orderings().size(), 1u);
  // The ordering itself is kept too, now as a pair of goal fluent references in the same
  // direction.
  EXPECT_EQ(*result.labels_orderings().begin(), std::make_pair(gx, gy));
  EXPECT_TRUE(result.labels().empty());
}

TEST_F(ContainsCompilerTest, ANestedContainsIsLeftInPlace) {
  // The contains sits inside a conjunction under an end condition, so it is not itself a statement
  // of the problem and no fluents or action are made for it.
  Node* nested = f.make_and(app(p), contains(window(1, 2), app(q)));
  parts.expressions = {at_end(nested)};
  parts.actions = {work("go")};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_TRUE(compiler->generated_actions.empty());
  EXPECT_TRUE(compiler->generated_fluent_refs.empty());
  EXPECT_EQ(names(result.fluents), (std::vector<std::string>{"done", "p", "q"}));
  EXPECT_EQ(problem_expressions(result), std::vector<std::string>{text(at_end(nested))});

  // Without statements a plan maps forward onto the same actions.
  auto go = parts.actions[0];
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  auto instance = mf.make_instance("someone", mf.make_user_type("Who"));
  // This step has a duration, a post-condition and an instance, so the checks below can show which
  // of them survive the mapping.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(4), go, std::vector<Node*>{},
                                                     rational(2), app(p), instance));
  // A second step at the same time 4: steps sharing a time are kept as a list, and their order
  // must survive.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(4), go, std::vector<Node*>{},
                                                     nullptr, nullptr));
  auto forward = compiler->map_forward(plan);
  ASSERT_NE(forward, nullptr);
  const auto& at_four = forward->steps.at(rational(4));
  ASSERT_EQ(at_four.size(), 2u);
  EXPECT_EQ(at_four[0]->action, result.actions.at("go"));
  EXPECT_TRUE(at_four[0]->has_duration);
  EXPECT_EQ(at_four[0]->duration, rational(2));
  // Time, action and duration are carried over, but the post-condition and the instance are
  // dropped.
  EXPECT_EQ(at_four[0]->post_condition, nullptr);
  EXPECT_EQ(at_four[0]->instance, nullptr);
  EXPECT_FALSE(at_four[1]->has_duration);
  // An action made after compiling belongs to no problem the compiler has seen, so the whole
  // mapping is refused and the step is not skipped.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(5), work("stranger"),
                                                     std::vector<Node*>{}, nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(plan); }),
            "InternalError: Found an action that is unknown to the transformer!");
}

TEST_F(ContainsCompilerTest, RefusalsNameWhatIsMissing) {
  // A point interval has a single time instead of a left and a right end, so there is no window to
  // open and close.
  parts.expressions = {contains(f.make_point_interval(num(3)), app(p))};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: A contains statement needs an interval with two bounds: "
            "[3] contains p");
  // The only label declared is x, so a reference to any other label cannot be tied to a goal
  // fluent.
  parts.expressions = {contains(window(1, 2), app(p), "x"),
                       f.make_temporal_expression(
                           f.make_closed_interval(f.make_label_reference("nope"), num(5)), app(q))};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: A label reference names no contains statement: nope");
  Node* x = contains(window(1, 2), app(p), "x");
  parts.expressions = {x};
  // The first side of the ordering is an ordinary end condition, which has no goal fluent that
  // could stand for it.
  parts.orderings = {{at_end(app(q)), x}};
  EXPECT_EQ(error_of<InternalError>([&] { compile(); }),
            "InternalError: A label ordering names no contains statement: [end] q");
}

// A generated name that the source declares takes a suffix; the source's
// fluent stays as it is and is none of the generated ones.
TEST_F(ContainsCompilerTest, AGeneratedNameTakenInTheSourceTakesASuffix) {
  auto taken = mf.make_fluent("__contains_goal_0", boolean(), {}, {});
  parts.fluents.push_back(taken);
  // The action name is taken as well, so both kinds of generated name meet a clash in one run.
  parts.actions = {mf.make_action("__contains_action_0", {}, false, {}, {at_start(app(p))}, {})};
  parts.expressions = {contains(window(1, 2), app(p))};
  auto compiler = std::make_shared<ContainsCompiler>(parts.make(mf));
  compiler->do_computation();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(result.fluents.at("__contains_goal_0"), taken);
  // Refusing the source's fluent here matters for plans: map_back removes post-condition members
  // on generated fluents, and those on a source fluent must not be lost.
  EXPECT_EQ(compiler->generated_fluent_refs.count(app(taken)), 0u);
  EXPECT_EQ(compiler->generated_fluent_refs.count(app(result.fluents.at("__contains_goal_0_1"))),
            1u);
  EXPECT_EQ(result.actions.at("__contains_action_0"), parts.actions[0]);
  EXPECT_EQ(compiler->generated_actions.count(result.actions.at("__contains_action_0_1")), 1u);
}

// Adds a compiled problem with one statement and its gadget. SetUp runs after the constructors, so
// the fluents are already in the parts when it compiles.
class ContainsPlanTest : public ContainsCompilerTest {
 protected:
  void SetUp() override {
    parts.actions = {work("go"), work("stop")};
    parts.expressions = {contains(window(1, 9), app(p))};
    compiler = compile();
    gadget = compiler->result_problem->actions.at("__contains_action_0");
  }
  Node* post(std::vector<Node*> members) { return f.make_and(members); }
  // One member of a post-condition, stating the value that a fluent has after a step.
  Node* is(Node* reference, bool value) { return f.make_equals(reference, truth(value)); }
  // Looks the fluent up in the compiled problem, as it does not exist in the source parts.
  Node* goal_ref() { return app(compiler->result_problem->fluents.at("__contains_goal_0")); }

  std::shared_ptr<ContainsCompiler> compiler;
  std::shared_ptr<ActionImpl> gadget;
};

// A chain go, gadget, stop is mapped back. The gadget has no counterpart in the source problem, so
// its step has to vanish.
TEST_F(ContainsPlanTest, PartialOrderStepsOfTheGadgetGoWithTheirPrecedences) {
  auto plan = std::make_shared<POTPlan>(env);
  auto instance = mf.make_instance("someone", mf.make_user_type("Who"));
  // The post-condition mixes a generated fluent with a source fluent, to show that only the
  // generated part is removed.
  auto p_step = plan->add_step(rational(0), parts.actions[0], {}, rational(2),
                               post({is(goal_ref(), true), is(app(done), true)}), instance);
  auto c_step = plan->add_step(rational(1), gadget, {}, rational(1), nullptr, nullptr);
  auto q_step = plan->add_step(rational(3), parts.actions[1], {}, nullptr, nullptr);
  plan->add_precedence(p_step, c_step);
  plan->add_precedence(c_step, q_step);
  auto mapped = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  auto steps = mapped->steps_by_id();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, parts.actions[0]);
  // The mapped plan numbers its steps anew, from 1 and without a gap where the gadget was.
  EXPECT_EQ(steps[0]->id, 1u);
  EXPECT_EQ(steps[0]->instance, instance);
  EXPECT_EQ(text(steps[0]->post_condition), "((done == true))");
  EXPECT_EQ(steps[1]->action, parts.actions[1]);
  EXPECT_EQ(steps[1]->id, 2u);
  EXPECT_FALSE(steps[1]->has_duration);
  EXPECT_EQ(steps[1]->delay, rational(3));
  EXPECT_EQ(steps[1]->post_condition, nullptr);
  // Both precedences touched the gadget and go with it. They are not joined into one from go to
  // stop, so the two remaining steps end up unordered, though the delay of 3 is kept.
  EXPECT_TRUE(mapped->get_predecessors(steps[0]).empty());
  EXPECT_TRUE(mapped->get_predecessors(steps[1]).empty());
}

// The gadget shares time 3 with a source step, so removing it must leave the other entry of that
// time in place.
TEST_F(ContainsPlanTest, TimeTriggeredStepsLoseTheGadgetAndTheirInstance) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  auto instance = mf.make_instance("someone", mf.make_user_type("Who"));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(3), gadget, std::vector<Node*>{},
                                                     rational(1), nullptr, nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(3), parts.actions[0],
                                                     std::vector<Node*>{},
                                                     post({is(goal_ref(), false)}), instance));
  auto mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  ASSERT_EQ(mapped->steps.size(), 1u);
  const auto& at_three = mapped->steps.at(rational(3));
  ASSERT_EQ(at_three.size(), 1u);
  EXPECT_EQ(at_three[0]->action, parts.actions[0]);
  // Unlike the partial order plan above, a time-triggered plan does not keep the instance of its
  // steps.
  EXPECT_EQ(at_three[0]->instance, nullptr);
  EXPECT_TRUE(at_three[0]->has_duration);
  // Its only member was about the goal fluent. What remains is an empty conjunction and not a null
  // post-condition.
  EXPECT_EQ(at_three[0]->post_condition, f.make_and(std::vector<Node*>{}));
}

TEST_F(ContainsPlanTest, RefusedOperations) {
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
  // The plan has no steps for the statements' actions.
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // A plan for the source problem says nothing about when the statement is met, so there is no
  // time at which a gadget step could be placed. Without statements, as in the nested case, the
  // mapping goes through.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), parts.actions[0],
                                                     std::vector<Node*>{}, nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(plan); }),
            "InternalError: Cannot map a plan forward: it has no steps for the actions of the "
            "contains statements");
  // The overloads that take a single action are refused whatever the plan, even for the compiler's
  // own gadget.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, gadget, {}); }),
            "InternalError: Not implemented yet!");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr, gadget, {}); }),
            "InternalError: Not implemented yet!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
