/*
 * Exercises Bounder, which restates a source problem over the objects of a second, bounding
 * problem and marks which of them the source really has. The fixture fills one set of parts for
 * each problem; a test adjusts them, compiles, and inspects result_problem, action_map and
 * inactive_instances. The parts must be changed before compiling, since the problems are made at
 * that moment. The plan tests go the other way: they write plans over the compiled actions and
 * check that map_back returns them in terms of the source actions.
 */
#include "compilers/features/bounder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Bounder;

class BounderTest : public CompilerTest {
 protected:
  // The bounding problem has b, l2 and v1 beyond the source's a and l1, so these three are the
  // inactive objects. It is given types and objects but no fluents or actions. Van becomes a
  // subtype of Truck before either problem is made, and the source has no object of it.
  BounderTest() {
    van->add_base_type(truck);
    source_parts.user_types = {truck, loc, van};
    source_parts.instances = {a, l1};
    source_parts.fluents = {at, fuel, ready, speed};
    bounding_parts.user_types = {truck, loc, van};
    bounding_parts.instances = {a, b, l1, l2, v1};
    // drive mixes two parameters of user types with the integer n, so that one action shows which
    // parameters get a guard.
    drive = mf.make_action("drive", {}, false, {t, to, n},
                           {at_end(f.make_assign(app(at, {ref(t)}), ref(to))),
                            at_start(f.make_equals(app(fuel, {ref(t)}), ref(n)))},
                           {});
    rest =
        mf.make_action("rest", {}, false, {}, {at_end(f.make_assign(app(flag), truth(true)))}, {});
    source_parts.fluents.push_back(flag);
    source_parts.actions = {drive, rest};
  }

  // Construction and do_computation are separate steps, and the results are read after the second.
  // The tests of refusals call them one by one to catch the error of the computation alone.
  std::shared_ptr<Bounder> compile() {
    auto bounder = std::make_shared<Bounder>(source_parts.make(mf), bounding_parts.make(mf));
    bounder->do_computation();
    return bounder;
  }
  // Reads the table of the type's activity constant into printed rows, object to truth value. A
  // missing constant makes at throw, whereas a type without objects gives an empty map.
  std::map<std::string, std::string> activity(const ProblemInstanceImpl& problem,
                                              const std::string& type) {
    std::map<std::string, std::string> rows;
    auto constant = problem.constants.at("_is_active_" + type);
    for (const auto& row : constant->value()->assignments()) {
      rows[text(row.first.at(0))] = text(row.second);
    }
    return rows;
  }
  // Takes a copy, so both sides of a comparison can be sorted when the order of expressions does
  // not matter.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  // Members are initialized in the order of declaration: types come before the instances, fluents
  // and parameters that use them. drive and rest stay null until the constructor body makes them.
  std::shared_ptr<UserTypeImpl> truck = mf.make_user_type("Truck");
  std::shared_ptr<UserTypeImpl> loc = mf.make_user_type("Loc");
  std::shared_ptr<UserTypeImpl> van = mf.make_user_type("Van");
  std::shared_ptr<InstanceImpl> a = mf.make_instance("a", truck);
  std::shared_ptr<InstanceImpl> b = mf.make_instance("b", truck);
  std::shared_ptr<InstanceImpl> v1 = mf.make_instance("v1", van);
  std::shared_ptr<InstanceImpl> l1 = mf.make_instance("l1", loc);
  std::shared_ptr<InstanceImpl> l2 = mf.make_instance("l2", loc);
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", loc, {}, {param("t", truck)});
  std::shared_ptr<FluentImpl> fuel =
      mf.make_fluent("fuel", integer_type(0, 3), {}, {param("t", truck)});
  std::shared_ptr<FluentImpl> ready = mf.make_fluent("ready", boolean(), {}, {param("t", truck)});
  std::shared_ptr<FluentImpl> speed =
      mf.make_fluent("speed", rational_type(), {}, {param("t", truck)});
  std::shared_ptr<FluentImpl> flag = mf.make_fluent("flag", boolean(), {}, {});
  std::shared_ptr<ParameterImpl> t = param("t", truck);
  std::shared_ptr<ParameterImpl> to = param("to", loc);
  std::shared_ptr<ParameterImpl> n = param("n", integer_type(0, 3));
  std::shared_ptr<ActionImpl> drive;
  std::shared_ptr<ActionImpl> rest;
  ProblemParts source_parts;
  ProblemParts bounding_parts;
};

TEST_F(BounderTest, ObjectsOfTheBoundingProblemAreDeclaredWithTheirActivity) {
  auto bounder = compile();
  const auto& result = *bounder->result_problem;
  EXPECT_EQ(names(result.all_instances()), (std::vector<std::string>{"a", "b", "l1", "l2", "v1"}));
  // The set holds pointers, so the compiler must report the same instance objects the bounding
  // problem was given, not copies with equal names.
  EXPECT_EQ(bounder->inactive_instances, (std::set<std::shared_ptr<InstanceImpl>>{b, l2, v1}));
  EXPECT_EQ(names(result.constants),
            (std::vector<std::string>{"_is_active_Loc", "_is_active_Truck", "_is_active_Van"}));
  // A subtype's objects are rows of their own type's constant only.
  EXPECT_EQ(activity(result, "Truck"),
            (std::map<std::string, std::string>{{"a", "true"}, {"b", "false"}}));
  EXPECT_EQ(activity(result, "Van"), (std::map<std::string, std::string>{{"v1", "false"}}));
  EXPECT_EQ(activity(result, "Loc"),
            (std::map<std::string, std::string>{{"l1", "true"}, {"l2", "false"}}));
  auto constant = result.constants.at("_is_active_Truck");
  EXPECT_EQ(parameter_names(constant->parameters()), std::vector<std::string>{"p:Truck"});
}

TEST_F(BounderTest, UserTypedParametersAreGuardedAtTheStart) {
  auto bounder = compile();
  const auto& result = *bounder->result_problem;
  auto bounded = result.actions.at("drive");
  // action_map leads from the new action to its source action, the direction map_back needs.
  EXPECT_EQ(bounder->action_map.at(bounded), drive);
  // The parameter is a new object even though its name and type are unchanged, so an expression
  // over the old t would not belong to the new action.
  EXPECT_NE(bounded->parameters()[0], t);
  EXPECT_EQ(parameter_names(bounded->parameters()),
            (std::vector<std::string>{"t:Truck", "to:Loc", "n:integer [0, 3]"}));
  // Two guards join the two original expressions. The integer n gets none, as activity is defined
  // for objects of user types.
  EXPECT_EQ(sorted(body(*bounded)),
            sorted({"[start] _is_active_Truck(t)", "[start] _is_active_Loc(to)",
                    "[end] (at(t) := to)", "[start] (fuel(t) == n)"}));
  // The body refers to the new parameters.
  EXPECT_EQ(bounded->expressions.count(at_end(f.make_assign(
                app(at, {ref(bounded->parameters()[0])}), ref(bounded->parameters()[1])))),
            1u);
  // Without parameters there is nothing to guard, so the body stays as it was.
  EXPECT_EQ(body(*result.actions.at("rest")), std::vector<std::string>{"[end] (flag := true)"});
}

// For the inactive b each fluent with a Truck parameter gets a start value: a location for at, the
// lower bound 0 for fuel, false for ready and 0.0 for speed. flag has no object to depend on and
// gets none, and the expected list has no row for v1, whose own type is Van. The source's own
// assignment to ready(a) is kept.
TEST_F(BounderTest, FluentsOfInactiveObjectsAreFixedAtTheStart) {
  source_parts.expressions = {at_start(f.make_assign(app(ready, {ref(a)}), truth(true)))};
  auto bounder = compile();
  const auto& result = *bounder->result_problem;
  auto expressions =
      texts(std::vector<Node*>(result.expressions.begin(), result.expressions.end()));
  EXPECT_EQ(sorted(expressions),
            sorted({"[start] (ready(a) := true)", "[start] (at(b) := l1)", "[start] (fuel(b) := 0)",
                    "[start] (ready(b) := false)", "[start] (speed(b) := 0.0)"}));
  // The printed text does not prove the kind of the node, so the default of fuel is looked up and
  // checked directly. The first child(1) steps from the timed expression to the assignment, the
  // second to its value.
  Node* fuel_default = nullptr;
  for (Node* e : result.expressions) {
    if (text(e) == "[start] (fuel(b) := 0)") fuel_default = e;
  }
  ASSERT_NE(fuel_default, nullptr);
  EXPECT_TRUE(f.is_integer_constant(fuel_default->child(1)->child(1)));
}

// With equal objects nothing is inactive and no defaults are needed, yet the activity constants
// and guards remain: drive still has its 2 expressions plus 2 guards. Van has no objects here, so
// its constant exists without rows.
TEST_F(BounderTest, ExactlyTheSourceObjectsGiveNoDefaults) {
  bounding_parts.instances = {a, l1};
  auto bounder = compile();
  EXPECT_TRUE(bounder->inactive_instances.empty());
  EXPECT_TRUE(bounder->result_problem->expressions.empty());
  EXPECT_EQ(activity(*bounder->result_problem, "Truck"),
            (std::map<std::string, std::string>{{"a", "true"}}));
  EXPECT_TRUE(activity(*bounder->result_problem, "Van").empty());
  EXPECT_EQ(body(*bounder->result_problem->actions.at("drive")).size(), 4u);
}

// The cost of drive mentions its parameter t, so it has to be rewritten over the new parameter as
// well as filed under the new action.
TEST_F(BounderTest, CostsFollowTheNewActions) {
  auto costs = std::make_shared<model::MinimizeActionCost>();
  costs->add_cost(drive, app(fuel, {ref(t)}));
  costs->add_cost(rest, num(1));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  source_parts.metrics = {costs, makespan};
  auto bounder = compile();
  const auto& metrics = bounder->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  // The source lists the costs first, but the rebuilt cost metric comes after the metrics that are
  // carried over unchanged.
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  auto rebuilt = std::static_pointer_cast<model::MinimizeActionCost>(metrics[1]);
  auto bounded = bounder->result_problem->actions.at("drive");
  // Compares node pointers, which relies on the factory returning the same node for the same
  // expression.
  EXPECT_EQ(rebuilt->costs.at(bounded), app(fuel, {ref(bounded->parameters()[0])}));
  EXPECT_EQ(rebuilt->costs.size(), 2u);
}

TEST_F(BounderTest, Refusals) {
  {
    // drive has a cost and rest has none; the missing one is refused, not taken as zero.
    auto costs = std::make_shared<model::MinimizeActionCost>();
    costs->add_cost(drive, num(1));
    source_parts.metrics = {costs};
    auto bounder = std::make_shared<Bounder>(source_parts.make(mf), bounding_parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { bounder->do_computation(); }),
              "InternalError: The following action does not have a cost: rest");
    // A failed computation leaves no result behind.
    EXPECT_FALSE(bounder->result_problem);
    // costs still lacks an entry for rest, so this message also shows that a second cost metric is
    // reported ahead of a missing cost.
    auto other = std::make_shared<model::MinimizeActionCost>();
    source_parts.metrics = {costs, other};
    // Problems are interned without their metrics: the one above must go.
    bounder.reset();
    bounder = std::make_shared<Bounder>(source_parts.make(mf), bounding_parts.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { bounder->do_computation(); }),
              "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
    // Emptied so that the cases below do not stop at the metrics.
    source_parts.metrics.clear();
  }
  // No Loc at all in the bounding problem: at(b) has no default.
  bounding_parts.instances = {a, b};
  auto bounder = std::make_shared<Bounder>(source_parts.make(mf), bounding_parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { bounder->do_computation(); }),
            "InternalError: The bounding problem has no object of the type of fluent at");
  // A user type with a member fluent is not flat; one with constants only is.
  auto member = mf.make_user_type("Member");
  // The bounding parts still have no Loc, so getting the message about flattened models shows that
  // this check comes before the search for defaults.
  member->add_fluent(mf.make_fluent("inner", boolean(), {"Member"}, {}));
  source_parts.user_types.push_back(member);
  bounder = std::make_shared<Bounder>(source_parts.make(mf), bounding_parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { bounder->do_computation(); }),
            "InternalError: The bounding phase can be only applied to flattened models!");
}

// SetUp runs after the base constructor has filled the parts and before the test body, so each
// plan test starts from a finished compilation.
class BounderPlanTest : public BounderTest {
 protected:
  void SetUp() override {
    bounder = compile();
    bounded = bounder->result_problem->actions.at("drive");
  }
  // Three conjuncts that differ in where an inactive object appears: b as the argument of a
  // fluent, l2 as the value compared with, and none at all. Mapping back drops the first and keeps
  // the other two.
  Node* post() {
    return f.make_and(std::vector<Node*>{f.make_equals(app(at, {ref(b)}), ref(l1)),
                                         f.make_equals(app(at, {ref(a)}), ref(l2)),
                                         f.make_equals(app(flag), truth(true))});
  }

  std::shared_ptr<Bounder> bounder;
  std::shared_ptr<ActionImpl> bounded;
};

TEST_F(BounderPlanTest, PartialOrderPlansKeepStepsAndPrecedences) {
  auto plan = std::make_shared<POTPlan>(env);
  // Every argument is active or a number, so the list can return unchanged under the source
  // action.
  std::vector<Node*> args{ref(a), ref(l1), num(2)};
  auto s1 = plan->add_step(rational(0), bounded, args, rational(4), post(), a);
  // The null duration and null condition check that absent values stay absent after mapping.
  auto s2 = plan->add_step(rational(1), bounder->result_problem->actions.at("rest"), {}, nullptr,
                           nullptr);
  plan->add_precedence(s1, s2);
  auto mapped = std::dynamic_pointer_cast<POTPlan>(bounder->map_back(plan));
  ASSERT_TRUE(mapped);
  auto steps = mapped->steps_by_id();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, drive);
  EXPECT_EQ(steps[0]->parameters, args);
  EXPECT_EQ(steps[0]->duration, rational(4));
  // The step was added with the instance a, which is not carried over to the mapped step.
  EXPECT_EQ(steps[0]->instance, nullptr);
  // at(b) is about an inactive object; at(a) == l2 only holds one.
  EXPECT_EQ(text(steps[0]->post_condition), "((at(a) == l2) and (flag == true))");
  EXPECT_EQ(steps[1]->action, rest);
  EXPECT_FALSE(steps[1]->has_duration);
  EXPECT_EQ(steps[1]->post_condition, nullptr);
  // The precedence has to connect the new step objects; one still pointing at the old steps would
  // not equal this set.
  EXPECT_EQ(mapped->get_predecessors(steps[1]), POTPlan::StepSet{steps[0]});
}

TEST_F(BounderPlanTest, TimeTriggeredPlansKeepTimesAndOrder) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  auto rest_bounded = bounder->result_problem->actions.at("rest");
  // Both steps start at time 2, with rest added first, so the test can see whether the order
  // within one time is kept.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(2), rest_bounded, std::vector<Node*>{}, rational(1),
      f.make_equals(app(ready, {ref(b)}), truth(true)), nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(2), bounded,
                                                     std::vector<Node*>{ref(a), ref(l1), num(0)},
                                                     rational(3), nullptr, nullptr));
  auto mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(bounder->map_back(plan));
  ASSERT_TRUE(mapped);
  const auto& at_two = mapped->steps.at(rational(2));
  ASSERT_EQ(at_two.size(), 2u);
  EXPECT_EQ(at_two[0]->action, rest);
  // The whole condition was about the inactive b. Dropping it leaves a conjunction of nothing,
  // which holds trivially, and not a null pointer.
  EXPECT_EQ(at_two[0]->post_condition, f.make_and(std::vector<Node*>{}));
  EXPECT_EQ(at_two[1]->action, drive);
}

TEST_F(BounderPlanTest, RefusedOperations) {
  // A null plan is neither of the two plan kinds and is refused like an unknown one.
  EXPECT_EQ(error_of<InternalError>([&] { bounder->map_back(nullptr); }),
            "InternalError: Unknown plan kind to be converted by bounder");
  auto plan = std::make_shared<POTPlan>(env);
  // Uses the source's drive instead of the compiled one. Both have the same name, but the lookup
  // goes by the action object, so this one is unknown.
  plan->add_step(rational(0), drive, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { bounder->map_back(plan); }),
            "InternalError: Found an action that is unknown to the bounder: drive");
  EXPECT_EQ(error_of<InternalError>([&] { bounder->map_forward(nullptr); }),
            "InternalError: Not supported!");
  // The overloads for a single action are refused in both directions; mapping back works on whole
  // plans.
  EXPECT_EQ(error_of<InternalError>([&] { bounder->map_back(nullptr, drive, {}); }),
            "InternalError: Not supported!");
  EXPECT_EQ(error_of<InternalError>([&] { bounder->map_forward(nullptr, drive, {}); }),
            "InternalError: Not supported!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
