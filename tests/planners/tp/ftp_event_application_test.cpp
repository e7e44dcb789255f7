/*
 * Applies single events to hand-built search states and checks whether a successor comes back and
 * what it holds. The fixture builds a planner over three fluents, makes states with chosen values,
 * and wraps conditions, assignments and simulated effects as events. Each test passes a state
 * through check_and_apply, which consumes it and gives null when the event cannot happen there.
 * Conditions in force travel inside the state, so a test that needs a state twice copies it before
 * applying. The last test asks is_applicable instead, which leaves the state with its owner.
 */
#include <gtest/gtest.h>

#include <deque>

#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::CONDITION;
using tp::EFFECT;
using tp::SIMULATED_EFFECT;
using tp::ftp::FtpPlanner;

// The parameter is the number type the search states use for time. The fixture is a dependent
// base, which is why the tests reach its members through this->.
template <class T>
class FtpEventApplicationTest : public TpTest {
 protected:
  using State = tp::ftp::SearchState<T>;

  FtpEventApplicationTest() {
    p = mf.make_fluent("p", boolean(), {}, {});
    q = mf.make_fluent("q", boolean(), {}, {});
    level = mf.make_fluent("level", integer_type(0, 10), {}, {});
    ProblemParts parts;
    parts.fluents = {p, q, level};
    // These assignments give each fluent a value at the start of the problem. The tests do not
    // depend on them, as state() sets its own three values.
    parts.expressions = {at_start(f.make_assign(app(p), truth(true))),
                         at_start(f.make_assign(app(q), truth(false))),
                         at_start(f.make_assign(app(level), num(5)))};
    planner = std::make_unique<FtpPlanner>(env, parts.make(mf), nullptr);
  }

  // level 0, p 1, q 2 by text.
  std::unique_ptr<State> state(bool p_value, bool q_value, long level_value) {
    return state_of<T>(planner->interpretation_,
                       {num(level_value), truth(p_value), truth(q_value)});
  }
  Node* value(State& s, std::shared_ptr<FluentImpl> const& fl) {
    return s.value(planner->interpretation_, app(fl));
  }
  // Hands the state over; the result, if any, comes back owned.
  std::unique_ptr<State> apply(std::unique_ptr<State> s, Event* e) {
    // release() gives up ownership before the call, so a caller must not use the state it moved
    // in. The pointer that comes back may be the very same state, or null when the event is
    // refused.
    return std::unique_ptr<State>(planner->check_and_apply(s.release(), e));
  }

  // Only the left end varies; the right end is closed in both forms, so the condition still has to
  // hold at the closing point.
  Node* interval(bool left_open) {
    Node* s = f.make_start_anchor();
    Node* e = f.make_end_anchor();
    return left_open ? f.make_left_open_interval(s, e) : f.make_closed_interval(s, e);
  }
  // An interval needs two events: one with opening set, and one whose opened points to the first.
  // A point condition leaves both at their defaults. The opening event must outlive the closing
  // one and any state that has it in force, since both keep its address.
  Event condition(Node* over, Node* body, bool opening = false, Event* opened = nullptr) {
    return Event(CONDITION, timed(over, body), nullptr, nullptr, 1, opening, opened);
  }
  // Without a simulated effect the event still gets a valid address, that of an empty shared_ptr.
  Event effect(Node* body, std::shared_ptr<model::SimulatedEffectImpl> se = nullptr) {
    // The event names the fixture's copy, which outlives it.
    simulated_.push_back(std::move(se));
    return Event(EFFECT, at_end(body), nullptr, &simulated_.back(), 2, false, nullptr);
  }
  // Events keep the address of an element here. A deque leaves its elements in place on push_back,
  // whereas a growing vector would move them and leave earlier events dangling.
  std::deque<std::shared_ptr<model::SimulatedEffectImpl>> simulated_;
  // Builds a simulated effect that answers with fixed values whatever the state. If seen_level is
  // given, the function also stores the level it reads when called, which shows at what moment the
  // planner runs it. The variable behind seen_level must outlive the call.
  std::shared_ptr<model::SimulatedEffectImpl> simulation(std::vector<Node*> fluents,
                                                         std::vector<Node*> const& values,
                                                         Node** seen_level = nullptr) {
    FtpPlanner* pl = planner.get();
    Node* level_ref = app(level);
    return std::make_shared<model::SimulatedEffectImpl>(model::SimulatedEffectImpl{
        point(f.make_end_anchor()), std::move(fluents),
        [values, seen_level, level_ref, pl](ridaz::SearchState const* s, FluentIndex const& index,
                                            std::vector<Node*> const& args) {
          EXPECT_TRUE(args.empty());
          // Compares addresses: the function must be handed the planner's own index, not a copy of
          // it.
          EXPECT_EQ(&index, &pl->interpretation_);
          if (seen_level != nullptr) *seen_level = s->value(index, level_ref);
          return values;
        }});
  }

  std::shared_ptr<FluentImpl> p, q, level;
  std::unique_ptr<FtpPlanner> planner;
};

using TimeTypes = ::testing::Types<double, rational>;
// Runs each test below once with double and once with rational times.
TYPED_TEST_SUITE(FtpEventApplicationTest, TimeTypes);

TYPED_TEST(FtpEventApplicationTest, APointConditionKeepsOrDropsTheState) {
  Event holds = this->condition(this->point(this->f.make_end_anchor()), this->app(this->p));
  Event fails = this->condition(this->point(this->f.make_end_anchor()), this->app(this->q));
  auto s = this->state(true, false, 5);
  auto* raw = s.get();
  auto kept = this->apply(std::move(s), &holds);
  // A condition changes no values, so the state itself comes back rather than a new one; raw is
  // kept only for this comparison.
  EXPECT_EQ(kept.get(), raw);
  EXPECT_TRUE(kept->active_conditions_.empty());
  EXPECT_EQ(this->apply(std::move(kept), &fails), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, IntervalConditionsEnterAtTheirOpeningAndLeaveAtTheirClosing) {
  Event opening = this->condition(this->interval(false), this->app(this->p), true);
  Event closing = this->condition(this->interval(false), this->app(this->p), false, &opening);

  EXPECT_EQ(this->apply(this->state(false, false, 5), &opening), nullptr);
  auto open = this->apply(this->state(true, false, 5), &opening);
  ASSERT_NE(open, nullptr);
  // What is in force is the opening event itself, identified by its address; the closing event
  // finds it through its opened pointer.
  EXPECT_EQ(open->active_conditions_, tp::ftp::ConditionSet{&opening});

  // Copied while the condition is still in force, because the next apply consumes the original.
  typename TestFixture::State copy(*open);
  auto closed = this->apply(std::move(open), &closing);
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(closed->active_conditions_.empty());

  // Not holding at the closing point: no successor.
  copy.override_value(this->planner->interpretation_, this->app(this->p), this->truth(false));
  EXPECT_EQ(this->apply(std::make_unique<typename TestFixture::State>(copy), &closing), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, ALeftOpenConditionNeedNotHoldWhereItOpens) {
  // q is false in the state below, so a closed interval would be refused here.
  Event opening = this->condition(this->interval(true), this->app(this->q), true);
  auto open = this->apply(this->state(true, false, 5), &opening);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->active_conditions_, tp::ftp::ConditionSet{&opening});
  // ... but at every later effect.
  Event raise = this->effect(this->f.make_assign(this->app(this->level), this->num(6)));
  // Raising the level to 6 is within bounds and does not touch q. The refusal comes only from the
  // condition on q, now in force and false.
  EXPECT_EQ(this->apply(std::move(open), &raise), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, AnEffectMustKeepTheConditionsInForce) {
  // The condition is level < 7 and the fluent's range is 0 to 10. From 5, assigning 6 keeps both,
  // while 8 is in range but breaks the condition.
  Event opening = this->condition(this->interval(false), this->f.make_lt(this->app(this->level), this->num(7)), true);
  Event small = this->effect(this->f.make_assign(this->app(this->level), this->num(6)));
  Event large = this->effect(this->f.make_assign(this->app(this->level), this->num(8)));
  auto open = this->apply(this->state(true, false, 5), &opening);
  ASSERT_NE(open, nullptr);
  auto twin = std::make_unique<typename TestFixture::State>(*open);

  auto after = this->apply(std::move(open), &small);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(this->value(*after, this->level), this->num(6));
  // Within its bounds, but breaking the condition in force.
  EXPECT_EQ(this->apply(std::move(twin), &large), nullptr);
  // A condition in force that already fails stops any effect.
  auto broken = this->state(true, false, 9);
  // Inserted by hand, since the opening event would be refused at level 9. The effect would bring
  // the level to 6, where the condition holds again, so a null result shows that conditions are
  // also checked before the effect changes anything.
  broken->active_conditions_.insert(&opening);
  EXPECT_EQ(this->apply(std::move(broken), &small), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, AnEffectOutOfBoundsGivesNoSuccessor) {
  // 11 is just past the upper bound of 10, and no condition is in force, so the bound alone
  // refuses it.
  Event overflow = this->effect(this->f.make_assign(this->app(this->level), this->num(11)));
  EXPECT_EQ(this->apply(this->state(true, false, 5), &overflow), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, SimulatedValuesAreComputedBeforeAndOverrideTheAssignments) {
  Node* seen = nullptr;
  auto se = this->simulation({this->app(this->level), this->app(this->q)},
                             {this->num(2), this->truth(true)}, &seen);
  Event both = this->effect(this->f.make_and(this->f.make_assign(this->app(this->level), this->num(9)),
                                             this->f.make_assign(this->app(this->p), this->truth(false))),
                            se);
  auto after = this->apply(this->state(true, false, 5), &both);
  ASSERT_NE(after, nullptr);
  // The function saw 5, the level before the event, not the 9 assigned beside it. Its answer of 2
  // then replaces that 9, while p, which it does not answer for, keeps the assigned false.
  EXPECT_EQ(seen, this->num(5));
  EXPECT_EQ(this->value(*after, this->level), this->num(2));
  EXPECT_EQ(this->value(*after, this->q), this->truth(true));
  EXPECT_EQ(this->value(*after, this->p), this->truth(false));

  // A simulated effect with no assignments beside it has its own event kind and carries no
  // expression. The event points at the local se, which must stay alive until it is applied.
  Event alone(SIMULATED_EFFECT, nullptr, nullptr, &se, 3, false, nullptr);
  auto simulated = this->apply(this->state(true, false, 5), &alone);
  ASSERT_NE(simulated, nullptr);
  EXPECT_EQ(this->value(*simulated, this->level), this->num(2));
}

TYPED_TEST(FtpEventApplicationTest, ASimulatedValueOutOfBoundsGivesNoSuccessor) {
  auto se = this->simulation({this->app(this->level)}, {this->num(12)});
  Event alone(SIMULATED_EFFECT, nullptr, nullptr, &se, 3, false, nullptr);
  EXPECT_EQ(this->apply(this->state(true, false, 5), &alone), nullptr);
  // The assignment to p is valid by itself; the simulated 12 beside it is enough to refuse the
  // whole event.
  Event riding = this->effect(this->f.make_assign(this->app(this->p), this->truth(false)), se);
  EXPECT_EQ(this->apply(this->state(true, false, 5), &riding), nullptr);
}

TYPED_TEST(FtpEventApplicationTest, ASimulatedEffectMustAnswerOneValuePerFluent) {
  // One value for two fluents raises an error rather than giving null: a wrong answer from the
  // function is not treated as an event that cannot happen.
  auto short_answer = this->simulation({this->app(this->level), this->app(this->q)}, {this->num(1)});
  Event few(SIMULATED_EFFECT, nullptr, nullptr, &short_answer, 3, false, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { this->apply(this->state(true, false, 5), &few); }),
            "InternalError: Simulated effect returned 1 values, expected 2");
  auto null_answer = this->simulation({this->app(this->level)}, {nullptr});
  Event null(SIMULATED_EFFECT, nullptr, nullptr, &null_answer, 3, false, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { this->apply(this->state(true, false, 5), &null); }),
            "InternalError: Simulated effect returned no value for level");
  // The effect exists but its function is empty. Calling an empty std::function throws
  // bad_function_call, which must reach the caller unchanged.
  auto no_function = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{this->point(this->f.make_end_anchor()), {this->app(this->level)}, nullptr});
  Event empty(SIMULATED_EFFECT, nullptr, nullptr, &no_function, 3, false, nullptr);
  EXPECT_THROW(this->apply(this->state(true, false, 5), &empty), std::bad_function_call);
}

TYPED_TEST(FtpEventApplicationTest, OnlyConditionsAtTheVeryStartDecideApplicability) {
  auto& f = this->f;
  Node* s = f.make_start_anchor();
  Node* e = f.make_end_anchor();
  auto action = [&](std::string const& name, Node* over) {
    return this->mf.make_action(name, {}, false, {}, {this->timed(over, this->app(this->q))}, {});
  };
  struct Case {
    char const* name;
    Node* over;
    bool tested;
  };
  // tested says whether the interval contains the start point itself. Closed and right-open
  // intervals from the start do; left-open and open ones leave it out, and the others begin later.
  Case const cases[] = {
      {"at_start", this->point(s), true},
      {"closed", f.make_closed_interval(s, e), true},
      {"right_open", f.make_right_open_interval(s, e), true},
      {"left_open", f.make_left_open_interval(s, e), false},
      {"open", f.make_open_interval(s, e), false},
      {"later", this->point(this->start_plus(1)), false},
      {"from_later", f.make_closed_interval(this->start_plus(1), e), false},
      {"at_end", this->point(e), false},
  };
  // These two states serve every case, since is_applicable takes a plain pointer and does not
  // consume them.
  auto q_false = this->state(true, false, 5);
  auto q_true = this->state(true, true, 5);
  for (Case const& c : cases) {
    auto a = action(c.name, c.over);
    // With q false, a condition that is tested makes the action inapplicable: "closed" expects
    // false, "left_open" expects true. With q true every case is applicable.
    EXPECT_EQ(this->planner->is_applicable(q_false.get(), a), !c.tested) << c.name;
    EXPECT_TRUE(this->planner->is_applicable(q_true.get(), a)) << c.name;
  }
  // Assigning q at the start is an effect, not a condition, so q being false there does not stop
  // the action.
  auto effects_only = this->mf.make_action(
      "effects_only", {}, false, {}, {this->at_start(f.make_assign(this->app(this->q), this->truth(true)))}, {});
  EXPECT_TRUE(this->planner->is_applicable(q_false.get(), effects_only));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
