/*
 * Flattens a small domain of robots, zones and locations and compares the result with expected
 * names, parameters, tables and expression texts. Tests that vary the domain edit the fixture's
 * types or `parts` first and then call `flatten()`, because the result is computed inside that
 * call. The flattener it returns holds both `result_problem` and the maps from source objects to
 * flat ones, and the two are checked against each other. Many checks compare node pointers, which
 * relies on equal expressions being one shared node. Refusals are checked by the full text of the
 * error.
 */
#include "compilers/lifting/flattener.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "compilers/flattener_fixture.hpp"
#include "compilers/lifting/instantiate_walker.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Flattener;

// A flat name is the nesting path joined by underscores with one in front: Gripper inside Arm
// inside Robot becomes `_Robot_Arm_Gripper`. Zone gets a base type here so that the check for
// empty base types has something to catch.
TEST_F(FlattenerTest, EveryUserTypeBecomesAFlatEnumeration) {
  robot->add_base_type(zone);
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  EXPECT_EQ(names(result.user_types),
            (std::vector<std::string>{"_Location", "_Robot", "_Robot_Arm", "_Robot_Arm_Gripper",
                                      "_Robot_Wheel", "_Zone"}));
  // Members and nested types must have moved out to the problem, so what remains of a user type is
  // a bare name for its instances.
  for (const auto& entry : result.user_types) {
    const UserTypeImpl& type = *entry.second;
    EXPECT_TRUE(type.base_types().empty()) << entry.first;
    EXPECT_TRUE(type.fluents.empty() && type.constants.empty() && type.actions.empty() &&
                type.user_types.empty())
        << entry.first;
  }
  // The map is keyed by the source type object and must lead to the very object stored in the
  // result, because other parts of the flat problem are compared with it by pointer.
  EXPECT_EQ(flattener->type_map().at(arm_type), result.user_types.at("_Robot_Arm"));
  EXPECT_EQ(flattener->type_map().at(gripper_type), result.user_types.at("_Robot_Arm_Gripper"));
  // One entry for each of the six flat types above, nested ones included.
  EXPECT_EQ(flattener->type_map().size(), 6u);
}

// Byte order would put "_AB" before "_A_Z"; the types come in nesting order.
TEST_F(FlattenerTest, FlatTypesComeInPreOrder) {
  auto a = mf.make_user_type("A");
  auto z = mf.make_user_type("Z");
  auto ab = mf.make_user_type("AB");
  a->add_user_type(z);
  ProblemParts nested;
  // AB is listed before A on purpose: the expected order below starts with A, so it does not
  // follow this list.
  nested.user_types = {ab, a};
  Flattener flattener(nested.make(mf));
  // `build_types` is called directly with a path that already has a segment, which shows that the
  // caller's path becomes the prefix of the names.
  std::vector<std::string> path = {"Outer"};
  std::vector<std::shared_ptr<UserTypeImpl>> types;
  flattener.build_types(path, types, *flattener.source_problem);
  std::vector<std::string> flat_names;
  for (const auto& type : types) flat_names.push_back(type->name);
  // Z follows its parent A before the sibling AB is reached. Sorting the finished names would give
  // another order, since 'B' (66) is less than '_' (95).
  EXPECT_EQ(flat_names, (std::vector<std::string>{"_Outer_A", "_Outer_A_Z", "_Outer_AB"}));
  // The walk extends the path while it descends, so it has to hand it back as it came; a leftover
  // segment would end up in the names of later siblings.
  EXPECT_EQ(path, std::vector<std::string>{"Outer"});
  // `build_types` fills the type map itself, without `do_computation`.
  EXPECT_EQ(flattener.type_map().at(z), types[1]);
}

// An instance refers to its type, so a changed type forces a new instance object. Names stay as
// they were, and the instance map is keyed by that name, not by the object as the type map is.
TEST_F(FlattenerTest, InstancesAreRemadeWithTheirFlatType) {
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  EXPECT_EQ(names(result.all_instances()),
            (std::vector<std::string>{"a1", "l1", "l2", "r1", "r2", "w1", "z1"}));
  const auto& new_a1 = result.all_instances().at("a1");
  EXPECT_NE(new_a1, a1);
  EXPECT_EQ(new_a1->type(), result.user_types.at("_Robot_Arm"));
  EXPECT_EQ(flattener->instance_map().at("a1"), new_a1);
}

// With no user type declared there is nothing to flatten, so instances and fluents pass through as
// the same objects. The type of `t1` being undeclared raises no error here, unlike the undeclared
// type of a member fluent, which is refused in a later test.
TEST_F(FlattenerTest, WithoutUserTypesInstancesAreKept) {
  ProblemParts plain;
  auto thing = mf.make_user_type("thing");  // not declared in the problem
  auto t1 = mf.make_instance("t1", thing);
  plain.instances = {t1};
  plain.fluents = {count};
  auto flattener = std::make_shared<Flattener>(plain.make(mf));
  flattener->do_computation();
  EXPECT_TRUE(flattener->type_map().empty());
  EXPECT_EQ(flattener->result_problem->all_instances().at("t1"), t1);
  EXPECT_TRUE(flattener->result_problem->user_types.empty());
  EXPECT_EQ(flattener->result_problem->fluents.at("count"), count);
}

TEST_F(FlattenerTest, MemberFluentsGetTheObjectParameterFirst) {
  auto flattener = flatten();
  const auto& fluents = flattener->result_problem->fluents;
  // Type Arm and fluent `arm` both live in Robot and their flat names differ only in case, so
  // `_Robot_Arm_angle` belongs to the nested type while `_Robot_arm` is the fluent of Robot. Upper
  // case sorts first, which explains the order.
  EXPECT_EQ(names(fluents),
            (std::vector<std::string>{"_Robot_Arm_angle", "_Robot_Wheel_speed", "_Robot_arm",
                                      "_Robot_near", "_Robot_pos", "_Zone_busy", "count",
                                      "located"}));
  const auto& flat_near = fluents.at("_Robot_near");
  EXPECT_EQ(parameter_names(flat_near->parameters()),
            (std::vector<std::string>{"object:_Robot", "other:_Robot"}));
  // The owner is now expressed by the name and the `object` parameter, so the flat fluent has no
  // path left.
  EXPECT_TRUE(flat_near->path().empty());
  EXPECT_EQ(fluents.at("_Robot_arm")->type(), flattener->type_map().at(arm_type));
  EXPECT_EQ(parameter_names(fluents.at("_Robot_Arm_angle")->parameters()),
            (std::vector<std::string>{"object:_Robot_Arm"}));
  // The two maps must be inverse to each other: source to flat, and flat back to source.
  EXPECT_EQ(flattener->fluent_map().at(near), flat_near);
  EXPECT_EQ(flattener->inverse_fluent_map().at(flat_near), near);
  // A problem-level fluent such as `count` gets no entry, so a lookup has to allow for a missing
  // key.
  EXPECT_EQ(flattener->fluent_map().count(count), 0u);
}

// `count` mentions no user type and stays the same object. `located` has a user type both as its
// value and in its parameter, so it is remade, but it keeps its name and gains no `object`
// parameter.
TEST_F(FlattenerTest, ProblemLevelFluentsChangeOnlyTheirUserTypes) {
  auto flattener = flatten();
  const auto& fluents = flattener->result_problem->fluents;
  EXPECT_EQ(fluents.at("count"), count);
  const auto& flat_located = fluents.at("located");
  EXPECT_NE(flat_located, located);
  EXPECT_EQ(flat_located->type(), flattener->type_map().at(location));
  EXPECT_EQ(parameter_names(flat_located->parameters()), (std::vector<std::string>{"r:_Robot"}));
}

TEST_F(FlattenerTest, MemberConstantsMergeTheirTablesUnderTheInstance) {
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  const auto& new_r1 = result.all_instances().at("r1");
  const auto& new_r2 = result.all_instances().at("r2");
  const auto& flat_weight = result.constants.at("_Robot_weight");
  // The source has a separate value for each robot; the flat constant has a single table whose
  // first key is the robot.
  EXPECT_EQ(flat_weight->all_values().size(), 1u);
  const auto& weights = flat_weight->value();
  EXPECT_EQ(weights->assignments().size(), 2u);
  EXPECT_EQ(weights->assignment({ref(new_r1)}), num(3));
  EXPECT_EQ(weights->assignment({ref(new_r2)}), num(4));
  // No value was given apart from the instances, so robots without an entry must not silently
  // receive one.
  EXPECT_EQ(weights->default_value(), nullptr);

  const auto& flat_reach = result.constants.at("_Robot_reach");
  EXPECT_EQ(parameter_names(flat_reach->parameters()),
            (std::vector<std::string>{"object:_Robot", "l:_Location"}));
  const auto& reaches = flat_reach->value();
  Node* new_l1 = ref(result.all_instances().at("l1"));
  Node* new_l2 = ref(result.all_instances().at("l2"));
  // The entries are (r1, l1) = 5, (r2, l2) = 6 and (r2, l1) = 9. The 9 was the default of r2 and
  // is written out for the location that r2 does not list. Making it the default of the merged
  // table would give it to r1 as well.
  EXPECT_EQ(reaches->assignments().size(), 3u);
  EXPECT_EQ(reaches->assignment({ref(new_r1), new_l1}), num(5));
  EXPECT_EQ(reaches->assignment({ref(new_r2), new_l2}), num(6));
  // The instance's own default becomes the entry of the instance alone.
  EXPECT_EQ(reaches->assignment({ref(new_r2), new_l1}), num(9));
  // r1 has no default of its own, so its missing location stays without a value.
  EXPECT_EQ(reaches->assignment({ref(new_r1), new_l2}), nullptr);
  EXPECT_EQ(flattener->constant_map().at(reach), flat_reach);
}

// The 7 is given for no instance in particular, so it may serve as the default of the merged
// table. r1 lists 2 for l1 and keeps it, while r2 lists nothing and falls back to 7.
TEST_F(FlattenerTest, AValueGivenWithoutAnInstanceBecomesTheDefault) {
  auto shared = mf.make_constant("size", integer_type(0, 9), {"Robot"}, {param("l", location)},
                                 {{"", std::make_shared<FunctionValueImpl>(num(7))},
                                  {"r1", table({{{ref(l1)}, num(2)}})}});
  robot->add_constant(shared);
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  const auto& sizes = result.constants.at("_Robot_size")->value();
  EXPECT_EQ(sizes->default_value(), num(7));
  Node* new_r1 = ref(result.all_instances().at("r1"));
  Node* new_r2 = ref(result.all_instances().at("r2"));
  Node* new_l1 = ref(result.all_instances().at("l1"));
  EXPECT_EQ(sizes->assignment({new_r1, new_l1}), num(2));
  EXPECT_EQ(sizes->assignment({new_r2, new_l1}), num(7));
}

// Three inputs have no place in a table keyed by instance first: a value for a name that is no
// instance, argument entries with no instance to put in front of them, and an instance whose value
// is empty although the constant has no arguments to look up.
TEST_F(FlattenerTest, MemberConstantTablesThatCannotBeMergedAreRefused) {
  struct Case {
    std::string name;
    std::vector<std::shared_ptr<ParameterImpl>> parameters;
    std::map<std::string, std::shared_ptr<FunctionValueImpl>> values;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ghost", {}, {{"nobody", std::make_shared<FunctionValueImpl>(num(1))}},
       "InternalError: Cannot flatten constant ghost: it has values for 'nobody', which is not "
       "an instance of the problem"},
      {"loose", {param("l", location)}, {{"", table({{{ref(l1)}, num(1)}})}},
       "InternalError: Cannot flatten constant loose: values for its arguments are given "
       "without an instance"},
      {"blank", {}, {{"r1", std::make_shared<FunctionValueImpl>()}},
       "InternalError: Cannot flatten constant blank: it has no parameters and no value for "
       "instance r1"},
  };
  for (const Case& c : cases) {
    auto scope = mf.make_user_type("Scope_" + c.name);
    scope->add_constant(
        mf.make_constant(c.name, integer_type(0, 9), {scope->name}, c.parameters, c.values));
    // Copying the fixture's parts keeps the broken type of one case out of the next, where it
    // could raise its own error first.
    ProblemParts broken = parts;
    broken.user_types.push_back(scope);
    // The flattener is built outside the call that throws, so that it can still be inspected
    // afterwards: a refused run must leave no half-built result.
    auto flattener = std::make_shared<Flattener>(broken.make(mf));
    EXPECT_EQ(error_of<InternalError>([&] { flattener->do_computation(); }), c.error) << c.name;
    EXPECT_EQ(flattener->result_problem, nullptr);
  }
}

// Without an instance to prepend, the keys keep their length. A constant without parameters stores
// its value as the entry for the empty key, so `cap` has one assignment, not only a default.
TEST_F(FlattenerTest, ProblemLevelConstantsKeepTheirValuesAsEntries) {
  auto limit = mf.make_constant("limit", integer_type(0, 9), {}, {param("r", robot)},
                                {{"", table({{{ref(r1)}, num(2)}, {{}, num(5)}})}});
  auto cap = mf.make_constant("cap", integer_type(0, 9), {}, {},
                              {{"", std::make_shared<FunctionValueImpl>(num(8))}});
  parts.constants = {limit, cap};
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  const auto& caps = result.constants.at("cap")->value();
  EXPECT_EQ(caps->assignments().size(), 1u);
  EXPECT_EQ(caps->assignment({}), num(8));
  const auto& limits = result.constants.at("limit")->value();
  EXPECT_EQ(parameter_names(result.constants.at("limit")->parameters()),
            (std::vector<std::string>{"r:_Robot"}));
  // The key is the new r1: arguments inside tables are rewritten to the flat instances as well,
  // otherwise a lookup with flat instances would miss.
  EXPECT_EQ(limits->assignment({ref(result.all_instances().at("r1"))}), num(2));
  EXPECT_EQ(limits->assignment({}), num(5));

  // Replacing the list is enough for a second run, because `flatten()` builds its problem from the
  // current `parts`.
  parts.constants = {mf.make_constant("unset", integer_type(0, 9), {}, {}, {})};
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }),
            "InternalError: Cannot flatten constant unset: it has no parameters and no value");
}

// Alien exists in the model factory but is missing from the problem, so there is no flat type to
// map it to. The message names the member by its flat name, `_Zone_visitor`.
TEST_F(FlattenerTest, MembersOfTypesOutsideTheProblemAreRefused) {
  auto alien = mf.make_user_type("Alien");
  zone->add_fluent(mf.make_fluent("visitor", alien, {"Zone"}, {}));
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }),
            "InternalError: Cannot flatten member _Zone_visitor: its type Alien is not a user "
            "type declared in the problem");
}

TEST_F(FlattenerTest, MemberActionsRewriteScopingsAndUnscopedMembers) {
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  EXPECT_EQ(names(result.actions),
            (std::vector<std::string>{"_Robot_Arm_grasp", "_Robot_enter", "_Robot_move",
                                      "_Robot_spin", "swap"}));
  const auto& flat_move = result.actions.at("_Robot_move");
  EXPECT_EQ(parameter_names(flat_move->parameters()),
            (std::vector<std::string>{"object:_Robot", "l:_Location"}));
  EXPECT_TRUE(flat_move->path().empty());
  // A scoping turns into an argument: the angle of the robot's arm becomes `_Robot_Arm_angle`
  // applied to `_Robot_arm(object)`. A member used without scoping, like `pos`, is taken from the
  // action's own `object`.
  EXPECT_EQ(body(*flat_move),
            (std::vector<std::string>{"[start] (_Robot_Arm_angle(_Robot_arm(object)) > 0)",
                                      "[end] (_Robot_pos(object) := l)"}));
  // The parameter in the body is the new parameter.
  Node* assignment = (*std::next(flat_move->expressions.begin()))->child(1);
  // The source parameter `l` prints the same as the flat one, so text alone would not notice a
  // body that still refers to the old parameter.
  EXPECT_EQ(assignment->child(1), ref(flat_move->parameters()[1]));
  EXPECT_EQ(flattener->action_map().at(move), flat_move);
  EXPECT_EQ(flattener->inverse_action_map().at(flat_move), move);
  // Here `object` is an Arm, because the unscoped member is resolved in the type that declares the
  // action.
  EXPECT_EQ(body(*result.actions.at("_Robot_Arm_grasp")),
            (std::vector<std::string>{"[end] (_Robot_Arm_angle(object) := 1)"}));
}

// Each of these bodies names a member of a type that is visited after the
// action's own: a nested type (Wheel in Robot) and a later type (Zone).
TEST_F(FlattenerTest, ScopingsFindMembersOfTypesVisitedLater) {
  // Such bodies can only be rewritten once the flat members of all types are known; rewriting each
  // type as it is visited would fail on `w` and `z`.
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  EXPECT_EQ(body(*result.actions.at("_Robot_spin")),
            (std::vector<std::string>{"[start] (_Robot_Wheel_speed(w) := _Robot_weight(object))"}));
  EXPECT_EQ(body(*result.actions.at("_Robot_enter")),
            (std::vector<std::string>{"[end] (_Zone_busy(z) := true)"}));
  const auto& flat_enter = result.actions.at("_Robot_enter");
  // The path leads from the timed statement to its assignment, then to the assigned fluent, whose
  // first argument must be the action's new `z`.
  Node* target = (*flat_enter->expressions.begin())->child(1)->child(0);
  EXPECT_EQ(target->child(0), ref(flat_enter->parameters()[1]));
}

TEST_F(FlattenerTest, ProblemLevelActionsAndExpressions) {
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  const auto& flat_swap = result.actions.at("swap");
  // A problem-level action belongs to no type, so it gets no `object` in front and keeps its name.
  EXPECT_EQ(parameter_names(flat_swap->parameters()), (std::vector<std::string>{"r:_Robot"}));
  EXPECT_EQ(body(*flat_swap), (std::vector<std::string>{"[end] (_Robot_pos(r) := l1)"}));
  Node* assignment = (*flat_swap->expressions.begin())->child(1);
  EXPECT_EQ(assignment->child(0)->child(0), ref(flat_swap->parameters()[0]));
  EXPECT_EQ(assignment->child(1), ref(result.all_instances().at("l1")));
  // `swap` is rewritten, yet neither action map lists it. Code that maps actions back has to
  // handle such actions by another route.
  EXPECT_EQ(flattener->action_map().count(swap), 0u);
  EXPECT_EQ(flattener->inverse_action_map().count(flat_swap), 0u);
  ASSERT_EQ(result.expressions.size(), 1u);
  Node* goal = *result.expressions.begin();
  EXPECT_EQ(text(goal), "(located(r1) == _Robot_pos(r1))");
  // Building the expected node from the flat fluent and the flat instance proves that both were
  // replaced, which the printed text cannot show.
  EXPECT_EQ(goal->child(0), app(result.fluents.at("located"), {ref(result.all_instances().at("r1"))}));
}

// A quantified variable over a flattened type must range over the flat
// instances; one over another type is left as it is.
TEST_F(FlattenerTest, QuantifiedVariablesMoveToTheFlatTypes) {
  // `x` ranges over a flattened type and `n` over integers, so one quantifier covers both the
  // replaced and the untouched variable. The second quantifier sits in a member action, where
  // `object` must be added as well.
  auto x = param("x", robot);
  auto n = param("n", integer_type(0, 3));
  parts.expressions.push_back(
      f.make_forall({x, n}, {f.make_not(f.make_equals(app(located, {ref(x)}), ref(l1))),
                             f.make_gt(num(4), ref(n))}));
  auto y = param("y", location);
  auto check = mf.make_action("check", {"Robot"}, false, {},
                              {at_start(f.make_forall({y}, {f.make_not(f.make_equals(
                                                                app(pos), ref(y)))}))},
                              {});
  robot->add_action(check);
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;

  ASSERT_EQ(result.expressions.size(), 2u);
  Node* goal = nullptr;
  // The fixture's own goal is in the result too, so the quantified one is picked out by its kind
  // instead of its position.
  for (Node* e : result.expressions) {
    if (f.is_forall(e)) goal = e;
  }
  ASSERT_NE(goal, nullptr);
  const auto& variables = f.get_parameters_from_forall(goal);
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables[0]->type(), flattener->type_map().at(robot));
  EXPECT_EQ(variables[1], n);
  // The body names the new variable, not the source one.
  Node* located_x = goal->child(0)->child(0)->child(0);
  EXPECT_EQ(located_x->child(0), ref(variables[0]));

  const auto& flat_check = result.actions.at("_Robot_check");
  Node* condition = (*flat_check->expressions.begin())->child(1);
  ASSERT_TRUE(f.is_forall(condition));
  const auto& action_variables = f.get_parameters_from_forall(condition);
  EXPECT_EQ(action_variables[0]->type(), flattener->type_map().at(location));
  EXPECT_EQ(text(condition->child(0)), "(not (_Robot_pos(object) == y))");
  EXPECT_EQ(condition->child(0)->child(0)->child(1), ref(action_variables[0]));
}

// Neither the parameter nor the body mentions a user type, so the same action object is expected,
// not an equal copy.
TEST_F(FlattenerTest, ProblemLevelActionsWithoutUserTypesKeepTheirParameters) {
  auto n = param("n", integer_type(0, 3));
  auto tick = mf.make_action("tick", {}, false, {n}, {f.make_assign(app(count), ref(n))}, {});
  parts.actions.push_back(tick);
  auto flattener = flatten();
  const auto& flat_tick = flattener->result_problem->actions.at("tick");
  EXPECT_EQ(flat_tick, tick);
  EXPECT_EQ(flat_tick->parameters()[0], n);
}

// The right-hand side of a scoping must be a member. An instance is none at all, and `count` is a
// fluent but belongs to the problem, not to the type of r1; the two get different messages.
TEST_F(FlattenerTest, InvalidScopings) {
  parts.expressions = {f.make_scoping(ref(r1), ref(l1))};
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }),
            "InternalError: Invalid right-hand side in scoping: " + text(parts.expressions[0]));
  parts.expressions = {f.make_scoping(ref(r1), app(count))};
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }),
            "InternalError: Unknown member in scoping: " + text(parts.expressions[0]));
}

TEST_F(FlattenerTest, SimulatedEffectsAreRefusedAtEveryLevel) {
  auto effect = std::make_shared<model::SimulatedEffectImpl>();
  effect->timing = f.make_end_anchor();
  const std::string refused =
      "InternalError: Flattening cannot be applied to problem with simulated effects";
  auto wave = mf.make_action("wave", {}, false, {}, {}, {effect});
  parts.actions.push_back(wave);
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }), refused);
  // `wave` has to go, or it would cause the second refusal and the member action would not be
  // tested.
  parts.actions.pop_back();
  zone->add_action(mf.make_action("glow", {"Zone"}, false, {}, {}, {effect}));
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }), refused);
}

TEST_F(FlattenerTest, MetricsAndActionCosts) {
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  auto cost = std::make_shared<model::MinimizeActionCost>();
  for (const auto& action : {move, enter, spin, swap}) cost->add_cost(action, num(1));
  // The cost of a member action is an expression in the scope of that action: `angle` without
  // scoping must become the angle of `object`, just as in a body.
  cost->add_cost(grasp, f.make_plus(app(angle), num(1)));
  auto maximize = std::make_shared<model::MaximizeExpressionOnFinalValue>(
      f.make_scoping(ref(r1), app(pos)));
  parts.metrics = {makespan, cost, maximize};
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  const auto& metrics = result.metrics();
  ASSERT_EQ(metrics.size(), 3u);
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  // The costs must be keyed by the flat actions, as the source actions no longer occur in the
  // problem. The metrics keep their positions in the list.
  const auto& costs = static_cast<model::MinimizeActionCost&>(*metrics[1]).costs;
  EXPECT_EQ(costs.size(), 5u);
  EXPECT_EQ(text(costs.at(result.actions.at("_Robot_Arm_grasp"))),
            "(_Robot_Arm_angle(object) + 1)");
  EXPECT_EQ(costs.at(result.actions.at("swap")), num(1));
  ASSERT_EQ(metrics[2]->kind, model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(text(static_cast<model::MaximizeExpressionOnFinalValue&>(*metrics[2]).expression),
            "_Robot_pos(r1)");
}

TEST_F(FlattenerTest, ActionCostErrors) {
  auto cost = std::make_shared<model::MinimizeActionCost>();
  // Both `spin` and `grasp` lack a cost; the error names `spin`, of the outer type Robot, and uses
  // its source name.
  for (const auto& action : {move, enter, swap}) cost->add_cost(action, num(1));
  parts.metrics = {cost};
  EXPECT_EQ(error_of<InternalError>([&] { flatten(); }),
            "InternalError: The following action does not have a cost: spin");
  parts.metrics = {cost, std::make_shared<model::MinimizeActionCost>()};
  auto flattener = std::make_shared<Flattener>(parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { flattener->do_computation(); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
  // The duplicate metric is detected before any fluent is flattened. It also wins over the cost
  // still missing for `spin`.
  EXPECT_TRUE(flattener->fluent_map().empty());
}

// A flat name that the problem declares, or that another flat name took
// first, gets the first free suffix; the tables keep each member's own.
TEST_F(FlattenerTest, FlatNamesTakeASuffixWhenTheNameIsTaken) {
  // The declared `_Robot_pos` is boolean and keeps its name, so Robot's `pos` has to become
  // `_Robot_pos_1`.
  auto taken = mf.make_fluent("_Robot_pos", boolean(), {}, {});
  parts.fluents.push_back(taken);
  auto named_like_a_member = mf.make_user_type("Robot_near");
  parts.user_types.push_back(named_like_a_member);
  auto flattener = flatten();
  const auto& result = *flattener->result_problem;
  EXPECT_EQ(result.fluents.at("_Robot_pos")->type(), boolean());
  EXPECT_EQ(flattener->fluent_map().at(pos)->name(), "_Robot_pos_1");
  EXPECT_EQ(result.fluents.at("_Robot_pos_1"), flattener->fluent_map().at(pos));
  // The types come first: the member near of Robot yields to the type.
  EXPECT_EQ(flattener->type_map().at(named_like_a_member)->name, "_Robot_near");
  EXPECT_EQ(flattener->fluent_map().at(near)->name(), "_Robot_near_1");
  // The body shows the suffix too, so expressions must take the flat fluent from the map and not
  // rebuild its name from the path.
  EXPECT_EQ(body(*result.actions.at("swap")),
            (std::vector<std::string>{"[end] (_Robot_pos_1(r) := l1)"}));
}

TEST_F(FlattenerTest, TheRunIsLoggedAtDebugLevel) {
  // The capture has to exist before the run. The list is compared whole, so a message added,
  // dropped or moved in the flattener breaks this test.
  LogCapture log;
  flatten();
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{
                "Flattener started!",
                "--> Re-introduce the user-types as a non-structured enumerations",
                "--> Re-introduce the top-level instances, fluents and constants",
                "--> Rewrite the expressions to get rid of scoping", "Flattening completed!"}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
