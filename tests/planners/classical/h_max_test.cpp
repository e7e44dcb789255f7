// The max heuristic: layers of the value-set relaxation, dead ends, the
// in-place exploration and the ZOvezud penalties.

#include "planners/classical/h_max.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "planners/classical/zovezud/h_max.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Checks the max heuristic on small hand-built problems, in its plain form and in the zovezud form
// that adds penalties. The usual order is to give the state variables their slots, add the
// actions, build the heuristic over both and then evaluate states whose values stand in that same
// slot order. Expected numbers count layers, each applying the actions to the value sets of the
// layer before: 0.0 means nothing is left to reach, -1.0 a dead end. Some tests read the value
// sets themselves through assignments, which widens them in place.
class HMaxTest : public PlannerTest {
 protected:
  // Members are initialised in the order they are declared, so room must stay above hall, kitchen
  // and at, and index_type above idx and cell.
  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<InstanceImpl> hall = mf.make_instance("hall", room);
  std::shared_ptr<InstanceImpl> kitchen = mf.make_instance("kitchen", room);
  std::shared_ptr<TypeBase> index_type = integer_type(1, 2);
  std::shared_ptr<TypeBase> integers = mf.make_integer_type();
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", room, {}, {});
  std::shared_ptr<FluentImpl> idx = mf.make_fluent("idx", index_type, {}, {});
  std::shared_ptr<FluentImpl> counter = mf.make_fluent("counter", integers, {}, {});
  std::shared_ptr<FluentImpl> cell =
      mf.make_fluent("cell", boolean(), {}, {param("i", index_type)});

  Interpretation interpretation;
  std::vector<std::shared_ptr<ActionImpl>> kept;
  std::vector<ClassicalAction> actions;
  std::shared_ptr<ProblemInstanceImpl> problem;

  HMaxTest() {
    ProblemParts parts;
    parts.instances = {hall, kitchen};
    parts.user_types = {room};
    parts.fluents = {p, q, r, at, idx, counter, cell};
    problem = parts.make(mf);
  }

  // The state variables, in slot order.
  void variables(std::vector<Node*> const& references) {
    // The size is read before the insertion, so the first reference gets slot 0 and the next slot
    // 1. A reference given twice would insert nothing and shift the later slots away from the
    // positions that fill writes.
    for (Node* reference : references) interpretation.emplace(reference, interpretation.size());
  }
  template <typename State>
  void fill(State& state, std::vector<Node*> const& values) {
    for (std::size_t i = 0; i < values.size(); ++i) state.write(i, values[i]);
  }
  ridaz::SearchState state(std::vector<Node*> const& values) {
    zovezud::SearchState s(values.size());
    fill(s, values);
    return s;
  }
  void add_action(std::string const& name, std::vector<Node*> const& body) {
    kept.push_back(mf.make_action(name, {}, false, {}, body, {}));
    actions.emplace_back(problem, kept.back());
  }
  Node* set(std::shared_ptr<FluentImpl> const& fluent, Node* value, std::vector<Node*> args = {}) {
    return at_end(f.make_assign(app(fluent, std::move(args)), value));
  }
  Node* inst(std::shared_ptr<InstanceImpl> const& i) { return f.make_instance_reference(i); }
};

TEST_F(HMaxTest, NoGoalsNeedNoLayer) {
  variables({app(p)});
  add_action("a", {set(p, truth(true))});
  HMax h(env, interpretation, {}, actions);
  EXPECT_EQ(h(state({truth(false)})), 0.0);
  std::vector<Node*> landmarks{app(q)};
  zovezud::HMax penalised(env, interpretation, {}, landmarks, actions);
  // No landmark is marked as achieved here, yet without goals no penalty is added either.
  EXPECT_EQ(penalised(state({truth(false)})), 0.0);
}

TEST_F(HMaxTest, CountsTheLayersOfAChain) {
  variables({app(p), app(q)});
  add_action("first", {set(p, truth(true))});
  add_action("second", {at_start(app(p)), set(q, truth(true))});
  HMax h(env, interpretation, {app(q)}, actions);
  // From false, false the first layer adds true to p, and only the second can use it to add true
  // to q, hence 2. Starting with p true saves one layer.
  EXPECT_EQ(h(state({truth(false), truth(false)})), 2.0);
  EXPECT_EQ(h(state({truth(true), truth(false)})), 1.0);
  EXPECT_EQ(h(state({truth(true), truth(true)})), 0.0);
  EXPECT_EQ(h.goals(), std::vector<Node*>{app(q)});
  // Addresses are compared: the heuristic refers to the fixture's map and holds no copy, so the
  // map must outlive it.
  EXPECT_EQ(&h.interpretation(), &interpretation);
}

TEST_F(HMaxTest, AGoalNoLayerReachesIsADeadEnd) {
  variables({app(p), app(r)});
  add_action("first", {set(p, truth(true))});
  HMax h(env, interpretation, {app(r)}, actions);
  EXPECT_EQ(h(state({truth(false), truth(false)})), -1.0);
  std::vector<Node*> landmarks;
  zovezud::HMax penalised(env, interpretation, {app(r)}, landmarks, actions);
  // The dead end comes back as a bare -1.0, with no 100 added for the false goal.
  EXPECT_EQ(penalised(state({truth(false), truth(false)})), -1.0);
}

TEST_F(HMaxTest, AStateWithoutVariablesIsADeadEnd) {
  HMax h(env, interpretation, {app(r)}, actions);
  ridaz::SearchState empty(0, 1);
  EXPECT_EQ(h(empty), -1.0);
  EXPECT_TRUE(h.assignments(empty).empty());
}

TEST_F(HMaxTest, AConditionWithBothTruthValuesMayHold) {
  variables({app(p), app(q)});
  HMax h(env, interpretation, {}, actions);
  AssignmentMap map{{app(p), {truth(true), truth(false)}}, {app(q), {truth(false)}}};
  AllValuesEvaluator evaluator(env, map);
  EXPECT_TRUE(h.can_be_true(evaluator, app(p)));
  EXPECT_FALSE(h.can_be_true(evaluator, app(q)));
  EXPECT_TRUE(h.can_be_true(evaluator, f.make_not(app(q))));
  EXPECT_TRUE(h.can_be_true(evaluator, std::vector<Node*>{}));
  EXPECT_FALSE(h.can_be_true(evaluator, std::vector<Node*>{app(p), app(q)}));
  EXPECT_EQ(h.get_num_assignments(map), 3u);
}

TEST_F(HMaxTest, AnEmptyValueSetCannotHold) {
  variables({app(p)});
  HMax h(env, interpretation, {}, actions);
  AssignmentMap map{{app(p), {}}};
  AllValuesEvaluator evaluator(env, map);
  EXPECT_FALSE(h.can_be_true(evaluator, app(p)));
}

TEST_F(HMaxTest, AssigningAFluentItsOwnValueWidensOnlyTheLayeredCount) {
  variables({app(at)});
  add_action("stay", {set(at, app(at))});
  Node* goal = f.make_equals(app(at), inst(kitchen));
  HMax h(env, interpretation, {goal}, actions);
  // Every value the action may give the fluent, by its predicates.
  EXPECT_EQ(h(state({inst(hall)})), 1.0);
  // The count above lets the action give any Room value, so kitchen arrives after one layer. Here
  // the right-hand side is read from the values reached, hall alone, and nothing new comes in.
  AssignmentMap reached = h.assignments(state({inst(hall)}));
  EXPECT_EQ(reached.at(app(at)), ValueSet{inst(hall)});
}

TEST_F(HMaxTest, TheInPlaceExplorationSeesValuesOfTheSameLayer) {
  variables({app(p), app(q), app(r)});
  add_action("first", {set(p, truth(true))});
  add_action("second", {at_start(app(p)), set(q, truth(true))});
  HMax h(env, interpretation, {app(r)}, actions);
  AssignmentMap reached = h.assignments(state({truth(false), truth(false), truth(false)}));
  // The value true reaches q only through the true that the first action adds to p. The start
  // value false stays beside it, since a new value joins the set and replaces nothing.
  EXPECT_EQ(reached.at(app(q)), (ValueSet{truth(true), truth(false)}));
  EXPECT_EQ(reached.at(app(r)), ValueSet{truth(false)});
  EXPECT_EQ(h.initial_assignments(state({truth(false), truth(true), truth(false)})).at(app(q)),
            ValueSet{truth(true)});
}

TEST_F(HMaxTest, AnEffectOnEveryArgumentValue) {
  variables({app(idx), app(cell, {num(1)}), app(cell, {num(2)})});
  add_action("next", {set(idx, num(2))});
  add_action("mark", {set(cell, truth(true), {app(idx)})});
  HMax h(env, interpretation, {app(cell, {num(2)})}, actions);
  // In layer 1 idx is still 1, so mark sets cell(1) while next adds 2 to idx. In layer 2 idx may
  // be 1 or 2, mark reaches cell(2) as well, and the goal holds after 2.
  EXPECT_EQ(h(state({num(1), truth(false), truth(false)})), 2.0);
}

TEST_F(HMaxTest, PenalisesMissingLandmarksAndGoals) {
  variables({app(p), app(q), app(r)});
  add_action("first", {set(r, truth(true))});
  add_action("second", {at_start(app(r)), set(q, truth(true))});
  std::vector<Node*> landmarks{app(p), app(q), app(r)};
  zovezud::HMax h(env, interpretation, {app(p), app(q)}, landmarks, actions);
  zovezud::SearchState s(3);
  fill(s, {truth(true), truth(false), truth(false)});
  s.set_landmark_achieved(0);
  // Two layers; two landmarks missing and one goal false.
  EXPECT_EQ(h(s), 2.0 + 100.0 * 3);
}

TEST_F(HMaxTest, AnEndlessExplorationStopsAtTheCap) {
  variables({app(counter)});
  add_action("count", {set(counter, f.make_plus(app(counter), num(1)))});
  HMax h(env, interpretation, {f.make_lt(app(counter), num(0))}, actions);
  LogCapture log;
  // Each layer adds a larger number and none is below 0, so only the cap ends the loop. The result
  // is then the cap itself and not -1.0, as running out of layers does not prove a dead end.
  EXPECT_EQ(h(state({num(0)})), static_cast<double>(HMax::kLayerCap));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Max heuristic stopped at its cap of " +
                                                     std::to_string(HMax::kLayerCap) + " layers"});
  AssignmentMap reached = h.assignments(state({num(0)}));
  EXPECT_GT(reached.at(app(counter)).size(), HMax::kLayerCap);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
