/*
 * Checks the compiler that splits durative actions wherever an interval condition is empty for
 * some of the durations. An action goes in, and out come variants with a narrowed duration, the
 * conditions that hold a point there, and a guard that tells which durations belong to the
 * variant. If no action changes, the source problem itself is the result; one change rebuilds the
 * others under numbered names too, which is why many tests add an action that forces it. The last
 * test checks the helper that turns a duration range into a constraint.
 */
#include "compilers/features/empty_conditions_compiler.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "compilers/features/duration_expression.hpp"
#include "compilers/variant_fixture.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::EmptyConditionsCompiler;

// Fixture for tests that edit the parts of a problem and compile them, on top of the shared
// helpers for building intervals and durations.
class EmptyConditionsTest : public VariantTest {
 protected:
  // The fluents are in place before a test starts. A test that replaces the parts as a whole has
  // to list them again.
  EmptyConditionsTest() { parts.fluents = {p, q, r, level}; }

  std::shared_ptr<EmptyConditionsCompiler> compile() {
    auto compiler = std::make_shared<EmptyConditionsCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // An action whose only interval condition is empty whatever its duration:
  // its presence marks the problem changed.
  std::shared_ptr<ActionImpl> changing_action() {
    // The interval from start + 3 to start + 2 holds no point, so the condition is dropped and
    // only the start condition on q is left.
    return action("z", {closed(start_plus(3), start_plus(2), app(p)), at_start(app(q))});
  }
};

// One variant as expected: its body (sorted) and its guard.
struct ExpectedVariant {
  std::vector<std::string> body;
  // Which durations select the variant: the source's own constraints joined with the part of the
  // range this variant covers, or true when there was no split.
  std::string guard;
};

// One source action, given by its body, and the variants it must yield in rising order of
// duration.
struct SplitCase {
  std::string label;
  std::vector<Node*> body;
  std::vector<ExpectedVariant> variants;
};

// A condition on [start + 5, end] holds a point only from duration 5 on. With durations in [1, 10]
// this gives one variant for [1, 5) without the condition and one for [5, 10] with it. If an end
// is open, exactly 5 becomes a third variant, where both ends meet and the condition is read at
// that instant.
TEST_F(EmptyConditionsTest, DurationRangesAreSplitAtTheThresholdsOfTheConditions) {
  const std::string closed_p = "[(start + 5), end] p";
  const std::string open_q = "((start + 5), end] q";
  // In the split cases the bodies show numbers such as 5.0, because the range is computed anew as
  // rationals, while the first part of the guard repeats the constraint as the source wrote it.
  const std::vector<SplitCase> cases = {
      {"closed condition over [1, 10]",
       {dur_ge(1), dur_le(10), closed(start_plus(5), end(), app(p))},
       {{{"((duration >= 1.0) and (duration < 5.0))"},
         "(((duration >= 1) and (duration <= 10)) and (duration < 5.0))"},
        {{"((duration >= 5.0) and (duration <= 10.0))", closed_p},
         "(((duration >= 1) and (duration <= 10)) and (duration >= 5.0))"}}},
      // At 5 its two ends meet: it is read at that instant.
      {"condition open at its start over [1, 10]",
       {dur_ge(1), dur_le(10), left_open(start_plus(5), end(), app(q))},
       {{{"((duration >= 1.0) and (duration < 5.0))"},
         "(((duration >= 1) and (duration <= 10)) and (duration < 5.0))"},
        {{"(duration == 5.0)", "[(start + 5)] q"},
         "(((duration >= 1) and (duration <= 10)) and (duration == 5.0))"},
        {{"((duration > 5.0) and (duration <= 10.0))", open_q},
         "(((duration >= 1) and (duration <= 10)) and (duration > 5.0))"}}},
      {"closed and open conditions of one threshold",
       {dur_ge(1), dur_le(10), closed(start_plus(5), end(), app(p)),
        left_open(start_plus(5), end(), app(q))},
       {{{"((duration >= 1.0) and (duration < 5.0))"},
         "(((duration >= 1) and (duration <= 10)) and (duration < 5.0))"},
        {{"(duration == 5.0)", closed_p, "[(start + 5)] q"},
         "(((duration >= 1) and (duration <= 10)) and (duration == 5.0))"},
        {{"((duration > 5.0) and (duration <= 10.0))", closed_p, open_q},
         "(((duration >= 1) and (duration <= 10)) and (duration > 5.0))"}}},
      {"a fixed duration below the threshold",
       {dur_is(3), closed(start_plus(5), end(), app(p))},
       {{{"(duration == 3.0)"}, "(((duration == 3)) and (duration < 5.0))"}}},
      // Read as closed, over all: no duration leaves it empty, so the
      // action keeps its own duration constraints.
      {"an interval open at both ends counts as closed",
       {dur_le(5), open(start(), end(), app(p))},
       {{{"(duration <= 5)", "(all) p"}, "true"}}},
      // A step of 0 reads it at its start, before the start's effects.
      {"an interval open at its start is read at its instant at duration 0",
       {dur_le(5), left_open(start(), end(), app(p))},
       {{{"(duration == 0.0)", "[start] p"}, "(((duration <= 5)) and (duration == 0.0))"},
        {{"((duration > 0.0) and (duration <= 5.0))", "(all] p"},
         "(((duration <= 5)) and (duration > 0.0))"}}},
      {"an interval open at its end is read at its instant at duration 0",
       {dur_le(5), right_open(start(), end(), app(p))},
       {{{"(duration == 0.0)", "[start] p"}, "(((duration <= 5)) and (duration == 0.0))"},
        {{"((duration > 0.0) and (duration <= 5.0))", "[all) p"},
         "(((duration <= 5)) and (duration > 0.0))"}}},
      // Open at both ends it is read at its instant where its ends meet,
      // and over the interval above.
      {"an interval open at both ends from a positive threshold",
       {dur_ge(1), dur_le(10), open(start_plus(5), end(), app(q))},
       {{{"((duration >= 1.0) and (duration < 5.0))"},
         "(((duration >= 1) and (duration <= 10)) and (duration < 5.0))"},
        {{"(duration == 5.0)", "[(start + 5)] q"},
         "(((duration >= 1) and (duration <= 10)) and (duration == 5.0))"},
        {{"((duration > 5.0) and (duration <= 10.0))", "((start + 5), end) q"},
         "(((duration >= 1) and (duration <= 10)) and (duration > 5.0))"}}},
      {"no duration from a strict upper bound on",
       {dur_lt(5), left_open(start_plus(5), end(), app(q))},
       {{{"((duration >= 0.0) and (duration < 5.0))"},
         "(((duration < 5)) and (duration < 5.0))"}}},
      // From a threshold below 0 on, every duration holds a point.
      {"a negative offset is accepted",
       {dur_le(4), closed(f.make_plus(start(), num(-1)), end(), app(p))},
       {{{"(duration <= 4)", "[(start + -1), end] p"}, "true"}}},
      {"a point after the end",
       {dur_le(4), closed(start_plus(1), f.make_plus(end(), num(2)), app(p))},
       {{{"(duration <= 4)", "[(start + 1), (end + 2)] p"}, "true"}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", c.body);
    // The second action forces a rebuild, so that an action whose own body does not change is
    // still given a numbered variant and can be compared like the others.
    parts.actions = {a, changing_action()};
    auto compiler = compile();
    const model::VariantList variants = compiler->variants_.variants_of(a).value();
    // Stops here on a mismatch, since the loop below indexes the expected variants by the same
    // position.
    ASSERT_EQ(variants.size(), c.variants.size());
    for (std::size_t i = 0; i < variants.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(variants[i].first->name(), "a" + std::to_string(i));
      EXPECT_EQ(sorted_body(*variants[i].first), sorted(c.variants[i].body));
      EXPECT_EQ(text(variants[i].second), c.variants[i].guard);
      // The way back from variant to source must work for all variants, and the compiled problem
      // must hold the very same action objects.
      EXPECT_EQ(compiler->variants_.source_of(variants[i].first), a);
      EXPECT_EQ(compiler->result_problem->actions.at(variants[i].first->name()), variants[i].first);
    }
    // The changing action continues the counter and keeps its other body.
    const model::VariantList z = compiler->variants_.variants_of(parts.actions[1]).value();
    ASSERT_EQ(z.size(), 1u);
    // The number is shared between actions and does not move on until a name is taken. Three
    // variants a0, a1 and a2 leave it at 2, and since z2 is free the next action takes it.
    EXPECT_EQ(z[0].first->name(), "z" + std::to_string(variants.size() - 1));
    EXPECT_EQ(body(*z[0].first), std::vector<std::string>{"[start] q"});
    // Dropping a condition that is empty for every duration needs no split, so the single variant
    // serves all durations.
    EXPECT_EQ(text(z[0].second), "true");
    // All variants of the first action plus the one of the changing action; the source actions
    // themselves are not in the result.
    EXPECT_EQ(compiler->result_problem->actions.size(), variants.size() + 1);
  }
}

// When both ends hang on the same anchor, the duration plays no part and the condition is settled
// once: empty, a single instant or a proper interval.
TEST_F(EmptyConditionsTest, ConditionsFixedToOneAnchorAreKeptWhenTheyHoldAPoint) {
  // What stands for the condition: none when it is dropped, itself when it
  // is kept (the source action serves), or a condition at the instant where
  // the two ends of an interval open at an end meet.
  struct Case {
    Node* condition;
    bool kept;
    char const* at_instant;
  };
  Node* const after_end = f.make_plus(end(), num(2));
  // Some examples: from end - 1 to end - 3 runs backwards and is dropped; start + 2 to start + 2
  // is one point when closed and stays as it is; with an end open, the same interval is replaced
  // by a condition at the instant start + 2.
  const std::vector<Case> cases = {
      {closed(start_plus(3), start_plus(2), app(p)), false, nullptr},
      {closed(start_plus(2), start_plus(2), app(p)), true, nullptr},
      {left_open(start_plus(2), start_plus(2), app(p)), false, "[(start + 2)] p"},
      {right_open(start_plus(2), start_plus(2), app(p)), false, "[(start + 2)] p"},
      {open(start_plus(2), start_plus(2), app(p)), false, "[(start + 2)] p"},
      {closed(start(), start_plus(2), app(p)), true, nullptr},
      {closed(end_minus(1), end_minus(3), app(p)), false, nullptr},
      {closed(end_minus(3), end_minus(1), app(p)), true, nullptr},
      {closed(end_minus(2), end(), app(p)), true, nullptr},
      {left_open(end_minus(2), end_minus(2), app(p)), false, "[(end - 2)] p"},
      {closed(end(), after_end, app(p)), true, nullptr},
      {left_open(end(), after_end, app(p)), true, nullptr},
      {closed(after_end, end(), app(p)), false, nullptr},
      {left_open(after_end, after_end, app(p)), false, "[(end + 2)] p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.condition));
    // The start condition on q does not depend on the interval, so it has to appear in the result
    // in every case.
    auto a = action("a", {c.condition, at_start(app(q))});
    parts.actions = {a};
    auto compiler = compile();
    const auto& result = *compiler->result_problem;
    if (c.kept) {
      // Nothing changed: the source action itself serves.
      EXPECT_EQ(result.actions.at("a"), a);
      ASSERT_EQ(compiler->variants_.variants_of(a).value().size(), 1u);
      EXPECT_EQ(compiler->variants_.variants_of(a).value()[0].first, a);
      EXPECT_EQ(text(compiler->variants_.variants_of(a).value()[0].second), "true");
      EXPECT_EQ(compiler->variants_.source_of(a), a);
    } else {
      // A numbered name shows that the action was rebuilt, and the source name is gone from the
      // result.
      EXPECT_EQ(names(result.actions), std::vector<std::string>{"a0"});
      // A dropped condition leaves only the one on q; otherwise the condition at the meeting point
      // is added.
      std::vector<std::string> expected{"[start] q"};
      if (c.at_instant != nullptr) expected.push_back(c.at_instant);
      EXPECT_EQ(sorted_body(*result.actions.at("a0")), sorted(expected));
    }
  }
}

// Nothing changed: the result is the source problem itself, as interning
// the same tables again would give; a changed problem is a new one.
TEST_F(EmptyConditionsTest, AnUnchangedProblemIsTheSourceItself) {
  auto a = action("a", {dur_is(10), over_all(app(p))});
  parts.actions = {a};
  auto source = parts.make(mf);
  // Built by hand and not through compile(), because the source problem is needed afterwards for
  // the pointer comparison.
  EmptyConditionsCompiler unchanged(source);
  unchanged.do_computation();
  EXPECT_EQ(unchanged.result_problem, source);
  parts.actions = {a, changing_action()};
  auto changed_source = parts.make(mf);
  EmptyConditionsCompiler changed(changed_source);
  changed.do_computation();
  EXPECT_NE(changed.result_problem, changed_source);
  // The first action is renamed as well, although nothing in its own body changed: one changed
  // action rebuilds the whole set.
  EXPECT_EQ(names(changed.result_problem->actions), (std::vector<std::string>{"a0", "z0"}));
}

// Statements met in an unchanged action are not read again in a later one,
// yet a later action is judged on all of its own: one statement not met
// before that changes it changes the problem.
TEST_F(EmptyConditionsTest, AnActionOfStatementsMetBeforeIsJudgedWhole) {
  auto a = action("a", {dur_is(10), over_all(app(p)), at_start(app(q))});
  auto b = action("b", {dur_is(10), over_all(app(p)), at_start(app(q))});
  // Shares its first two statements with the others and adds an interval that is empty for any
  // duration.
  auto c = action("c", {dur_is(10), over_all(app(p)), closed(start_plus(3), start_plus(2), app(r))});
  parts.actions = {a, b};
  auto unchanged = compile();
  // Actions a and b have equal bodies without a change, so the source action is returned for b
  // even though its statements were met in a.
  EXPECT_EQ(unchanged->result_problem->actions.at("b"), b);
  parts.actions = {a, b, c};
  auto changed = compile();
  // The change is found only at the last action, yet the two before it have to be rebuilt with it.
  EXPECT_EQ(names(changed->result_problem->actions), (std::vector<std::string>{"a0", "b0", "c0"}));
  EXPECT_EQ(sorted_body(*changed->result_problem->actions.at("c0")),
            sorted({"(duration := 10)", "[all] p"}));
}

// An action whose statements all come from earlier unchanged actions makes
// the conjunction of its duration constraints as one read afresh would:
// later nodes, and the orders they give, do not depend on what was
// remembered.
TEST_F(EmptyConditionsTest, KnownStatementsStillMakeTheirDurationConstraint) {
  // Two duration constraints, and the form in which the first enters the conjunction: an
  // assignment of the duration is read as an equality.
  struct Case {
    std::string label;
    Node* first;
    Node* second;
    Node* first_read;
  };
  const std::vector<Case> cases = {
      {"two bounds", dur_ge(1), dur_le(9), dur_ge(1)},
      {"an assignment read as an equality", dur_is(3), dur_le(9), f.make_equals(dur(), num(3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The first two actions bring in one constraint each, so by the time the third is read both
    // its constraints are known, but their conjunction has not been made.
    parts.actions = {action("a", {c.first, at_start(app(q))}),
                     action("b", {c.second, at_start(app(q))}),
                     action("c", {c.first, c.second, at_start(app(q))})};
    auto compiler = compile();
    // The third action is unchanged, so its conjunction cannot be seen in the result and has to be
    // detected through node ids.
    EXPECT_EQ(compiler->result_problem->actions.at("c"), parts.actions[2]);
    // A node new to the run, made after it.
    Node* const later = f.make_integer_constant(integer(987654 + static_cast<long>(&c - &cases[0])));
    // The constraints in the order of the action's statements.
    std::vector<Node*> constraints;
    // The order of the operands decides which conjunction is meant, so it is taken from the action
    // and not from the order in which the test wrote them.
    for (Node* e : parts.actions[2]->expressions) {
      if (e == c.first) constraints.push_back(c.first_read);
      if (e == c.second) constraints.push_back(c.second);
    }
    ASSERT_EQ(constraints.size(), 2u);
    // Asking for the conjunction again returns the existing node. Had the run not made it, it
    // would be created here, after the constant, and have the larger id.
    EXPECT_LT(f.make_and(constraints)->id, later->id);
  }
}

TEST_F(EmptyConditionsTest, AnOverAllConditionAloneChangesNothing) {
  auto a = action("a", {dur_is(10), over_all(app(p))});
  // An action without any interval condition or duration, to show that it is treated like the
  // first.
  auto b = action("b", {at_start(app(q)), at_end(f.make_assign(app(r), truth(true)))});
  parts.actions = {a, b};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(result.actions.at("a"), a);
  EXPECT_EQ(result.actions.at("b"), b);
  EXPECT_EQ(guards(compiler->variants_.variants_of(a).value()), std::vector<std::string>{"true"});
  EXPECT_EQ(compiler->variants_.variants_of(b).value()[0].first, b);
  // One entry per source action: in an unchanged problem each action counts as its own single
  // variant.
  EXPECT_EQ(compiler->variants_.size(), 2u);
  // The dropped variants still used their names, beside the problem's own.
  EXPECT_EQ(compiler->used_names().count("a0"), 1u);
  EXPECT_EQ(compiler->used_names().count("b0"), 1u);
}

// The names of a run that changes nothing are taken late, but as the run
// would have taken them: after the names the source declares, and before
// those of a later run of the same compiler.
TEST_F(EmptyConditionsTest, NamesOfAnUnchangedRunAreTakenInTheirOrder) {
  auto a = action("a", {dur_is(10), over_all(app(p))});
  // The name the first variant would get already belongs to a fluent, so the run has to move on to
  // the next number.
  auto clash = mf.make_fluent("a0", boolean(), {}, {});
  parts.fluents.push_back(clash);
  parts.actions = {a};
  auto compiler = compile();
  EXPECT_EQ(compiler->result_problem->actions.at("a"), a);
  // A second run of the same compiler goes on from the names and the counter that the first one
  // left.
  compiler->do_computation();
  // The first run finds a0 taken and uses a1, which sets the counter to 1. The second finds a1
  // taken and uses a2, which leaves it at 2.
  EXPECT_EQ(compiler->counter(), 2);
  const auto& names = compiler->used_names();
  for (const char* name : {"a", "a0", "a1", "a2"}) EXPECT_EQ(names.count(name), 1u) << name;
  // The four fluents, the clashing fluent a0, the action a, and the names a1 and a2 from the two
  // runs.
  EXPECT_EQ(names.size(), 8u);  // with the fluents p, q, r and level
}

// An over-all condition never makes an empty variant: a fixed duration
// keeps its constraint as written and the guard true, as an action without
// interval conditions does.
TEST_F(EmptyConditionsTest, AnOverAllConditionWithAFixedDurationInAChangedProblem) {
  auto a = action("a", {dur_is(10), over_all(app(p))});
  // The first action needs no split, but the second one forces the rebuild that makes its variant
  // visible.
  parts.actions = {a, changing_action()};
  auto compiler = compile();
  const model::VariantList variants = compiler->variants_.variants_of(a).value();
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].first->name(), "a0");
  // The assignment stays an assignment with its integer; it is not turned into an equality with
  // 10.0 as in a split variant.
  EXPECT_EQ(sorted_body(*variants[0].first), sorted({"(duration := 10)", "[all] p"}));
  EXPECT_EQ(text(variants[0].second), "true");
}

// A duration read from the state is known only when the action starts: an
// over-all condition beside it, closed or open at both ends, needs no split,
// so the action is kept whole.
TEST_F(EmptyConditionsTest, AnOverAllConditionBesideADurationReadFromTheState) {
  // Both conditions span from start to end, so there is no threshold against which the duration
  // would have to be compared.
  for (Node* condition : {over_all(app(p)), open(start(), end(), app(p))}) {
    SCOPED_TRACE(text(condition));
    // The duration comes from a fluent and not from a number, so a split would have no range to
    // work on.
    auto a = action("a", {f.make_assign(dur(), app(level)), condition});
    parts.actions = {a};
    auto compiler = compile();
    EXPECT_EQ(compiler->result_problem->actions.at("a"), a);
    EXPECT_EQ(guards(compiler->variants_.variants_of(a).value()), std::vector<std::string>{"true"});
    // Compiled once more in a changed problem: the action is then rebuilt as a variant, but its
    // body and the guard must come out the same.
    parts.actions = {a, changing_action()};
    compiler = compile();
    const model::VariantList variants = compiler->variants_.variants_of(a).value();
    ASSERT_EQ(variants.size(), 1u);
    EXPECT_EQ(sorted_body(*variants[0].first), sorted({"(duration := level)", text(condition)}));
    EXPECT_EQ(text(variants[0].second), "true");
  }
}

TEST_F(EmptyConditionsTest, AnActionWithoutThresholdsKeepsItsOwnDurationConstraints) {
  // The two constraints overlap, as a duration of 3 already satisfies the bound of 1. Neither is
  // dropped or merged, because nothing asks for a range.
  auto a = action("a", {dur_is(3), dur_ge(1), at_start(app(q))});
  parts.actions = {a, changing_action()};
  auto compiler = compile();
  const model::VariantList variants = compiler->variants_.variants_of(a).value();
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(sorted_body(*variants[0].first),
            sorted({"(duration := 3)", "(duration >= 1)", "[start] q"}));
  EXPECT_EQ(text(variants[0].second), "true");
}

// Both actions split in two, at thresholds 5 and 2, which shows how numbers pass from one action
// to the next and how parameters are renewed.
TEST_F(EmptyConditionsTest, VariantsGetFreshParametersAndNamesFromOneCounter) {
  auto thing = mf.make_user_type("Thing");
  auto who = param("who", thing);
  auto holds = mf.make_fluent("holds", boolean(), {}, {param("x", thing)});
  parts.user_types = {thing};
  parts.fluents.push_back(holds);
  // The condition refers to the parameter of the source action, so copying it into a variant as it
  // is would leave a reference to a parameter the variant does not have.
  Node* split_on = closed(start_plus(5), end(), app(holds, {ref(who)}));
  auto a = action("a", {dur_le(10), split_on}, {who});
  auto b = action("b", {dur_le(10), closed(start_plus(2), end(), app(p))});
  parts.actions = {a, b};
  auto compiler = compile();
  EXPECT_EQ(variant_names(compiler->variants_.variants_of(a).value()),
            (std::vector<std::string>{"a0", "a1"}));
  // The first action ends at number 1, and b1 is still free, so the second action starts there and
  // not at b2.
  EXPECT_EQ(variant_names(compiler->variants_.variants_of(b).value()),
            (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(compiler->counter(), 2);
  auto a1 = compiler->result_problem->actions.at("a1");
  ASSERT_EQ(a1->parameters().size(), 1u);
  // A new parameter object with the same name and type: the variants do not share the parameter of
  // their source.
  EXPECT_NE(a1->parameters()[0], who);
  EXPECT_EQ(parameter_names(a1->parameters()), std::vector<std::string>{"who:Thing"});
  Node* renamed = closed(start_plus(5), end(), app(holds, {ref(a1->parameters()[0])}));
  // Only the condition with the replaced parameter may be present; the second check makes sure
  // that the original is not kept beside it.
  EXPECT_EQ(a1->expressions.count(renamed), 1u);
  EXPECT_EQ(a1->expressions.count(split_on), 0u);
}

// Costs are stored per action, so after a split the metric must be rebuilt with an entry for each
// variant, written in that variant's own parameters.
TEST_F(EmptyConditionsTest, VariantsCarryTheCostOfTheirSourceAction) {
  auto thing = mf.make_user_type("Thing");
  auto who = param("who", thing);
  auto price = mf.make_fluent("price", integer_type(0, 9), {}, {param("x", thing)});
  parts.user_types = {thing};
  parts.fluents.push_back(price);
  auto a = action("a", {dur_le(10), closed(start_plus(5), end(), app(p))}, {who});
  auto z = changing_action();
  parts.actions = {a, z};
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  auto costs = std::make_shared<model::MinimizeActionCost>();
  // This cost depends on the parameter of the action, while the one of the second action is a
  // plain number that can be carried over as it is.
  costs->add_cost(a, app(price, {ref(who)}));
  costs->add_cost(z, num(2));
  parts.metrics = {costs, makespan};
  auto compiler = compile();
  const auto& metrics = compiler->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  // The makespan metric is passed on as the same object. It was listed second but comes first
  // here, as the rebuilt cost metric is placed at the end.
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  auto rebuilt = std::static_pointer_cast<model::MinimizeActionCost>(metrics[1]);
  EXPECT_NE(rebuilt, costs);
  // The variants a0 and a1 and the one variant of the second action; no entry for a source action
  // is left.
  EXPECT_EQ(rebuilt->costs.size(), 3u);
  const model::VariantList variants = compiler->variants_.variants_of(a).value();
  for (const auto& variant : variants) {
    EXPECT_EQ(rebuilt->costs.at(variant.first), app(price, {ref(variant.first->parameters()[0])}));
  }
  // The name is z1 because the two variants of the first action left the counter at 1.
  EXPECT_EQ(rebuilt->costs.at(compiler->result_problem->actions.at("z1")), num(2));
}

// Without a change the source actions stay in the problem, so the cost must still be found under
// the source action.
TEST_F(EmptyConditionsTest, AnUnchangedProblemKeepsTheSourceCosts) {
  auto a = action("a", {at_start(app(q))});
  parts.actions = {a};
  auto costs = std::make_shared<model::MinimizeActionCost>();
  costs->add_cost(a, num(4));
  parts.metrics = {costs};
  auto compiler = compile();
  const auto& metrics = compiler->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 1u);
  ASSERT_EQ(metrics[0]->kind, model::MINIMIZE_ACTION_COST);
  // A static cast is enough because the kind was checked with an assertion just before.
  auto rebuilt = std::static_pointer_cast<model::MinimizeActionCost>(metrics[0]);
  EXPECT_EQ(rebuilt->costs.size(), 1u);
  EXPECT_EQ(rebuilt->costs.at(a), num(4));
}

TEST_F(EmptyConditionsTest, RefusesWhatItCannotCompile) {
  // Shared by the two cases whose interval has a shape the compiler does not know.
  const std::string shape =
      "InternalError: Durative conditions must have the form: [start + c1, start + c2], "
      "[start + c1, end - c2] or [end - c1, end - c2] with c1>=0 and c2>=0";
  struct Case {
    std::string label;
    // Fills the parts for one case. It runs inside the loop, after the reset, so building it here
    // does not yet touch the parts.
    std::function<void()> prepare;
    std::string error;
  };
  // The refusals cover the form of intervals, the duration constraints, the metrics and the user
  // types. The fluent-bound duration is refused only because its condition starts at start + 2 and
  // therefore asks for a split by numbers.
  const std::vector<Case> cases = {
      {"a subtraction from the start",
       [&] {
         parts.actions = {action("a", {closed(f.make_minus(start(), num(1)), end(), app(p))})};
       },
       shape},
      {"an end-anchored lower bound before a start-anchored upper bound",
       [&] { parts.actions = {action("a", {closed(end_minus(1), start_plus(3), app(p))})}; },
       shape},
      {"a disjunction on the duration",
       [&] {
         parts.actions = {
             action("a", {f.make_or(f.make_equals(dur(), num(3)), f.make_equals(dur(), num(5)))})};
       },
       "InternalError: Duration disjunctions not supported!"},
      {"a duration bound by a fluent, with a threshold",
       [&] {
         parts.actions = {
             action("a", {f.make_equals(dur(), app(level)), closed(start_plus(2), end(), app(p))})};
       },
       "InternalError: Action a needs numbers for its duration to be split by its condition "
       "[(start + 2), end] p, which holds only from some durations on, but (duration == level) "
       "does not bound it by a number"},
      {"a missing cost",
       [&] {
         parts.actions = {action("a", {at_start(app(p))})};
         parts.metrics = {std::make_shared<model::MinimizeActionCost>()};
       },
       "InternalError: The following action does not have a cost: a"},
      {"two cost metrics",
       [&] {
         parts.metrics = {std::make_shared<model::MinimizeActionCost>(),
                          std::make_shared<model::MinimizeActionCost>()};
       },
       "InternalError: Multiple MINIMIZE_ACTION_COST metric"},
      {"a user type with a fluent",
       [&] {
         auto thing = mf.make_user_type("Thing");
         thing->add_fluent(mf.make_fluent("inner", boolean(), {"Thing"}, {}));
         parts.user_types = {thing};
       },
       "InternalError: This phase can be only applied to flattened models!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases set different parts, so leftovers such as the metrics of an earlier case would
    // raise the wrong error. The reset also removes the fluents, which are put back at once.
    parts = ProblemParts();
    parts.fluents = {p, q, r, level};
    c.prepare();
    // The compiler is built outside the checked call, so the error has to come from the
    // computation and not from the construction.
    auto compiler = std::make_shared<EmptyConditionsCompiler>(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { compiler->do_computation(); }), c.error);
    // A refused problem leaves no half-built result behind.
    EXPECT_FALSE(compiler->result_problem);
  }
}

// The counterpart of the refusal above: the same constraint on the duration is accepted here, as
// the start condition holds at any duration and no split is needed. It is then copied as written.
TEST_F(EmptyConditionsTest, ADurationBoundByAFluentPassesWithoutAThreshold) {
  auto a = action("a", {f.make_equals(dur(), app(level)), at_start(app(p))});
  parts.actions = {a, changing_action()};
  auto compiler = compile();
  EXPECT_EQ(sorted_body(*compiler->variants_.variants_of(a).value()[0].first),
            sorted({"(duration == level)", "[start] p"}));
}

TEST_F(EmptyConditionsTest, AUserTypeWithOnlyConstantsIsFlat) {
  auto thing = mf.make_user_type("Thing");
  // A constant inside a user type does not stop the compiler, whereas a fluent inside one is
  // refused as not flattened.
  thing->add_constant(mf.make_constant("weight", integer_type(0, 9), {"Thing"}, {}, {}));
  parts.user_types = {thing};
  parts.actions = {action("a", {at_start(app(p))})};
  auto compiler = compile();
  EXPECT_EQ(compiler->result_problem->user_types.at("Thing"), thing);
}

TEST_F(EmptyConditionsTest, TheRestOfTheProblemIsCarriedOver) {
  auto thing = mf.make_user_type("Thing");
  auto t1 = mf.make_instance("t1", thing);
  auto weight = mf.make_constant("weight", integer_type(0, 9), {}, {}, {});
  parts.user_types = {thing};
  parts.instances = {t1};
  parts.constants = {weight};
  Node* init = at_start(f.make_assign(app(p), truth(true)));
  Node* goal = at_end(app(q));
  parts.expressions = {init, goal};
  // Forces a new problem, as an unchanged one would be the source itself and the comparisons below
  // would show nothing.
  parts.actions = {changing_action()};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(result.fluents.at("p"), p);
  EXPECT_EQ(result.constants.at("weight"), weight);
  EXPECT_EQ(result.all_instances().at("t1"), t1);
  EXPECT_EQ(result.user_types.at("Thing"), thing);
  // Compares the nodes and also their order: the initial value stays in front of the goal.
  EXPECT_EQ(std::vector<Node*>(result.expressions.begin(), result.expressions.end()),
            (std::vector<Node*>{init, goal}));
}

TEST(DurationExpression, RangesBecomeConstraintsOnTheDuration) {
  // This test uses no fixture, so it brings its own environment to own the expressions.
  Environment env;
  struct Case {
    // A value and a flag that makes the bound strict: {2, true} as a lower bound prints as a
    // duration greater than 2.
    Bound<rational> lower;
    Bound<rational> upper;
    std::string text;
  };
  // Equal closed bounds collapse into one equality, but 3 with either side strict stays a pair,
  // even though no duration satisfies it. An upper bound of -1, or a strict one of 0, is left out
  // and only the lower bound remains. A closed upper bound of 0 counts, so [0, 0] gives an
  // equality.
  const std::vector<Case> cases = {
      {{rational(2), false}, {rational(-1), false}, "((duration >= 2.0))"},
      {{rational(2), true}, {rational(5), false}, "((duration > 2.0) and (duration <= 5.0))"},
      {{rational(3), false}, {rational(3), false}, "(duration == 3.0)"},
      {{rational(0), false}, {rational(0), false}, "(duration == 0.0)"},
      {{rational(3), true}, {rational(3), false}, "((duration > 3.0) and (duration <= 3.0))"},
      {{rational(3), false}, {rational(3), true}, "((duration >= 3.0) and (duration < 3.0))"},
      {{rational(1), false}, {rational(0), true}, "((duration >= 1.0))"},
  };
  for (const Case& c : cases) {
    std::ostringstream printed;
    printed << print_expression{
        update_duration_expression(env.expression_factory, c.lower, c.upper)};
    EXPECT_EQ(printed.str(), c.text);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
