/*
 * Checks a compiler that splits an action wherever its duration decides the order of its time
 * points. A point at start + s and one at end - e coincide when the duration is s + e; each such
 * breakpoint within the bounds gets a variant of its own, and so does each open range around it.
 * The cases put actions into the shared parts, compile them and read the variants in duration
 * order, each paired with a stored guard. That guard selects the variant when a plan is mapped
 * forward, while a guard in the variant's body also holds the action's own duration bounds.
 * Actions without a relevant breakpoint stay the same object, and mapping back leads from a
 * variant to its source.
 */
#include "compilers/features/partial_order_compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "compilers/variant_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::PartialOrderCompiler;

// Holds the helpers that compile the parts and turn variants and plans into text. The parts are
// shared by everything within one case, so a loop over several problems has to overwrite whatever
// the previous round set.
class PartialOrderTest : public VariantTest {
 protected:
  PartialOrderTest() { parts.fluents = {p, q, r, level}; }

  // Makes a new problem from the current parts at each call, so a case can change them and compile
  // again. The variants can be read only after do_computation.
  std::shared_ptr<PartialOrderCompiler> compile() {
    auto compiler = std::make_shared<PartialOrderCompiler>(parts.make(mf));
    compiler->do_computation();
    return compiler;
  }
  // Compiles the parts and gives the variants of `a`; the compiler stays in
  // `compiled` for what else a case reads of it.
  model::VariantList variants_after_compiling(const std::shared_ptr<ActionImpl>& a) {
    compiled = compile();
    return compiled->variants_.variants_of(a).value();
  }
  // The guards of the variants, or none where `a` was kept whole (its own
  // one variant, under no guard).
  static std::vector<std::string> split_guards(const model::VariantList& variants,
                                               const std::shared_ptr<ActionImpl>& a) {
    if (variants.size() == 1 && variants[0].first == a) return {};
    return guards(variants);
  }
  // A reading of the duration from the state is known only at the start, so
  // every variant must keep it.
  static void expect_each_keeps(const model::VariantList& variants, Node* reading) {
    for (const auto& v : variants) {
      const auto& body = v.first->expressions;
      // The search compares node pointers, so the caller must pass the very node it put into the
      // source action.
      EXPECT_NE(std::find(body.begin(), body.end(), reading), body.end()) << v.first->name();
    }
  }
  std::shared_ptr<PartialOrderCompiler> compiled;
  // The guard each variant carries in its body (the last expression made).
  static std::vector<std::string> body_guards(const model::VariantList& variants) {
    std::vector<std::string> result;
    // Taking the last expression needs a body that is not empty. A split variant meets this, since
    // it holds at least its guard; an action kept whole has no guard there to read.
    for (const auto& v : variants) result.push_back(text(*v.first->expressions.rbegin()));
    return result;
  }
  std::shared_ptr<ActionImpl> with_effects(
      const std::string& name, std::vector<Node*> body,
      std::vector<std::shared_ptr<model::SimulatedEffectImpl>> effects) {
    return mf.make_action(name, {}, false, {}, body, effects);
  }
  std::shared_ptr<model::SimulatedEffectImpl> simulated(Node* time, std::vector<Node*> fluents) {
    // Only the time and the assigned fluents are filled in. That is enough for these cases, which
    // look at the effect as a time point and as an assignment.
    auto effect = std::make_shared<model::SimulatedEffectImpl>();
    effect->timing = f.make_point_interval(time);
    effect->fluents = std::move(fluents);
    return effect;
  }
  // The start times of the steps of a plan mapped forward, with their actions.
  std::vector<std::string> forward_actions(const PartialOrderCompiler& compiler,
                                           const std::shared_ptr<ActionImpl>& action,
                                           const std::vector<rational>& durations) {
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    for (std::size_t i = 0; i < durations.size(); ++i) {
      // The start of a step is the index of its duration, which makes it a label in the result: a
      // gap in the numbers, such as "0:a0" followed by "2:a1", means that the step with duration 1
      // in the list had no variant to go to.
      plan->add_step(std::make_shared<TimeTriggeredStep>(rational(static_cast<int>(i)), action,
                                                         std::vector<Node*>{}, durations[i],
                                                         nullptr, nullptr));
    }
    std::vector<std::string> result;
    auto forward = compiler.map_forward(plan);
    for (const auto& entry : forward->steps) {
      for (const auto& s : entry.second) {
        std::ostringstream os;
        os << s->start << ":" << s->action->name();
        result.push_back(os.str());
      }
    }
    return result;
  }

  // Bounds [2, 10], start offsets {0, 4}, end points end - 1 and end.
  std::shared_ptr<ActionImpl> crossing() {
    // The sums of start and end offsets are 0 + 0, 0 + 1, 4 + 0 and 4 + 1. The lower bound 2 rules
    // out 0 and 1, so the breakpoints 4 and 5 remain and give five variants. The last effect
    // mentions the duration in its value, which lets a case see what becomes of such expressions.
    return action("a", {dur_ge(2), dur_le(10), at_start(app(p)),
                        at(start_plus(4), f.make_assign(app(q), truth(true))),
                        at(end_minus(1), app(r)), at_end(f.make_assign(app(level), num(1))),
                        at_start(f.make_assign(app(level), dur()))});
  }
};

TEST_F(PartialOrderTest, AnActionIsSplitAtEveryCrossingOfItsTimePoints) {
  auto a = crossing();
  parts.actions = {a};
  auto compiler = compile();
  const model::VariantList variants = compiler->variants_.variants_of(a).value();
  EXPECT_EQ(variant_names(variants), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
  // Stored guards are wider than those in the bodies: the first leaves out the lower bound 2, and
  // the last ends at 15, the last breakpoint 5 plus the upper bound 10. The body guards below keep
  // to [2, 10].
  EXPECT_EQ(guards(variants),
            (std::vector<std::string>{
                "(duration < 4.0)", "(duration == 4.0)", "((duration > 4.0) and (duration < 5.0))",
                "(duration == 5.0)", "((duration > 5.0) and (duration < 15.0))"}));
  EXPECT_EQ(
      body_guards(variants),
      (std::vector<std::string>{"((duration >= 2.0) and (duration < 4.0))", "(duration == 4.0)",
                                "((duration > 4.0) and (duration < 5.0))", "(duration == 5.0)",
                                "((duration > 5.0) and (duration <= 10.0))"}));
  // The point variants store the very guard of their body.
  EXPECT_EQ(variants[1].second, *variants[1].first->expressions.rbegin());
  // Everything that mentions the duration gives way to the guard.
  EXPECT_EQ(sorted_body(*variants[4].first),
            sorted({"[start] p", "[(start + 4)] (q := true)", "[(end - 1)] r", "[end] (level := 1)",
                    "((duration > 5.0) and (duration <= 10.0))"}));
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(names(result.actions), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
  // The way back is recorded for actions of the result only. Since a was replaced by its variants,
  // asking for the source of a itself gives null.
  for (const auto& v : variants) EXPECT_EQ(compiler->variants_.source_of(v.first), a);
  EXPECT_EQ(compiler->variants_.source_of(a), nullptr);
}

TEST_F(PartialOrderTest, ActionsWithoutCrossingsAreKept) {
  struct Case {
    std::string label;
    std::vector<Node*> body;
  };
  // A breakpoint outside the bounds splits nothing: with [5, 8], start + 1 meets end - 3 at 4,
  // below the range. In the case of the nearest crossing, 9 + 1 = 10 lies 8 past the lower bound
  // 2, which equals the upper bound. In the last case the statement at the bare time 2 is not
  // taken as an offset from the start; if it were, it would meet end - 1 at 3, inside [2, 5], and
  // split the action.
  const std::vector<Case> cases = {
      {"points off the end only, after the start over the whole range",
       {dur_ge(3), dur_le(5), at_start(app(p)), at_end(app(q)), at(end_minus(2), app(r))}},
      {"points off the start only, before the end over the whole range",
       {dur_ge(3), dur_le(5), at(start_plus(2), app(p)), at_end(app(q))}},
      {"points off one anchor, one duration", {dur_is(1), at(start_plus(2), app(p)), at_end(app(q))}},
      {"points off one anchor, a step of 0", {dur_le(0), at(start_plus(2), app(p)), at_end(app(q))}},
      {"no crossing past the lower bound, no upper bound",
       {dur_ge(4), at_start(app(p)), at(start_plus(2), app(q)), at(end_minus(1), app(r))}},
      {"a lower bound above the upper",
       {dur_ge(5), dur_le(3), at(start_plus(2), app(p)), at(end_minus(1), app(q))}},
      {"no crossing within the bounds",
       {dur_ge(5), dur_le(8), at(start_plus(1), app(p)), at(end_minus(3), app(q))}},
      {"the nearest crossing exactly the upper bound away",
       {dur_ge(2), dur_le(8), at(start_plus(9), app(p)), at(end_minus(1), app(q))}},
      {"an interval and a bare time point",
       {dur_ge(2), dur_le(5), closed(start(), end(), app(p)), at(num(2), app(q)),
        at(end_minus(1), app(r))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", c.body);
    parts.actions = {a};
    auto compiler = compile();
    // An action kept whole is its own single variant under the guard true, and the same object
    // stands in the result. Plan mapping can thus treat kept and split actions alike.
    EXPECT_EQ(compiler->result_problem->actions.at("a"), a);
    EXPECT_EQ(compiler->variants_.source_of(a), a);
    ASSERT_EQ(compiler->variants_.variants_of(a).value().size(), 1u);
    EXPECT_EQ(compiler->variants_.variants_of(a).value()[0].first, a);
    EXPECT_EQ(compiler->variants_.variants_of(a).value()[0].second, truth(true));
  }
}

// Without an upper bound the last variant takes every duration past the
// last crossing; points off one anchor cross the other anchor itself.
TEST_F(PartialOrderTest, ActionsWithoutAnUpperBoundOrWithPointsOffOneAnchorAreSplit) {
  // An empty list of guards stands for an action that is kept whole.
  struct Case {
    std::string label;
    std::vector<Node*> body;
    std::vector<std::string> guards;
    std::vector<std::string> body_guards;
  };
  // With no upper bound the last range stays open, and its body guard is a conjunction of one
  // member, hence the doubled parentheses. Where dur_le(5) is the only bound, the points at the
  // start and the end also meet at 0, which becomes a variant of its own; with no duration stated,
  // 0 stays in the first range. The upper limit 7 is again the last breakpoint 2 plus the bound 5.
  const std::vector<Case> cases = {
      {"a lower bound only",
       {dur_ge(1), at(start_plus(2), app(p)), at(end_minus(1), app(q))},
       {"(duration < 3.0)", "(duration == 3.0)", "(duration > 3.0)"},
       {"((duration >= 1.0) and (duration < 3.0))", "(duration == 3.0)", "((duration > 3.0))"}},
      {"no duration stated",
       {at_start(app(p)), at(start_plus(1), app(q)), at(end_minus(1), app(r))},
       {"(duration < 1.0)", "(duration == 1.0)", "((duration > 1.0) and (duration < 2.0))",
        "(duration == 2.0)", "(duration > 2.0)"},
       {"((duration >= 0.0) and (duration < 1.0))", "(duration == 1.0)",
        "((duration > 1.0) and (duration < 2.0))", "(duration == 2.0)", "((duration > 2.0))"}},
      {"points off the end only",
       {dur_le(5), at_start(app(p)), at_end(app(q)), at(end_minus(2), app(r))},
       {"(duration == 0.0)", "((duration > 0.0) and (duration < 2.0))", "(duration == 2.0)",
        "((duration > 2.0) and (duration < 7.0))"},
       {"(duration == 0.0)", "((duration > 0.0) and (duration < 2.0))", "(duration == 2.0)",
        "((duration > 2.0) and (duration <= 5.0))"}},
      {"points off the start only, no duration stated",
       {at(start_plus(2), app(p)), at_end(app(q))},
       {"(duration < 2.0)", "(duration == 2.0)", "(duration > 2.0)"},
       {"((duration >= 0.0) and (duration < 2.0))", "(duration == 2.0)", "((duration > 2.0))"}},
      // Written at a point, a comparison with the duration bounds it all
      // the same.
      {"bounds at the start",
       {at_start(dur_ge(3)), at_start(dur_le(5)), at(start_plus(2), app(p)), at_end(app(q))},
       {}, {}},
      {"bounds at the start, crossed within",
       {at_start(dur_ge(1)), at_start(dur_le(5)), at(start_plus(2), app(p)), at_end(app(q))},
       {"(duration < 2.0)", "(duration == 2.0)", "((duration > 2.0) and (duration < 7.0))"},
       {"((duration >= 1.0) and (duration < 2.0))", "(duration == 2.0)",
        "((duration > 2.0) and (duration <= 5.0))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", c.body);
    parts.actions = {a};
    const model::VariantList variants = variants_after_compiling(a);
    EXPECT_EQ(split_guards(variants, a), c.guards);
    // A kept action has no guard in its body and is still in the result, so neither of the next
    // two checks applies to it.
    if (c.guards.empty()) continue;
    EXPECT_EQ(body_guards(variants), c.body_guards);
    EXPECT_EQ(compiled->result_problem->actions.count("a"), 0u);
  }
}

// A duration read from the state is known only when the action starts: the
// action is split by the numbers written beside the reading, and every
// variant keeps the reading, which its guard narrows.
TEST_F(PartialOrderTest, ADurationReadFromTheStateIsSplitAndKeptInEveryVariant) {
  struct Case {
    std::string label;
    std::vector<Node*> body;
    std::vector<std::string> guards;
  };
  // One node serves all the cases, so that it can be looked up by pointer in each variant.
  Node* reading = f.make_le(dur(), app(level));
  // The reading gives no number for an upper bound, so the last guard stays open in each case. In
  // the third, the points at the start and the end meet at 0, which the written bound 3 rules out,
  // leaving 4 as the only breakpoint.
  const std::vector<Case> cases = {
      {"points off the start only",
       {reading, at(start_plus(2), app(p)), at_end(app(q))},
       {"(duration < 2.0)", "(duration == 2.0)", "(duration > 2.0)"}},
      {"points off both anchors",
       {reading, at_start(app(p)), at(start_plus(1), app(q)), at(end_minus(1), app(r))},
       {"(duration < 1.0)", "(duration == 1.0)", "((duration > 1.0) and (duration < 2.0))",
        "(duration == 2.0)", "(duration > 2.0)"}},
      {"a bound written beside the reading",
       {reading, dur_ge(3), at_start(app(p)), at(start_plus(4), app(q)), at_end(app(r))},
       {"(duration < 4.0)", "(duration == 4.0)", "(duration > 4.0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", c.body);
    parts.actions = {a};
    const model::VariantList variants = variants_after_compiling(a);
    EXPECT_EQ(guards(variants), c.guards);
    EXPECT_EQ(compiled->result_problem->actions.count("a"), 0u);
    expect_each_keeps(variants, reading);
  }
}

// A step of 0 is laid out apart from longer ones: a duration read from the
// state that may give 0 splits its action there, unless its type or the
// start values of fluents nothing assigns rule 0 out.
TEST_F(PartialOrderTest, ADurationReadFromTheStateThatMayBeZeroIsSplitAtZero) {
  struct Case {
    std::string label;
    Node* reading;
    std::vector<Node*> problem;
    bool assigned;
    std::vector<std::string> guards;
  };
  Node* from_level = f.make_assign(dur(), app(level));
  Node* level_is_3 = at_start(f.make_assign(app(level), num(3)));
  // The fluent alone may be 0, but one more than it is at least 1, so that action is kept. A start
  // value settles the matter only while nothing assigns the fluent: 3 rules 0 out, 0 does not, and
  // once another action assigns it the start value no longer counts. A comparison with the fluent,
  // as opposed to an assignment from it, is not split at 0.
  const std::vector<Case> cases = {
      {"a fluent from 0 to 9", from_level, {}, false, {"(duration == 0.0)", "(duration > 0.0)"}},
      {"one more than such a fluent", f.make_assign(dur(), f.make_plus(app(level), num(1))), {},
       false, {}},
      {"a fluent nothing assigns, 3 at the start", from_level, {level_is_3}, false, {}},
      {"a fluent nothing assigns, 0 at the start", from_level,
       {at_start(f.make_assign(app(level), num(0)))}, false,
       {"(duration == 0.0)", "(duration > 0.0)"}},
      {"a fluent another action assigns, 3 at the start", from_level, {level_is_3}, true,
       {"(duration == 0.0)", "(duration > 0.0)"}},
      {"a range up to the fluent", f.make_le(dur(), app(level)), {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", {c.reading, at_start(app(p)), at_end(app(q))});
    parts.actions = {a};
    if (c.assigned) {
      // The assigned value is 5, not 0, and the split at 0 still comes back: that the fluent is
      // assigned at all is enough to set its start value aside.
      parts.actions.push_back(
          action("b", {dur_is(1), at_end(f.make_assign(app(level), num(5)))}));
    }
    // Set in every round, also to an empty list, so that a start value from one case cannot decide
    // the next.
    parts.expressions = c.problem;
    const model::VariantList variants = variants_after_compiling(a);
    EXPECT_EQ(split_guards(variants, a), c.guards);
    // Holds for kept actions as well, since such an action is its own variant and contains the
    // reading from the start.
    expect_each_keeps(variants, c.reading);
  }
}

// Statements met before are not read again, yet an action is judged on the
// points of all of them together, and of its simulated effects.
TEST_F(PartialOrderTest, AnActionOfStatementsMetBeforeIsJudgedOnAllOfThem) {
  // These nodes are shared between the actions, so by the time the last action is reached its
  // statements have already been met in a and b. Neither of those has points on both sides, and
  // both are kept.
  Node* bound = dur_le(10);
  Node* after_start = at(start_plus(4), app(p));
  Node* before_end = at(end_minus(1), app(q));
  struct Case {
    std::string label;
    std::shared_ptr<ActionImpl> last;
    std::size_t variants;
  };
  // In c, start + 4 meets end - 1 at 5, within the bound 10, which gives the ranges below and
  // above 5 and the point itself. The simulated effect of e assigns no fluent and still supplies
  // the point before the end.
  const std::vector<Case> cases = {
      {"points on both sides, each met in another kept action",
       action("c", {bound, after_start, before_end}), 3},
      {"points after the start only", action("d", {bound, after_start}), 1},
      {"a point before the end from a simulated effect",
       with_effects("e", {bound, after_start}, {simulated(end_minus(1), {})}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = action("a", {bound, after_start});
    auto b = action("b", {bound, before_end});
    parts.actions = {a, b, c.last};
    auto compiler = compile();
    const auto& result = *compiler->result_problem;
    EXPECT_EQ(result.actions.at("a"), a);
    EXPECT_EQ(result.actions.at("b"), b);
    EXPECT_EQ(compiler->variants_.variants_of(c.last).value().size(), c.variants);
    EXPECT_EQ(result.actions.count(c.last->name()), c.variants == 1 ? 1u : 0u);
  }
}

TEST_F(PartialOrderTest, ABreakpointAtTheLowerBoundIsAVariantOfItsOwn) {
  struct Case {
    Node* lower;
    std::vector<std::string> guards;
  };
  // The points meet at 0 + 1 = 1 and 1 + 1 = 2. A lower bound that includes 1 makes it a point
  // variant with no range below it; a strict one excludes 1, and the first variant is the open
  // range up to 2. The stored upper limit 5 is 2 plus the bound 3.
  const std::vector<Case> cases = {
      {dur_ge(1),
       {"(duration == 1.0)", "((duration > 1.0) and (duration < 2.0))", "(duration == 2.0)",
        "((duration > 2.0) and (duration < 5.0))"}},
      {dur_gt(1),
       {"((duration > 1.0) and (duration < 2.0))", "(duration == 2.0)",
        "((duration > 2.0) and (duration < 5.0))"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.lower));
    auto a = action("a", {c.lower, dur_le(3), at_start(app(p)), at(start_plus(1), app(q)),
                          at(end_minus(1), app(r))});
    parts.actions = {a};
    auto compiler = compile();
    EXPECT_EQ(guards(compiler->variants_.variants_of(a).value()), c.guards);
    EXPECT_EQ(text(*compiler->variants_.variants_of(a).value().back().first->expressions.rbegin()),
              "((duration > 2.0) and (duration <= 3.0))");
  }
}

TEST_F(PartialOrderTest, AssignmentsMeetingAtABreakpointSuppressItsVariant) {
  // At the duration 5 both effects would assign level at the same moment, one the value 1 and the
  // other 2. That point gets no variant, while the ranges on either side, where the assignments
  // come one after the other, remain.
  auto a = action("a", {dur_ge(4), dur_le(6), at(start_plus(3), f.make_assign(app(level), num(1))),
                        at(end_minus(2), f.make_assign(app(level), num(2)))});
  parts.actions = {a};
  auto compiler = compile();
  EXPECT_EQ(
      guards(compiler->variants_.variants_of(a).value()),
      (std::vector<std::string>{"(duration < 5.0)", "((duration > 5.0) and (duration < 11.0))"}));
  EXPECT_EQ(body_guards(compiler->variants_.variants_of(a).value()),
            (std::vector<std::string>{"((duration >= 4.0) and (duration < 5.0))",
                                      "((duration > 5.0) and (duration <= 6.0))"}));
  // No variant takes a step lasting exactly 5; the stored ranges, not
  // narrowed by the bounds, take 3 and 10.
  EXPECT_EQ(forward_actions(*compiler, a,
                            {rational(9) / rational(2), rational(5), rational(11) / rational(2),
                             rational(3), rational(10), rational(11)}),
            (std::vector<std::string>{"0:a0", "2:a1", "3:a0", "4:a1"}));
}

TEST_F(PartialOrderTest, SimulatedEffectsCountAsTimePointsAndAssignments) {
  // Without its simulated effect at time 3 the action has no start offset
  // after its start and would be kept.
  auto a =
      with_effects("a", {dur_ge(4), dur_le(6), at(end_minus(2), f.make_assign(app(level), num(2)))},
                   {simulated(num(3), {app(level)})});
  // The effect at 3 and the assignment at end - 2 meet at 5, and both write level, so the point
  // variant is suppressed just as for two ordinary assignments.
  parts.actions = {a};
  auto compiler = compile();
  EXPECT_EQ(
      guards(compiler->variants_.variants_of(a).value()),
      (std::vector<std::string>{"(duration < 5.0)", "((duration > 5.0) and (duration < 11.0))"}));
  // The variant carries the simulated effects of the source action over as they are.
  EXPECT_EQ(compiler->variants_.variants_of(a).value()[0].first->simulated_effects(),
            a->simulated_effects());

  // The breakpoint is again 3 + 2 = 5, but here a condition meets the assignment of the simulated
  // effect. Only one side writes, so the variant for exactly 5 stays.
  auto b = with_effects("b", {dur_ge(4), dur_le(6), at(start_plus(3), app(p))},
                        {simulated(end_minus(2), {app(level)})});
  parts.actions = {b};
  compiler = compile();
  EXPECT_EQ(guards(compiler->variants_.variants_of(b).value()),
            (std::vector<std::string>{"(duration < 5.0)", "(duration == 5.0)",
                                      "((duration > 5.0) and (duration < 11.0))"}));
}

// A point after the end (end + 1) meets a point after the start (start + 5)
// at the duration 4, whether it is a statement's or a simulated effect's.
TEST_F(PartialOrderTest, APointAfterTheEndCrossesThePointsAfterTheStart) {
  // A point after the end counts as a negative offset before it: 5 - 1 = 4. In a the statement at
  // this point is a condition, and in b only the simulated effect assigns, so the variant for
  // exactly 4 is not suppressed in either.
  Node* after_end = f.make_plus(end(), num(1));
  auto a = action("a", {dur_ge(1), dur_le(6), at(start_plus(5), f.make_assign(app(q), truth(true))),
                        at(after_end, app(r))});
  auto b = with_effects("b", {dur_ge(1), dur_le(6), at(start_plus(5), app(p))},
                        {simulated(after_end, {app(level)})});
  // The upper limit 10 is the breakpoint 4 plus the upper bound 6.
  std::vector<std::string> const crossing_at_four = {"(duration < 4.0)", "(duration == 4.0)",
                                                     "((duration > 4.0) and (duration < 10.0))"};
  for (auto const& action : {a, b}) {
    SCOPED_TRACE(action->name());
    parts.actions = {action};
    auto compiler = compile();
    EXPECT_EQ(guards(compiler->variants_.variants_of(action).value()), crossing_at_four);
  }
}

// Every action kept whole: the result is the source problem itself, as
// interning the same tables again would give. Splitting or dropping an
// action makes a new problem.
TEST_F(PartialOrderTest, AProblemOfWholeActionsIsTheSourceItself) {
  // Both points are measured from the start and nothing is placed relative to the end, so their
  // order never depends on the duration.
  auto whole = action("w", {at_start(app(p)), at(start_plus(4), app(q))});
  // The bounds ask for more than 3 and at most 3, which no duration meets. The breakpoint 4 still
  // has the action split, and then none of its variants is admissible, so it leaves no entry
  // behind.
  auto dropped = action("d", {dur_gt(3), dur_le(3), at_start(app(p)), at(start_plus(4), app(q)),
                              at(end_minus(1), app(r))});
  // Dropped after the whole action in the table's order.
  auto dropped_last = action("z", {dur_gt(3), dur_le(3), at_start(app(p)),
                                   at(start_plus(4), app(q)), at(end_minus(1), app(r))});
  struct Case {
    std::vector<std::shared_ptr<ActionImpl>> actions;
    bool same;
    std::size_t entries;
  };
  // The second problem holds the whole action and the five variants, six entries in all. The last
  // two place the dropped action before and after the whole one, so that the result must be a new
  // problem whichever of them is handled first.
  for (const Case& c :
       {Case{{whole}, true, 1}, Case{{whole, crossing()}, false, 6},
        Case{{whole, dropped}, false, 1}, Case{{whole, dropped_last}, false, 1}}) {
    parts.actions = c.actions;
    auto source = parts.make(mf);
    PartialOrderCompiler compiler(source);
    compiler.do_computation();
    // Compares pointers: an equal copy of the source would not do.
    EXPECT_EQ(compiler.result_problem == source, c.same) << c.actions.size();
    EXPECT_EQ(compiler.result_problem->actions.count("w"), 1u);
    EXPECT_EQ(compiler.result_problem->actions.size(), c.entries) << c.actions.size();
  }
}

TEST_F(PartialOrderTest, ASplitActionWithoutAnyAdmissibleVariantDisappears) {
  auto a = action("a", {dur_gt(3), dur_le(3), at_start(app(p)), at(start_plus(4), app(q)),
                        at(end_minus(1), app(r))});
  parts.actions = {a};
  auto compiler = compile();
  // The list is present but empty, which differs from an action the compiler has no record of.
  // Mapping the action forward accordingly offers no candidates.
  EXPECT_TRUE(compiler->variants_.variants_of(a).value().empty());
  EXPECT_TRUE(compiler->result_problem->actions.empty());
  EXPECT_TRUE(compiler->map_forward(nullptr, a, {}).empty());
}

TEST_F(PartialOrderTest, VariantsShareOneCounterAndCopyPlainExpressions) {
  auto thing = mf.make_user_type("Thing");
  auto who = param("who", thing);
  parts.user_types = {thing};
  // An expression without any time or duration, so the split has no reason to change it and each
  // variant of b should hold it once.
  Node* plain = f.make_not(app(p));
  auto a = crossing();
  auto b = action(
      "b", {dur_ge(4), dur_le(6), plain, at(start_plus(3), app(q)), at(end_minus(2), app(r))},
      {who});
  auto c = action("c", {at_start(app(p))});
  auto costs = std::make_shared<model::MinimizeActionCost>();
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  costs->add_cost(a, num(1));
  // The cost of b refers to its parameter, which makes it sensitive to the variants having
  // parameters of their own.
  costs->add_cost(b, f.make_plus(num(2), ref(who)));
  costs->add_cost(c, num(3));
  parts.metrics = {makespan, costs};
  parts.actions = {a, b, c};
  auto compiler = compile();
  const model::VariantList bs = compiler->variants_.variants_of(b).value();
  // The numbers go on from 4, where the variants of a stopped, and not from 0. The name b4 is free
  // even though a4 exists.
  EXPECT_EQ(variant_names(bs), (std::vector<std::string>{"b4", "b5", "b6"}));
  const auto& metrics = compiler->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  // A metric that does not mention actions is passed on as the same object and keeps its place.
  // The cost metric has to be built anew, because its entries are keyed by action.
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  auto rebuilt = std::static_pointer_cast<model::MinimizeActionCost>(metrics[1]);
  // Five variants of a, three of b and the kept action c.
  EXPECT_EQ(rebuilt->costs.size(), 9u);
  EXPECT_EQ(rebuilt->costs.at(c), num(3));
  for (const auto& v : bs) {
    EXPECT_EQ(v.first->expressions.count(plain), 1u);
    ASSERT_EQ(v.first->parameters().size(), 1u);
    // Each variant has a new parameter in place of who. The cost has to be rewritten to refer to
    // it; with the old reference it would name a parameter the variant does not have.
    EXPECT_NE(v.first->parameters()[0], who);
    EXPECT_EQ(rebuilt->costs.at(v.first), f.make_plus(num(2), ref(v.first->parameters()[0])));
  }
}

TEST_F(PartialOrderTest, RefusesWhatItCannotCompile) {
  struct Case {
    std::string label;
    std::function<void()> prepare;
    std::string error;
  };
  // The zero upper bound is refused here because the action has points off both anchors; with
  // points off one anchor only, as in the kept actions above, the same bound is accepted. The cost
  // is required even for an action that is not split.
  const std::vector<Case> cases = {
      {"a zero upper bound",
       [&] {
         parts.actions = {
             action("a", {dur_le(0), at(start_plus(1), app(p)), at(end_minus(1), app(q))})};
       },
       "InternalError: Zero-duration action not allowed!"},
      {"a missing cost of a kept action",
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
       "InternalError: Multiple MINIMIZE_ACTION_COST metrics"},
      {"a user type with an action",
       [&] {
         auto thing = mf.make_user_type("Thing");
         thing->add_action(mf.make_action("inner", {"Thing"}, false, {}, {}, {}));
         parts.user_types = {thing};
       },
       "InternalError: This phase can be only applied to flattened models!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the actions, metrics and user types of the previous case, which could otherwise raise
    // their own error first. The fluents are set by the constructor only once and so have to be
    // put back by hand.
    parts = ProblemParts();
    parts.fluents = {p, q, r, level};
    c.prepare();
    auto compiler = std::make_shared<PartialOrderCompiler>(parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { compiler->do_computation(); }), c.error);
    // A refusal leaves no partial result behind.
    EXPECT_FALSE(compiler->result_problem);
  }
}

TEST_F(PartialOrderTest, ATimePointThatIsNotANumberIsRefused) {
  // The offset from the start is a fluent, so no breakpoint can be computed from it. The error is
  // of another type than the refusals above, which is why it has a case of its own.
  parts.actions = {action("a", {at(f.make_plus(start(), app(level)), app(p))})};
  auto compiler = std::make_shared<PartialOrderCompiler>(parts.make(mf));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { compiler->do_computation(); }),
            "InvalidParameterError: An integer constant was expected");
}

// A variant never takes the name of a kept action (or of any other name of
// the problem): the counter moves on.
TEST_F(PartialOrderTest, AVariantAvoidsTheNameOfAKeptAction) {
  auto a = crossing();
  auto kept = action("a0", {at_start(app(p))});
  parts.actions = {a, kept};
  auto compiler = compile();
  // The name a0 is taken, so the five variants are numbered from 1 to 5 and none is lost. The kept
  // action stays under its name as the same object.
  EXPECT_EQ(variant_names(compiler->variants_.variants_of(a).value()),
            (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));
  EXPECT_EQ(compiler->result_problem->actions.at("a0"), kept);
}

TEST_F(PartialOrderTest, PlansTravelThroughTheStoredGuards) {
  auto a = crossing();
  auto k = action("k", {at_start(app(p))});
  parts.actions = {a, k};
  auto compiler = compile();
  // The stored guards decide, not the bounds [2, 10]: 1 is below 4 and goes to a0, and 12 is below
  // 15 and goes to a4. At 15 the last guard no longer holds, so the eighth step has no entry in
  // the result.
  EXPECT_EQ(forward_actions(*compiler, a,
                            {rational(2), rational(4), rational(9) / rational(2), rational(5),
                             rational(7), rational(1), rational(12), rational(15)}),
            (std::vector<std::string>{"0:a0", "1:a1", "2:a2", "3:a3", "4:a4", "5:a0", "6:a4"}));
  // The guard of a kept action is true, so its step goes through whatever its duration.
  EXPECT_EQ(forward_actions(*compiler, k, {rational(3)}), std::vector<std::string>{"0:k"});

  const model::VariantList variants = compiler->variants_.variants_of(a).value();
  // With no step given there is no duration to choose by, so every variant is offered in order,
  // each with its stored guard as the condition under which it applies.
  auto candidates = compiler->map_forward(nullptr, a, {});
  ASSERT_EQ(candidates.size(), variants.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    EXPECT_EQ(std::get<1>(candidates[i]), variants[i].first);
    EXPECT_EQ(std::get<3>(candidates[i]), variants[i].second);
  }

  auto pot = std::make_shared<POTPlan>(env);
  // The duration 9/2 lies in the range of this variant, between 4 and 5. It has to come back
  // unchanged, as splitting an action does not alter how long it lasts.
  auto s1 = pot->add_step(0, variants[2].first, {}, rational(9) / rational(2), nullptr, nullptr);
  auto s2 = pot->add_step(1, k, {}, nullptr, nullptr);
  pot->add_precedence(s1, s2);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(pot));
  ASSERT_TRUE(back);
  auto steps = back->steps_by_id();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, a);
  EXPECT_EQ(steps[0]->duration, rational(9) / rational(2));
  EXPECT_EQ(steps[1]->action, k);
  // The precedence between the two compiled steps is carried over to the steps that replace them.
  EXPECT_EQ(back->get_predecessors(steps[1]), POTPlan::StepSet{steps[0]});
  EXPECT_EQ(std::get<1>(compiler->map_back(nullptr, variants[3].first, {})), a);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
