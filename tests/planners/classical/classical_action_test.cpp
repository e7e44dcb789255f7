// The instantaneous view of ground actions: conditions, effects, refusals
// and the predicates an action adds.

#include "planners/classical/classical_action.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "model/types/set.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::SimulatedEffectImpl;

// Shared model for the tests: GoogleTest builds a fresh fixture for each test, and a test then
// makes actions from these fluents and reads them back through view() or refusal(). The members
// are initialised in the order they are declared, so types must stay above the instances and
// fluents made from them.
class ClassicalActionTest : public PlannerTest {
 protected:
  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<UserTypeImpl> place = mf.make_user_type("Place");
  // The initialiser calls a member function while the fixture is still being built. That works
  // because make_subtype() uses only the factory from the base class and place, which is declared
  // just above.
  std::shared_ptr<UserTypeImpl> yard = make_subtype("Yard", place);
  std::shared_ptr<InstanceImpl> hall = mf.make_instance("hall", room);
  std::shared_ptr<InstanceImpl> kitchen = mf.make_instance("kitchen", room);
  // The only instance under place, and it belongs to the subtype. No instance is made of place
  // itself, which the tests with an argument of type place rely on.
  std::shared_ptr<InstanceImpl> lawn = mf.make_instance("lawn", yard);

  std::shared_ptr<FluentImpl> a = mf.make_fluent("a", boolean(), {}, {});
  std::shared_ptr<FluentImpl> b = mf.make_fluent("b", boolean(), {}, {});
  std::shared_ptr<FluentImpl> c = mf.make_fluent("c", boolean(), {}, {});
  std::shared_ptr<FluentImpl> d = mf.make_fluent("d", boolean(), {}, {});
  // Two fluents of the same type, so that one can be assigned the other and the assigned value
  // stays unknown until the state is read.
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", room, {}, {});
  std::shared_ptr<FluentImpl> other = mf.make_fluent("other", room, {}, {});
  // Fluents hold their types weakly.
  std::shared_ptr<TypeBase> small = integer_type(0, 3);
  // Lies strictly inside the range of small, 0 to 3, so a test can tell whether enumerated values
  // come from the type of the assigned value or from that of the fluent.
  std::shared_ptr<TypeBase> pair = integer_type(1, 2);
  // Has no bounds, unlike the two integer types above, so its values cannot be listed.
  std::shared_ptr<TypeBase> integers = mf.make_integer_type();
  std::shared_ptr<FluentImpl> count = mf.make_fluent("count", small, {}, {});
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", pair, {}, {});
  std::shared_ptr<FluentImpl> wild = mf.make_fluent("wild", integers, {}, {});
  std::shared_ptr<FluentImpl> lit = mf.make_fluent("lit", boolean(), {}, {param("s", boolean())});
  std::shared_ptr<FluentImpl> mown = mf.make_fluent("mown", boolean(), {}, {param("p", place)});
  std::shared_ptr<FluentImpl> spot = mf.make_fluent("spot", place, {}, {});

  std::shared_ptr<UserTypeImpl> make_subtype(std::string const& name,
                                             std::shared_ptr<UserTypeImpl> const& base) {
    std::shared_ptr<UserTypeImpl> t = mf.make_user_type(name);
    t->add_base_type(base);
    return t;
  }

  // Builds the problem on the first call and returns the same one afterwards, so all views in a
  // test refer to one problem. A type, instance or fluent added to the fixture must also be added
  // to these lists to become part of it.
  std::shared_ptr<ProblemInstanceImpl> problem() {
    if (!problem_) {
      ProblemParts parts;
      parts.instances = {hall, kitchen, lawn};
      parts.user_types = {room, place, yard};
      parts.fluents = {a, b, c, d, at, other, count, level, wild, lit, mown, spot};
      problem_ = parts.make(mf);
    }
    return problem_;
  }

  // Makes an action with no parameters, since the fourth argument is the parameter list. That
  // makes it ground, as the view requires.
  std::shared_ptr<ActionImpl> action(std::vector<Node*> const& body,
                                     std::vector<std::shared_ptr<SimulatedEffectImpl>> sims = {}) {
    return mf.make_action("act", {}, false, {}, body, sims);
  }
  // Builds the view directly, so an action the view refuses throws here and fails the test. Use
  // refusal() where the error is what is expected.
  ClassicalAction view(std::vector<Node*> const& body,
                       std::vector<std::shared_ptr<SimulatedEffectImpl>> sims = {}) {
    return ClassicalAction(problem(), action(body, std::move(sims)));
  }
  // Gives the error the constructor raises. The action is made before the lambda, so a failure in
  // making it is not taken for a refusal by the view.
  std::string refusal(std::vector<Node*> const& body,
                      std::vector<std::shared_ptr<SimulatedEffectImpl>> sims = {}) {
    std::shared_ptr<ActionImpl> act = action(body, std::move(sims));
    return error_of<InternalError>([&] { ClassicalAction(problem(), act); });
  }
  // Gives a simulated effect at the start of the action. It has no function to run, which is
  // enough here because the tests look only at which fluents it names.
  std::shared_ptr<SimulatedEffectImpl> simulated(std::vector<Node*> fluents) {
    return std::make_shared<SimulatedEffectImpl>(
        SimulatedEffectImpl{f.make_start_anchor(), std::move(fluents), nullptr});
  }

  // The assignment carries no time of its own. Wrap it in at_start(), at_end() or at_time() to
  // place it; left bare, it counts as happening at the start.
  Node* assign(Node* target, Node* value) { return f.make_assign(target, value); }
  // Wraps either a condition or an effect, so both kinds of statement can be put at a point such
  // as start + 1.
  Node* at_time(Node* time, Node* e) {
    return f.make_temporal_expression(f.make_point_interval(time), e);
  }
  Node* inst(std::shared_ptr<InstanceImpl> const& i) { return f.make_instance_reference(i); }
  Node* duration() { return f.make_duration_anchor(); }

  // Turns nodes into sorted texts, so a comparison does not depend on the iteration order of the
  // unordered set. Nodes that print alike collapse into one entry.
  static std::set<std::string> printed(std::unordered_set<Node*> const& nodes) {
    std::set<std::string> result;
    for (Node* n : nodes) result.insert(text(n));
    return result;
  }

  // Null until problem() is first called.
  std::shared_ptr<ProblemInstanceImpl> problem_;
};

// Fixes the neutral answers. With nothing to check, the condition is the constant true and the
// list of disjuncts is empty. Code reading dnf_condition() must take that as always possible,
// although an empty disjunction would in logic be false.
TEST_F(ClassicalActionTest, AnActionWithoutConditionsIsAlwaysPossible) {
  ClassicalAction v = view({at_end(assign(app(a), truth(true)))});
  EXPECT_EQ(v.condition(), truth(true));
  EXPECT_TRUE(v.dnf_condition().empty());
  EXPECT_TRUE(v.conditions().empty());
  EXPECT_TRUE(v.predicates_conditions().empty());
  EXPECT_EQ(v.cost(), 1.0);
}

TEST_F(ClassicalActionTest, OneConditionIsTheConditionItself) {
  Node* condition = f.make_or(app(a), app(b));
  ClassicalAction v = view({at_start(condition)});
  // Compares node addresses, not texts: a lone condition must not be wrapped in a conjunction.
  // Such comparisons work throughout these tests because building the same expression again gives
  // the same node.
  EXPECT_EQ(v.condition(), condition);
  EXPECT_EQ(v.conditions(), std::vector<Node*>{condition});
  ASSERT_EQ(v.dnf_condition().size(), 2u);
  EXPECT_EQ(v.predicates_conditions(), (std::vector<Node*>{app(a), app(b)}));
}

// Each condition is walked on its own, level by level. In the first, "not d" sits one level down,
// a two and the pair b, c three, which gives "(not d)", a, b, c. The second condition then adds
// its own c, so repeats are kept. In the disjuncts, {a, c, not d} does not absorb the larger {a,
// b, c, not d}; both stay.
TEST_F(ClassicalActionTest, LiteralsAreCollectedBreadthFirst) {
  Node* nested = f.make_and(f.make_and(app(a), f.make_or(app(b), app(c))), f.make_not(app(d)));
  Node* timed = over_all(app(c));
  ClassicalAction v = view({nested, timed});
  EXPECT_EQ(texts(v.predicates_conditions()),
            (std::vector<std::string>{"(not d)", "a", "b", "c", "c"}));
  // The time wrapper is gone: over_all(c) is listed as plain c.
  EXPECT_EQ(v.conditions(), (std::vector<Node*>{nested, app(c)}));
  EXPECT_EQ(v.condition(), f.make_and(std::vector<Node*>{nested, app(c)}));
  // a and (b or c) and not d and c: two disjuncts.
  EXPECT_EQ(v.dnf_condition().size(), 2u);
}

TEST_F(ClassicalActionTest, TheDisjunctsOfConditionsInAndOutOfNormalForm) {
  // Disjuncts as sorted literal texts, in disjunct order.
  auto disjuncts = [](ClassicalAction const& v) {
    std::vector<std::set<std::string>> result;
    for (auto const& disjunct : v.dnf_condition()) result.push_back(printed(disjunct));
    return result;
  };
  using Form = std::vector<std::set<std::string>>;
  Node* not_a = f.make_not(app(a));
  // More negations side by side than the quick test keeps pending.
  std::vector<Node*> wide(40, f.make_not(app(c)));
  // The one part that still needs rewriting comes last, behind 40 literals that do not. If the
  // quick test gave up early and took the conjunction as already normal, the disjunct would hold
  // the double negation instead of a. The 40 equal literals end up as one.
  wide.push_back(f.make_not(not_a));
  struct Case {
    std::string label;
    Node* condition;
    Form expected;
  };
  // The expected forms fix the order of the disjuncts but not of the literals within one. For
  // example, "not a and (b or not c)" distributes into {not a, b} and then {not a, not c}. An
  // equality of booleans splits into both true or both false, while an equality of objects stays a
  // single literal.
  std::vector<Case> const cases = {
      {"an atom", app(a), {{"a"}}},
      {"a negated atom", not_a, {{"(not a)"}}},
      {"and over or", f.make_and(not_a, f.make_or(app(b), f.make_not(app(c)))),
       {{"(not a)", "b"}, {"(not a)", "(not c)"}}},
      {"a negated conjunction", f.make_not(f.make_and(app(a), app(b))), {{"(not a)"}, {"(not b)"}}},
      {"a double negation", f.make_not(not_a), {{"a"}}},
      {"a negation inside a conjunction", f.make_and(app(c), f.make_not(f.make_or(app(a), app(b)))),
       {{"(not a)", "(not b)", "c"}}},
      {"an implication", f.make_imply(app(a), app(b)), {{"(not a)"}, {"b"}}},
      {"an equality of booleans", f.make_equals(app(a), app(b)),
       {{"a", "b"}, {"(not a)", "(not b)"}}},
      {"an equality of objects", f.make_equals(app(at), inst(hall)), {{"(at == hall)"}}},
      {"wider than the quick test looks", f.make_and(wide), {{"(not c)", "a"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(disjuncts(view({at_start(c.condition)})), c.expected);
  }
}

TEST_F(ClassicalActionTest, TheEndAssignmentWinsOverTheStartOne) {
  Node* start = at_start(assign(app(a), truth(true)));
  Node* end = at_end(assign(app(a), truth(false)));
  // Both orders of the body are tried, because the time of an assignment must decide which one
  // stays, not its place in the list.
  for (auto body : {std::vector<Node*>{start, end}, std::vector<Node*>{end, start}}) {
    ClassicalAction v = view(body);
    ASSERT_EQ(v.effects().size(), 1u);
    EXPECT_EQ(v.effects().at(app(a))->value, truth(false));
    EXPECT_TRUE(f.is_end_anchor(v.effects().at(app(a))->time));
    // Only the surviving value counts: the overwritten start assignment must not add the literal a
    // as well.
    EXPECT_EQ(printed(v.predicates_added(false)), std::set<std::string>{"(not a)"});
  }
}

// One step stands for the whole action: what it reads after its start, it
// reads in the state its start effects make.
TEST_F(ClassicalActionTest, LaterConditionsReadTheStartEffects) {
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  // Makes a false from the start on. A condition naming a therefore tells by its text when it was
  // read: unchanged if before this effect, "false" if after.
  Node* a_off = at_start(assign(app(a), truth(false)));
  Node* b_from_c = at_start(assign(app(b), app(c)));
  // One false conjunct is enough to reduce the whole conjunction to the constant false, which is
  // the text expected wherever it is read after a_off.
  Node* a_b_d = f.make_and(std::vector<Node*>{app(a), app(b), app(d)});
  auto window = [&](Node* interval) { return f.make_temporal_expression(interval, a_b_d); };
  struct Case {
    std::string label;
    Node* statement;
    std::vector<std::string> conditions;
  };
  // An interval closed at the start covers the instant before the effects as well as the time
  // after them, so it gives two conditions, one for each state. Open at the start, it leaves only
  // the later one. From start to start + 0 is a single instant and is read once. A window that has
  // to be met only once is read at the start alone.
  std::vector<Case> const cases = {
      {"at the start", at_start(a_b_d), {"(a and b and d)"}},
      {"untimed", a_b_d, {"(a and b and d)"}},
      {"at the end", at_end(a_b_d), {"false"}},
      {"a point after the start", at_time(f.make_plus(start, num(1)), a_b_d), {"false"}},
      {"a point before the end", at_time(f.make_minus(end, num(1)), a_b_d), {"false"}},
      {"from the start on", window(f.make_closed_interval(start, end)),
       {"(a and b and d)", "false"}},
      {"just after the start", window(f.make_left_open_interval(start, end)), {"false"}},
      {"from the start to the start",
       window(f.make_closed_interval(start, f.make_plus(start, num(0)))), {"(a and b and d)"}},
      {"a window to meet once", f.make_temporal_expression(
                                    f.make_contains(f.make_closed_interval(start, end), nullptr, ""),
                                    a_b_d),
       {"(a and b and d)"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(texts(view({a_off, c.statement}).conditions()), c.conditions);
  }
  // The value assigned at the start stands in, read where the step starts.
  EXPECT_EQ(texts(view({b_from_c, at_end(app(b))}).conditions()), std::vector<std::string>{"c"});
  // With a known to be true after the start, "a and d" at the end reduces to d.
  EXPECT_EQ(texts(view({at_start(assign(app(a), truth(true))), at_end(f.make_and(app(a), app(d)))})
                      .conditions()),
            std::vector<std::string>{"d"});
  // A condition no start effect touches is the very node it was.
  Node* untouched = f.make_or(app(c), app(d));
  EXPECT_EQ(view({a_off, at_end(untouched)}).conditions(), std::vector<Node*>{untouched});
  // The condition is listed once here, since the start effect leaves it the same in whichever
  // state it is read.
  EXPECT_EQ(view({a_off, over_all(untouched)}).conditions(), std::vector<Node*>{untouched});
  // An effect at the end changes nothing the step reads.
  EXPECT_EQ(texts(view({at_end(assign(app(a), truth(false))), at_end(app(a))}).conditions()),
            std::vector<std::string>{"a"});
}

// Effects come in time order: a condition reads what the step's effects
// before its time leave, and of two assignments to one reference the later
// one stays, valued in the state its time finds. With the duration known,
// a point from the end is placed against those from the start.
TEST_F(ClassicalActionTest, EffectsAndConditionsComeInTimeOrder) {
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  Node* after_one = f.make_plus(start, num(1));
  // Without a known duration this point cannot be compared with start + 1, so no case below uses
  // both.
  Node* end_less_one = f.make_minus(end, num(1));
  struct Case {
    std::string label;
    std::vector<Node*> body;
    std::vector<std::string> conditions;
  };
  // Where a duration is given, the points can be worked out. In a step of 1/2, end - 1 falls at
  // -1/2, before the start, so a is read before the start effect. In a step of 2, end + 1 is 3,
  // past the end effect at 2, so a reads as true. In the case over all, b is read once before the
  // change at start + 1 and once after it, giving b and then c. A condition that becomes true
  // stays in the list as "true".
  std::vector<Case> const cases = {
      {"undone after the start", {at_time(after_one, assign(app(a), truth(false))), at_end(app(a))},
       {"false"}},
      {"undone before the end", {at_time(end_less_one, assign(app(a), truth(false))), at_end(app(a))},
       {"false"}},
      {"given after the start", {at_time(after_one, assign(app(a), truth(true))), at_end(app(a))},
       {"true"}},
      {"read before the change", {at_time(after_one, assign(app(a), truth(false))), at_start(app(a))},
       {"a"}},
      {"over all, on both sides of it",
       {at_time(after_one, assign(app(b), app(c))),
        f.make_temporal_expression(f.make_left_open_interval(start, end), app(b))},
       {"b", "c"}},
      {"end - 1 before the start of a step of 1/2",
       {assign(duration(), f.make_rational_constant(rational(integer(1), integer(2)))), at_start(assign(app(a), truth(false))),
        at_time(end_less_one, app(a))},
       {"a"}},
      {"after the end, past the end effects",
       {assign(duration(), num(2)), at_end(assign(app(a), truth(true))),
        at_time(f.make_plus(end, num(1)), app(a))},
       {"true"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(texts(view(c.body).conditions()), c.conditions);
  }
  // Untimed at the start, then at the end on what the start left.
  ClassicalAction twice = view({at_end(assign(app(count), f.make_plus(app(count), num(1)))),
                                assign(app(count), f.make_plus(app(count), num(1)))});
  ASSERT_EQ(twice.effects().size(), 1u);
  // The end's read of count is replaced by the value the start gave it, so a count of 1 would end
  // as 3. The end effect is listed first in the body, which shows that time decides the order. The
  // sum is kept as written, not folded.
  EXPECT_EQ(text(twice.effects().at(app(count))->value), "((count + 1) + 1)");
  // The assignment at start + 1 comes first in the body but later in time, so its false replaces
  // the true given at the start.
  ClassicalAction middle = view({at_time(after_one, assign(app(a), truth(false))),
                                 at_start(assign(app(a), truth(true)))});
  EXPECT_EQ(middle.effects().at(app(a))->value, truth(false));
}

// A step of 0 is one instant: every condition at its start or end, or over
// an interval between them, reads the state before its effects, and so do
// the values its end effects give. A point after it reads what it leaves,
// and an interval that is one instant in a longer step is read as a point.
TEST_F(ClassicalActionTest, AStepOfZeroIsOneInstant) {
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  // An untimed assignment to the duration is how these bodies fix the length of the step.
  Node* zero = assign(duration(), num(0));
  struct Case {
    std::string label;
    std::vector<Node*> body;
    std::vector<std::string> conditions;
  };
  // In a step of 0, start + 1 is still a later time, so it reads the true left behind. In the last
  // case start + 1 and end - 1 are both 1 in a step of 2. The interval between them is that single
  // instant, so a is read before the effect placed there.
  std::vector<Case> const cases = {
      {"end", {zero, at_start(assign(app(a), truth(false))), at_end(app(a))}, {"a"}},
      {"open at the start", {zero, at_start(assign(app(a), truth(false))),
        f.make_temporal_expression(f.make_left_open_interval(start, end), app(a))}, {"a"}},
      {"closed", {zero, at_start(assign(app(a), truth(true))),
        f.make_temporal_expression(f.make_closed_interval(start, end), app(a))}, {"a"}},
      {"open", {zero, at_end(assign(app(a), truth(true))),
        f.make_temporal_expression(f.make_open_interval(start, end), app(a))}, {"a"}},
      {"after the instant", {zero, at_start(assign(app(a), truth(true))),
        at_time(f.make_plus(start, num(1)), app(a))}, {"true"}},
      {"one instant inside a step of 2",
       {assign(duration(), num(2)), at_time(f.make_plus(start, num(1)), assign(app(a), truth(false))),
        f.make_temporal_expression(
            f.make_left_open_interval(f.make_plus(start, num(1)), f.make_minus(end, num(1))),
            app(a))},
       {"a"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(texts(view(c.body).conditions()), c.conditions);
  }
  // A window open at its start holds no instant of a step of 0, and is
  // never met there; in a longer step it is read at the start.
  auto window = [&](long length) {
    // The same left-open interval is a different thing as a window: the condition has to hold
    // somewhere inside it, rather than all through it.
    Node* open = f.make_contains(f.make_left_open_interval(start, end), nullptr, "");
    return texts(view({assign(duration(), num(length)), f.make_temporal_expression(open, app(a))})
                     .conditions());
  };
  // A plain condition over this interval is read as a in a step of 0, as in the case "open at the
  // start" above. The window has no instant at which it could be met, so it becomes false.
  EXPECT_EQ(window(0), std::vector<std::string>{"false"});
  EXPECT_EQ(window(1), std::vector<std::string>{"a"});
  // The end's value reads the state before the start's effects.
  ClassicalAction instant = view({zero, at_start(assign(app(a), truth(true))), at_end(assign(app(b), app(a)))});
  // If a is false beforehand, the step leaves a true and b false, because both effects take their
  // values from the state before the instant.
  EXPECT_EQ(instant.effects().at(app(b))->value, app(a));
  // In a step of 1 the end comes after the start's effect, so the value of b is already known to
  // be true.
  ClassicalAction lasting = view({assign(duration(), num(1)), at_start(assign(app(a), truth(true))),
                                  at_end(assign(app(b), app(a)))});
  EXPECT_EQ(lasting.effects().at(app(b))->value, truth(true));
}

// Two time points that meet only at the step's duration are not one point
// written twice: no plan takes such a step, and the planners keep it out
// (StepDurations), so the view does not refuse the action.
TEST_F(ClassicalActionTest, TwoPointsThatMeetAtTheDurationAreNoContradiction) {
  Node* start = f.make_start_anchor();
  ClassicalAction zero = view({assign(duration(), num(0)), at_start(assign(app(a), truth(true))),
                               at_end(assign(app(a), truth(false)))});
  EXPECT_EQ(zero.effects().size(), 1u);
  // Here start + 2 and the end both fall at 2. As with the step of 0, one effect is kept for the
  // fluent; the test leaves open which of the two values it has.
  ClassicalAction two = view({assign(duration(), num(2)),
                              at_time(f.make_plus(start, num(2)), assign(app(a), truth(true))),
                              at_end(assign(app(a), truth(false)))});
  EXPECT_EQ(two.effects().size(), 1u);
}

// The views of the steps of a duration read from the state: those of 0,
// read at one instant, and the longer ones, each with the test its
// duration passes as its last condition.
TEST_F(ClassicalActionTest, TheStepsOfADurationReadFromTheState) {
  Node* read = assign(duration(), app(count));
  std::vector<Node*> const body = {read, at_start(assign(app(a), truth(false))), at_end(app(a)),
                                   at_end(assign(app(b), app(a)))};
  std::shared_ptr<ActionImpl> act = action(body);
  ClassicalAction::Reader reader;
  // Over the range of count, 0 to 3, exactly one of the two tests holds: this one at 0, the other
  // at 1, 2 and 3. No state lets both views of the action apply.
  Node* none = f.make_le(app(count), num(0));
  Node* some = f.make_gt(app(count), num(0));
  // The first field says whether the view is for steps of 0, the second is the test appended to
  // its conditions.
  ClassicalAction::Steps const of_zero{true, none};
  ClassicalAction::Steps const longer{false, some};
  ClassicalAction instant(problem(), act, reader, &of_zero);
  ClassicalAction lasting(problem(), act, reader, &longer);
  // Read at one instant, the end condition and the value given to b both see a as it was before
  // the start effect. In the longer steps below, both see the false it left.
  EXPECT_EQ(instant.conditions(), (std::vector<Node*>{app(a), none}));
  EXPECT_EQ(instant.effects().at(app(b))->value, app(a));
  EXPECT_EQ(lasting.conditions(), (std::vector<Node*>{truth(false), some}));
  EXPECT_EQ(lasting.effects().at(app(b))->value, truth(false));
  // Without a test, the view of the steps of 0 alone.
  ClassicalAction::Steps const untested{true, nullptr};
  EXPECT_EQ(ClassicalAction(problem(), act, reader, &untested).conditions(),
            std::vector<Node*>{app(a)});
}

// Each message is compared whole, so rewording an error, or changing the action name or the
// printed statement inside it, breaks this test.
TEST_F(ClassicalActionTest, RefusesWhatAnInstantaneousStepCannotBe) {
  // The untimed assignment counts as one at the start, so the two statements give a both values at
  // the same time.
  EXPECT_EQ(refusal({assign(app(a), truth(true)), at_start(assign(app(a), truth(false)))}),
            "InternalError: Found two contradicting effects of the same action at the same "
            "time: in action act");
  Node* timed_duration = at_start(assign(duration(), num(5)));
  EXPECT_EQ(refusal({timed_duration}),
            "InternalError: Duration anchor cannot be used in temporal expression: " +
                text(timed_duration));
  Node* increase = at_end(f.make_increase(app(count), num(1)));
  EXPECT_EQ(refusal({increase}),
            "InternalError: Increase and decrease effects are not supported: in action act "
            "effect " +
                text(increase));
  // The simulated effect is at the start and the assignment at the end, yet they are refused:
  // sharing a fluent is enough, whatever their times.
  EXPECT_EQ(refusal({at_end(assign(app(a), truth(true)))}, {simulated({app(a)})}),
            "InternalError: Actions with multiple normal and simulated effects on the same "
            "fluent are not supported in the zovezud algorithm: in action act");
  // A single parameter is enough to make the action lifted; its body is empty, so nothing else can
  // cause the refusal.
  auto x = param("x", room);
  std::shared_ptr<ActionImpl> lifted = mf.make_action("go", {}, false, {x}, {}, {});
  EXPECT_EQ(error_of<InternalError>([&] { ClassicalAction(problem(), lifted); }),
            "InternalError: The ftp-based planner assumes a grounded model");
}

// Neither the assignment to the duration nor the equality on it shows up in the view, either as an
// effect or as a condition.
TEST_F(ClassicalActionTest, ABareDurationConstraintIsIgnored) {
  ClassicalAction v = view({assign(duration(), num(5)), f.make_equals(duration(), num(5))});
  EXPECT_TRUE(v.conditions().empty());
  EXPECT_TRUE(v.effects().empty());
}

TEST_F(ClassicalActionTest, OneReaderTellsEachActionsDurationConstraints) {
  // The reader answers "mentions the duration" once per statement for all
  // the actions read through it: a statement met again gets the same answer,
  // and a new one its own.
  Node* bound = f.make_equals(duration(), num(5));
  Node* condition = at_start(app(a));
  Node* timed_duration = at_start(assign(duration(), num(5)));
  ClassicalAction::Reader reader;
  ClassicalAction first(problem(), action({bound, condition}), reader);
  // Meets both earlier statements again in the opposite order, beside one new effect. The answers
  // must follow the statement and not its position in the body.
  ClassicalAction second(problem(), action({condition, bound, at_end(assign(app(b), truth(true)))}),
                         reader);
  EXPECT_EQ(first.conditions(), std::vector<Node*>{app(a)});
  EXPECT_EQ(second.conditions(), std::vector<Node*>{app(a)});
  EXPECT_TRUE(first.effects().empty());
  ASSERT_EQ(second.effects().size(), 1u);
  EXPECT_EQ(second.effects().at(app(b))->value, truth(true));
  // Puts a statement the reader has already seen next to a new one that must be refused, so the
  // earlier answer must not hide the new statement.
  std::shared_ptr<ActionImpl> timed = action({condition, timed_duration});
  EXPECT_EQ(error_of<InternalError>([&] { ClassicalAction(problem(), timed, reader); }),
            "InternalError: Duration anchor cannot be used in temporal expression: " +
                text(timed_duration));
  // An assignment recorded by an earlier action still counts against a
  // simulated effect on its fluent.
  std::shared_ptr<ActionImpl> both =
      action({at_end(assign(app(b), truth(true)))}, {simulated({app(b)})});
  EXPECT_EQ(error_of<InternalError>([&] { ClassicalAction(problem(), both, reader); }),
            "InternalError: Actions with multiple normal and simulated effects on the same "
            "fluent are not supported in the zovezud algorithm: in action act");
}

// The duration is not known here, so start + 1 cannot be placed against the end. The effect is
// kept all the same, with its value.
TEST_F(ClassicalActionTest, AnEffectAtAnIntermediatePointIsKept) {
  Node* later = at_time(f.make_plus(f.make_start_anchor(), num(1)), assign(app(a), truth(true)));
  ClassicalAction v = view({later});
  ASSERT_EQ(v.effects().size(), 1u);
  EXPECT_EQ(v.effects().at(app(a))->value, truth(true));
}

// A constant value adds the one literal it makes true. A value read from the state, or set by a
// simulated effect, may turn out either way, so both the fluent and its negation are added.
TEST_F(ClassicalActionTest, BooleanFluentsAddTheirLiterals) {
  ClassicalAction constant = view({at_end(assign(app(a), truth(true)))});
  EXPECT_EQ(printed(constant.predicates_added(false)), std::set<std::string>{"a"});
  ClassicalAction computed = view({at_end(assign(app(a), app(b)))});
  EXPECT_EQ(printed(computed.predicates_added(false)), (std::set<std::string>{"a", "(not a)"}));
  ClassicalAction by_code = view({}, {simulated({app(c)})});
  EXPECT_EQ(printed(by_code.predicates_added(false)), (std::set<std::string>{"c", "(not c)"}));
  EXPECT_EQ(by_code.simulated_effects().size(), 1u);
}

// The argument b is known only in the state, so the effect may reach either ground atom. The
// assigned value is the constant true, so no negated literal is added.
TEST_F(ClassicalActionTest, AnArgumentReadFromTheStateTakesEveryValue) {
  ClassicalAction v = view({at_end(assign(app(lit, {app(b)}), truth(true)))});
  EXPECT_EQ(printed(v.predicates_added(false)), (std::set<std::string>{"lit(true)", "lit(false)"}));
}

TEST_F(ClassicalActionTest, UserTypedFluentsAddOneEqualityPerInstanceOfTheType) {
  ClassicalAction constant = view({at_end(assign(app(at), inst(kitchen)))});
  EXPECT_EQ(printed(constant.predicates_added(false)), std::set<std::string>{"(at == kitchen)"});
  // The value can be any room, so there is one equality for hall and one for kitchen. The lawn is
  // not a room and stays out.
  ClassicalAction computed = view({at_end(assign(app(at), app(other)))});
  EXPECT_EQ(printed(computed.predicates_added(false)),
            (std::set<std::string>{"(at == hall)", "(at == kitchen)"}));
}

TEST_F(ClassicalActionTest, NumericFluentsAddEqualitiesOnlyWhenAsked) {
  ClassicalAction constant = view({at_end(assign(app(count), num(2)))});
  EXPECT_TRUE(constant.predicates_added(false).empty());
  // The same view was just asked without numeric values and gave nothing. That empty answer is not
  // kept, so the numeric equality still appears.
  EXPECT_EQ(printed(constant.predicates_added(true)), std::set<std::string>{"(count == 2)"});
  ClassicalAction computed = view({at_end(assign(app(count), app(level)))});
  // The value's own type gives the values, not the fluent's.
  EXPECT_EQ(printed(computed.predicates_added(true)),
            (std::set<std::string>{"(count == 1)", "(count == 2)"}));
}

// Once a call has given a non-empty set, later calls return that set whatever flag they pass:
// "(count == 2)" is missing from the second answer. A copy made afterwards takes the kept answer
// with it. Whoever needs the numeric values must ask for them first.
TEST_F(ClassicalActionTest, TheFirstNonEmptyAnswerIsKept) {
  ClassicalAction v =
      view({at_end(assign(app(count), num(2))), at_end(assign(app(a), truth(true)))});
  EXPECT_EQ(printed(v.predicates_added(false)), std::set<std::string>{"a"});
  EXPECT_EQ(printed(v.predicates_added(true)), std::set<std::string>{"a"});
  ClassicalAction copy = v;
  EXPECT_EQ(printed(copy.predicates_added(true)), std::set<std::string>{"a"});
}

// Copies share what the constructor gathered, but each answers
// predicates_added() on its own: one heuristic asking for numeric values
// must not decide what another one, holding a copy, gets.
TEST_F(ClassicalActionTest, CopiesMadeBeforeTheFirstAnswerAnswerOnTheirOwn) {
  Node* condition = f.make_and(app(b), f.make_not(app(c)));
  ClassicalAction v = view({at_start(condition), at_end(assign(app(count), num(2))),
                            at_end(assign(app(a), truth(true)))});
  ClassicalAction copy = v;
  // Moving from a second copy leaves v whole, so it can still be compared with the others below.
  ClassicalAction moved_from = v;
  ClassicalAction moved = std::move(moved_from);
  // v answers first and with numeric values. If the answer were shared between copies, "(count ==
  // 2)" would also turn up in the two checks that follow.
  EXPECT_EQ(printed(v.predicates_added(true)), (std::set<std::string>{"a", "(count == 2)"}));
  EXPECT_EQ(printed(copy.predicates_added(false)), std::set<std::string>{"a"});
  EXPECT_EQ(printed(moved.predicates_added(false)), std::set<std::string>{"a"});
  for (ClassicalAction const* other : {&copy, &moved}) {
    EXPECT_EQ(other->action(), v.action());
    EXPECT_EQ(other->condition(), condition);
    EXPECT_EQ(other->dnf_condition(), v.dnf_condition());
    EXPECT_EQ(other->predicates_conditions(), v.predicates_conditions());
    ASSERT_EQ(other->effects().size(), 2u);
    EXPECT_EQ(other->effects().at(app(a))->value, truth(true));
  }
}

TEST_F(ClassicalActionTest, AValueWithoutFiniteDomainCannotBeEnumerated) {
  ClassicalAction v = view({at_end(assign(app(count), app(wild)))});
  // Without numeric values the assignment to count is passed over, so the unbounded type is not
  // listed and nothing is thrown. Asking for them throws, although count itself ranges only from 0
  // to 3, because the values come from the type of wild.
  EXPECT_TRUE(v.predicates_added(false).empty());
  EXPECT_EQ(error_of<InternalError>([&] { v.predicates_added(true); }),
            "InternalError: " + mf.make_integer_type()->reference_name() +
                " is not a finite domain type: heuristic value can not be computed!");
}

TEST_F(ClassicalActionTest, AnArgumentOfATypeWithoutOwnInstancesYieldsNothing) {
  // The only place is a yard, an instance of a subtype.
  ClassicalAction v = view({at_end(assign(app(mown, {app(spot)}), truth(true)))});
  // With no value for the argument there is no ground atom to add, so the answer is empty rather
  // than an error.
  EXPECT_TRUE(v.predicates_added(true).empty());
  // The size counts only instances made of the type itself: lawn counts for yard but not for
  // place.
  EXPECT_EQ(model::domain_size(problem()->all_instances(), place), 0u);
  EXPECT_EQ(model::domain_size(problem()->all_instances(), yard), 1u);
}

TEST_F(ClassicalActionTest, DomainSizes) {
  auto const& instances = problem()->all_instances();
  EXPECT_EQ(model::domain_size(instances, boolean()), 2u);
  // Both bounds count, so 2 to 5 gives 5 - 2 + 1 = 4. With the bounds reversed the same sum would
  // give -2, and the answer is 0 instead of a wrapped unsigned number.
  EXPECT_EQ(model::domain_size(instances, integer_type(2, 5)), 4u);
  EXPECT_EQ(model::domain_size(instances, integer_type(5, 2)), 0u);
  EXPECT_EQ(model::domain_size(instances, rational_type()), 1u);
  EXPECT_EQ(model::domain_size(instances, room), 2u);
  // The two failures differ in type. A set type is not handled at all and gives an InternalError,
  // while an integer type without bounds fails when its lower bound is asked for, with an
  // InvalidParameterError.
  EXPECT_EQ(error_of<InternalError>([&] { model::domain_size(instances, mf.make_set_type(room)); }),
            "InternalError: Found an undefined finite-domain type");
  EXPECT_EQ(error_of<InvalidParameterError>(
                [&] { model::domain_size(instances, mf.make_integer_type()); }),
            "InvalidParameterError: No lower bound exists.");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
