// The landmark heuristic: landmarks from a DNF, back-chaining through first
// achievers with its orderings, replaced and dropped candidates, and the
// count along a path of states.

#include "planners/classical/h_landmarks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "planners/classical/zovezud/h_landmarks.hpp"
#include "relaxation_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using Landmarks = zovezud::HLandmarks;
using Orderings = std::set<std::pair<Node*, Node*>>;

class HLandmarksTest : public RelaxationTest {
 protected:
  HLandmarksTest() { variables({app(p), app(q), app(r), app(s), app(at), app(tally)}); }

  // p, q, r, s as given, at the hall, tally 0.
  std::vector<Node*> values(bool vp, bool vq, bool vr, bool vs) {
    return {truth(vp), truth(vq), truth(vr), truth(vs), inst(hall), num(0)};
  }
  // A search state with those values under `parent` (null: a root).
  zovezud::SearchState& node(std::vector<Node*> const& v, zovezud::SearchState* parent) {
    states.push_back(std::make_unique<zovezud::SearchState>(state(v)));
    states.back()->set_parent(parent);
    return *states.back();
  }
  std::unique_ptr<Landmarks> make(Dnf const& goals, std::vector<Node*> const& initial) {
    return std::make_unique<Landmarks>(env, interpretation, goals, actions,
                                       new zovezud::SearchState(state(initial)));
  }
  Node* either(Node* a, Node* b) { return f.make_or(a, b); }

  std::vector<std::unique_ptr<zovezud::SearchState>> states;
};

TEST_F(HLandmarksTest, LandmarksOfADnfGoPositionByPosition) {
  auto h = make({}, values(false, false, false, false));
  EXPECT_TRUE(h->landmarks_from_dnf({}).empty());
  EXPECT_EQ(h->landmarks_from_dnf({{app(q), app(p)}}), (std::vector<Node*>{app(p), app(q)}));
  EXPECT_EQ(h->landmarks_from_dnf({{app(p), app(q)}, {app(r), app(s)}}),
            (std::vector<Node*>{either(app(p), app(r)), either(app(q), app(s))}));
  // A literal two disjuncts share at one position counts once; a longer
  // disjunct opens a column of its own.
  EXPECT_EQ(h->landmarks_from_dnf({{app(p)}, {app(p), app(r)}, {app(q)}}),
            (std::vector<Node*>{either(app(p), app(q)), app(r)}));
}

TEST_F(HLandmarksTest, NoGoalNoLandmarkNoCount) {
  add_action("a", {set(p, truth(true))});
  auto h = make({}, values(false, false, false, false));
  EXPECT_TRUE(h->landmarks().empty());
  EXPECT_EQ((*h)(node(values(false, false, false, false), nullptr)), 0.0);
}

TEST_F(HLandmarksTest, BackChainingThroughFirstAchievers) {
  add_action("make_q", {when(app(r)), set(q, truth(true))});
  add_action("make_r", {set(r, truth(true))});
  auto h = make({{app(p), app(q)}}, values(true, false, false, false));
  // p holds at the start and is not back-chained; q needs r first.
  EXPECT_EQ(h->goal_landmarks(), (std::vector<Node*>{app(p), app(q)}));
  EXPECT_EQ(h->landmarks(), (std::set<Node*>{app(p), app(q), app(r)}));
  EXPECT_EQ(h->orderings(), (Orderings{{app(r), app(q)}}));

  // Along the path make_r, make_q the count falls to 0.
  auto& s0 = node(values(true, false, false, false), nullptr);
  EXPECT_EQ((*h)(s0), 2.0);
  auto& s1 = node(values(true, false, true, false), &s0);
  EXPECT_EQ((*h)(s1), 1.0);
  auto& s2 = node(values(true, true, true, false), &s1);
  EXPECT_EQ((*h)(s2), 0.0);
  // A reached goal landmark false again is missing again.
  auto& lost_goal = node(values(false, true, true, false), &s2);
  EXPECT_EQ((*h)(lost_goal), 1.0);
  // So is a reached landmark false again while one after it is still due.
  auto& lost_r = node(values(true, false, false, false), &s1);
  EXPECT_EQ((*h)(lost_r), 2.0);
  // ... but not once everything after it was reached.
  auto& done = node(values(true, true, false, false), &s2);
  EXPECT_EQ((*h)(done), 0.0);
}

TEST_F(HLandmarksTest, AtTheRootALandmarkWithAPredecessorIsNotReached) {
  add_action("make_q", {when(app(r)), set(q, truth(true))});
  add_action("make_r", {set(r, truth(true))});
  auto h = make({{app(p), app(q)}}, values(true, false, false, false));
  // q holds but r, ordered before it, was never reached.
  EXPECT_EQ((*h)(node(values(true, true, false, false), nullptr)), 2.0);
  EXPECT_EQ((*h)(node(values(true, true, true, false), nullptr)), 1.0);
}

TEST_F(HLandmarksTest, AParentNeverEvaluatedCountsAsHavingReachedNothing) {
  add_action("make_q", {when(app(r)), set(q, truth(true))});
  add_action("make_r", {set(r, truth(true))});
  auto h = make({{app(p), app(q)}}, values(true, false, false, false));
  auto& unseen = node(values(true, false, true, false), nullptr);
  // p and r count; q's predecessor is not in the (empty) parent record.
  EXPECT_EQ((*h)(node(values(true, true, true, false), &unseen)), 1.0);
}

TEST_F(HLandmarksTest, AnUnreachableLandmarkIsOrderedBeforeItself) {
  add_action("make_p", {set(p, truth(true))});
  auto h = make({{app(s)}}, values(false, false, false, false));
  EXPECT_EQ(h->landmarks(), std::set<Node*>{app(s)});
  EXPECT_EQ(h->orderings(), (Orderings{{app(s), app(s)}}));
  // It is never counted as reached, even where it holds.
  auto& root = node(values(false, false, false, true), nullptr);
  EXPECT_EQ((*h)(root), 1.0);
  EXPECT_EQ((*h)(node(values(false, false, false, true), &root)), 1.0);
}

TEST_F(HLandmarksTest, TheExplorationStopsAtTheLayerCap) {
  // tally grows by one every layer, so the sets never stop growing.
  add_action("count", {set(tally, f.make_plus(app(tally), num(1)))});
  auto h = make({{app(s)}}, values(false, false, false, false));
  EXPECT_EQ(h->orderings(), (Orderings{{app(s), app(s)}}));
}

TEST_F(HLandmarksTest, ADisjunctionOverAKnownLiteralIsDropped) {
  add_action("via_p", {when(app(p)), set(q, truth(true))});
  add_action("via_r", {when(app(r)), set(q, truth(true))});
  add_action("make_p", {set(p, truth(true))});
  add_action("make_r", {set(r, truth(true))});
  auto h = make({{app(p), app(q)}}, values(false, false, false, false));
  // q's achievers give the candidate (p or r), which p already covers.
  EXPECT_EQ(h->landmarks(), (std::set<Node*>{app(p), app(q)}));
  EXPECT_EQ(h->orderings(), (Orderings{{app(p), app(q)}}));
}

TEST_F(HLandmarksTest, ALiteralReplacesTheDisjunctionsHoldingIt) {
  add_action("make_p", {set(p, truth(true))});
  add_action("make_s", {when(app(p)), set(s, truth(true))});
  auto h = make({{app(p), app(s)}, {app(r), app(s)}}, values(false, false, false, false));
  Node* p_or_r = either(app(p), app(r));
  EXPECT_EQ(h->goal_landmarks(), (std::vector<Node*>{p_or_r, app(s)}));
  // s is first achieved by make_s, whose condition p replaces (p or r)
  // together with its ordering before s.
  EXPECT_EQ(h->landmarks(), (std::set<Node*>{app(p), app(s)}));
  EXPECT_EQ(h->orderings(), (Orderings{{app(p), app(s)}}));
}

TEST_F(HLandmarksTest, FirstAchieversComeFromTheFirstLayerWhereTheLandmarkMayHold) {
  add_action("make_q", {when(app(r)), set(q, truth(true))});
  add_action("make_r", {set(r, truth(true))});
  add_action("both", {set(p, truth(true)), set(r, truth(true))});
  auto h = make({}, values(false, false, false, false));
  HLandmarks::ValueMap start{{app(p), truth(false)}, {app(q), truth(false)}, {app(r), truth(false)},
                             {app(s), truth(false)}, {app(at), inst(hall)},  {app(tally), num(0)}};
  auto names = [](std::vector<ClassicalAction> const& list) {
    std::vector<std::string> result;
    for (auto const& a : list) result.push_back(a.action()->name());
    return result;
  };
  EXPECT_EQ(names(h->first_achievers(app(r), start)), (std::vector<std::string>{"make_r", "both"}));
  EXPECT_EQ(names(h->first_achievers(app(q), start)), std::vector<std::string>{"make_q"});
  // A disjunction lists an action once per disjunct it adds.
  EXPECT_EQ(names(h->first_achievers(either(app(p), app(r)), start)),
            (std::vector<std::string>{"make_r", "both", "both"}));
  EXPECT_TRUE(h->first_achievers(app(s), start).empty());
  // True at the start: no layer expanded, no achiever.
  start[app(s)] = truth(true);
  EXPECT_TRUE(h->first_achievers(app(s), start).empty());
}

TEST_F(HLandmarksTest, LandmarksOfEveryKindAreValuedInTheState) {
  add_action("go", {when(in(hall)), set(at, inst(kitchen))});
  add_action("off", {set(p, truth(false))});
  Node* many = f.make_gt(app(tally), num(2));
  auto with = [&](bool vp, std::shared_ptr<InstanceImpl> const& where, long count) {
    return std::vector<Node*>{truth(vp),    truth(false), truth(false),
                              truth(false), inst(where),  num(count)};
  };
  auto h =
      std::make_unique<Landmarks>(env, interpretation, Dnf{{in(kitchen), no(p), many}}, actions,
                                  new zovezud::SearchState(state(with(true, hall, 3))));
  EXPECT_EQ(h->landmarks(), (std::set<Node*>{in(kitchen), no(p), many}));
  EXPECT_TRUE(h->orderings().empty());
  struct Step {
    char const* name;
    std::vector<Node*> values;
    int parent;  // index of an earlier step, -1 for a root
    double expected;
  };
  std::vector<Step> const steps{
      {"root: only the count holds", with(true, hall, 3), -1, 2},
      {"in the kitchen", with(true, kitchen, 3), 0, 1},
      {"p off, the count lost again", with(false, kitchen, 1), 1, 1},
      {"in the garden with p off", with(false, garden, 3), 0, 1},
      {"another root where all hold", with(false, kitchen, 5), -1, 0},
  };
  std::vector<zovezud::SearchState*> made;
  for (Step const& step : steps) {
    made.push_back(&node(step.values, step.parent < 0 ? nullptr : made[step.parent]));
    EXPECT_EQ((*h)(*made.back()), step.expected) << step.name;
  }
}

TEST_F(HLandmarksTest, ADisjunctiveGoalIsReachedByEitherSide) {
  add_action("make_q", {set(q, truth(true))});
  auto h = make({{app(p)}, {app(q)}}, values(false, false, false, false));
  EXPECT_EQ(h->landmarks(), std::set<Node*>{either(app(p), app(q))});
  EXPECT_EQ((*h)(node(values(false, false, false, false), nullptr)), 1.0);
  EXPECT_EQ((*h)(node(values(false, true, false, false), nullptr)), 0.0);
  EXPECT_EQ((*h)(node(values(true, false, false, false), nullptr)), 0.0);
}

TEST_F(HLandmarksTest, PossibleTruthOfConditionsAndDnfs) {
  auto h = make({}, values(false, false, false, false));
  AssignmentMap map{{app(p), {truth(true), truth(false)}}, {app(q), {truth(false)}}};
  AllValuesEvaluator evaluator(env, map);
  EXPECT_TRUE(h->can_be_true(evaluator, app(p)));
  EXPECT_FALSE(h->can_be_true(evaluator, app(q)));
  EXPECT_FALSE(h->can_be_true(evaluator, Dnf{}));
  EXPECT_TRUE(h->can_be_true(evaluator, Dnf{{}}));
  EXPECT_FALSE(h->can_be_true(evaluator, Dnf{{app(p), app(q)}}));
  EXPECT_TRUE(h->can_be_true(evaluator, Dnf{{app(q)}, {app(p), no(q)}}));
  EXPECT_EQ(h->get_num_assignments(map), 3u);
}

TEST_F(HLandmarksTest, TheInitialStateIsRequired) {
  EXPECT_EQ(error_of<InternalError>([&] { Landmarks(env, interpretation, {}, actions, nullptr); }),
            "InternalError: The landmark heuristic needs an initial state");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
