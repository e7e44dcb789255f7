/*
 * Builds planning problems from separate handles and checks what the problem reports about them. A
 * test fills a Parts with actions, fluents, constants, instances, types and expressions, make
 * passes the arrays to ridaz_problem_new, and the iterator helpers turn the answers into names or
 * pointers to compare. The tests cover the order of the parts and the removal of repeated
 * expressions, name clashes, bad array entries, flatness, temporal uncertainty and instances of a
 * supertype. Failures are read from the fixture's message slot, which is cleared where an earlier
 * message could pass for a new one.
 */
#include <string>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz_api_test {
namespace {

// Arrays for ridaz_problem_new, kept by the test.
struct Parts {
  // The fields stand in the order of the arrays of ridaz_problem_new, and the tests fill them by
  // position: {{}, {ready}, {}, {r1}, {robot}, {}} has one fluent, one instance and one type.
  // Moving a field would break those initializers.
  std::vector<ridaz_action> actions;
  std::vector<ridaz_fluent> fluents;
  std::vector<ridaz_constant> constants;
  std::vector<ridaz_instance> instances;
  std::vector<ridaz_type> user_types;
  std::vector<ridaz_expr> exprs;
};

class ProblemsTest : public ApiTest {
 protected:
  // The handle is returned without keep, so refusal tests can check it directly. A caller that
  // expects a problem wraps the call in keep.
  ridaz_problem make(Parts& p) {
    return ridaz_problem_new(env, p.actions.data(), static_cast<int>(p.actions.size()),
                             p.fluents.data(), static_cast<int>(p.fluents.size()),
                             p.constants.data(), static_cast<int>(p.constants.size()),
                             p.instances.data(), static_cast<int>(p.instances.size()),
                             p.user_types.data(), static_cast<int>(p.user_types.size()),
                             p.exprs.data(), static_cast<int>(p.exprs.size()));
  }

  // Places e at a single moment: the anchor becomes a point interval, and the temporal expression
  // ties e to it. With start() it speaks of the beginning, with end() of the end, of the action or
  // problem that holds it.
  ridaz_expr at_time(ridaz_expr anchor, ridaz_expr e) {
    return ridaz_expr_make_temporal_expression(env, ridaz_expr_make_point_interval(env, anchor), e);
  }
  ridaz_expr start() { return ridaz_expr_make_start_anchor(env); }
  ridaz_expr end() { return ridaz_expr_make_end_anchor(env); }

  // Walks any iterator whose end is marked by a null repr. Element appears in no parameter, so it
  // cannot be deduced and the callers name it. Elements are destroyed here and must not go through
  // keep as well.
  template <typename Iterator, typename Element, typename Next, typename Name, typename Destroy>
  static std::vector<std::string> names(Iterator it, Next next, Name name, Destroy destroy) {
    std::vector<std::string> result;
    for (Element e = next(it); e.repr != nullptr; e = next(it)) {
      // The name is copied into a std::string before destroy, as the pointer need not outlive the
      // element.
      result.push_back(name(e));
      destroy(e);
    }
    return result;
  }
  // This helper and the three after it keep the iterator they are given, so a caller passes it in
  // as it came from the library and does not keep it itself.
  std::vector<std::string> instance_names(ridaz_instance_iter it) {
    return names<ridaz_instance_iter, ridaz_instance>(
        keep(it), ridaz_instance_iter_next, ridaz_instance_get_name, ridaz_instance_destroy);
  }
  std::vector<std::string> action_names(ridaz_action_iter it) {
    return names<ridaz_action_iter, ridaz_action>(keep(it), ridaz_action_iter_next,
                                                  ridaz_action_get_name, ridaz_action_destroy);
  }
  std::vector<std::string> fluent_names(ridaz_fluent_iter it) {
    return names<ridaz_fluent_iter, ridaz_fluent>(keep(it), ridaz_fluent_iter_next,
                                                  ridaz_fluent_get_name, ridaz_fluent_destroy);
  }
  std::vector<std::string> constant_names(ridaz_constant_iter it) {
    return names<ridaz_constant_iter, ridaz_constant>(
        keep(it), ridaz_constant_iter_next, ridaz_constant_get_name, ridaz_constant_destroy);
  }
  // Returns the repr pointers, in the iterator's order. Tests compare them with the handles they
  // made, which checks identity and order at once.
  std::vector<void*> expressions(ridaz_expr_iter it) {
    it = keep(it);
    std::vector<void*> result;
    for (ridaz_expr e = ridaz_expr_iter_next(it); !ridaz_expr_is_error(e);
         e = ridaz_expr_iter_next(it))
      result.push_back(e.repr);
    return result;
  }
};

// A robot moving between places, declared entirely through handles.
TEST_F(ProblemsTest, TwoTypeProblemThroughHandles) {
  ridaz_type robot = user_type("robot");
  ridaz_type place = user_type("place");
  ridaz_param r = param("r", robot);
  ridaz_param from = param("from", place);
  ridaz_param to = param("to", place);
  ridaz_fluent at = fluent("at", boolean(), {param("r", robot), param("l", place)});

  ridaz_instance r1 = instance("r1", robot);
  ridaz_instance p1 = instance("p1", place);
  ridaz_instance p2 = instance("p2", place);

  ridaz_param a = param("a", place);
  ridaz_param b = param("b", place);
  ridaz_param ab[] = {a, b};
  // The value is false except where assigned. Only (p1, p2) is set to true, so the link runs one
  // way and (p2, p1) stays false.
  ridaz_function_value links =
      keep(ridaz_function_value_new_default_value(ridaz_expr_make_false(env)));
  ridaz_expr p1p2[] = {ref(p1), ref(p2)};
  ASSERT_EQ(ridaz_function_value_add_assignment(links, p1p2, 2, ridaz_expr_make_true(env)), 0);
  ridaz_constant connected =
      keep(ridaz_constant_new(env, "connected", boolean(), nullptr, 0, ab, 2, links));

  // The order of the next statements is part of the test: condition, here, leave, arrive and
  // duration are created in this sequence, and the action must later list them in it.
  ridaz_expr from_to[] = {ref(from), ref(to)};
  ridaz_expr condition =
      at_time(start(), ridaz_expr_make_constant_reference(env, connected, from_to, 2));
  ridaz_expr here = at_time(start(), ref(at, {ref(r), ref(from)}));
  ridaz_expr leave = at_time(start(), ridaz_expr_make_assign(env, ref(at, {ref(r), ref(from)}),
                                                             ridaz_expr_make_false(env)));
  ridaz_expr arrive = at_time(
      end(), ridaz_expr_make_assign(env, ref(at, {ref(r), ref(to)}), ridaz_expr_make_true(env)));
  ridaz_expr duration =
      ridaz_expr_make_equals(env, ridaz_expr_make_duration_anchor(env), integer_constant(5));
  // Checked one by one before use, so that a failure points at the expression and not at the
  // action built from it.
  for (ridaz_expr e : {condition, here, leave, arrive, duration})
    ASSERT_FALSE(ridaz_expr_is_error(e)) << slot();
  ridaz_param move_params[] = {r, from, to};
  // Shuffled on purpose, so that creation order and the order given cannot be confused.
  ridaz_expr body[] = {arrive, duration, here, condition, leave};
  ridaz_action move =
      keep(ridaz_action_new(env, "move", nullptr, 0, move_params, 3, body, 5, nullptr, 0));
  ASSERT_FALSE(ridaz_action_is_error(move)) << slot();

  // The initial state is created before the goal. The array below gives goal, init, goal, and the
  // problem must answer with init, goal.
  ridaz_expr init = at_time(
      start(), ridaz_expr_make_assign(env, ref(at, {ref(r1), ref(p1)}), ridaz_expr_make_true(env)));
  ridaz_expr goal = at_time(end(), ref(at, {ref(r1), ref(p2)}));

  // Instances are given as p2, r1, p1 and must come back sorted by name as p1, p2, r1. The goal is
  // given twice to show that a repeated expression is dropped.
  Parts parts{{move}, {at}, {connected}, {p2, r1, p1}, {robot, place}, {goal, init, goal}};
  ridaz_problem problem = keep(make(parts));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();

  EXPECT_EQ(action_names(ridaz_problem_get_actions(problem)), (std::vector<std::string>{"move"}));
  EXPECT_EQ(fluent_names(ridaz_problem_get_fluents(problem)), (std::vector<std::string>{"at"}));
  EXPECT_EQ(constant_names(ridaz_problem_get_constants(problem)),
            (std::vector<std::string>{"connected"}));
  EXPECT_EQ(instance_names(ridaz_problem_get_instances(problem)),
            (std::vector<std::string>{"p1", "p2", "r1"}));
  // Expressions in creation order, each once.
  EXPECT_EQ(expressions(ridaz_problem_get_expressions(problem)),
            (std::vector<void*>{init.repr, goal.repr}));
  EXPECT_EQ(instance_names(ridaz_problem_get_user_type_instances(problem, place)),
            (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(instance_names(ridaz_problem_get_user_type_instances(problem, robot)),
            (std::vector<std::string>{"r1"}));
  // A type that is not a user type has no instances: the answer is an empty iterator, not an
  // error.
  EXPECT_TRUE(instance_names(ridaz_problem_get_user_type_instances(problem, integer())).empty());
  EXPECT_EQ(ridaz_problem_is_flat(problem), 1);
  // The duration is fixed by an equality with 5, so nothing is left uncertain. An interval in that
  // place would change the answer, as a later test shows.
  EXPECT_EQ(ridaz_problem_has_temporal_uncertainty(problem), 0);

  // The action handed back by the problem is the one declared, with its body
  // in creation order.
  ridaz_action_iter actions = keep(ridaz_problem_get_actions(problem));
  // The iterator gives a handle of its own, so it is matched to move by the library's equality
  // rather than by repr.
  ridaz_action back = keep(ridaz_action_iter_next(actions));
  EXPECT_EQ(ridaz_action_equality(back, move), 1);
  EXPECT_EQ(
      expressions(ridaz_action_get_expressions(back)),
      (std::vector<void*>{condition.repr, here.repr, leave.repr, arrive.repr, duration.repr}));

  // An equal problem made while the first lives is the first.
  Parts same{{move}, {at}, {connected}, {r1, p1, p2}, {place, robot}, {init, goal}};
  ridaz_problem again = keep(make(same));
  // The instances and types are in another order and the goal is no longer doubled, yet both
  // handles lead to the same object. Neither order nor repetition is part of what makes two
  // problems equal.
  EXPECT_EQ(TO_CXX_PTR(again).get(), TO_CXX_PTR(problem).get());
  EXPECT_EQ(slot(), "<empty>");
}

// A problem shares its parts: releasing their handles changes nothing.
TEST_F(ProblemsTest, PartsMayBeReleasedAfterwards) {
  // Made with the library's own calls and left out of keep, because the test destroys these three
  // handles itself.
  ridaz_type robot = ridaz_user_type_new(env, "robot");
  ridaz_instance r1 = ridaz_instance_new(env, "r1", robot);
  ridaz_fluent ready = ridaz_fluent_new(env, "ready", boolean(), nullptr, 0, nullptr, 0);
  Parts parts{{}, {ready}, {}, {r1}, {robot}, {}};
  ridaz_problem problem = keep(make(parts));
  ridaz_instance_destroy(r1);
  ridaz_fluent_destroy(ready);
  ridaz_type_destroy(robot);
  EXPECT_EQ(instance_names(ridaz_problem_get_instances(problem)), (std::vector<std::string>{"r1"}));
  // Goes from the problem to the instance to its type after all three handles are gone, so each
  // must be held by the problem or by the part before it.
  ridaz_instance_iter it = keep(ridaz_problem_get_instances(problem));
  ridaz_instance back = keep(ridaz_instance_iter_next(it));
  ridaz_type type = keep(ridaz_instance_get_type(back));
  EXPECT_STREQ(ridaz_type_get_name(type), "robot");
  EXPECT_EQ(fluent_names(ridaz_problem_get_fluents(problem)), (std::vector<std::string>{"ready"}));
}

TEST_F(ProblemsTest, EmptyProblem) {
  // A negative count, here -1 and -7, is read as an empty array, and a null pointer is accepted
  // with it. A null array is refused only when the count asks for entries, as with 2 in a later
  // test.
  ridaz_problem problem = keep(ridaz_problem_new(env, nullptr, 0, nullptr, -1, nullptr, 0, nullptr,
                                                 -7, nullptr, 0, nullptr, 0));
  ASSERT_FALSE(ridaz_problem_is_error(problem));
  EXPECT_TRUE(action_names(ridaz_problem_get_actions(problem)).empty());
  EXPECT_TRUE(fluent_names(ridaz_problem_get_fluents(problem)).empty());
  EXPECT_TRUE(constant_names(ridaz_problem_get_constants(problem)).empty());
  EXPECT_TRUE(instance_names(ridaz_problem_get_instances(problem)).empty());
  EXPECT_TRUE(expressions(ridaz_problem_get_expressions(problem)).empty());
  EXPECT_TRUE(instance_names(ridaz_problem_get_user_type_instances(problem, boolean())).empty());
  // With no user types there is no scope that could hold anything, so the empty problem is flat.
  EXPECT_EQ(ridaz_problem_is_flat(problem), 1);
  EXPECT_EQ(ridaz_problem_has_temporal_uncertainty(problem), 0);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(ProblemsTest, NamesDefinedTwiceAreRefused) {
  auto make_action = [&](const char* name) {
    return keep(ridaz_action_new(env, name, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  };
  ridaz_action a = make_action("a");
  // Even the same handle twice is a redefinition. Expressions differ: a repeated one is merged
  // without an error.
  Parts same_handle{{a, a}, {}, {}, {}, {}, {}};
  EXPECT_TRUE(ridaz_problem_is_error(make(same_handle)));
  EXPECT_EQ(slot(), "RedefinitionError: Name 'a' already defined in this scope");

  ridaz_param p = param("p", boolean());
  // The parameter makes this a different action with the same name. The ASSERT below guards that
  // premise, without which this case would only repeat the one before.
  ridaz_action other_a =
      keep(ridaz_action_new(env, "a", nullptr, 0, &p, 1, nullptr, 0, nullptr, 0));
  ASSERT_EQ(ridaz_action_equality(a, other_a), 0);
  Parts two_actions{{a, other_a}, {}, {}, {}, {}, {}};
  EXPECT_TRUE(ridaz_problem_is_error(make(two_actions)));
  EXPECT_EQ(slot(), "RedefinitionError: Name 'a' already defined in this scope");

  ridaz_fluent f = fluent("a", boolean());
  // Actions and fluents share one scope of names, so a fluent cannot take the name of an action.
  Parts across_kinds{{a}, {f}, {}, {}, {}, {}};
  EXPECT_TRUE(ridaz_problem_is_error(make(across_kinds)));
  EXPECT_EQ(slot(), "RedefinitionError: Name 'a' already defined in this scope");

  ridaz_type robot = user_type("robot");
  // The two instances have different types and still clash, so an instance name must be unique in
  // the whole problem. The message is worded differently from the one for actions and fluents.
  Parts instances{{}, {}, {}, {instance("x", robot), instance("x", user_type("place"))}, {}, {}};
  EXPECT_TRUE(ridaz_problem_is_error(make(instances)));
  EXPECT_EQ(slot(), "RedefinitionError: Instance 'x' already defined");
}

TEST_F(ProblemsTest, RefusedArrayEntries) {
  ridaz_type robot = user_type("robot");
  const std::string not_user = "InvalidParameterError: The type 'boolean' is not a user type";
  // Each row puts one bad entry into one array, going through the arrays in field order. In the
  // type rows a good type comes first, so entries after the first are checked too.
  struct Case {
    Parts parts;
    std::string text;
  } cases[] = {
      {{{ridaz_action{nullptr}}, {}, {}, {}, {}, {}}, kDeref},
      {{{}, {ridaz_fluent{nullptr}}, {}, {}, {}, {}}, kDeref},
      {{{}, {}, {ridaz_constant{nullptr}}, {}, {}, {}}, kDeref},
      {{{}, {}, {}, {ridaz_instance{nullptr}}, {}, {}}, kDeref},
      {{{}, {}, {}, {}, {robot, ridaz_type{nullptr}}, {}}, kDeref},
      {{{}, {}, {}, {}, {robot, boolean()}, {}}, not_user},
      {{{}, {}, {}, {}, {}, {ridaz_expr{nullptr}}}, kDeref},
  };
  for (Case& c : cases) {
    // Most rows expect the same text, so a message left from the row before would hide a call that
    // set none.
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_problem_is_error(make(c.parts)));
    EXPECT_EQ(slot(), c.text);
  }
  // The arrays are read before the environment.
  ridaz_type bad[] = {boolean()};
  // Both the environment and the type are bad here, and the type is the one reported. The next
  // call has empty arrays, so only the null environment is left to fail on.
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_new(
      ridaz_env{nullptr}, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, bad, 1, nullptr, 0)));
  EXPECT_EQ(slot(), not_user);
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_new(
      ridaz_env{nullptr}, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_problem_new(env, nullptr, 2, nullptr, 0, nullptr, 0,
                                                       nullptr, 0, nullptr, 0, nullptr, 0)));
  // The message gives the count that was asked for, here 2.
  EXPECT_EQ(slot(), "InvalidParameterError: A null array was given for 2 entries");
}

TEST_F(ProblemsTest, FlatnessLooksAtUserTypeScopes) {
  ridaz_type robot = user_type("robot");
  ridaz_function_value fv = keep(ridaz_function_value_new_default_value(integer_constant(1)));
  // A constant inside a user type leaves the problem flat, as its value does not change over time.
  ridaz_constant size =
      keep(ridaz_constant_new(env, "size", integer(), nullptr, 0, nullptr, 0, fv));
  ASSERT_EQ(ridaz_user_type_add_constant(robot, size), 0);
  Parts with_constant{{}, {}, {}, {}, {robot}, {}};
  ridaz_problem flat = keep(make(with_constant));
  EXPECT_EQ(ridaz_problem_is_flat(flat), 1);

  ridaz_type arm = user_type("arm");
  // One fluent in a user type is enough to make the problem non-flat, although robot beside it
  // holds only a constant.
  ASSERT_EQ(ridaz_user_type_add_fluent(arm, fluent("busy", boolean())), 0);
  Parts with_fluent{{}, {}, {}, {}, {robot, arm}, {}};
  ridaz_problem nested = keep(make(with_fluent));
  EXPECT_EQ(ridaz_problem_is_flat(nested), 0);
  // The answer has three values: 1 for flat, 0 for not flat and -1 for a handle that cannot be
  // read. A caller must not treat it as a plain truth value.
  EXPECT_EQ(ridaz_problem_is_flat(ridaz_problem{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ProblemsTest, TemporalUncertaintyInsideUserTypes) {
  // The duration may be anything from 1 to 3. Set through in-assign rather than an equality, it
  // counts as temporal uncertainty.
  ridaz_expr range = ridaz_expr_make_closed_interval(env, integer_constant(1), integer_constant(3));
  ridaz_expr uncertain =
      ridaz_expr_make_in_assign(env, ridaz_expr_make_duration_anchor(env), range);
  ridaz_action go =
      keep(ridaz_action_new(env, "go", nullptr, 0, nullptr, 0, &uncertain, 1, nullptr, 0));
  ridaz_type robot = user_type("robot");
  ASSERT_EQ(ridaz_user_type_add_action(robot, go), 0);
  // The problem's own action list is empty: go is reached only through robot, so the check has to
  // look inside the user types.
  Parts parts{{}, {}, {}, {}, {robot}, {}};
  ridaz_problem problem = keep(make(parts));
  EXPECT_EQ(ridaz_problem_has_temporal_uncertainty(problem), 1);
  // An action in a user type breaks flatness just as a fluent does.
  EXPECT_EQ(ridaz_problem_is_flat(problem), 0);
}

TEST_F(ProblemsTest, InstancesOfASupertype) {
  ridaz_type vehicle = user_type("vehicle");
  ridaz_type truck = user_type("truck");
  ridaz_type plane = user_type("plane");
  // Both types get vehicle as their base before the problem is built, so its instance tables can
  // follow the links.
  ASSERT_EQ(ridaz_user_type_add_base_type(truck, vehicle), 0);
  ASSERT_EQ(ridaz_user_type_add_base_type(plane, vehicle), 0);
  Parts parts{
      {},
      {},
      {},
      {instance("t2", truck), instance("p1", plane), instance("t1", truck), instance("v", vehicle)},
      {vehicle, truck, plane},
      {}};
  ridaz_problem problem = keep(make(parts));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  // Three iterators are open before any is read, two of them over vehicle. None is kept here
  // because instance_names does that when it walks them.
  ridaz_instance_iter all_vehicles = ridaz_problem_get_user_type_instances(problem, vehicle);
  ridaz_instance_iter trucks = ridaz_problem_get_user_type_instances(problem, truck);
  // Asking again does not disturb a live iterator over the same table.
  ridaz_instance_iter vehicles_again = ridaz_problem_get_user_type_instances(problem, vehicle);
  // A supertype's answer holds its own instance v and those of truck and plane, sorted by name
  // across the types and not grouped by type. The truck iterator gives only t1 and t2.
  EXPECT_EQ(instance_names(all_vehicles), (std::vector<std::string>{"p1", "t1", "t2", "v"}));
  EXPECT_EQ(instance_names(trucks), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(instance_names(vehicles_again), (std::vector<std::string>{"p1", "t1", "t2", "v"}));
  // A null type is an error, unlike a type without instances, which gives an empty iterator.
  EXPECT_TRUE(ridaz_instance_iter_is_error(
      ridaz_problem_get_user_type_instances(problem, ridaz_type{nullptr})));
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
