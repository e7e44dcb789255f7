/*
 * Expands universally quantified expressions into one instance per combination of values and maps
 * plans between the source problem and the expanded one. The first fixture offers two entries:
 * `expand` treats a single expression, while `compile` runs the whole computation and fills the
 * result problem and the action maps. The second fixture compiles once in its constructor, and its
 * tests send hand-made plans through those maps. A top-level quantifier yields separate
 * statements, whereas one inside a condition becomes a conjunction, and many expected lists depend
 * on that difference and on the order of enumeration.
 */
#include "compilers/lifting/forall_compiler.hpp"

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

using model::ForallCompiler;

// Holds a flat problem with two rooms, a kitchen and four boolean fluents. Tests add actions,
// expressions or metrics to `parts`, and the problem is built from it only when `compile` or
// `expand` is called.
class ForallCompilerTest : public CompilerTest {
 protected:
  ForallCompilerTest() {
    // Kitchen derives from Room, so k1 would turn up in expansions over Room if subtypes were
    // included.
    kitchen_type->add_base_type(room);
    parts.user_types = {room, kitchen_type};
    // r2 is listed before r1 so that the expected order r1, r2 shows sorting by name and not the
    // order of declaration.
    parts.instances = {r2, r1, k1};
    parts.fluents = {clean, level, flag, done};
  }

  // Runs the full computation on a problem made from the current `parts`. The compiler is
  // returned, not just the result, because the maps between old and new actions live in it.
  std::shared_ptr<ForallCompiler> compile() {
    auto compiler = std::make_shared<ForallCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // The expansion of one expression in the fixture's problem.
  std::vector<std::string> expand(Node* e) {
    // Expanding one expression needs only the problem, whose instances give the domains;
    // `do_computation` is not called. The instances come back as text, in the order of expansion.
    ForallCompiler compiler(parts.make(mf));
    return texts(compiler.expand_forall(e));
  }
  Node* forall(const ParameterList& variables, std::vector<Node*> bodies) {
    return f.make_forall(variables, bodies);
  }
  // The empty path makes this a problem-level action, as the compiler refuses types with members
  // of their own.
  std::shared_ptr<ActionImpl> action(const std::string& name, std::vector<Node*> body,
                                     ParameterList parameters = {}) {
    return mf.make_action(name, {}, false, parameters, body, {});
  }

  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<UserTypeImpl> kitchen_type = mf.make_user_type("Kitchen");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", room);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", room);
  std::shared_ptr<InstanceImpl> k1 = mf.make_instance("k1", kitchen_type);
  std::shared_ptr<FluentImpl> clean =
      mf.make_fluent("clean", boolean(), {}, {param("r", room)});
  // The range 0 to 9 covers the integer values that the tests substitute for quantified variables.
  std::shared_ptr<FluentImpl> level =
      mf.make_fluent("level", boolean(), {}, {param("i", integer_type(0, 9))});
  std::shared_ptr<FluentImpl> flag = mf.make_fluent("flag", boolean(), {}, {param("b", boolean())});
  std::shared_ptr<FluentImpl> done = mf.make_fluent("done", boolean(), {}, {});
  // One variable shared by the tests, ranging over r1 and r2.
  std::shared_ptr<ParameterImpl> x = param("x", room);
  ProblemParts parts;
};

// The very same node is expected back, in a list of one, so a caller can treat quantified and
// plain expressions alike.
TEST_F(ForallCompilerTest, AnExpressionWithoutTopLevelQuantifierIsKept) {
  Node* e = at_start(app(done));
  ForallCompiler compiler(parts.make(mf));
  EXPECT_EQ(compiler.expand_forall(e), std::vector<Node*>{e});
}

// Domains run true before false, integers upwards with both bounds included, and instances by
// name. With `b` and `i` together there are 2 * 3 = 6 combinations. Later tests rely on this
// order.
TEST_F(ForallCompilerTest, InstancesFollowTheDomainOrder) {
  auto b = param("b", boolean());
  auto i = param("i", integer_type(2, 4));
  struct Case {
    Node* e;
    std::vector<std::string> expected;
  };
  // Equal instances are not merged: a variable that the body does not use still multiplies the
  // result by the size of its domain.
  const Case cases[] = {
      {forall({b}, {app(flag, {ref(b)})}), {"flag(true)", "flag(false)"}},
      {forall({i}, {app(level, {ref(i)})}), {"level(2)", "level(3)", "level(4)"}},
      // Only the instances of exactly the quantified type, by name.
      {forall({x}, {app(clean, {ref(x)})}), {"clean(r1)", "clean(r2)"}},
      // The first variable varies fastest.
      {forall({b, i}, {f.make_and(app(flag, {ref(b)}), app(level, {ref(i)}))}),
       {"(flag(true) and level(2))", "(flag(false) and level(2))", "(flag(true) and level(3))",
        "(flag(false) and level(3))", "(flag(true) and level(4))", "(flag(false) and level(4))"}},
      // Per combination, the bodies in order.
      {forall({b}, {app(flag, {ref(b)}), f.make_not(app(flag, {ref(b)}))}),
       {"flag(true)", "(not flag(true))", "flag(false)", "(not flag(false))"}},
      // An unused variable gives equal instances.
      {forall({b}, {app(done)}), {"done", "done"}},
      // No variables: one combination.
      {forall({}, {app(done)}), {"done"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.e), c.expected) << text(c.e);
}

// A rational range cannot be listed, so the range from 1/2 to 3 contributes the single value 1/2.
// The result therefore covers less than the quantifier says.
TEST_F(ForallCompilerTest, ARationalVariableTakesItsLowerBoundOnly) {
  auto q = param("q", mf.make_rational_type(rational(1, 2), rational(3)));
  auto speed = mf.make_fluent("speed", boolean(), {}, {param("v", rational_type())});
  EXPECT_EQ(expand(forall({q}, {app(speed, {ref(q)})})), std::vector<std::string>{"speed(1/2)"});
}

// One empty domain makes the whole product empty, even next to `b` with its two values: 2 * 0 = 0
// combinations.
TEST_F(ForallCompilerTest, AnEmptyDomainRemovesTheQuantifier) {
  auto none = mf.make_user_type("Nothing");
  // The bounds 3 and 2 give 2 - 3 + 1 = 0 values, which counts as empty. Bounds further apart in
  // reverse are an error, tested below.
  auto i = param("i", integer_type(3, 2));
  auto b = param("b", boolean());
  EXPECT_TRUE(expand(forall({param("n", none)}, {app(done)})).empty());
  EXPECT_TRUE(expand(forall({b, i}, {app(flag, {ref(b)})})).empty());
}

// The interval cannot stay around a list of statements, so it is copied onto each instance.
TEST_F(ForallCompilerTest, AQuantifierUnderAnIntervalSpreadsIt) {
  Node* e = over_all(forall({x}, {app(clean, {ref(x)})}));
  EXPECT_EQ(expand(e), (std::vector<std::string>{"[all] clean(r1)", "[all] clean(r2)"}));
}

TEST_F(ForallCompilerTest, BodiesOfAQuantifierWithoutIntervalKeepTheirOwn) {
  Node* e = forall({x}, {at_end(f.make_assign(app(clean, {ref(x)}), truth(true)))});
  EXPECT_EQ(expand(e), (std::vector<std::string>{"[end] (clean(r1) := true)",
                                                 "[end] (clean(r2) := true)"}));
}

// A statement can carry one time only, so an interval around the block and another inside it
// conflict. The message names the outer one first.
TEST_F(ForallCompilerTest, TwoIntervalsAreRefused) {
  Node* e = at_start(forall({x}, {at_end(app(clean, {ref(x)}))}));
  ForallCompiler compiler(parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { compiler.expand_forall(e); }),
            "InternalError: The forall expression has a double interval definition: [start] and "
            "[end]");
}

// A block inside a block gives its statements as if every block were spelt
// out: the outer variable replaced in the inner block, the outer variable
// slowest, and an interval over either block over every statement below it.
TEST_F(ForallCompilerTest, NestedBlocksAreExpandedAtEveryDepth) {
  auto b = param("b", boolean());
  auto none = mf.make_user_type("Nothing");
  // This inner block uses the outer `x`, which must be replaced before or while `b` is enumerated.
  // It gives 2 * 2 = 4 statements per room, hence the eight in the first case.
  Node* inner = forall({b}, {app(flag, {ref(b)}), app(clean, {ref(x)})});
  struct Case {
    Node* e;
    std::vector<std::string> expected;
  };
  // Between them the cases put an interval outside both blocks, around the inner block only, and
  // on an effect three levels down. In the second case the unused `b` doubles each room's
  // statement, and the copies are kept.
  const Case cases[] = {
      {forall({x}, {inner}),
       {"flag(true)", "clean(r1)", "flag(false)", "clean(r1)", "flag(true)", "clean(r2)",
        "flag(false)", "clean(r2)"}},
      {over_all(forall({x}, {forall({b}, {app(clean, {ref(x)})})})),
       {"[all] clean(r1)", "[all] clean(r1)", "[all] clean(r2)", "[all] clean(r2)"}},
      {forall({x}, {at_end(forall({b}, {app(flag, {ref(b)})})), app(clean, {ref(x)})}),
       {"[end] flag(true)", "[end] flag(false)", "clean(r1)", "[end] flag(true)",
        "[end] flag(false)", "clean(r2)"}},
      // Three levels, the innermost with an effect of its own time.
      {forall({x},
              {forall({b}, {forall({}, {at_end(f.make_assign(app(clean, {ref(x)}), ref(b)))})})}),
       {"[end] (clean(r1) := true)", "[end] (clean(r1) := false)", "[end] (clean(r2) := true)",
        "[end] (clean(r2) := false)"}},
      // An empty inner domain leaves the outer block's other bodies.
      {forall({x}, {forall({param("n", none)}, {app(done)}), app(clean, {ref(x)})}),
       {"clean(r1)", "clean(r2)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.e), c.expected) << text(c.e);
}

// The conflict must be found through a nested block too, whether the inner time sits on the
// statement or on the block around it. Both report the same pair of intervals.
TEST_F(ForallCompilerTest, TwoIntervalsAcrossNestedBlocksAreRefused) {
  auto b = param("b", boolean());
  Node* inner_timed = at_start(forall({x}, {forall({b}, {at_end(app(flag, {ref(b)}))})}));
  Node* block_timed = at_start(forall({x}, {at_end(forall({b}, {app(flag, {ref(b)})}))}));
  ForallCompiler compiler(parts.make(mf));
  for (Node* e : {inner_timed, block_timed}) {
    EXPECT_EQ(error_of<InternalError>([&] { compiler.expand_forall(e); }),
              "InternalError: The forall expression has a double interval definition: [start] "
              "and [end]")
        << text(e);
  }
}

// A quantifier inside a condition stands for the conjunction of its
// instances, wherever it lies and however deep.
TEST_F(ForallCompilerTest, QuantifiersInsideConditionsAreConjunctions) {
  auto b = param("b", boolean());
  auto none = mf.make_user_type("Nothing");
  // Under `not`, splitting into separate statements would change the meaning: (not clean(r1)) and
  // (not clean(r2)) asks for two dirty rooms, while the negated conjunction is satisfied by one.
  Node* all_clean = forall({x}, {app(clean, {ref(x)})});
  struct Case {
    Node* e;
    std::vector<std::string> expected;
  };
  // The conjunction of no instances is true, so an empty domain turns the operand into `true`
  // instead of removing it; dropping it would make the disjunction depend on `done` alone.
  const Case cases[] = {
      {f.make_and(app(done), all_clean), {"(done and (clean(r1) and clean(r2)))"}},
      {f.make_not(all_clean), {"(not (clean(r1) and clean(r2)))"}},
      {at_start(f.make_or(app(done), all_clean)), {"[start] (done or (clean(r1) and clean(r2)))"}},
      // One instance alone, none as true.
      {f.make_or(app(done), forall({}, {app(flag, {truth(true)})})), {"(done or flag(true))"}},
      {f.make_or(app(done), forall({param("n", none)}, {app(done)})), {"(done or true)"}},
      // An outer variable reaches the quantifier inside the condition.
      {forall({x}, {f.make_or(app(done), forall({b}, {f.make_and(app(flag, {ref(b)}),
                                                                 app(clean, {ref(x)}))}))}),
       {"(done or ((flag(true) and clean(r1)) and (flag(false) and clean(r1))))",
        "(done or ((flag(true) and clean(r2)) and (flag(false) and clean(r2))))"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.e), c.expected) << text(c.e);
}

// A condition has a truth value, and neither an assignment nor a timed statement can be an operand
// of the conjunction. The message shows the first offending instance, with r1 already substituted,
// and then the quantifier as it was written.
TEST_F(ForallCompilerTest, EffectsAndTimesInsideConditionsAreRefused) {
  Node* effect = f.make_not(forall({x}, {f.make_assign(app(clean, {ref(x)}), truth(true))}));
  Node* timed = f.make_or(app(done), forall({x}, {at_end(app(clean, {ref(x)}))}));
  ForallCompiler compiler(parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { compiler.expand_forall(effect); }),
            "InternalError: A forall inside an expression quantifies conditions only, not "
            "(clean(r1) := true), in forall (Room x ) {(clean(x) := true);}");
  EXPECT_EQ(error_of<InternalError>([&] { compiler.expand_forall(timed); }),
            "InternalError: A forall inside an expression quantifies conditions only, not "
            "[end] clean(r1), in forall (Room x ) {[end] clean(x);}");
}

// Enumeration starts from the lower bound, so its absence is an error even when an upper bound is
// given. A set type has no enumeration here and is reported differently.
TEST_F(ForallCompilerTest, DomainsThatCannotBeEnumeratedAreRefused) {
  auto unbounded = param("i", mf.make_integer_type());
  auto upper_only = param("i", mf.make_integer_type(integer(5), false));
  auto no_lower = param("q", mf.make_rational_type(rational(5), false));
  auto set = param("s", mf.make_set_type(boolean()));
  // Unlike the bounds 3 and 2, these give 1 - 3 + 1 = -1 values. The negative count does not fit
  // an unsigned number and raises a range error, so this case must not be mistaken for an empty
  // domain.
  auto reversed = param("i", integer_type(3, 1));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { expand(forall({unbounded}, {app(done)})); }),
            "InvalidParameterError: No lower bound exists.");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { expand(forall({upper_only}, {app(done)})); }),
            "InvalidParameterError: No lower bound exists.");
  EXPECT_EQ(error_of<InvalidParameterError>([&] { expand(forall({no_lower}, {app(done)})); }),
            "InvalidParameterError: No lower bound exists.");
  EXPECT_EQ(error_of<InternalError>([&] { expand(forall({set}, {app(done)})); }),
            "InternalError: Found an undefined finite-domain type");
  EXPECT_EQ(error_of<std::range_error>([&] { expand(forall({reversed}, {app(done)})); }),
            "Attempt to assign a negative value to an unsigned type.");
}

TEST_F(ForallCompilerTest, ActionsAndProblemExpressionsAreExpanded) {
  Node* clean_x = app(clean, {ref(x)});
  // The action has the interval around its quantifier, the goal below has it inside; both
  // spellings must end as timed statements without a quantifier.
  auto sweep = action("sweep", {at_start(forall({x}, {clean_x})),
                                at_end(f.make_assign(app(done), truth(true)))});
  auto rest = action("rest", {at_start(app(done))});
  parts.actions = {sweep, rest};
  Node* goal = forall({x}, {at_end(app(clean, {ref(x)}))});
  Node* init = at_start(f.make_assign(app(done), truth(false)));
  parts.expressions = {init, goal};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  auto new_sweep = result.actions.at("sweep");
  EXPECT_NE(new_sweep, sweep);
  // The plain effect comes first although the quantifier was written before it, so the order of a
  // body is not the order of the source.
  EXPECT_EQ(body(*new_sweep), (std::vector<std::string>{"[end] (done := true)",
                                                        "[start] clean(r1)", "[start] clean(r2)"}));
  // The same action object when there is nothing to expand.
  EXPECT_EQ(result.actions.at("rest"), rest);
  // An unchanged action is entered as well and maps to itself. Plans can then be mapped step by
  // step without asking whether an action was rewritten.
  EXPECT_EQ(compiler->new_to_input_action.at(new_sweep), sweep);
  EXPECT_EQ(compiler->input_to_new_action.at(sweep), new_sweep);
  EXPECT_EQ(compiler->new_to_input_action.at(rest), rest);
  EXPECT_EQ(texts(std::vector<Node*>(result.expressions.begin(), result.expressions.end())),
            (std::vector<std::string>{"[start] (done := false)", "[end] clean(r1)",
                                      "[end] clean(r2)"}));
  // Only actions, expressions and metrics can contain quantifiers that matter here; fluents,
  // instances and types are carried over as the same objects.
  EXPECT_EQ(result.fluents, compiler->source_problem->fluents);
  EXPECT_EQ(result.all_instances(), compiler->source_problem->all_instances());
  EXPECT_EQ(result.user_types, compiler->source_problem->user_types);
}

TEST_F(ForallCompilerTest, TheActionCostMetricIsRebuiltAndMovedLast) {
  auto sweep = action("sweep", {forall({x}, {app(clean, {ref(x)})})});
  auto rest = action("rest", {app(done)});
  parts.actions = {sweep, rest};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  costs->add_cost(sweep, num(2));
  costs->add_cost(rest, num(1));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  // The cost metric is put first to show that it ends up last. Code that refers to metrics by
  // position must not expect the source order.
  parts.metrics = {costs, makespan};
  auto compiler = compile();
  const auto& metrics = compiler->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  EXPECT_NE(metrics[1], costs);
  const auto& table = static_cast<const model::MinimizeActionCost&>(*metrics[1]).costs;
  EXPECT_EQ(table.size(), 2u);
  // `sweep` was replaced by a new action, so its cost has to move to the new key; `rest` is the
  // same object and keeps its key.
  EXPECT_EQ(table.at(compiler->input_to_new_action.at(sweep)), num(2));
  EXPECT_EQ(table.at(rest), num(1));
}

TEST_F(ForallCompilerTest, RefusalsOfTheProblem) {
  auto structured = mf.make_user_type("Robot");
  // A member fluent is enough to make the type structured. The compiler expects the types to have
  // been flattened beforehand.
  structured->add_fluent(mf.make_fluent("charge", boolean(), {"Robot"}, {}));
  ProblemParts nested;
  nested.user_types = {structured};
  EXPECT_EQ(error_of<InternalError>([&] { ForallCompiler(nested.make(mf)).do_computation(); }),
            "InternalError: The forall compiler can be only applied to flattened models!");

  auto rest = action("rest", {app(done)});
  auto sweep = action("sweep", {app(done), at_end(app(done))});
  parts.actions = {rest, sweep};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  // `sweep` is left out on purpose: once a cost metric exists, an action without a cost is an
  // error, not an action of cost zero.
  costs->add_cost(rest, num(1));
  parts.metrics = {costs};
  {
    ForallCompiler missing(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { missing.do_computation(); }),
              "InternalError: The following action does not have a cost: sweep");
    // After a refusal the result stays null, so a caller cannot pick up a partly built problem.
    EXPECT_EQ(missing.result_problem, nullptr);
  }

  // The first metric still lacks a cost for `sweep`, yet the duplicate is what gets reported.
  parts.metrics = {costs, std::make_shared<model::MinimizeActionCost>()};
  EXPECT_EQ(error_of<InternalError>([&] { ForallCompiler(parts.make(mf)).do_computation(); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
}

// Compiles three actions once per test and keeps both sides of the mapping at hand. `sweep` and
// `wait` are rewritten because they contain a quantifier, while `rest` is the same object before
// and after.
class ForallMappingTest : public ForallCompilerTest {
 protected:
  ForallMappingTest() {
    // The body does not use `y`; the parameter is there so that plan steps carry a value whose
    // survival can be checked.
    sweep = action("sweep", {forall({x}, {at_start(app(clean, {ref(x)}))})}, {param("y", room)});
    rest = action("rest", {app(done)});
    Node* interval = f.make_closed_interval(num(1), num(5));
    // The duration is chosen from the closed interval 1 to 5, so it is not fixed by the action.
    // The quantifier is needed as well, since otherwise the action would not be rewritten.
    wait = action("wait", {f.make_in_assign(f.make_duration_anchor(), interval),
                           forall({x}, {at_start(app(clean, {ref(x)}))})});
    parts.actions = {sweep, rest, wait};
    // `parts.actions` must be complete by now: an action added later would be unknown to the maps.
    compiler = compile();
    new_sweep = compiler->input_to_new_action.at(sweep);
  }

  std::shared_ptr<ActionImpl> sweep;
  std::shared_ptr<ActionImpl> rest;
  std::shared_ptr<ActionImpl> wait;  // of uncertain duration
  std::shared_ptr<ForallCompiler> compiler;
  std::shared_ptr<ActionImpl> new_sweep;
};

// Mapping back replaces the action of each step and must keep everything else: delay, duration,
// condition, instance, arguments and the order between steps.
TEST_F(ForallMappingTest, PartialOrderPlansMapBackStepForStep) {
  Node* post = f.make_equals(app(done), truth(true));
  auto plan = std::make_shared<POTPlan>(env);
  auto a = plan->add_step(rational(1), new_sweep, {ref(r1)}, rational(3), post, k1);
  auto b = plan->add_step(rational(2), rest, {}, nullptr, nullptr);
  auto c = plan->add_step(rational(0), new_sweep, {ref(r2)}, rational(4), nullptr, nullptr);
  // Both sweeps precede `rest` and are unordered between themselves, so a mapping that put the
  // steps in a line would fail the check of predecessors.
  plan->add_precedence(a, b);
  plan->add_precedence(c, b);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->steps.size(), 3u);
  std::vector<unsigned long> ids;
  POTPlan::StepPtr new_a, new_b, new_c;
  for (const auto& step : back->steps) {
    ids.push_back(step->id);
    // The steps are recognised by content, not by position: `rest` by its action, the two sweeps
    // by their argument, r1 for `a` and r2 for `c`.
    if (step->action == rest) {
      new_b = step;
    } else {
      EXPECT_EQ(step->action, sweep);
      (step->parameters == std::vector<Node*>{ref(r1)} ? new_a : new_c) = step;
    }
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<unsigned long>{1, 2, 3}));
  ASSERT_TRUE(new_a && new_b && new_c);
  EXPECT_EQ(new_a->delay, rational(1));
  EXPECT_EQ(new_a->duration, rational(3));
  EXPECT_TRUE(new_a->has_duration);
  EXPECT_EQ(new_a->post_condition, post);
  EXPECT_EQ(new_a->instance, k1);
  EXPECT_FALSE(new_b->has_duration);
  // The predecessors have to be steps of the new plan; edges that still pointed to steps of the
  // old one would not compare equal.
  EXPECT_EQ(back->get_predecessors(new_b), (POTPlan::StepSet{new_a, new_c}));
  EXPECT_TRUE(back->get_predecessors(new_a).empty());
}

// A step without a duration comes back with an explicit duration of zero. The condition is kept
// but the instance k1 is dropped, whereas the partial-order mapping keeps both.
TEST_F(ForallMappingTest, TimeTriggeredPlansMapBackWithADurationForEveryStep) {
  Node* post = f.make_equals(app(done), truth(true));
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(2), rest, std::vector<Node*>{},
                                                     post, k1));
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), new_sweep, std::vector<Node*>{ref(r2)}, rational(5), nullptr, nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 2u);
  // Steps are stored in lists under their start time, so the step added second is found under 0.
  const auto& first = back->steps.at(rational(0)).at(0);
  EXPECT_EQ(first->action, sweep);
  EXPECT_EQ(first->parameters, std::vector<Node*>{ref(r2)});
  EXPECT_EQ(first->duration, rational(5));
  const auto& second = back->steps.at(rational(2)).at(0);
  EXPECT_EQ(second->action, rest);
  EXPECT_TRUE(second->has_duration);
  EXPECT_EQ(second->duration, rational(0));
  EXPECT_EQ(second->post_condition, post);
  EXPECT_EQ(second->instance, nullptr);
}

// A plan leaves an uncertain duration open: the step of such an action
// that has none keeps none, where any other step gets zero.
TEST_F(ForallMappingTest, TimeTriggeredStepsOfUncertainActionsKeepTheirDurationOpen) {
  auto new_wait = compiler->input_to_new_action.at(wait);
  // Guards the table below: if `wait` had not been rewritten, its rows would not test the way from
  // a new action to its source.
  ASSERT_NE(new_wait, wait);
  struct Case {
    const char* name;
    // The table crosses the two conditions that decide the outcome: uncertain or certain action,
    // and duration given or not. Only "open uncertain" keeps its step open; a given 3 survives in
    // both rows.
    std::shared_ptr<ActionImpl> action;
    bool given;  // whether the step has a duration (3)
    bool has_duration;
    rational duration;
  } const cases[] = {
      {"open uncertain", new_wait, false, false, rational(0)},
      {"given uncertain", new_wait, true, true, rational(3)},
      {"open certain", new_sweep, false, true, rational(0)},
      {"given certain", new_sweep, true, true, rational(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    const std::vector<Node*> values{ref(r1)};
    // The constructor without a rational before the condition leaves the duration unset, which is
    // how a step is left open.
    plan->add_step(c.given ? std::make_shared<TimeTriggeredStep>(rational(1), c.action, values,
                                                                 rational(3), nullptr, nullptr)
                           : std::make_shared<TimeTriggeredStep>(rational(1), c.action, values,
                                                                 nullptr, nullptr));
    auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
    ASSERT_NE(back, nullptr);
    const auto& step = back->steps.at(rational(1)).at(0);
    EXPECT_EQ(step->action, c.action == new_wait ? wait : sweep);
    EXPECT_EQ(step->has_duration, c.has_duration);
    // In the open case the stored value is 0 too, so `has_duration` is the only thing that
    // separates an open duration from a duration of zero.
    EXPECT_EQ(step->duration, c.duration);
  }
}

// The kind of plan must survive even when there is no step to tell it by, so the check is on the
// class as well as the size.
TEST_F(ForallMappingTest, EmptyPlansMapBackToEmptyPlansOfTheirKind) {
  auto pot = compiler->map_back(std::make_shared<POTPlan>(env));
  ASSERT_NE(std::dynamic_pointer_cast<POTPlan>(pot), nullptr);
  EXPECT_EQ(pot->size(), 0u);
  auto tt = compiler->map_back(std::make_shared<TimeTriggeredPlan>(env));
  ASSERT_NE(std::dynamic_pointer_cast<TimeTriggeredPlan>(tt), nullptr);
  EXPECT_EQ(tt->size(), 0u);
}

// The forward direction differs from the backward one: both the condition and the instance are
// dropped, and a step without a duration stays without one instead of getting zero.
TEST_F(ForallMappingTest, TimeTriggeredPlansMapForwardWithoutPostConditionOrInstance) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(1), sweep, std::vector<Node*>{ref(r1)}, rational(2),
      f.make_equals(app(done), truth(true)), k1));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), rest, std::vector<Node*>{},
                                                     nullptr, nullptr));
  auto forward = compiler->map_forward(plan);
  // Both steps start at 1, so they share one list and must keep the order in which they were
  // added.
  const auto& steps = forward->steps.at(rational(1));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, new_sweep);
  EXPECT_EQ(steps[0]->parameters, std::vector<Node*>{ref(r1)});
  EXPECT_EQ(steps[0]->duration, rational(2));
  EXPECT_EQ(steps[0]->post_condition, nullptr);
  EXPECT_EQ(steps[0]->instance, nullptr);
  EXPECT_EQ(steps[1]->action, rest);
  EXPECT_FALSE(steps[1]->has_duration);
}

TEST_F(ForallMappingTest, MappingRefusals) {
  // `stranger` is not part of the compiled problem, so none of the maps has an entry for it, and
  // the mapping must refuse instead of passing the action through.
  auto stranger = action("stranger", {app(done), app(flag, {truth(true)})});
  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  tt->add_step(std::make_shared<TimeTriggeredStep>(rational(0), stranger, std::vector<Node*>{},
                                                   nullptr, nullptr));
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(rational(0), stranger, {}, nullptr, nullptr);
  const std::string unknown = "InternalError: Found an action that is unknown to the compiler!";
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(tt); }), unknown);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(pot); }), unknown);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(tt); }), unknown);
  // The forward map knows input actions only.
  auto new_plan = std::make_shared<TimeTriggeredPlan>(env);
  // The new `sweep` is valid in a plan to be mapped back but not in one to be mapped forward.
  // Mixing up the two directions is thus reported for rewritten actions.
  new_plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), new_sweep,
                                                         std::vector<Node*>{}, nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(new_plan); }), unknown);
  // The null pointer is typed as `Plan` to select the overload for plans of any kind. It is
  // refused like an unknown kind and is not dereferenced.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
  // The overloads that take a single action and its arguments refuse even a known action, in both
  // directions.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, new_sweep, {}); }),
            "InternalError: Not implemented yet!");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr, sweep, {}); }),
            "InternalError: Not implemented yet!");
  // Before the computation no action is known.
  ForallCompiler fresh(compiler->source_problem);
  EXPECT_EQ(error_of<InternalError>([&] { fresh.map_back(tt); }), unknown);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
