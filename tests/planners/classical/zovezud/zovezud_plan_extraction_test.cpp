// Turning a search path into a partial-order plan: steps, durations and the
// precedences between writers and readers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plans/expression_evaluator.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Builds plans without running a search: planner_for() makes a planner over a fixed set of
// fluents, walk() applies named actions one after another, and build_plan() turns the state
// reached into a plan. The expected precedences thus depend on the sequence a test gives, not on
// what a search would pick.
class PlanExtractionTest : public ZOvezudTest {
 protected:
  std::shared_ptr<UserTypeImpl> room = mf.make_user_type("Room");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", room);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", room);
  std::shared_ptr<FluentImpl> flag = mf.make_fluent("flag", boolean(), {}, {param("r", room)});
  std::shared_ptr<FluentImpl> s = mf.make_fluent("s", boolean(), {}, {});
  std::shared_ptr<FluentImpl> a = mf.make_fluent("a", boolean(), {}, {});
  std::shared_ptr<FluentImpl> b = mf.make_fluent("b", boolean(), {}, {});
  std::shared_ptr<FluentImpl> c = mf.make_fluent("c", boolean(), {}, {});
  std::shared_ptr<TypeBase> digits = integer_type(0, 9);
  std::shared_ptr<FluentImpl> d = mf.make_fluent("d", digits, {}, {});

  std::shared_ptr<ActionImpl> act(std::string const& name, std::vector<Node*> body) {
    return mf.make_action(name, {}, false, {}, body, {});
  }
  Node* flag_of(std::shared_ptr<InstanceImpl> const& r) {
    return app(flag, {f.make_instance_reference(r)});
  }

  // The problem has no goal, since the tests stop where walk() stops. The blind heuristic matters
  // for that reason: the additive and FF relaxations would prune the actions of a problem without
  // goals, and walk() could not find them by name.
  std::unique_ptr<Planner> planner_for(std::vector<std::shared_ptr<ActionImpl>> actions) {
    ProblemParts parts;
    parts.user_types = {room};
    parts.instances = {r1, r2};
    parts.fluents = {flag, s, a, b, c, d};
    parts.actions = std::move(actions);
    for (Node* boolean_fluent : {flag_of(r1), flag_of(r2), app(s), app(a), app(b), app(c)}) {
      parts.expressions.push_back(at_start(f.make_assign(boolean_fluent, truth(false))));
    }
    parts.expressions.front() = at_start(f.make_assign(flag_of(r1), truth(false)));
    // The loop above has already set s to false; this later assignment is the one that counts, and
    // the actions that read s at their start rely on it.
    parts.expressions.push_back(at_start(f.make_assign(app(s), truth(true))));
    parts.expressions.push_back(at_start(f.make_assign(app(d), num(3))));
    problem = parts.make(mf);
    env.configuration.set_value("zovezud-heuristic", "blind");
    return std::make_unique<Planner>(env, problem, 0, nullptr);
  }

  // Applies the named actions in turn from the initial state.
  zovezud::SearchState* walk(Planner& planner, std::vector<std::string> const& names) {
    // The fixture owns the initial state, so it outlives this call and the returned pointer stays
    // usable when no step was taken. A second walk replaces it, so build the plan of one walk
    // before starting the next.
    initial = planner.initial_state();
    zovezud::SearchState* state = initial.get();
    for (auto const& name : names) {
      // The evaluator is tied to one state, so a new one is made after each step; reusing the old
      // one would test conditions against the values before the step.
      ExpressionEvaluator evaluator(env, planner.interpretation(), *state);
      zovezud::SearchState* next = nullptr;
      for (ClassicalAction action : planner.actions()) {
        // A null result means that the action's conditions do not hold in this state. Names are
        // matched over the whole list, so a test must give its actions distinct names.
        if (action.action()->name() == name) next = planner.apply(action, state, evaluator);
      }
      EXPECT_NE(next, nullptr) << name << " does not apply";
      if (next == nullptr) return state;
      state = next;
    }
    return state;
  }

  // "before < after" by step id.
  static std::set<std::string> precedences(POTPlan const& plan) {
    std::set<std::string> result;
    // These are the stored predecessors, not their transitive closure: a chain 1 < 5 and 5 < 6
    // does not add 1 < 6.
    for (auto const& step : plan.steps) {
      for (auto const& before : plan.get_predecessors(step)) {
        result.insert(std::to_string(before->id) + " < " + std::to_string(step->id));
      }
    }
    return result;
  }
  static std::vector<std::string> steps_by_id(POTPlan const& plan) {
    std::vector<std::string> result(plan.steps.size());
    // Ids start at 1 and follow the order of application, so step 1 goes to index 0; at() throws
    // if an id lies beyond the number of steps.
    for (auto const& step : plan.steps) result.at(step->id - 1) = step_text(*step);
    return result;
  }

  std::shared_ptr<ProblemInstanceImpl> problem;
  std::unique_ptr<zovezud::SearchState> initial;
};

TEST_F(PlanExtractionTest, TheInitialStateGivesAnEmptyPlan) {
  auto planner = planner_for({act("noop", {duration_is(1)})});
  auto state = planner->initial_state();
  auto plan = planner->build_plan(*state);
  EXPECT_TRUE(plan->steps.empty());
  EXPECT_TRUE(plan->predecessors.empty());
}

// The four actions that read s at their start differ in what they write. set_r1 and set_r2 write
// flag for different rooms and are still expected as 3 < 4, so writers are ordered by fluent and
// not by its arguments. check is ordered after clear_s alone, because it needs the false value
// which that step wrote.
TEST_F(PlanExtractionTest, WritersAndReadersAreOrderedOnlyWhereTheyMeet) {
  Node* reads_s = at_start(app(s));
  auto planner = planner_for({
      act("read_a", {duration_is(1), reads_s, set(app(a), truth(true))}),
      act("read_b", {duration_is(2), reads_s, set(app(b), truth(true))}),
      act("set_r1", {duration_is(1), reads_s, set(flag_of(r1), truth(true))}),
      act("set_r2", {duration_is(1), reads_s, set(flag_of(r2), truth(true))}),
      act("clear_s", {duration_is(1), set(app(s), truth(false))}),
      act("check", {duration_is(1), at_start(f.make_not(app(s))), set(app(c), truth(true))}),
  });
  auto goal = walk(*planner, {"read_a", "read_b", "set_r1", "set_r2", "clear_s", "check"});
  auto plan = planner->build_plan(*goal);
  EXPECT_EQ(steps_by_id(*plan),
            (std::vector<std::string>{"read_a() [1]", "read_b() [2]", "set_r1() [1]",
                                      "set_r2() [1]", "clear_s() [1]", "check() [1]"}));
  // Readers of s alone stay unordered; two writers of flag are ordered; the
  // writer of s follows every reader; the reader of not s follows it.
  EXPECT_EQ(precedences(*plan),
            (std::set<std::string>{"3 < 4", "1 < 5", "2 < 5", "3 < 5", "4 < 5", "5 < 6"}));
  for (auto const& step : plan->steps) {
    EXPECT_EQ(step->delay, rational(0));
    EXPECT_TRUE(step->has_duration);
    EXPECT_TRUE(step->parameters.empty());
    EXPECT_FALSE(step->instance);
    // The post-condition ends with the step's position.
    long const position = static_cast<long>(step->id) - 1;
    // The marker of step 1 is 0 == 0 and that of step 6 is 5 == 5. The comparison is between node
    // pointers, so it relies on the factory returning the same node for the same expression.
    Node* marker = f.make_equals(num(position), num(position));
    EXPECT_EQ(step->post_condition->child(step->post_condition->num_children - 1), marker);
  }
}

// The steps alternate between reading and writing flag(r1): read_low is 1, raise 2, read_high 3
// and lower 4. A write closes the set of earlier readers, which is why 1 < 4 is absent while 2 < 4
// orders the two writers.
TEST_F(PlanExtractionTest, AWriterFollowsOnlyTheReadersSinceTheLastWriter) {
  auto planner = planner_for({
      act("read_low",
          {duration_is(1), at_start(f.make_not(flag_of(r1))), set(app(a), truth(true))}),
      act("raise", {duration_is(1), set(flag_of(r1), truth(true))}),
      act("read_high", {duration_is(1), at_start(flag_of(r1)), set(app(b), truth(true))}),
      act("lower", {duration_is(1), set(flag_of(r1), truth(false))}),
  });
  auto goal = walk(*planner, {"read_low", "raise", "read_high", "lower"});
  auto plan = planner->build_plan(*goal);
  // read_low came before raise, the last writer, so lower need not follow it.
  EXPECT_EQ(precedences(*plan), (std::set<std::string>{"1 < 2", "2 < 3", "2 < 4", "3 < 4"}));
}

// A constant may be given with an equality, as in fixed, or with an assignment; a fluent is read
// through an assignment. Since d starts at 3 and set_d makes it 7, the same action timed lasts 3
// the first time and 7 the second. Step 1 is in no precedence, as nothing else touches a.
TEST_F(PlanExtractionTest, DurationsAreConstantsOrValuesBeforeTheStep) {
  auto planner = planner_for({
      act("fixed", {f.make_equals(f.make_duration_anchor(), num(5)), set(app(a), truth(true))}),
      act("set_d", {duration_is(1), set(app(d), num(7))}),
      act("timed", {f.make_assign(f.make_duration_anchor(), app(d)), set(app(b), truth(true))}),
  });
  auto goal = walk(*planner, {"fixed", "timed", "set_d", "timed"});
  auto plan = planner->build_plan(*goal);
  EXPECT_EQ(steps_by_id(*plan),
            (std::vector<std::string>{"fixed() [5]", "timed() [3]", "set_d() [1]", "timed() [7]"}));
  // d is read by both timed steps: the writer follows the first and
  // precedes the second; the second timed step also follows the first
  // (both write b).
  EXPECT_EQ(precedences(*plan), (std::set<std::string>{"2 < 3", "3 < 4", "2 < 4"}));
}

// Equating the duration with a fluent, as vague does, counts as giving none, just like leaving it
// out. Both actions can still be applied, so the walk succeeds and the error comes from
// build_plan() alone.
TEST_F(PlanExtractionTest, AnActionMustStateItsDuration) {
  auto planner = planner_for({
      act("vague", {f.make_equals(f.make_duration_anchor(), app(d)), set(app(a), truth(true))}),
      act("endless", {set(app(b), truth(true))}),
  });
  for (std::string name : {"vague", "endless"}) {
    auto goal = walk(*planner, {name});
    EXPECT_EQ(error_of<InternalError>([&] { planner->build_plan(*goal); }),
              "InternalError: Actions duration not specified!");
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
