#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "model/expressions/print_expression.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

class FtpPlannerEventsTest : public TpTest {
 protected:
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> level = mf.make_fluent("level", integer_type(0, 10), {}, {});

  Node* assign(std::shared_ptr<FluentImpl> const& fl, Node* v) { return f.make_assign(app(fl), v); }
  Node* duration_is(long d) { return f.make_assign(f.make_duration_anchor(), num(d)); }
  Node* duration_ge(long d) { return f.make_ge(f.make_duration_anchor(), num(d)); }
  Node* duration_le(long d) { return f.make_le(f.make_duration_anchor(), num(d)); }

  std::shared_ptr<ActionImpl> action(std::string const& name, std::vector<Node*> body,
                                     std::vector<std::shared_ptr<model::SimulatedEffectImpl>>
                                         simulated = {}) {
    return mf.make_action(name, {}, false, {}, body, simulated);
  }
  std::shared_ptr<model::SimulatedEffectImpl> simulated(Node* time,
                                                        std::vector<Node*> fluents) {
    return std::make_shared<model::SimulatedEffectImpl>(model::SimulatedEffectImpl{
        point(time), std::move(fluents),
        [](ridaz::SearchState const*, FluentIndex const&, std::vector<Node*> const&) {
          return std::vector<Node*>();
        }});
  }

  // A planner on the fluents above, their initial values, and the given
  // actions and problem statements.
  std::unique_ptr<FtpPlanner> planner(std::vector<std::shared_ptr<ActionImpl>> actions,
                                      std::vector<Node*> statements = {}) {
    ProblemParts parts;
    parts.fluents = {p, q, level};
    parts.actions = std::move(actions);
    parts.expressions = {at_start(assign(p, truth(false))), at_start(assign(q, truth(false))),
                         at_start(assign(level, num(0)))};
    parts.expressions.insert(parts.expressions.end(), statements.begin(), statements.end());
    return std::make_unique<FtpPlanner>(env, parts.make(mf), nullptr);
  }

  // The events of the action of that name in the compiled problem.
  static std::vector<Event*> events_of(FtpPlanner& planner, std::string const& name) {
    return planner.action_events(planner.problem->actions.at(name)).to_vector();
  }
  static std::pair<Event*, Event*> ends_of(FtpPlanner& planner, std::string const& name) {
    return planner.start_end_events(planner.problem->actions.at(name));
  }
  std::string event_text(tp::EventKind kind, Node* expression, std::string const& action,
                         bool opening = false) {
    std::string s = "(" + printed(kind);
    if (expression != nullptr) s += ", " + text(expression);
    if (!action.empty()) s += ", " + action;
    return s + (opening ? ", start)" : ")");
  }
  static std::vector<unsigned long> positions(std::vector<Event*> const& events) {
    std::vector<unsigned long> result;
    for (Event* e : events) result.push_back(e->pos());
    return result;
  }
};

TEST_F(FtpPlannerEventsTest, AnEmptyProblemHasOnlyThePlanEvents) {
  ProblemParts parts;
  FtpPlanner planner(env, parts.make(mf), nullptr);
  EXPECT_EQ(planner.name(), "FTP");
  EXPECT_EQ(planner.epsilon_, rational("1/100"));
  EXPECT_TRUE(planner.global_start_events_.empty());
  EXPECT_TRUE(planner.global_end_events_.empty());
  EXPECT_TRUE(planner.interpretation_.empty());
  ASSERT_NE(planner.start_plan_, nullptr);
  ASSERT_NE(planner.end_plan_, nullptr);
  EXPECT_EQ(printed(*planner.start_plan_), "(START_PLAN)");
  EXPECT_EQ(printed(*planner.end_plan_), "(END_PLAN)");
  EXPECT_TRUE(planner.openable_sets_.empty());
}

TEST_F(FtpPlannerEventsTest, TheEpsilonIsReadFromTheOptions) {
  env.configuration.set_value("plan-epsilon", "0.25");
  ProblemParts parts;
  FtpPlanner planner(env, parts.make(mf), nullptr);
  EXPECT_EQ(planner.epsilon_, rational("1/4"));
}

TEST_F(FtpPlannerEventsTest, InitialValuesAreNumberedByTheirText) {
  auto thing = mf.make_user_type("Thing");
  auto o1 = mf.make_instance("o1", thing);
  auto g = mf.make_fluent("g", thing, {}, {param("o", thing)});
  auto b = mf.make_fluent("b", boolean(), {}, {});
  auto fl = mf.make_fluent("f", integer_type(0, 9), {}, {});
  ProblemParts parts;
  parts.user_types = {thing};
  parts.instances = {o1};
  parts.fluents = {fl, g, b};
  parts.expressions = {f.make_assign(app(fl), num(1)), at_start(f.make_assign(app(g, {ref(o1)}), ref(o1))),
                       timed(point(num(0)), f.make_assign(app(fl), num(2))),
                       at_start(f.make_assign(app(b), truth(true))),
                       timed(point(num(3)), f.make_assign(app(b), truth(false)))};
  FtpPlanner planner(env, parts.make(mf), nullptr);
  EXPECT_EQ(planner.interpretation_,
            (FluentIndex{{app(b), 0}, {app(fl), 1}, {app(g, {ref(o1)}), 2}}));
  // The assignment at 3 is no initial value but a timed effect.
  ASSERT_EQ(planner.global_start_events_.size(), 1u);
  EXPECT_EQ(planner.global_start_events_[0]->kind(), tp::EFFECT);
}

// The order is that of the printed references as a whole, whatever the
// names and arguments that make them up: "a" < "at(o1, o1)" < "at(o1, o10)"
// < "at(o10, o1)" < "at0" < "at_(o1)".
TEST_F(FtpPlannerEventsTest, InitialValuesFollowTheWholeTextOfTheirReferences) {
  auto thing = mf.make_user_type("Thing");
  std::vector<std::shared_ptr<InstanceImpl>> objects;
  for (char const* name : {"o1", "o10", "o2", "p"}) objects.push_back(mf.make_instance(name, thing));
  auto at = mf.make_fluent("at", boolean(), {}, {param("x", thing), param("y", thing)});
  auto at_ = mf.make_fluent("at_", boolean(), {}, {param("x", thing)});
  auto a = mf.make_fluent("a", boolean(), {}, {});
  auto at0 = mf.make_fluent("at0", boolean(), {}, {});
  std::vector<Node*> references{app(a), app(at0)};
  for (auto const& x : objects) {
    references.push_back(app(at_, {ref(x)}));
    for (auto const& y : objects) references.push_back(app(at, {ref(x), ref(y)}));
  }
  ProblemParts parts;
  parts.user_types = {thing};
  parts.instances = objects;
  parts.fluents = {at_, at, a, at0};
  // Made in an order unlike the texts' one.
  for (auto it = references.rbegin(); it != references.rend(); ++it) {
    parts.expressions.push_back(at_start(f.make_assign(*it, truth(true))));
  }
  FtpPlanner planner(env, parts.make(mf), nullptr);
  std::vector<Node*> sorted = references;
  std::sort(sorted.begin(), sorted.end(),
            [](Node* x, Node* y) { return expression_text(x) < expression_text(y); });
  FluentIndex expected;
  for (std::size_t i = 0; i < sorted.size(); ++i) expected.emplace(sorted[i], i);
  EXPECT_EQ(planner.interpretation_, expected);
}

TEST_F(FtpPlannerEventsTest, PlanLevelStatementsBecomeEventsInTimeOrder) {
  Node* at_ten = point(num(10));
  Node* window = f.make_closed_interval(num(5), end_minus(2));
  auto built = planner({}, {timed(at_ten, assign(p, truth(true))), timed(at_ten, assign(level, num(3))),
                            timed(window, f.make_ge(app(level), num(0))),
                            at_end(app(p))});
  FtpPlanner& pl = *built;
  Node* effect = timed(at_ten, f.make_and(assign(p, truth(true)), assign(level, num(3))));
  Node* invariant = timed(window, f.make_and(std::vector<Node*>{f.make_ge(app(level), num(0))}));
  Node* goal = at_end(f.make_and(std::vector<Node*>{app(p)}));

  EXPECT_EQ(printed(pl.global_start_events_),
            (std::vector<std::string>{event_text(tp::CONDITION, invariant, "", true),
                                      event_text(tp::EFFECT, effect, "")}));
  EXPECT_EQ(printed(pl.global_end_events_),
            (std::vector<std::string>{event_text(tp::CONDITION, invariant, ""),
                                      event_text(tp::CONDITION, goal, "")}));
  // Effects are numbered first, then the conditions in text order.
  EXPECT_EQ(positions(pl.global_start_events_), (std::vector<unsigned long>{1, 0}));
  EXPECT_EQ(positions(pl.global_end_events_), (std::vector<unsigned long>{2, 3}));
  Event* closing = pl.global_end_events_[0];
  EXPECT_EQ(closing->start_time_point(), pl.global_start_events_[0]);
  EXPECT_EQ(closing->time().offset, rational(2));
  EXPECT_FALSE(closing->time().from_start);
  EXPECT_EQ(pl.global_start_events_[1]->time().offset_double, 10.0);
}

TEST_F(FtpPlannerEventsTest, AStartConditionAndAnEndEffectMakeOneEffectEvent) {
  auto built = planner({action("a", {duration_is(2), at_start(app(p)), at_end(assign(q, truth(true)))})});
  FtpPlanner& pl = *built;
  auto a = pl.problem->actions.at("a");
  EXPECT_EQ(printed(events_of(pl, "a")),
            (std::vector<std::string>{event_text(
                tp::EFFECT, at_end(f.make_and(std::vector<Node*>{assign(q, truth(true))})), "a")}));
  EXPECT_EQ(events_of(pl, "a")[0]->pos(), 1u);
  Event* start = ends_of(pl, "a").first;
  EXPECT_EQ(printed(*start),
            event_text(tp::START_ACTION,
                       at_start(f.make_and(std::vector<Node*>{
                           f.make_and(std::vector<Node*>{app(p)})})),
                       "a"));
  EXPECT_EQ(printed(*ends_of(pl, "a").second), "(END_ACTION, a)");
  EXPECT_EQ(pl.duration_constraints(a).to_vector(), (std::vector<Node*>{duration_is(2)}));
  EXPECT_EQ(pl.duration_bounds_.count(a), 0u);
}

// The start event checks the conditions at the start point: no expression
// is made for them on their own, while those elsewhere keep theirs.
TEST_F(FtpPlannerEventsTest, StartConditionsMakeNoTimedExpressionOfTheirOwn) {
  auto built = planner({action("a", {duration_is(2), at_start(app(p)), at_start(app(q)),
                                     at_end(app(p)), at_end(assign(q, truth(true)))})});
  FtpPlanner& pl = *built;
  Node* start_expression = ends_of(pl, "a").first->expression();
  Node* both = f.make_and(std::vector<Node*>{app(p), app(q)});
  ASSERT_EQ(start_expression, at_start(f.make_and(std::vector<Node*>{both})));
  Payload* temporal = start_expression->payload;
  Node* const alone[2] = {start_expression->child(0), both};
  EXPECT_EQ(f.nodes().lookup(temporal, alone, 2), nullptr);
  Node* const at_the_end[2] = {point(f.make_end_anchor()),
                               f.make_and(std::vector<Node*>{app(p)})};
  Node* end_condition = f.nodes().lookup(temporal, at_the_end, 2);
  ASSERT_NE(end_condition, nullptr);
  EXPECT_EQ(printed(events_of(pl, "a")),
            (std::vector<std::string>{
                event_text(tp::CONDITION, end_condition, "a"),
                event_text(tp::EFFECT, at_end(f.make_and(std::vector<Node*>{assign(q, truth(true))})),
                           "a")}));
}

TEST_F(FtpPlannerEventsTest, OffsetsOnBothSidesAreOrderedByTheMiddleDuration) {
  Node* e1 = timed(point(start_plus(3)), assign(p, truth(true)));
  Node* e2 = timed(point(end_minus(1)), assign(q, truth(true)));
  auto built = planner({action("bounded", {e1, e2, duration_ge(4), duration_le(6)}),
                        action("late", {e1, e2, duration_ge(1), duration_le(2)})});
  FtpPlanner& pl = *built;
  // The compiler chain splits such actions into variants over duration
  // ranges; every variant orders its two effects by the middle of its range.
  std::map<std::string, int> variants;
  for (auto const& entry : pl.problem->actions) {
    std::shared_ptr<ActionImpl> const& a = entry.second;
    std::string const source = entry.first.get().rfind("bounded", 0) == 0 ? "bounded" : "late";
    ++variants[source];
    auto const& bounds = pl.duration_bounds_.at(a);
    EXPECT_TRUE(pl.duration_constraints(a).empty()) << entry.first;
    ASSERT_NE(bounds.second.value, rational(-1)) << entry.first;
    rational const d = (bounds.first.value + bounds.second.value) / rational(2);
    std::vector<Event*> const events = pl.action_events(a).to_vector();
    ASSERT_EQ(events.size(), 2u) << entry.first;
    // At one key effects keep their text order: "[end - 1]" first.
    Node* first = d - rational(1) <= rational(3) ? point(end_minus(1)) : point(start_plus(3));
    EXPECT_EQ(events[0]->expression()->child(0), first) << entry.first << " d = " << d;
    // Positions follow the text order of the effect intervals, not time.
    EXPECT_EQ(events[0]->pos() + events[1]->pos(), 3u);
    EXPECT_EQ(events[0]->pos(), first == point(end_minus(1)) ? 1u : 2u) << entry.first;
  }
  EXPECT_GE(variants["bounded"], 1);
  EXPECT_GE(variants["late"], 1);
}

// Actions share their time points but not the duration their events are
// laid out for: one point before the end takes its place from each
// action's own duration, whatever the actions before it asked.
TEST_F(FtpPlannerEventsTest, APointBeforeTheEndIsPlacedByEachActionsOwnDuration) {
  Node* one_before = timed(point(end_minus(1)), assign(p, truth(true)));
  Node* at_end_q = at_end(assign(q, truth(true)));
  Node* three_before = timed(point(end_minus(3)), assign(q, truth(true)));
  // Laid out for 2: end - 1 at 1, end at 2. Then for 4: end - 3 at 1,
  // end - 1 at 3. Then for 2 again.
  auto built = planner({action("a", {duration_is(5), one_before, at_end_q}),
                        action("b", {duration_is(5), one_before, three_before}),
                        action("c", {duration_is(5), at_end_q, one_before})});
  FtpPlanner& pl = *built;
  auto first_point = [&](std::string const& name) {
    return events_of(pl, name).at(0)->expression()->child(0);
  };
  EXPECT_EQ(events_of(pl, "a").size(), 2u);
  EXPECT_EQ(first_point("a"), point(end_minus(1)));
  ASSERT_EQ(events_of(pl, "b").size(), 2u);
  EXPECT_EQ(first_point("b"), point(end_minus(3)));
  EXPECT_EQ(events_of(pl, "b")[1]->expression()->child(0), point(end_minus(1)));
  EXPECT_EQ(first_point("c"), point(end_minus(1)));
}

TEST_F(FtpPlannerEventsTest, AnOpenEndedDurationOrdersByItsLowerBoundPlusOne) {
  Node* e1 = timed(point(start_plus(3)), assign(p, truth(true)));
  Node* e2 = timed(point(end_minus(1)), assign(q, truth(true)));
  auto built = planner({action("open_ended", {e1, e2, duration_ge(4)})});
  FtpPlanner& pl = *built;
  int unbounded = 0;
  for (auto const& entry : pl.problem->actions) {
    auto const& bounds = pl.duration_bounds_.at(entry.second);
    if (bounds.second.value != rational(-1)) continue;
    ++unbounded;
    // d = lower + 1 >= 5: start + 3 comes first.
    EXPECT_GE(bounds.first.value, rational(4));
    EXPECT_EQ(pl.action_events(entry.second)[0]->expression()->child(0),
              point(start_plus(3)));
  }
  EXPECT_EQ(unbounded, 1);
}

// A duration read from the state is known only when the action starts: each
// variant over a range of durations is laid out by its guard's numbers, and
// keeps the reading for the search to evaluate at the start.
TEST_F(FtpPlannerEventsTest, ADurationReadFromTheStateIsLaidOutByEachVariantsGuard) {
  Node* e1 = timed(point(start_plus(3)), assign(p, truth(true)));
  Node* e2 = timed(point(end_minus(1)), assign(q, truth(true)));
  Node* by_fluent = f.make_equals(f.make_duration_anchor(), app(level));
  for (bool const both_sides : {true, false}) {
    auto built = planner({both_sides ? action("a", {e1, e2, by_fluent})
                                     : action("a", {e1, at_end(assign(q, truth(true))),
                                                    by_fluent})});
    FtpPlanner& pl = *built;
    // Shorter than 4 the end - 1 (or the end) comes first, longer start + 3.
    int end_first = 0;
    int start_first = 0;
    for (auto const& entry : pl.problem->actions) {
      std::vector<Node*> const constraints = pl.duration_constraints(entry.second).to_vector();
      EXPECT_NE(std::find(constraints.begin(), constraints.end(), by_fluent), constraints.end())
          << entry.first;
      std::vector<Event*> const events = pl.action_events(entry.second).to_vector();
      ASSERT_EQ(events.size(), 2u) << entry.first;
      Node* first = events[0]->expression()->child(0);
      if (first == point(start_plus(3))) ++start_first;
      if (first != point(start_plus(3))) ++end_first;
    }
    EXPECT_GE(end_first, 1) << both_sides;
    EXPECT_GE(start_first, 1) << both_sides;
  }
}

TEST_F(FtpPlannerEventsTest, IntervalConditionsOpenAndCloseAtTheirEnds) {
  Node* s = f.make_start_anchor();
  Node* e = f.make_end_anchor();
  Node* closed = timed(f.make_closed_interval(s, e), app(p));
  Node* left_open = timed(f.make_left_open_interval(s, e), app(q));
  auto built = planner({action("a", {duration_is(2), closed, left_open,
                                     at_end(assign(level, num(1)))})});
  FtpPlanner& pl = *built;
  std::vector<Event*> const& events = events_of(pl, "a");
  Node* closed_group = timed(closed->child(0), f.make_and(std::vector<Node*>{app(p)}));
  Node* open_group = timed(left_open->child(0), f.make_and(std::vector<Node*>{app(q)}));
  Node* effect = at_end(f.make_and(std::vector<Node*>{assign(level, num(1))}));
  // d = 1: [start, end] opens at 0, (start, end] just after it (epsilon),
  // both close at 1 (in text order) before the effect there.
  EXPECT_EQ(printed(events),
            (std::vector<std::string>{event_text(tp::CONDITION, closed_group, "a", true),
                                      event_text(tp::CONDITION, open_group, "a", true),
                                      event_text(tp::CONDITION, open_group, "a"),
                                      event_text(tp::CONDITION, closed_group, "a"),
                                      event_text(tp::EFFECT, effect, "a")}));
  EXPECT_EQ(positions(events), (std::vector<unsigned long>{4, 2, 3, 5, 1}));
  EXPECT_EQ(events[2]->start_time_point(), events[1]);
  EXPECT_EQ(events[3]->start_time_point(), events[0]);
  EXPECT_EQ(events[0]->start_time_point(), nullptr);
  EXPECT_EQ(events[1]->time().offset, rational(0));  // placed at the start itself
  // Only the closed one is part of the start conditions.
  EXPECT_EQ(ends_of(pl, "a").first->expression(),
            at_start(f.make_and(std::vector<Node*>{f.make_and(std::vector<Node*>{app(p)})})));
}

TEST_F(FtpPlannerEventsTest, PointConditionsAwayFromTheStartAreEvents) {
  auto built = planner({action("a", {duration_is(2), at_start(app(p)),
                                     timed(point(start_plus(1)), app(q)), at_end(app(p)),
                                     app(q)})});
  std::vector<Event*> const& events = events_of(*built, "a");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->expression()->child(0), point(start_plus(1)));
  EXPECT_EQ(events[1]->expression()->child(0), point(f.make_end_anchor()));
  EXPECT_EQ(events[0]->kind(), tp::CONDITION);
  EXPECT_FALSE(events[0]->is_start_durative());
}

// end + 2 is two after the end: an offset of -2 before it, laid out after
// the end's own events.
TEST_F(FtpPlannerEventsTest, APointAfterTheEndIsLaidOutAfterIt) {
  Node* after_end = f.make_plus(f.make_end_anchor(), num(2));
  auto built = planner({action("a", {duration_is(1),
                                     timed(point(after_end), assign(p, truth(true))),
                                     at_end(assign(q, truth(true)))})});
  std::vector<Event*> const& events = events_of(*built, "a");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->expression()->child(0), point(f.make_end_anchor()));
  EXPECT_EQ(events[1]->expression()->child(0), point(after_end));
  EXPECT_FALSE(events[1]->time().from_start);
  EXPECT_EQ(events[1]->time().offset, rational(-2));
}

// A step of 0 lays its end out at its start: the end's conditions, an
// interval's closing and an interval open at the start whose ends meet are
// read there with the start's, before the start's effects. A step 2 long
// reads them after those effects.
TEST_F(FtpPlannerEventsTest, AStepOfZeroReadsItsEndBeforeItsStartsEffects) {
  Node* open_all = timed(f.make_open_interval(f.make_start_anchor(), f.make_end_anchor()), app(q));
  Node* effect = at_start(assign(level, num(1)));
  auto kinds = [&](std::string const& name) {
    auto built = planner(
        {action(name, {duration_is(name == "zero" ? 0 : 2), at_end(app(p)), open_all, effect})});
    std::vector<std::string> result;
    for (Event* e : events_of(*built, name)) {
      result.push_back(printed(e->kind()) + (e->is_start_durative() ? " opening" : ""));
    }
    return result;
  };
  EXPECT_EQ(kinds("zero"), (std::vector<std::string>{"CONDITION opening", "CONDITION",
                                                     "CONDITION", "EFFECT"}));
  EXPECT_EQ(kinds("long"), (std::vector<std::string>{"EFFECT", "CONDITION opening", "CONDITION",
                                                     "CONDITION"}));
}

TEST_F(FtpPlannerEventsTest, SimulatedEffectsRideOnTheEffectOfTheirTimeOrStandAlone) {
  auto alone = simulated(f.make_end_anchor(), {app(level)});
  auto first = simulated(f.make_end_anchor(), {app(level)});
  auto last = simulated(f.make_end_anchor(), {app(p)});
  auto built = planner({action("only", {duration_is(2)}, {alone}),
                        action("both", {duration_is(2), at_end(assign(q, truth(true)))},
                               {first, last})});
  FtpPlanner& pl = *built;
  std::vector<Event*> const& only = events_of(pl, "only");
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0]->kind(), tp::SIMULATED_EFFECT);
  EXPECT_EQ(only[0]->expression(), nullptr);
  EXPECT_EQ(only[0]->simulated_effect(), alone);
  EXPECT_EQ(printed(*only[0]), "(, only)");

  // The last one stated at [end] joins the effect event there; the earlier
  // one is not dropped but gets an event of its own at the same time.
  std::vector<Event*> const& both = events_of(pl, "both");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->kind(), tp::EFFECT);
  EXPECT_EQ(both[0]->simulated_effect(), last);
  EXPECT_EQ(both[1]->kind(), tp::SIMULATED_EFFECT);
  EXPECT_EQ(both[1]->simulated_effect(), first);
  EXPECT_EQ(both[1]->time().offset, rational(0));
  EXPECT_FALSE(both[1]->time().from_start);
}

TEST_F(FtpPlannerEventsTest, ASimulatedEffectOverAnIntervalIsRefused) {
  auto spread = std::make_shared<model::SimulatedEffectImpl>(model::SimulatedEffectImpl{
      f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()), {app(level)}, nullptr});
  EXPECT_NE(error_of<InternalError>([&] { planner({action("a", {duration_is(2)}, {spread})}); })
                .find("non-punctual"),
            std::string::npos);
}

// A ground problem has millions of events over a handful of times: the
// events at one time point, of any action or of the plan, read one record.
TEST_F(FtpPlannerEventsTest, EventsAtOneTimePointShareOneRecordOfIt) {
  auto built = planner({action("a", {duration_is(2), at_end(assign(p, truth(true)))}),
                        action("b", {duration_is(3), at_end(assign(q, truth(true))),
                                     timed(point(start_plus(1)), app(p))})},
                       {at_end(app(q))});
  FtpPlanner& pl = *built;
  Event const* a_end = events_of(pl, "a")[0];
  std::vector<Event*> const& b_events = events_of(pl, "b");
  ASSERT_EQ(b_events.size(), 2u);
  Event const* b_at_one = b_events[0];
  Event const* b_end = b_events[1];
  ASSERT_EQ(pl.global_end_events_.size(), 1u);
  EXPECT_EQ(&a_end->time(), &b_end->time());
  EXPECT_EQ(&a_end->time(), &pl.global_end_events_[0]->time());
  EXPECT_FALSE(a_end->time().from_start);
  EXPECT_EQ(a_end->time().offset, rational(0));
  EXPECT_NE(&b_at_one->time(), &a_end->time());
  EXPECT_TRUE(b_at_one->time().from_start);
  EXPECT_EQ(b_at_one->time().offset, rational(1));
  EXPECT_EQ(b_at_one->time().offset_double, 1.0);
  // Events without a time of their own share the default one.
  EXPECT_EQ(&ends_of(pl, "a").first->time(), &ends_of(pl, "b").second->time());
  EXPECT_EQ(ends_of(pl, "a").first->time().node, nullptr);
}

TEST_F(FtpPlannerEventsTest, FluentsOfAnEventAreComputedOnce) {
  auto built = planner({action("a", {duration_is(2), at_end(f.make_and(app(p), app(q)))})});
  model::ExpressionFreeVars free_vars(env);
  Event* e = events_of(*built, "a")[0];
  std::set<Node*> const& once = built->get_fluents(e, free_vars);
  EXPECT_EQ(&once, &built->get_fluents(e, free_vars));
  EXPECT_EQ(once, (std::set<Node*>{app(p), app(q)}));
}

// Every action's end event is its own, also for the actions whose start
// event falls at the end of a block of the planner's events: the first
// action has three events and the others two, so that one start lands on
// the first block's last place.
TEST_F(FtpPlannerEventsTest, EveryActionHasItsOwnEndEvent) {
  std::vector<std::shared_ptr<ActionImpl>> actions{
      action("a", {duration_is(2), at_end(assign(p, truth(true)))})};
  for (int i = 0; i < 300; ++i) {
    actions.push_back(action("b" + std::to_string(1000 + i), {duration_is(2)}));
  }
  auto built = planner(actions);
  for (auto const& entry : built->problem->actions) {
    std::pair<Event*, Event*> const ends = ends_of(*built, entry.first);
    ASSERT_EQ(ends.first->kind(), tp::START_ACTION) << entry.first;
    ASSERT_EQ(ends.second->kind(), tp::END_ACTION) << entry.first;
    ASSERT_EQ(ends.first->action_ptr(), entry.second.get()) << entry.first;
    ASSERT_EQ(ends.second->action_ptr(), entry.second.get()) << entry.first;
  }
}

// Each event keeps to its own set, asked for in any order, once numbered
// and again.
TEST_F(FtpPlannerEventsTest, EventsKeepTheirOwnFluentSets) {
  auto built = planner({action(
      "a", {duration_is(2), at_start(assign(p, truth(true))), at_end(assign(q, truth(true)))})});
  model::ExpressionFreeVars free_vars(env);
  std::vector<Event*> const events = events_of(*built, "a");
  ASSERT_EQ(events.size(), 2u);
  std::set<Node*> const& late = built->get_fluents(events[1], free_vars);
  std::set<Node*> const& early = built->get_fluents(events[0], free_vars);
  EXPECT_EQ(early, (std::set<Node*>{app(p)}));
  EXPECT_EQ(late, (std::set<Node*>{app(q)}));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(&built->get_fluents(events[0], free_vars), &early) << round;
    EXPECT_EQ(&built->get_fluents(events[1], free_vars), &late) << round;
  }
  EXPECT_EQ(built->get_fluents(built->start_plan_, free_vars), std::set<Node*>{});
  EXPECT_EQ(&built->get_fluents(events[1], free_vars), &late);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
