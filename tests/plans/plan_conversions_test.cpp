/*
 * Checks conversion between partial-order and time-triggered plans, in both directions and within
 * one kind, on small plans built by hand. Each test fills a source plan, passes it by shared
 * pointer to the target class's constructor, and compares starts, durations, ids or error texts
 * exactly. Schedules are read through flatten, which turns the plan into a list whose positions
 * can be checked. The expected gap after a predecessor is 1/100 unless a test sets plan-epsilon,
 * which it does before building its plans.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "plans/plan_fixture.hpp"
#include "plans/pot_plan.hpp"
#include "plans/temporal_network.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace {

class PlanConversionsTest : public testing::PlanFixture {
 protected:
  // Builds n/d exactly, so an expected time such as q(301, 100) is compared without rounding.
  static rational q(int n, int d = 1) { return rational(integer(n), integer(d)); }

  // Every step with its start time, in plan order.
  static std::vector<std::pair<rational, TimeTriggeredPlan::StepPtr>> flatten(
      TimeTriggeredPlan const& plan) {
    std::vector<std::pair<rational, TimeTriggeredPlan::StepPtr>> out;
    for (auto const& entry : plan.steps)
      for (auto const& step : entry.second) {
        // A step carries its own start and is also filed under it. The list reports the key, so a
        // disagreement between the two has to fail here.
        EXPECT_EQ(step->start, entry.first);
        out.emplace_back(entry.first, step);
      }
    return out;
  }
};

// A plan kind that neither conversion knows.
class OtherPlan : public Plan {
 public:
  using Plan::Plan;
  std::size_t size() const override { return 0; }
  std::string kind() const override { return "Other"; }
  std::ostream& print(std::ostream& os) const override { return os; }
};

TEST_F(PlanConversionsTest, SuccessorIsReleasedEpsilonAfterItsPredecessorEnds) {
  auto pot = std::make_shared<POTPlan>(env);
  auto first = pot->add_step(q(0), move, {ref_a}, q(2), nullptr, nullptr);
  auto second = pot->add_step(q(1), move, {ref_b}, q(3), nullptr, robot);
  pot->add_precedence(first, second);

  TimeTriggeredPlan tt(pot);
  auto steps = flatten(tt);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].first, q(0));
  EXPECT_EQ(steps[0].second->parameters, std::vector<Node*>{ref_a});
  EXPECT_EQ(steps[0].second->duration, q(2));
  // The first step runs from 0 to 2, the gap of 1/100 releases the second at 2.01, and its own
  // delay of 1 is added on top: 3.01, or 301/100.
  EXPECT_EQ(steps[1].first, q(301, 100));
  EXPECT_EQ(steps[1].second->parameters, std::vector<Node*>{ref_b});
  EXPECT_EQ(steps[1].second->duration, q(3));
  EXPECT_EQ(steps[1].second->instance, robot);
  EXPECT_EQ(steps[1].second->action, move);
  for (auto const& s : steps) EXPECT_TRUE(s.second->has_duration);
  // The source is only read.
  EXPECT_EQ(pot->size(), 2u);
  EXPECT_EQ(pot->get_predecessors(second).size(), 1u);
}

TEST_F(PlanConversionsTest, IndependentStepsStartAtTheirDelays) {
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(q(0), move, {ref_a}, q(1), nullptr, nullptr);
  pot->add_step(q(5), move, {ref_b}, q(1), nullptr, nullptr);
  // The converted plan is a temporary that is gone after this statement. The list holds copies of
  // the shared step pointers, which keep the steps alive for the checks below.
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].first, q(0));
  // With no precedence between them, the delay of 5 counts from time 0 and not from the end of the
  // other step.
  EXPECT_EQ(steps[1].first, q(5));
}

// Hash order must not show: steps that start together come by id.
TEST_F(PlanConversionsTest, SimultaneousStepsComeInIdOrder) {
  auto pot = std::make_shared<POTPlan>(env);
  // Alternating arguments make the id visible after the conversion: the steps with ids 1, 3, 5
  // carry ref_a and those with ids 2, 4, 6 carry ref_b, so position i must hold args[i % 2].
  std::vector<Node*> const args[] = {{ref_a}, {ref_b}};
  for (int i = 0; i < 40; ++i) pot->add_step(q(0), move, args[i % 2], q(1), nullptr, nullptr);
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 40u);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].second->parameters, args[i % 2]) << i;
  }
}

TEST_F(PlanConversionsTest, EpsilonComesFromTheOption) {
  env.configuration.set_value("plan-epsilon", std::string("0.5"));
  auto pot = std::make_shared<POTPlan>(env);
  auto first = pot->add_step(q(1), wait, {}, q(3), nullptr, nullptr);  // ends at 4
  // This form of add_step takes no duration, so the step has none of its own.
  auto second = pot->add_step(q(0), wait, {}, nullptr, nullptr);
  pot->add_precedence(first, second);
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].first, q(1));
  // The first step ends at 1 + 3 = 4 and the second has no delay, so it starts at 4 + 1/2 = 9/2.
  EXPECT_EQ(steps[1].first, q(9, 2));
}

TEST_F(PlanConversionsTest, StepWithoutDurationGetsDurationZero) {
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(q(1, 2), wait, {}, nullptr, nullptr);
  TimeTriggeredPlan tt(pot);
  auto steps = flatten(tt);
  ASSERT_EQ(steps.size(), 1u);
  // The source step had no duration, but its image carries an explicit 0, which the text below
  // shows as [0].
  EXPECT_TRUE(steps[0].second->has_duration);
  EXPECT_EQ(steps[0].second->duration, q(0));
  set_rational_precision(true);
  EXPECT_EQ(text_of(tt), "1/2: wait() [0]\n");
}

// A step without a duration of its own that lasts (an uncertain one, its
// duration left open) is scheduled for the time it lasts and keeps none.
TEST_F(PlanConversionsTest, StepThatLastsWithoutADurationOfItsOwnKeepsNone) {
  auto pot = std::make_shared<POTPlan>(env);
  auto open = pot->add_step(q(0), wait, {}, nullptr, nullptr);
  // Only the duration value is written and has_duration stays false. The 4 therefore counts for
  // timing, while the converted step must still report that it has no duration.
  open->duration = q(4);
  auto after = pot->add_step(q(0), move, {ref_a}, q(1), nullptr, nullptr);
  pot->add_precedence(open, after);
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FALSE(steps[0].second->has_duration);
  // The open step lasts from 0 to 4 and the gap adds 1/100, which gives 401/100.
  EXPECT_EQ(steps[1].first, q(401, 100));
}

// An end no more than epsilon/100 after time 0 stays at 0 (the network
// ignores such rises), so the successor is released at exactly epsilon.
TEST_F(PlanConversionsTest, TinySpanStaysWithinTolerance) {
  auto pot = std::make_shared<POTPlan>(env);
  // The span is 0.00005, below epsilon/100 = 0.0001, so it falls inside the tolerance.
  auto first = pot->add_step(q(0), wait, {}, q(1, 20000), nullptr, nullptr);
  auto second = pot->add_step(q(0), move, {ref_a}, q(1), nullptr, nullptr);
  pot->add_precedence(first, second);
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].second->action, move);
  // Counting the tiny span would give 1/20000 + 1/100 = 201/20000 instead of 1/100.
  EXPECT_EQ(steps[1].first, q(1, 100));
}

TEST_F(PlanConversionsTest, ChainsAddUp) {
  auto pot = std::make_shared<POTPlan>(env);
  auto a1 = pot->add_step(q(0), wait, {}, q(2), nullptr, nullptr);
  auto a2 = pot->add_step(q(0), move, {ref_a}, q(1), nullptr, nullptr);
  auto a3 = pot->add_step(q(1), move, {ref_b}, q(1), nullptr, nullptr);
  pot->add_precedence(a1, a3);
  pot->add_precedence(a2, a3);  // a3 waits for the later of the two
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].second->parameters, std::vector<Node*>{ref_b});
  // a1 ends at 2 and a2 at 1, so the later end decides: 2, plus the gap of 1/100, plus a3's own
  // delay of 1, makes 3.01.
  EXPECT_EQ(steps[2].first, q(2) + q(1, 100) + q(1));
}

// The precedences reach the network predecessors first, whatever the ids:
// a chain numbered backwards and a diamond still get their earliest times.
TEST_F(PlanConversionsTest, PrecedencesAgainstTheIdsGiveTheEarliestTimes) {
  auto pot = std::make_shared<POTPlan>(env);
  // The steps are added in reverse, so last gets id 1 and first gets id 4. A conversion that
  // simply walked the ids would meet each step before its predecessors.
  auto last = pot->add_step(q(0), move, {ref_b}, q(1), nullptr, nullptr);
  auto right = pot->add_step(q(1, 2), wait, {}, q(3), nullptr, nullptr);
  auto left = pot->add_step(q(0), wait, {}, q(1), nullptr, nullptr);
  auto first = pot->add_step(q(0), move, {ref_a}, q(2), nullptr, nullptr);
  pot->add_precedence(first, left);
  pot->add_precedence(first, right);
  pot->add_precedence(left, last);
  pot->add_precedence(right, last);
  auto steps = flatten(TimeTriggeredPlan(pot));
  ASSERT_EQ(steps.size(), 4u);
  std::vector<rational> starts;
  for (auto const& s : steps) starts.push_back(s.first);
  // The step named first runs from 0 to 2. Then left starts at 2.01 and ends at 3.01, while right
  // waits its extra 1/2, starts at 2.51 and ends at 5.51. The later end releases last at 5.52.
  EXPECT_EQ(starts, (std::vector<rational>{q(0), q(201, 100), q(201, 100) + q(1, 2),
                                           q(201, 100) + q(1, 2) + q(3) + q(1, 100)}));
  EXPECT_EQ(steps[0].second->parameters, std::vector<Node*>{ref_a});
  EXPECT_EQ(steps[3].second->parameters, std::vector<Node*>{ref_b});
}

TEST_F(PlanConversionsTest, CyclicPrecedencesAreUnsat) {
  auto two = std::make_shared<POTPlan>(env);
  auto x = two->add_step(q(0), wait, {}, q(1), nullptr, nullptr);
  auto y = two->add_step(q(0), wait, {}, q(1), nullptr, nullptr);
  two->add_precedence(x, y);
  // Adding the closing precedence raises no error. The contradiction shows only when times are
  // sought: each step would have to start after the other one ends.
  two->add_precedence(y, x);
  auto self = std::make_shared<POTPlan>(env);
  auto z = self->add_step(q(0), wait, {}, nullptr, nullptr);
  // A step may even be recorded as its own predecessor, which is the shortest possible cycle, and
  // it too is reported by the conversion.
  self->add_precedence(z, z);
  for (auto const& plan : {two, self}) {
    try {
      TimeTriggeredPlan tt(plan);
      FAIL() << "scheduled a cycle";
    } catch (TemporalNetworkIsUnsat const& e) {
      EXPECT_STREQ(e.what(),
                   "TemporalNetworkIsUnsat: The temporal constraints contradict each other: no "
                   "times satisfy them");
    }
  }
}

TEST_F(PlanConversionsTest, MissingPredecessorEntryIsReported) {
  auto pot = std::make_shared<POTPlan>(env);
  auto x = pot->add_step(q(0), wait, {}, nullptr, nullptr);
  // The step stays in the plan while its entry in the predecessor map goes, which breaks the
  // pairing that add_step sets up. The conversion must report this and not treat the step as one
  // without predecessors.
  pot->predecessors.erase(x);
  try {
    TimeTriggeredPlan tt(pot);
    FAIL() << "scheduled a plan without its predecessor map";
  } catch (InternalError const& e) {
    EXPECT_STREQ(e.what(), "InternalError: Trying to access precedences of a non-existing step!");
  }
}

TEST_F(PlanConversionsTest, TimeTriggeredCopySharesSteps) {
  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  // Two steps share the start 2 and the one added last starts earlier, so the comparison covers
  // both the order of ties and the order of times.
  auto s1 = std::make_shared<TimeTriggeredStep>(q(2), move, std::vector<Node*>{ref_a}, nullptr, nullptr);
  auto s2 = std::make_shared<TimeTriggeredStep>(q(2), wait, std::vector<Node*>{}, q(1), nullptr, nullptr);
  auto s3 = std::make_shared<TimeTriggeredStep>(q(1), wait, std::vector<Node*>{}, nullptr, robot);
  tt->add_step(s1);
  tt->add_step(s2);
  tt->add_step(s3);
  // The cast passes a base-class pointer, so the constructor has to find out the kind of plan at
  // run time.
  TimeTriggeredPlan copy(std::static_pointer_cast<Plan>(tt));
  // Shared pointers compare by address, so copies of the steps with equal contents would not pass.
  EXPECT_EQ(copy.steps, tt->steps);  // the same step objects, in the same order
  EXPECT_EQ(&copy.env, &env);
}

TEST_F(PlanConversionsTest, TimeTriggeredBecomesReleasedAtZero) {
  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  // The latest step is added first. Sorted by start, the wait at 1 becomes id 1, the move with
  // ref_b at 1 becomes id 2, and this one at 5/2 becomes id 3.
  tt->add_step(std::make_shared<TimeTriggeredStep>(q(5, 2), move, std::vector<Node*>{ref_a}, q(1), nullptr, robot));
  tt->add_step(std::make_shared<TimeTriggeredStep>(q(1), wait, std::vector<Node*>{}, nullptr, nullptr));
  tt->add_step(std::make_shared<TimeTriggeredStep>(q(1), move, std::vector<Node*>{ref_b}, q(2), nullptr, nullptr));
  auto pot = std::make_shared<POTPlan>(tt);
  ASSERT_EQ(pot->size(), 3u);
  std::map<unsigned long, POTPlan::StepPtr> by_id;
  for (auto const& s : pot->steps) {
    // The set's iteration order says nothing about the ids, so the steps are indexed by id before
    // they are checked one by one.
    by_id[s->id] = s;
    // No order is derived from the start times. Each start survives only as the delay of a step
    // without predecessors.
    EXPECT_TRUE(pot->get_predecessors(s).empty());
    EXPECT_TRUE(s->has_duration);
  }
  // Ids follow start-time order, ties in stored order.
  EXPECT_EQ(by_id.at(1)->action, wait);
  EXPECT_EQ(by_id.at(1)->delay, q(1));
  EXPECT_EQ(by_id.at(1)->duration, q(0));
  EXPECT_EQ(by_id.at(2)->parameters, std::vector<Node*>{ref_b});
  EXPECT_EQ(by_id.at(2)->duration, q(2));
  EXPECT_EQ(by_id.at(3)->delay, q(5, 2));
  EXPECT_EQ(by_id.at(3)->instance, robot);

  // And back: every step at its former start time.
  auto back = flatten(TimeTriggeredPlan(std::static_pointer_cast<Plan>(pot)));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].first, q(1));
  EXPECT_EQ(back[1].first, q(1));
  EXPECT_EQ(back[2].first, q(5, 2));
  EXPECT_EQ(back[2].second->parameters, std::vector<Node*>{ref_a});
  EXPECT_EQ(back[2].second->instance, robot);
  EXPECT_EQ(back[2].second->duration, q(1));
}

TEST_F(PlanConversionsTest, PartialOrderCopyKeepsPrecedences) {
  auto pot = std::make_shared<POTPlan>(env);
  auto x = pot->add_step(q(1), move, {ref_a}, q(2), nullptr, nullptr);
  auto y = pot->add_step(q(0), move, {ref_b}, nullptr, robot);
  auto z = pot->add_step(q(3), wait, {}, q(1), nullptr, nullptr);
  pot->add_precedence(x, y);
  // This precedence already follows from x before y before z. The copy must keep it all the same,
  // so cz is expected to have both cx and cy as direct predecessors.
  pot->add_precedence(x, z);
  pot->add_precedence(y, z);
  POTPlan copy(std::static_pointer_cast<Plan>(pot));
  ASSERT_EQ(copy.size(), 3u);
  // Images are new steps; find them by what they carry.
  auto image_of = [&copy](POTPlan::StepPtr const& s) {
    // Action and parameters together are unique among the three steps, so the first match is the
    // right one. Two equal steps would make this lookup ambiguous.
    for (auto const& c : copy.steps)
      if (c->action == s->action && c->parameters == s->parameters) return c;
    return POTPlan::StepPtr();
  };
  auto cx = image_of(x), cy = image_of(y), cz = image_of(z);
  // A step without an image comes back as a null pointer, so this must stop the test before the
  // images are dereferenced.
  ASSERT_TRUE(cx && cy && cz);
  EXPECT_EQ(pot->steps.count(cx), 0u);
  EXPECT_EQ(copy.get_predecessors(cx), POTPlan::StepSet{});
  // The predecessor sets must hold the new steps. Pointers to the source's steps would compare
  // unequal here.
  EXPECT_EQ(copy.get_predecessors(cy), POTPlan::StepSet{cx});
  EXPECT_EQ(copy.get_predecessors(cz), (POTPlan::StepSet{cx, cy}));
  EXPECT_EQ(cy->instance, robot);
  EXPECT_EQ(cy->delay, q(0));
  EXPECT_TRUE(cy->has_duration);  // the copy always carries a duration
  EXPECT_EQ(cy->duration, q(0));
  std::vector<unsigned long> ids;
  for (auto const& c : copy.steps) ids.push_back(c->id);
  // Which image gets which id is left open. Sorting checks only that the ids are 1 to 3 without
  // gaps or repeats.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<unsigned long>{1, 2, 3}));
}

TEST_F(PlanConversionsTest, EmptyPlansConvertToEmptyPlans) {
  auto pot = std::make_shared<POTPlan>(env);
  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  // Both directions and both same-kind copies must accept a plan without steps and yield size 0,
  // not an error.
  EXPECT_EQ(TimeTriggeredPlan(pot).size(), 0u);
  EXPECT_EQ(POTPlan(tt).size(), 0u);
  EXPECT_EQ(TimeTriggeredPlan(tt).size(), 0u);
  EXPECT_EQ(POTPlan(pot).size(), 0u);
}

TEST_F(PlanConversionsTest, UnknownKindsAreRefused) {
  auto other = std::make_shared<OtherPlan>(env);
  struct Case {
    std::shared_ptr<Plan> plan;
  } const cases[] = {{other}, {nullptr}};
  // A null pointer has to be refused with the same message as an unknown kind, before anything is
  // read through it.
  for (auto const& c : cases) {
    try {
      TimeTriggeredPlan tt(c.plan);
      ADD_FAILURE() << "converted";
    } catch (InternalError const& e) {
      EXPECT_STREQ(e.what(), "InternalError: No known conversion to TimeTriggeredPlan from the specified plan");
    }
    try {
      POTPlan pot(c.plan);
      ADD_FAILURE() << "converted";
    } catch (InternalError const& e) {
      EXPECT_STREQ(e.what(), "InternalError: No known conversion to POTPlan from the specified plan");
    }
  }
}

// A step released when its predecessor ends would read the predecessor's
// end effects before they are made: epsilon must separate them.
TEST_F(PlanConversionsTest, EpsilonThatSeparatesNothingIsRefused) {
  // With 0 the second step would start at 3, the very instant the first one ends. With -1/2 it
  // would start at 2.5, while the first is still running.
  for (char const* text : {"0", "-1/2"}) {
    SCOPED_TRACE(text);
    env.configuration.set_value("plan-epsilon", std::string(text));
    auto pot = std::make_shared<POTPlan>(env);
    auto first = pot->add_step(q(0), wait, {}, q(3), nullptr, nullptr);
    auto second = pot->add_step(q(0), wait, {}, q(2), nullptr, nullptr);
    pot->add_precedence(first, second);
    // The variable needs its own name: as a statement, TimeTriggeredPlan(pot); would declare a new
    // plan called pot and convert nothing.
    EXPECT_THROW(TimeTriggeredPlan tt(pot), InvalidParameterError);
  }
}

TEST_F(PlanConversionsTest, UnreadableEpsilonIsReported) {
  env.configuration.set_value("plan-epsilon", std::string("0.1.2"));
  auto pot = std::make_shared<POTPlan>(env);
  // The plan has no steps, so no gap is needed, yet the error still appears: the option is read
  // for an empty plan too.
  EXPECT_THROW(TimeTriggeredPlan tt(pot), std::runtime_error);
}

}  // namespace
}  // namespace ridaz
