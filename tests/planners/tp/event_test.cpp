#include <gtest/gtest.h>

#include "model/walkers/free_vars.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::CONDITION;
using tp::EFFECT;
using tp::END_ACTION;
using tp::EventTime;
using tp::SIMULATED_EFFECT;
using tp::START_ACTION;

class EventTest : public TpTest {
 protected:
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<ActionImpl> a = mf.make_action("a", {}, false, {}, {}, {});

  Event condition_over(Node* interval) {
    return Event(CONDITION, timed(interval, app(p)), &a, nullptr, 1, false, nullptr);
  }
};

TEST_F(EventTest, PrintsKindExpressionActionAndOpeningMark) {
  Node* over_all =
      timed(f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()), app(p));
  Event opening(CONDITION, over_all, &a, nullptr, 1, true, nullptr);
  Event closing(CONDITION, over_all, &a, nullptr, 2, false, &opening);
  auto simulated = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{point(f.make_end_anchor()), {app(q)}, nullptr});
  std::string const expression = text(over_all);

  EXPECT_EQ(printed(Event()), "(START_PLAN)");
  EXPECT_EQ(printed(Event(END_ACTION, nullptr, &a, nullptr, 0, false, nullptr)),
            "(END_ACTION, a)");
  EXPECT_EQ(printed(Event(SIMULATED_EFFECT, nullptr, &a, &simulated, 3, false, nullptr)),
            "(, a)");
  EXPECT_EQ(printed(opening), "(CONDITION, " + expression + ", a, start)");
  EXPECT_EQ(printed(closing), "(CONDITION, " + expression + ", a)");
  EXPECT_EQ(printed(tp::EventKind(7)), "");
  EXPECT_EQ(printed(tp::EventKind(1)), "END_PLAN");
}

TEST_F(EventTest, DefaultAndGivenFieldsAreKept) {
  Event none;
  EXPECT_EQ(none.kind(), tp::START_PLAN);
  EXPECT_EQ(none.expression(), nullptr);
  EXPECT_FALSE(none.action());
  EXPECT_FALSE(none.simulated_effect());
  EXPECT_EQ(none.pos(), 0u);
  EXPECT_FALSE(none.is_start_durative());
  EXPECT_EQ(none.start_time_point(), nullptr);

  // The event names the owner's pointer and takes no share of the action.
  long const before = a.use_count();
  Event start(START_ACTION, nullptr, &a, nullptr, 0, false, nullptr);
  EXPECT_EQ(a.use_count(), before);
  EXPECT_EQ(start.action(), a);
  EXPECT_EQ(start.action_ptr(), a.get());
  EXPECT_EQ(start.simulated_effect_ptr(), nullptr);

  // Empty pointers name nothing.
  std::shared_ptr<ActionImpl> const no_action;
  std::shared_ptr<model::SimulatedEffectImpl> const no_effect;
  Event empty(END_ACTION, nullptr, &no_action, &no_effect, 0, false, nullptr);
  EXPECT_EQ(empty.action_ptr(), nullptr);
  EXPECT_FALSE(empty.action());
  EXPECT_EQ(empty.simulated_effect_ptr(), nullptr);
  EXPECT_FALSE(empty.simulated_effect());

  auto simulated = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{point(f.make_end_anchor()), {app(q)}, nullptr});
  Event riding(EFFECT, nullptr, &a, &simulated, 1, false, nullptr);
  EXPECT_EQ(riding.simulated_effect(), simulated);
  EXPECT_EQ(riding.simulated_effect_ptr(), simulated.get());
  EXPECT_EQ(simulated.use_count(), 1);
}

// Kind, flag and position are stored narrow: every kind and the widest
// position come back as given, and a position or kind that would not is
// refused instead of being cut.
TEST_F(EventTest, KindAndPositionComeBackAsGivenOrAreRefused) {
  unsigned long const widest = 0xffffffffUL;
  for (tp::EventKind kind : {tp::START_PLAN, tp::END_PLAN, START_ACTION, END_ACTION, CONDITION,
                             EFFECT, SIMULATED_EFFECT}) {
    Event event(kind, nullptr, &a, nullptr, widest, true, nullptr);
    EXPECT_EQ(event.kind(), kind);
    EXPECT_EQ(event.pos(), widest);
    EXPECT_TRUE(event.is_start_durative());
    EXPECT_EQ(event.is_effect_like(), kind == EFFECT || kind == SIMULATED_EFFECT);
  }
  struct Refused {
    tp::EventKind kind;
    unsigned long pos;
    char const* message;
  };
  Refused const cases[] = {
      {EFFECT, widest + 1, "Event out of range: kind 5, position 4294967296"},
      {tp::EventKind(300), 2, "Event out of range: kind 300, position 2"},
      {tp::EventKind(-1), 2, "Event out of range: kind -1, position 2"},
  };
  for (Refused const& c : cases) {
    try {
      Event event(c.kind, nullptr, &a, nullptr, c.pos, false, nullptr);
      ADD_FAILURE() << c.message;
    } catch (InternalError const& error) {
      EXPECT_EQ(std::string(error.what()), std::string("InternalError: ") + c.message);
    }
  }
}

// The kind, the flag and the position share words with the time, the
// action and the link: every field comes back whole whatever the others
// hold, positions on both sides of the split between words included, and
// an address too wide to share its word is refused rather than cut.
TEST_F(EventTest, PackedFieldsComeBackWholeTogether) {
  auto simulated = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{point(f.make_end_anchor()), {app(q)}, nullptr});
  Event opening(CONDITION, nullptr, &a, nullptr, 1, true, nullptr);
  EventTime const at{f.make_end_anchor(), false, rational(3), 3.0};
  Node* expression = timed(point(f.make_end_anchor()), app(p));
  for (unsigned long pos : {0x0UL, 0x1UL, 0xffffUL, 0x10000UL, 0x1ffffUL, 0x12345678UL,
                            0xffff0000UL, 0xffffffffUL}) {
    for (bool flag : {false, true}) {
      Event closing(CONDITION, expression, &a, nullptr, pos, flag, &opening, &at);
      EXPECT_EQ(closing.kind(), CONDITION) << pos;
      EXPECT_EQ(closing.pos(), pos);
      EXPECT_EQ(closing.is_start_durative(), flag) << pos;
      EXPECT_EQ(closing.expression(), expression) << pos;
      EXPECT_EQ(closing.action_ptr(), a.get()) << pos;
      EXPECT_EQ(closing.start_time_point(), &opening) << pos;
      EXPECT_EQ(&closing.time(), &at) << pos;
      Event riding(SIMULATED_EFFECT, nullptr, nullptr, &simulated, pos, flag, nullptr, &at);
      EXPECT_EQ(riding.kind(), SIMULATED_EFFECT) << pos;
      EXPECT_EQ(riding.pos(), pos);
      EXPECT_EQ(riding.is_start_durative(), flag) << pos;
      EXPECT_EQ(riding.action_ptr(), nullptr) << pos;
      EXPECT_EQ(riding.simulated_effect_ptr(), simulated.get()) << pos;
      EXPECT_EQ(riding.start_time_point(), nullptr) << pos;
      EXPECT_EQ(&riding.time(), &at) << pos;
    }
  }
  // Never read: only their addresses are at stake.
  auto* const wide_event = reinterpret_cast<Event*>(std::uintptr_t(1) << 48);
  auto* const wide_time = reinterpret_cast<EventTime const*>(std::uintptr_t(1) << 50);
  EXPECT_THROW(Event(CONDITION, nullptr, &a, nullptr, 1, false, wide_event), InternalError);
  EXPECT_THROW(Event(EFFECT, nullptr, &a, nullptr, 1, false, nullptr, wide_time), InternalError);
}

// The planner's number for an event's fluent set rides in the words of the
// time and the expression: it comes back whole on both sides of its split
// between them, leaves every other field as given (the widest kind
// included), and one beyond the largest is refused with the event as it
// was. An expression too wide to share its word is refused too.
TEST_F(EventTest, FluentSetNumberComesBackWholeBesideTheOtherFields) {
  Event opening(CONDITION, nullptr, &a, nullptr, 1, true, nullptr);
  EventTime const at{f.make_end_anchor(), false, rational(3), 3.0};
  Node* expression = timed(point(f.make_end_anchor()), app(p));
  auto const widest = static_cast<tp::EventKind>(0xff);
  for (tp::EventKind kind : {CONDITION, widest}) {
    for (unsigned long pos : {0x0UL, 0xffffUL, 0x10000UL, 0xffffffffUL}) {
      for (bool flag : {false, true}) {
        Event e(kind, expression, &a, nullptr, pos, flag, &opening, &at);
        EXPECT_EQ(e.fluents_slot(), 0u);
        for (std::uint32_t slot : {1u, 0xffffu, 0x10000u, 0x12345u, Event::kMaxFluentsSlot, 7u}) {
          e.set_fluents_slot(slot);
          EXPECT_EQ(e.fluents_slot(), slot) << pos;
          EXPECT_EQ(e.kind(), kind) << slot;
          EXPECT_EQ(e.pos(), pos) << slot;
          EXPECT_EQ(e.is_start_durative(), flag) << slot;
          EXPECT_EQ(e.expression(), expression) << slot;
          EXPECT_EQ(e.action_ptr(), a.get()) << slot;
          EXPECT_EQ(e.start_time_point(), &opening) << slot;
          EXPECT_EQ(&e.time(), &at) << slot;
        }
        EXPECT_THROW(e.set_fluents_slot(Event::kMaxFluentsSlot + 1), InternalError);
        EXPECT_EQ(e.fluents_slot(), 7u);
        EXPECT_EQ(e.expression(), expression);
        EXPECT_EQ(e.kind(), kind);
      }
    }
  }
  // Never read: only its address is at stake.
  auto* const wide_expression = reinterpret_cast<Node*>(std::uintptr_t(1) << 49);
  EXPECT_THROW(Event(EFFECT, wide_expression, &a, nullptr, 1, false, nullptr), InternalError);
}

// A simulated effect and an opening event share one field, chosen by the
// kind: each comes back only on the kinds that may have it, and one given
// to the other kinds is refused rather than lost or read as the other.
TEST_F(EventTest, SimulatedEffectAndOpeningEventKeepToTheirKinds) {
  auto simulated = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{point(f.make_end_anchor()), {app(q)}, nullptr});
  Event opening(CONDITION, nullptr, &a, nullptr, 1, true, nullptr);
  for (tp::EventKind kind : {tp::START_PLAN, tp::END_PLAN, START_ACTION, END_ACTION, CONDITION,
                             EFFECT, SIMULATED_EFFECT}) {
    bool const effect_like = kind == EFFECT || kind == SIMULATED_EFFECT;
    Event plain(kind, nullptr, &a, nullptr, 2, false, nullptr);
    EXPECT_EQ(plain.start_time_point(), nullptr) << kind;
    EXPECT_EQ(plain.simulated_effect_ptr(), nullptr) << kind;
    if (effect_like) {
      Event riding(kind, nullptr, &a, &simulated, 2, false, nullptr);
      EXPECT_EQ(riding.simulated_effect_ptr(), simulated.get()) << kind;
      EXPECT_EQ(riding.start_time_point(), nullptr) << kind;
      EXPECT_THROW(Event(kind, nullptr, &a, nullptr, 2, false, &opening), InternalError) << kind;
    } else {
      Event closing(kind, nullptr, &a, nullptr, 2, false, &opening);
      EXPECT_EQ(closing.start_time_point(), &opening) << kind;
      EXPECT_EQ(closing.simulated_effect_ptr(), nullptr) << kind;
      EXPECT_FALSE(closing.simulated_effect()) << kind;
      EXPECT_THROW(Event(kind, nullptr, &a, &simulated, 2, false, nullptr), InternalError) << kind;
    }
  }
}

TEST_F(EventTest, ConditionsAreClassifiedByTheirInterval) {
  Node* s = f.make_start_anchor();
  Node* e = f.make_end_anchor();
  struct Case {
    char const* name;
    Node* interval;
    bool durative, left_open, right_open;
  };
  Case const cases[] = {
      {"point", point(s), false, false, false},
      {"closed", f.make_closed_interval(s, e), true, false, false},
      {"open", f.make_open_interval(s, e), true, true, true},
      {"left open", f.make_left_open_interval(s, e), true, true, false},
      {"right open", f.make_right_open_interval(s, e), true, false, true},
  };
  for (Case const& c : cases) {
    Event event = condition_over(c.interval);
    EXPECT_EQ(event.is_durative_condition(f), c.durative) << c.name;
    EXPECT_EQ(event.is_left_open_condition(f), c.left_open) << c.name;
    EXPECT_EQ(event.is_right_open_condition(f), c.right_open) << c.name;
  }

  // Other kinds answer false without reading their expression, even over an
  // interval.
  Event effect(EFFECT, timed(f.make_open_interval(s, e), app(p)), &a, nullptr, 1, false, nullptr);
  Event end(END_ACTION, nullptr, &a, nullptr, 0, false, nullptr);
  for (Event const* event : {&effect, &end}) {
    EXPECT_FALSE(event->is_durative_condition(f));
    EXPECT_FALSE(event->is_left_open_condition(f));
    EXPECT_FALSE(event->is_right_open_condition(f));
  }
}

TEST_F(EventTest, FluentsAreTheReferencesOfTheExpressionAndOfTheSimulatedEffect) {
  model::ExpressionFreeVars free_vars(env);
  EXPECT_TRUE(Event().fluent(f, free_vars).empty());
  EXPECT_TRUE(Event(END_ACTION, nullptr, &a, nullptr, 0, false, nullptr).fluent(f, free_vars).empty());

  auto r = mf.make_fluent("r", integer_type(0, 5), {}, {});
  Node* both = f.make_and(app(p), f.make_or(app(p), f.make_not(app(q))));
  Event condition(CONDITION, timed(point(f.make_end_anchor()), both), &a, nullptr, 1, false,
                  nullptr);
  EXPECT_EQ(condition.fluent(f, free_vars), (std::set<Node*>{app(p), app(q)}));

  auto simulated = std::make_shared<model::SimulatedEffectImpl>(
      model::SimulatedEffectImpl{point(f.make_end_anchor()), {app(r), app(q)}, nullptr});
  Event effect(EFFECT, timed(point(f.make_end_anchor()), f.make_assign(app(p), truth(true))), &a,
               &simulated, 2, false, nullptr);
  EXPECT_EQ(effect.fluent(f, free_vars), (std::set<Node*>{app(p), app(q), app(r)}));
  Event alone(SIMULATED_EFFECT, nullptr, &a, &simulated, 3, false, nullptr);
  EXPECT_EQ(alone.fluent(f, free_vars), (std::set<Node*>{app(q), app(r)}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
