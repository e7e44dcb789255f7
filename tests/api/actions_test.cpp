/*
 * Checks the C interface to actions, expression vectors, state reads and simulated effects. Tests
 * build handles through the fixture, call a library function, then compare nodes by address, or
 * the returned error handle and the text that slot() gives. Because that text outlives the call
 * that set it, several tests reset it before the call they mean to check. Effects are run in two
 * ways: directly through the function kept in the C++ object, and from inside a planning call. The
 * C callbacks get their settings and report what they saw through a struct passed as the data
 * pointer, so it must outlive the effect's use.
 */
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/objects/action.hpp"
#include "plans/search_state.hpp"

namespace ridaz_api_test {
namespace {

using ridaz::Node;
using FluentIndex = std::unordered_map<Node*, unsigned long>;

// Adds shorthand for building actions and for comparing handles by the nodes they hold.
class ActionsTest : public ApiTest {
 protected:
  // An expression handle is its node.
  static Node* node(ridaz_expr e) { return static_cast<Node*>(e.repr); }

  // Passes an empty path (null with count 0), so only body, parameters and effects vary. The
  // vectors are taken by value and live until the call returns, which keeps the data() pointers
  // valid while the constructor reads them.
  ridaz_action action(const char* name, std::vector<ridaz_expr> body,
                      std::vector<ridaz_param> params = {},
                      std::vector<ridaz_simulated_effect> effects = {}) {
    return keep(ridaz_action_new(
        env, name, nullptr, 0, params.data(), static_cast<int>(params.size()), body.data(),
        static_cast<int>(body.size()), effects.data(), static_cast<int>(effects.size())));
  }

  // The iterator marks its end with an error handle, so a failure midway would look like a shorter
  // list; a caller that cares must check slot() as well.
  std::vector<void*> body_of(ridaz_action a) {
    std::vector<void*> nodes;
    ridaz_expr_iter it = keep(ridaz_action_get_expressions(a));
    for (ridaz_expr e = ridaz_expr_iter_next(it); !ridaz_expr_is_error(e);
         e = ridaz_expr_iter_next(it))
      nodes.push_back(node(e));
    return nodes;
  }

  // Builds a duration that may lie anywhere in the range, as opposed to one fixed by an equality
  // or an assignment.
  ridaz_expr duration_in(ridaz_expr range) {
    return ridaz_expr_make_in_assign(env, ridaz_expr_make_duration_anchor(env), range);
  }
};

// The body {second, first, second} comes back as {first, second}: the duplicate is dropped and the
// order is that in which the expressions were created, not the order given. Hence "a" and "b" have
// the same body.
TEST_F(ActionsTest, BodyIsOrderedByCreation) {
  ridaz_fluent f = fluent("f", boolean());
  ridaz_fluent g = fluent("g", boolean());
  ridaz_expr first = ref(f);
  ridaz_expr second = ref(g);
  ridaz_action a = action("a", {second, first, second});
  ridaz_action b = action("b", {first, second});
  EXPECT_EQ(body_of(a), (std::vector<void*>{node(first), node(second)}));
  EXPECT_EQ(body_of(b), body_of(a));
  EXPECT_STREQ(ridaz_action_get_name(a), "a");
  // Running the iterators to their end leaves no error text behind, although the end is reported
  // as an error handle.
  EXPECT_EQ(slot(), "<empty>");
}

// Parameters keep the order they were declared in, here s before r, unlike body expressions.
TEST_F(ActionsTest, Parameters) {
  ridaz_type robot = user_type("robot");
  ridaz_param r = param("r", robot);
  ridaz_param s = param("s", robot);
  ridaz_action a = action("a", {}, {s, r});
  ridaz_param_iter it = keep(ridaz_action_get_parameters(a));
  ridaz_param p0 = keep(ridaz_param_iter_next(it));
  ridaz_param p1 = keep(ridaz_param_iter_next(it));
  EXPECT_EQ(ridaz_param_equality(p0, s), 1);
  EXPECT_EQ(ridaz_param_equality(p1, r), 1);
  EXPECT_TRUE(ridaz_param_is_error(ridaz_param_iter_next(it)));

  // Two entries named "r" with the same type are refused, and the message quotes the name.
  ridaz_param twice[] = {r, param("r", robot)};
  EXPECT_TRUE(ridaz_action_is_error(
      ridaz_action_new(env, "b", nullptr, 0, twice, 2, nullptr, 0, nullptr, 0)));
  EXPECT_EQ(slot(), "RedefinitionError: Parameter 'r' already defined for this action");
}

// Redeclaring an equal action hands back the first, with its own effects.
TEST_F(ActionsTest, InterningIgnoresSimulatedEffects) {
  ridaz_fluent f = fluent("f", boolean());
  ridaz_expr timing = ridaz_expr_make_point_interval(env, ridaz_expr_make_end_anchor(env));
  ridaz_expr fr = ref(f);
  auto callback = [](ridaz_classical_state, ridaz_interpretation, ridaz_vector_expr,
                     ridaz_vector_expr, void*) {};
  // Both effects have the same timing, fluent and callback but are separate objects, so the
  // pointer comparison below can tell whose effect the action kept.
  ridaz_simulated_effect e1 = keep(ridaz_simulated_effect_new(timing, &fr, 1, callback, nullptr));
  ridaz_simulated_effect e2 = keep(ridaz_simulated_effect_new(timing, &fr, 1, callback, nullptr));
  ridaz_action a = action("a", {fr}, {}, {e1});
  ridaz_action again = action("a", {fr}, {}, {e2});
  EXPECT_EQ(ridaz_action_equality(a, again), 1);
  EXPECT_EQ(ridaz_action_get_hash(a), ridaz_action_get_hash(again));
  // Looks at the C++ object behind the handle: the second declaration neither appended e2 nor
  // replaced e1.
  const auto& effects = TO_CXX_PTR(a)->simulated_effects();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].get(), TO_CXX_PTR(e1).get());
  // The name is part of an action's identity: the same body under "b" is another action.
  EXPECT_EQ(ridaz_action_equality(a, action("b", {fr})), 0);
}

// A duration given by "in" counts as uncertain even when its interval is the single point 1; only
// the equality counts as certain. The query has three results, 1, 0 and -1 for an error, so a
// plain test for non-zero would take a null handle for an uncertain action.
TEST_F(ActionsTest, TemporalUncertainty) {
  ridaz_expr one = integer_constant(1);
  ridaz_expr two = integer_constant(2);
  ridaz_action range =
      action("range", {duration_in(ridaz_expr_make_closed_interval(env, one, two))});
  ridaz_action point = action("point", {duration_in(ridaz_expr_make_point_interval(env, one))});
  ridaz_action fixed =
      action("fixed", {ridaz_expr_make_equals(env, ridaz_expr_make_duration_anchor(env), one)});
  EXPECT_EQ(ridaz_action_is_temporally_uncertain(range), 1);
  EXPECT_EQ(ridaz_action_is_temporally_uncertain(point), 1);
  EXPECT_EQ(ridaz_action_is_temporally_uncertain(fixed), 0);
  EXPECT_EQ(ridaz_action_is_temporally_uncertain(ridaz_action{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
}

// Each array is read in turn, then the environment, then the name.
TEST_F(ActionsTest, ConstructionRefusalsInOrder) {
  const char* bad_path[] = {nullptr};
  ridaz_param bad_params[] = {ridaz_param{nullptr}};
  ridaz_expr bad_body[] = {ridaz_expr{nullptr}};
  ridaz_simulated_effect bad_effects[] = {ridaz_simulated_effect{nullptr}};
  const ridaz_env none{nullptr};
  // Cases carry later faults along with the one expected to be reported. The first has every array
  // bad, no environment and no name, yet must report path[0]; the last has only the name missing.
  const std::pair<std::function<ridaz_action()>, std::string> cases[] = {
      {[&] {
         return ridaz_action_new(none, nullptr, bad_path, 1, bad_params, 1, bad_body, 1,
                                 bad_effects, 1);
       },
       null_text("path[0]")},
      {[&] {
         return ridaz_action_new(none, nullptr, nullptr, 0, bad_params, 1, bad_body, 1, bad_effects,
                                 1);
       },
       kDeref},
      {[&] { return ridaz_action_new(env, "a", nullptr, 0, nullptr, 0, bad_body, 1, nullptr, 0); },
       kDeref},
      {[&] {
         return ridaz_action_new(env, "a", nullptr, 0, nullptr, 0, nullptr, 0, bad_effects, 1);
       },
       kDeref},
      {[&] {
         return ridaz_action_new(none, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
       },
       kDeref},
      {[&] {
         return ridaz_action_new(env, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
       },
       null_text("name")},
  };
  for (const auto& c : cases) {
    // Clears the previous case's text, since neighbouring cases expect the same message and a
    // leftover would pass for a new one.
    ridaz_reset_error_message();
    EXPECT_TRUE(ridaz_action_is_error(c.first()));
    EXPECT_EQ(slot(), c.second);
  }
}

TEST_F(ActionsTest, VectorViews) {
  std::vector<Node*> nodes;
  // The view only points at the caller's vector, so what is added through it shows up in `nodes`.
  ridaz_vector_expr v{&nodes};
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_vector_get_expr(v, 0)));
  // This is the wording of libstdc++ for a failed vector::at, passed on unchanged; another
  // standard library would word it differently.
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)");
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_vector_add_expr(v, ridaz_expr{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  // A refused add leaves the vector as it was, with no null entry.
  EXPECT_TRUE(nodes.empty());
  ridaz_expr one = integer_constant(1);
  EXPECT_EQ(ridaz_vector_add_expr(v, one), 0);
  EXPECT_EQ(node(ridaz_vector_get_expr(v, 0)), node(one));
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_vector_get_expr(v, 1)));
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 1) >= this->size() (which is 1)");
  // A view that holds nothing is refused rather than read.
  EXPECT_EQ(ridaz_vector_add_expr(ridaz_vector_expr{nullptr}, one), -1);
  EXPECT_EQ(slot(), kDeref);
}

// What the callbacks below see and do.
struct EffectProbe {
  ridaz_env env{nullptr};
  ridaz_expr read{nullptr};     // the fluent whose value the callback reads, if any
  std::vector<ridaz_expr> out;  // values to add
  int calls = 0;
  // Node read from the state, kept as an address for comparison; stays null when `read` is null.
  void* seen_value = nullptr;
  std::string inputs_text;
};

// Records what the callback was given, then returns `out` as it stands. It does not check the
// count against the effect's fluents, which lets tests supply too few or too many values.
void probe_effect(ridaz_classical_state state, ridaz_interpretation interpretation,
                  ridaz_vector_expr inputs, ridaz_vector_expr outputs, void* data) {
  auto* probe = static_cast<EffectProbe*>(data);
  ++probe->calls;
  if (probe->read.repr != nullptr) {
    probe->seen_value = ridaz_state_get_value(state, interpretation, probe->read).repr;
  }
  // Must come after the state read and before the vector read, so that inputs_text holds only what
  // the latter left.
  ridaz_reset_error_message();
  // Called for its error text alone: the range message states the size, which shows that the
  // inputs were empty.
  ridaz_vector_get_expr(inputs, 0);
  probe->inputs_text = slot();
  // The inputs are the callback's own to write.
  ridaz_vector_add_expr(inputs, ridaz_expr_make_true(probe->env));
  for (ridaz_expr e : probe->out) ridaz_vector_add_expr(outputs, e);
}

// Provides a state over two fluents, level = 5 and open = false, and a probe for the callback to
// fill.
class SimulatedEffectTest : public ActionsTest {
 protected:
  void SetUp() override {
    ActionsTest::SetUp();
    level = ref(fluent("level", integer()));
    open = ref(fluent("open", boolean()));
    timing = ridaz_expr_make_point_interval(env, ridaz_expr_make_start_anchor(env));
    // Has to be filled before the set_value calls, which are handed it along with the fluent;
    // level has position 0 and open position 1.
    index = {{node(level), 0}, {node(open), 1}};
    state.set_value(index, node(level), node(integer_constant(5)));
    state.set_value(index, node(open), node(ridaz_expr_make_false(env)));
    probe.env = env;
  }

  // Runs the stored function without any planner, so an exception from it reaches the test
  // directly.
  std::vector<Node*> apply(ridaz_simulated_effect effect) {
    return TO_CXX_PTR(effect)->function(&state, index, {});
  }

  ridaz_expr level{nullptr}, open{nullptr}, timing{nullptr};
  FluentIndex index;
  ridaz::SearchState state{2, 0};
  EffectProbe probe;
};

TEST_F(SimulatedEffectTest, ValuesGoToTheFluentsInOrder) {
  ridaz_expr fluents[] = {level, open};
  ridaz_simulated_effect effect =
      keep(ridaz_simulated_effect_new(timing, fluents, 2, probe_effect, &probe));
  auto impl = TO_CXX_PTR(effect);
  EXPECT_EQ(impl->timing, node(timing));
  EXPECT_EQ(impl->fluents, (std::vector<Node*>{node(level), node(open)}));

  // The effect holds the probe's address, not a copy, so settings made after its construction
  // still reach the callback.
  probe.read = level;
  probe.out = {integer_constant(6), ridaz_expr_make_true(env)};
  EXPECT_EQ(apply(effect), (std::vector<Node*>{node(probe.out[0]), node(probe.out[1])}));
  EXPECT_EQ(probe.calls, 1);
  // A constant 5 made again is the same node as the one stored in SetUp, so comparing addresses
  // compares values.
  EXPECT_EQ(probe.seen_value, node(integer_constant(5)));
  EXPECT_EQ(probe.inputs_text,
            "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)");
}

// A callback that gives the wrong number of values fails the call that
// applied it instead of leaving the planner to read past the list.
TEST_F(SimulatedEffectTest, WrongNumberOfValuesIsRefused) {
  ridaz_expr fluents[] = {level, open};
  ridaz_simulated_effect effect =
      keep(ridaz_simulated_effect_new(timing, fluents, 2, probe_effect, &probe));
  // One value too few and one too many for the two fluents.
  for (std::size_t n : {1u, 3u}) {
    probe.out.assign(n, integer_constant(1));
    try {
      apply(effect);
      // Reached only if apply returns, which would mean that the wrong count was accepted.
      ADD_FAILURE() << "no refusal for " << n << " values";
    } catch (const ridaz::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), "InternalError: Simulated effect returned " +
                                           std::to_string(n) + " values for 2 fluents");
    }
  }
}

// Zero values for zero fluents is a matching count, and the callback must still run once. With
// probe.read left null it skips the state read.
TEST_F(SimulatedEffectTest, NoFluentsStillCallsBack) {
  ridaz_simulated_effect effect =
      keep(ridaz_simulated_effect_new(timing, nullptr, 0, probe_effect, &probe));
  EXPECT_TRUE(apply(effect).empty());
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(SimulatedEffectTest, StateValues) {
  ridaz_classical_state s{&state};
  ridaz_interpretation m{&index};
  EXPECT_EQ(node(ridaz_state_get_value(s, m, open)), node(ridaz_expr_make_false(env)));
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_state_get_value(s, m, ridaz_expr{nullptr})));
  EXPECT_EQ(slot(), kDeref);
  // Created after SetUp filled the index, so it has no position there; the read must fail by name
  // rather than return some value.
  ridaz_expr other = ref(fluent("other", boolean()));
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_state_get_value(s, m, other)));
  EXPECT_EQ(slot(), "InternalError: Found an unexpected fluent: other");
}

TEST_F(SimulatedEffectTest, ConstructionRefusals) {
  // The first call is wrong in timing, second fluent and callback at once; the null handle text
  // shows that the missing callback is not what gets reported first.
  ridaz_expr with_error[] = {level, ridaz_expr{nullptr}};
  EXPECT_TRUE(ridaz_simulated_effect_is_error(
      ridaz_simulated_effect_new(ridaz_expr{nullptr}, with_error, 2, nullptr, nullptr)));
  EXPECT_EQ(slot(), kDeref);
  // The next refusal has the same text, so without the reset a leftover would satisfy the check.
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_simulated_effect_is_error(
      ridaz_simulated_effect_new(ridaz_expr{nullptr}, &level, 1, probe_effect, nullptr)));
  EXPECT_EQ(slot(), kDeref);
  EXPECT_TRUE(ridaz_simulated_effect_is_error(
      ridaz_simulated_effect_new(timing, &level, 1, nullptr, nullptr)));
  EXPECT_EQ(slot(), "InvalidParameterError: A simulated effect needs a callback function");
}

// A C effect that adds 1 to `level`, except at the call `silent_at`, where
// it gives no value.
struct CountUp {
  ridaz_env env{nullptr};
  ridaz_expr level{nullptr};
  int calls = 0;
  // Counted from 1; 0 matches no call, because `calls` is raised before the comparison.
  int silent_at = 0;
};

void count_up(ridaz_classical_state state, ridaz_interpretation interpretation, ridaz_vector_expr,
              ridaz_vector_expr outputs, void* data) {
  CountUp& count = *static_cast<CountUp*>(data);
  // Returning without an output gives 0 values for 1 fluent, which the library refuses.
  if (++count.calls == count.silent_at) return;
  long value = 0;
  ridaz_expr_get_integer_constant(
      count.env, ridaz_state_get_value(state, interpretation, count.level), &value);
  ridaz_vector_add_expr(outputs, ridaz_expr_make_integer_constant(count.env, value + 1));
}

// Every planner calls the effect again as it replays the plan it found;
// the refusal of a value missing there is the call's failure, though the
// replay takes the validator's errors for "no verdict".
TEST_F(ActionsTest, AnEffectFailingOnlyInTheReplayFailsThePlanningCall) {
  using Call = std::function<bool(ridaz_problem)>;  // whether a plan came back
  const std::pair<const char*, Call> calls[] = {
      {"ZOvezud",
       [&](ridaz_problem p) {
         return !ridaz_potplan_is_error(keep(ridaz_do_zovezud_planning(p)));
       }},
      {"FTP",
       [&](ridaz_problem p) { return !ridaz_ttplan_is_error(keep(ridaz_do_ftp_planning(p))); }},
  };
  CountUp count;
  count.env = env;
  ridaz_fluent level = keep(ridaz_fluent_new(env, "level", keep(ridaz_integer_type_lub(env, 0, 5)),
                                             nullptr, 0, nullptr, 0));
  count.level = ref(level);
  ridaz_expr start = ridaz_expr_make_point_interval(env, ridaz_expr_make_start_anchor(env));
  ridaz_expr end = ridaz_expr_make_point_interval(env, ridaz_expr_make_end_anchor(env));
  ridaz_simulated_effect effect =
      keep(ridaz_simulated_effect_new(end, &count.level, 1, count_up, &count));
  // Takes 1 time unit and can start only while level is below 1, so it applies from 0 but not
  // again once level is 1.
  ridaz_action inc = action(
      "inc",
      {ridaz_expr_make_assign(env, ridaz_expr_make_duration_anchor(env), integer_constant(1)),
       ridaz_expr_make_temporal_expression(
           env, start, ridaz_expr_make_lt(env, count.level, integer_constant(1)))},
      {}, {effect});
  // Level starts at 0 and must equal 1 at the end, so a plan needs the effect of inc.
  ridaz_expr statements[] = {
      ridaz_expr_make_temporal_expression(
          env, start, ridaz_expr_make_assign(env, count.level, integer_constant(0))),
      ridaz_expr_make_temporal_expression(
          env, end, ridaz_expr_make_equals(env, count.level, integer_constant(1)))};
  ridaz_problem problem =
      keep(ridaz_problem_new(env, &inc, 1, &level, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                             statements, 2));
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    count.calls = 0;
    count.silent_at = 0;
    // Stops the test if no plan is found, since the call count then would not end with a replay.
    ASSERT_TRUE(call.second(problem));
    // The last call is the replay's.
    count.silent_at = count.calls;
    // The second run has to repeat the first call for call, so counting restarts at 0. If the
    // first run made 3 calls, the third is the silent one.
    count.calls = 0;
    ridaz_reset_error_message();
    EXPECT_FALSE(call.second(problem));
    // Equality shows both that the run got as far as the silent call and that the effect was not
    // called again after it.
    EXPECT_EQ(count.calls, count.silent_at);
    EXPECT_EQ(slot(), "InternalError: Simulated effect returned 0 values for 1 fluents");
  }
}

// A C callback has no way to fail but its result: one whose call into the
// library fails, and which goes on without it, leaves the planning call
// its plan, and that failure's text in the slot.
double reads_nothing(ridaz_classical_state state, ridaz_interpretation interpretation, void*) {
  // The null expression makes this read fail; the result is dropped and the heuristic goes on to
  // return 0 for each state.
  ridaz_state_get_value(state, interpretation, ridaz_expr{nullptr});
  return 0.0;
}

TEST_F(ActionsTest, ACCallbackHandlesTheFailuresOfItsCalls) {
  ridaz_problem problem = parse("rooms.anml");
  EXPECT_FALSE(ridaz_potplan_is_error(
      keep(ridaz_do_zovezud_planning_with_custom_heuristic(problem, reads_nothing, nullptr))));
  // The text left by the callback's failed read survives a planning call that succeeds, so a
  // filled slot alone does not mean that the call failed.
  EXPECT_EQ(slot(), kDeref);
}

}  // namespace
}  // namespace ridaz_api_test
