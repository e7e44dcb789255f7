/*
 * Builds a small problem of two doors and checks which conditions StaticFacts refutes from start
 * values, and which targets it counts as assigned. The fixture's constructor fills `parts`; a test
 * may change them, and facts() then makes a problem from them and derives the facts under one of
 * two rules for the timing of conditions. Some tests put single statements to denies(), one
 * compares assigned_fluents() over several problems, and two call collect_assigned() on wide
 * conjunctions. Targets are compared as node pointers, so the tests rely on the factory giving one
 * node for equal expressions.
 */
#include "compilers/grounding/static_facts.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "compilers/compiler_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::StaticFacts;
using Conditions = StaticFacts::Conditions;

// Doors (static: only the start values set them) and lamps (an action
// switches them); one door's start value is set twice.
class StaticFactsTest : public CompilerTest {
 protected:
  StaticFactsTest() {
    auto d = param("d", door_type);
    auto l = param("l", door_type);
    // The action only reads `open`, so that fluent stays static. Its effect targets lamp(l), which
    // holds a parameter and is no ground node, so assigned_fluents() has to name the whole lamp
    // fluent.
    switch_on = mf.make_action("switch_on", {}, false, {l},
                               {at_start(app(open, {ref(l)})),
                                at_end(f.make_assign(app(lamp, {ref(l)}), truth(true)))},
                               {});
    parts.user_types = {door_type};
    parts.instances = {d1, d2};
    parts.fluents = {open, lamp, count};
    parts.actions = {switch_on};
    // The order matters: open(d1) is set to false and then to true, and the later value stands.
    // The tests therefore start from open(d1) true and open(d2) false.
    parts.expressions = {at_start(f.make_assign(app(open, {ref(d1)}), truth(false))),
                         at_start(f.make_assign(app(open, {ref(d2)}), truth(false))),
                         at_start(f.make_assign(app(open, {ref(d1)}), truth(true))),
                         at_start(f.make_assign(app(lamp, {ref(d1)}), truth(false))),
                         at_start(f.make_assign(app(lamp, {ref(d2)}), truth(false))),
                         at_start(f.make_assign(app(count), num(0)))};
  }

  // Reads `parts` at each call, so a test must change them before calling this; facts made earlier
  // don't follow a later change.
  StaticFacts facts(Conditions which) { return StaticFacts(f, *parts.make(mf), which); }

  Node* timed(Node* interval, Node* body) { return f.make_temporal_expression(interval, body); }

  // Members are initialised in the order they are declared, so door_type has to stay ahead of the
  // instances and fluents that use it. All of these are ready when the constructor body runs.
  std::shared_ptr<UserTypeImpl> door_type = mf.make_user_type("door");
  std::shared_ptr<InstanceImpl> d1 = mf.make_instance("d1", door_type);
  std::shared_ptr<InstanceImpl> d2 = mf.make_instance("d2", door_type);
  std::shared_ptr<FluentImpl> open = mf.make_fluent("open", boolean(), {}, {param("d", door_type)});
  std::shared_ptr<FluentImpl> lamp = mf.make_fluent("lamp", boolean(), {}, {param("d", door_type)});
  std::shared_ptr<FluentImpl> count = mf.make_fluent("count", integer_type(0, 9), {}, {});
  std::shared_ptr<ActionImpl> switch_on;
  ProblemParts parts;
};

TEST_F(StaticFactsTest, ConditionsAgainstTheStartValueOfAnUnassignedFluentAreDenied) {
  StaticFacts any = facts(Conditions::ANY);
  Node* open_d1 = app(open, {ref(d1)});  // true: the later start value stands
  Node* open_d2 = app(open, {ref(d2)});
  struct Case {
    Node* statement;
    bool denied;
  };
  // A literal is denied when it contradicts a static value, and a conjunction when one of its
  // operands does: `lamp(d1) and open(d2)` is denied through open(d2), although nothing is known
  // of the lamp.
  const Case cases[] = {
      {at_start(open_d2), true},
      {at_start(open_d1), false},
      {at_start(f.make_not(open_d1)), true},
      {at_start(f.make_not(open_d2)), false},
      {at_end(f.make_and({app(lamp, {ref(d1)}), open_d2})), true},
      {at_end(f.make_and({open_d1, f.make_not(open_d2)})), false},
      // Not a literal: left to the planners.
      {at_start(f.make_or({open_d2, open_d2, app(lamp, {ref(d2)})})), false},
      // The lamps are switched by an action, the count is no boolean fact.
      {at_start(app(lamp, {ref(d2)})), false},
      {at_start(f.make_equals(app(count), num(3))), false},
      // Not conditions: an effect, and a statement without a time.
      {at_start(f.make_assign(open_d2, truth(true))), false},
      {at_start(f.make_and({f.make_not(open_d1), f.make_assign(app(lamp, {ref(d1)}), truth(true))})),
       false},
      {open_d2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(any.denies(c.statement), c.denied) << text(c.statement);
  EXPECT_FALSE(any.empty());
}

TEST_F(StaticFactsTest, AtOpeningOnlyConditionsTestedWhenTheActionStartsCount) {
  StaticFacts opening = facts(Conditions::AT_OPENING);
  StaticFacts any = facts(Conditions::ANY);
  // open(d2) starts false, so requiring it contradicts the facts in each case below, and only the
  // timing can change the answer.
  Node* closed = app(open, {ref(d2)});
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  struct Case {
    Node* statement;
    bool at_opening;
  };
  // AT_OPENING counts a condition whose interval contains the action's start: the start itself,
  // [start, end] and [start, end). Intervals open on the left, the end, and the point one after
  // the start leave the start out, so only ANY denies those.
  const Case cases[] = {
      {at_start(closed), true},
      {timed(f.make_closed_interval(start, end), closed), true},
      {timed(f.make_right_open_interval(start, end), closed), true},
      {timed(f.make_left_open_interval(start, end), closed), false},
      {timed(f.make_open_interval(start, end), closed), false},
      {at_end(closed), false},
      {timed(f.make_point_interval(f.make_plus(start, num(1))), closed), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opening.denies(c.statement), c.at_opening) << text(c.statement);
    EXPECT_TRUE(any.denies(c.statement)) << text(c.statement);
  }
}

TEST_F(StaticFactsTest, AFluentAssignedByATimedEffectOrASimulatedEffectIsNotStatic) {
  // The condition is on d2 while both effects below assign d1: one assignment to any door takes
  // the whole fluent out of the static ones.
  Node* closed = at_start(app(open, {ref(d2)}));
  parts.expressions.push_back(timed(f.make_point_interval(num(5)),
                                    f.make_assign(app(open, {ref(d1)}), truth(false))));
  EXPECT_FALSE(facts(Conditions::ANY).denies(closed));

  // Takes the timed effect out again, so that the simulated effect alone has to make `open`
  // non-static in the second half.
  parts.expressions.pop_back();
  auto effect = std::make_shared<model::SimulatedEffectImpl>();
  effect->timing = f.make_end_anchor();
  effect->fluents = {app(open, {ref(d1)})};
  parts.actions = {mf.make_action("push", {}, false, {}, {}, {effect})};
  EXPECT_FALSE(facts(Conditions::ANY).denies(closed));
}

// What a search state's layout keeps once is what nothing of this lists:
// ground targets by reference, targets with evaluated arguments by fluent,
// and start values (the layout's own values) not at all.
TEST_F(StaticFactsTest, AssignedFluentsAreWhatEffectsAssignAfterTheStart) {
  Node* open_d1 = app(open, {ref(d1)});
  Node* open_d2 = app(open, {ref(d2)});
  auto simulated = std::make_shared<model::SimulatedEffectImpl>();
  simulated->timing = f.make_end_anchor();
  simulated->fluents = {open_d2};
  struct Case {
    const char* what;
    std::vector<Node*> expressions;
    std::vector<std::shared_ptr<ActionImpl>> actions;
    std::unordered_set<Node*> references;
    std::unordered_set<const FluentImpl*> fluents;
    bool simulated;
  };
  // lamp is listed wherever switch_on takes part, because its target has a parameter. The same
  // assignment to open(d1) adds nothing at time 0 but adds the reference at time 5. The last two
  // cases replace switch_on, so their fluents are empty.
  const Case cases[] = {
      {"start values only", {}, {switch_on}, {}, {lamp.get()}, false},
      {"a value at time 0 is a start value",
       {timed(f.make_point_interval(num(0)), f.make_assign(open_d1, truth(true)))},
       {switch_on},
       {},
       {lamp.get()},
       false},
      {"a timed effect",
       {timed(f.make_point_interval(num(5)), f.make_assign(open_d1, truth(true)))},
       {switch_on},
       {open_d1},
       {lamp.get()},
       false},
      {"a ground action and a timed effect at the end",
       {at_end(f.make_assign(app(count), num(3)))},
       {mf.make_action("close", {}, false, {}, {at_end(f.make_assign(open_d2, truth(false)))},
                       {})},
       {open_d2, app(count)},
       {},
       false},
      {"a simulated effect",
       {},
       {mf.make_action("push", {}, false, {}, {}, {simulated})},
       {open_d2},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps its expressions from reaching the next one. They are added
    // to the fixture's start values, whereas the case's actions replace the fixture's.
    ProblemParts with = parts;
    with.expressions.insert(with.expressions.end(), c.expressions.begin(), c.expressions.end());
    with.actions = c.actions;
    const AssignedFluents found = StaticFacts::assigned_fluents(f, *with.make(mf));
    EXPECT_EQ(found.references, c.references);
    EXPECT_EQ(found.fluents, c.fluents);
    EXPECT_EQ(found.simulated, c.simulated);
  }
}

TEST_F(StaticFactsTest, WithoutStartValuesNothingIsDenied) {
  // lamp(d1) has a start value, but switch_on assigns the lamps, so no fact is left. open(d2) now
  // has no start value, and it is treated as unknown, not as false.
  parts.expressions = {at_start(f.make_assign(app(lamp, {ref(d1)}), truth(false)))};
  StaticFacts any = facts(Conditions::ANY);
  EXPECT_TRUE(any.empty());
  EXPECT_FALSE(any.denies(at_start(app(open, {ref(d2)}))));
}

// Wider than the room for pending nodes kept on the frame: the targets
// beyond it are found too.
TEST_F(StaticFactsTest, EveryAssignedTargetOfAWideStatementIsCollected) {
  // Operands are visited from the back, so this first one is reached last, after the 100
  // equalities that separate it from the other targets.
  std::vector<Node*> parts_of_and = {f.make_assign(app(open, {ref(d2)}), truth(true))};
  for (int i = 0; i < 100; ++i) parts_of_and.push_back(f.make_equals(app(count), num(i)));
  parts_of_and.push_back(f.make_assign(app(lamp, {ref(d1)}), truth(true)));
  parts_of_and.push_back(f.make_increase(app(count), num(1)));
  // An assignment under a negation is collected as well, so the walk must go through `not`.
  parts_of_and.push_back(f.make_not(f.make_assign(app(lamp, {ref(d2)}), truth(false))));
  std::unordered_set<Node*> targets;
  StaticFacts::collect_assigned(f, at_end(f.make_and(parts_of_and)), targets);
  EXPECT_EQ(targets, (std::unordered_set<Node*>{app(open, {ref(d2)}), app(lamp, {ref(d1)}),
                                                app(count), app(lamp, {ref(d2)})}));
  // Inserted last operand first, which a set's order of iteration shows.
  std::unordered_set<Node*> in_order;
  for (Node* target : {app(lamp, {ref(d2)}), app(count), app(lamp, {ref(d1)}),
                       app(open, {ref(d2)})}) {
    in_order.insert(target);
  }
  // The comparison above ignores order, this one doesn't. Iteration of an unordered_set can depend
  // on the order of insertion and on the bucket count, so a reserve() on one side could make these
  // differ while the sets stay equal.
  EXPECT_EQ(std::vector<Node*>(targets.begin(), targets.end()),
            std::vector<Node*>(in_order.begin(), in_order.end()));
}

// The list form gives the targets in the order they are met (last operand
// first), past the room on the frame, and a target assigned twice twice.
TEST_F(StaticFactsTest, TheListOfTargetsKeepsOrderAndRepeats) {
  std::vector<Node*> parts_of_and = {f.make_assign(app(open, {ref(d2)}), truth(true))};
  for (int i = 0; i < 100; ++i) parts_of_and.push_back(f.make_equals(app(count), num(i)));
  parts_of_and.push_back(f.make_increase(app(count), num(1)));
  parts_of_and.push_back(f.make_decrease(app(count), num(2)));
  parts_of_and.push_back(f.make_not(f.make_assign(app(lamp, {ref(d2)}), truth(false))));
  // The list starts with an entry of its own, which must still be in front afterwards:
  // collect_assigned() appends and doesn't clear.
  std::vector<Node*> targets = {app(lamp, {ref(d1)})};
  StaticFacts::collect_assigned(f, at_end(f.make_and(parts_of_and)), targets);
  // After the entry that was there come lamp(d2), count for the decrease, count for the increase
  // and, past the equalities, open(d2). The 100 equalities only read count and add nothing.
  EXPECT_EQ(targets, (std::vector<Node*>{app(lamp, {ref(d1)}), app(lamp, {ref(d2)}), app(count),
                                         app(count), app(open, {ref(d2)})}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
