/*
 * Checks the compiler that cuts an action at the time points of its intermediate effects and
 * conditions. The pieces of an action are chained by short clip actions and boolean fluents: a
 * piece ends and the next starts while the clip between them is running. Tests fill parts, call
 * compile() and compare the printed bodies of the resulting actions, sorted so that the order of
 * expressions doesn't matter. Later tests cover refused problems, log messages, fresh names and
 * the mapping calls that are not supported.
 */
#include "compilers/features/intermediate_effects_compiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "compilers/compiler_fixture.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::IntermediateEffectsCompiler;

class IntermediateEffectsTest : public CompilerTest {
 protected:
  // This body runs after the members below are initialised, so the fluents and the type already
  // exist. Tests add to parts or replace its fields before compile(), which reads it through
  // make().
  IntermediateEffectsTest() {
    parts.fluents = {p, q, r};
    parts.user_types = {thing};
    parts.instances = {t1};
  }

  std::shared_ptr<IntermediateEffectsCompiler> compile() {
    // The second argument fixes the length of the clips: 1/100 here gives the clip duration 1/50
    // expected below.
    auto compiler = std::make_shared<IntermediateEffectsCompiler>(parts.make(mf), rational(1, 100));
    compiler->do_computation();
    return compiler;
  }
  std::shared_ptr<ActionImpl> action(const std::string& name, std::vector<Node*> body,
                                     ParameterList parameters = {}) {
    return mf.make_action(name, {}, false, parameters, body, {});
  }
  // Builds an untimed assignment to the duration. Wrapped in at_start() it becomes a timed one,
  // which the compiler treats differently.
  Node* duration(Node* value) { return f.make_assign(f.make_duration_anchor(), value); }
  Node* after_start(long offset) { return f.make_plus(f.make_start_anchor(), num(offset)); }
  // Effects and conditions take the same form, a point interval around an expression; whether it
  // is an effect depends on e being an assignment.
  Node* at(Node* time, Node* e) {
    return f.make_temporal_expression(f.make_point_interval(time), e);
  }
  Node* set(const std::shared_ptr<FluentImpl>& fluent, bool value) {
    return f.make_assign(app(fluent), truth(value));
  }
  // Takes its argument by value, so the caller's list keeps its order.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> sorted_body(const ProblemInstanceImpl& problem,
                                       const std::string& name) {
    return sorted(body(*problem.actions.at(name)));
  }

  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", thing);
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  ProblemParts parts;
};

TEST_F(IntermediateEffectsTest, WithoutIntermediateExpressionsActionsAreCopied) {
  auto who = param("who", thing);
  // Effects and conditions at the very start or end are not intermediate, so there is no point to
  // cut at and the action keeps its name.
  auto go = action("go", {duration(num(3)), at_start(app(p)), at_end(set(q, true)), app(r)}, {who});
  parts.actions = {go};
  parts.expressions = {at_start(set(p, true)), at_end(app(q))};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(names(result.fluents), (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(names(result.user_types), std::vector<std::string>{"Thing"});
  EXPECT_EQ(names(result.all_instances()), std::vector<std::string>{"t1"});
  // The problem's own expressions are passed on as the same nodes, while actions and their
  // parameters are new objects.
  EXPECT_EQ(result.expressions, compiler->source_problem->expressions);
  auto copy = result.actions.at("go");
  EXPECT_NE(copy, go);
  EXPECT_NE(copy->parameters()[0], who);
  EXPECT_EQ(parameter_names(copy->parameters()), std::vector<std::string>{"who:Thing"});
  // An untimed expression other than the duration stays in a copy.
  EXPECT_EQ(sorted(body(*copy)), sorted(body(*go)));
  // A copied action is recorded in source_actions only; merged_actions stays empty because nothing
  // was cut.
  EXPECT_EQ(compiler->source_actions.at(copy), go);
  EXPECT_TRUE(compiler->merged_actions.empty());
  EXPECT_TRUE(compiler->generated_fluents.empty());
  EXPECT_TRUE(result.metrics().empty());
}

TEST_F(IntermediateEffectsTest, EffectsAtTwoPointsCutTheActionInThree) {
  // The cuts at 2 and 5 give pieces of 2 - 0 = 2, 5 - 2 = 3 and 10 - 5 = 5. What holds at the
  // start goes to the first piece, what happens at the end to the last, and the overall condition
  // on q to each of them. The untimed r appears in none.
  auto move = action(
      "move", {duration(num(10)), at_start(app(p)), at(after_start(2), set(q, true)),
               at(after_start(5), set(r, true)), at_end(set(p, false)), over_all(app(q)), app(r)});
  parts.actions = {move};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  // Two cuts need three pieces, move_s, move_e and move_e1, and two clips, move_c and move_c1.
  // Each clip has three fluents of its own, which makes six new ones beside p, q and r.
  EXPECT_EQ(names(result.actions),
            (std::vector<std::string>{"move_c", "move_c1", "move_e", "move_e1", "move_s"}));
  EXPECT_EQ(names(result.fluents),
            (std::vector<std::string>{"f_c", "f_c1", "f_e", "f_e1", "f_s", "f_s1", "p", "q", "r"}));
  EXPECT_EQ(sorted_body(result, "move_s"), sorted({"(duration := 2.0)", "[start] p", "[all] q",
                                                   "[end] (f_s := true)", "[end] f_c"}));
  // The middle piece takes part in both clips: it starts under f_c and reports f_e, then ends
  // under f_c1 and reports f_s1. The effect at a cut moves to the start of the piece after it.
  EXPECT_EQ(sorted_body(result, "move_e"),
            sorted({"(duration := 3.0)", "[start] (q := true)", "[all] q", "[start] (f_e := true)",
                    "[start] f_c", "[end] (f_s1 := true)", "[end] f_c1"}));
  EXPECT_EQ(sorted_body(result, "move_e1"),
            sorted({"(duration := 5.0)", "[start] (r := true)", "[all] q", "[end] (p := false)",
                    "[start] (f_e1 := true)", "[start] f_c1"}));
  // The clip holds f_c true while it runs. The piece before must end, setting f_s, and the piece
  // after must start, setting f_e, within these 1/50 units, because both are required at the
  // clip's end. Resetting all three fluents there lets the chain be used again.
  EXPECT_EQ(
      sorted_body(result, "move_c"),
      sorted({"(duration := 1/50)", "[start] (f_c := true)", "[end] (f_s := false)",
              "[end] (f_c := false)", "[end] (f_e := false)", "(all) f_c", "[end] (f_s and f_e)"}));
  // The chaining fluents of a parameterless action start false.
  std::vector<std::string> expressions =
      texts(std::vector<Node*>(result.expressions.begin(), result.expressions.end()));
  EXPECT_EQ(sorted(expressions), sorted({"[start] (f_s := false)", "[start] (f_c := false)",
                                         "[start] (f_e := false)", "[start] (f_s1 := false)",
                                         "[start] (f_c1 := false)", "[start] (f_e1 := false)"}));
  // source_actions holds the first piece alone; the other two pieces and both clips account for
  // the four entries of merged_actions. A reader of both maps can thus count one source action per
  // chain.
  EXPECT_EQ(compiler->source_actions.size(), 1u);
  EXPECT_EQ(compiler->source_actions.at(result.actions.at("move_s")), move);
  EXPECT_EQ(compiler->merged_actions.size(), 4u);
  EXPECT_EQ(compiler->merged_actions.at(result.actions.at("move_e1")), move);
  EXPECT_EQ(compiler->generated_fluents.size(), 6u);
}

TEST_F(IntermediateEffectsTest, AnEffectFromTheEndSitsAtTheDurationLessItsOffset) {
  // With a duration of 10, end - 3 is the point 7, so the pieces last 7 and 3. This works only
  // because the duration is a known constant.
  auto late = action(
      "late", {duration(num(10)), at(f.make_minus(f.make_end_anchor(), num(3)), set(q, true))});
  parts.actions = {late};
  auto compiler = compile();
  EXPECT_EQ(sorted_body(*compiler->result_problem, "late_s"),
            sorted({"(duration := 7.0)", "[end] (f_s := true)", "[end] f_c"}));
  EXPECT_EQ(
      sorted_body(*compiler->result_problem, "late_e"),
      sorted({"(duration := 3.0)", "[start] (q := true)", "[start] (f_e := true)", "[start] f_c"}));
}

TEST_F(IntermediateEffectsTest, AnEffectAndAConditionAtOnePointShareOneClip) {
  // Equal time points are merged: one cut at 4 leaves pieces of 4 and 6 - 4 = 2. Two cuts at the
  // same point would have added a piece of length 0 and a second clip.
  auto both = action(
      "both", {duration(num(6)), at(after_start(4), set(q, true)), at(after_start(4), app(p))});
  parts.actions = {both};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(names(result.actions), (std::vector<std::string>{"both_c", "both_e", "both_s"}));
  // The condition holds at the end of the piece before and the start of
  // the piece after.
  EXPECT_EQ(sorted_body(result, "both_s"),
            sorted({"(duration := 4.0)", "[end] p", "[end] (f_s := true)", "[end] f_c"}));
  EXPECT_EQ(sorted_body(result, "both_e"),
            sorted({"(duration := 2.0)", "[start] p", "[start] (q := true)",
                    "[start] (f_e := true)", "[start] f_c"}));
}

TEST_F(IntermediateEffectsTest, ConditionsOverIntervalsGoToThePiecesTheyCover) {
  // The effects cut at 1 and 3. The intervals share the bound 1 with them and add 6, so bounds of
  // conditions cut the action as well.
  auto cut = action(
      "cut",
      {duration(num(9)), at(after_start(1), set(p, true)), at(after_start(3), set(p, false)),
       f.make_temporal_expression(f.make_closed_interval(after_start(1), after_start(6)), app(q)),
       f.make_temporal_expression(f.make_open_interval(after_start(1), after_start(6)), app(r))});
  parts.actions = {cut};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  // Pieces: cut_s [0, 1], cut_e [1, 3], cut_e1 [3, 6], cut_e2 [6, 9].
  auto conditions = [&](const std::string& name) {
    std::vector<std::string> kept;
    for (const std::string& e : body(*result.actions.at(name))) {
      // The leading space keeps the match to bare conditions on q and r; an assignment would have
      // a parenthesis before the name.
      if (e.find(" q") != std::string::npos || e.find(" r") != std::string::npos) {
        kept.push_back(e);
      }
    }
    return sorted(kept);
  };
  // cut_s and cut_e2 merely touch the closed interval, at 1 and at 6, and get no condition for
  // that shared point.
  EXPECT_TRUE(conditions("cut_s").empty());
  // An open side is kept only at the true bound of the interval. The open condition on r excludes
  // 1 and 6, but the cut at 3 lies inside it, so the bracket there is closed in both pieces and no
  // gap appears.
  EXPECT_EQ(conditions("cut_e"), sorted({"[all] q", "(all] r"}));
  EXPECT_EQ(conditions("cut_e1"), sorted({"[all] q", "[all) r"}));
  EXPECT_TRUE(conditions("cut_e2").empty());
}

TEST_F(IntermediateEffectsTest, OneSidedIntervalsReachEveryPieceTheyCover) {
  // The bounds 2 and 5 fall on the points of the effects, so three pieces are enough. A bound at
  // the action's own start or end makes no cut.
  auto cut = action(
      "cut", {duration(num(9)), at(after_start(2), set(p, true)), at(after_start(5), set(p, false)),
              f.make_temporal_expression(
                  f.make_left_open_interval(f.make_start_anchor(), after_start(5)), app(q)),
              f.make_temporal_expression(
                  f.make_right_open_interval(after_start(2), f.make_end_anchor()), app(r))});
  parts.actions = {cut};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  auto conditions = [&](const std::string& name) {
    std::vector<std::string> kept;
    for (const std::string& e : body(*result.actions.at(name))) {
      if (e.find(" q") != std::string::npos || e.find(" r") != std::string::npos) {
        kept.push_back(e);
      }
    }
    return sorted(kept);
  };
  // Pieces: cut_s [0, 2], cut_e [2, 5], cut_e1 [5, 9].
  EXPECT_EQ(conditions("cut_s"), std::vector<std::string>{"(all] q"});
  // The middle piece lies inside both intervals, away from their open sides, so both conditions
  // hold over all of it with closed brackets.
  EXPECT_EQ(conditions("cut_e"), sorted({"[all] q", "[all] r"}));
  EXPECT_EQ(conditions("cut_e1"), std::vector<std::string>{"[all) r"});
}

TEST_F(IntermediateEffectsTest, ActionsWithParametersChainOnCopiesOfThem) {
  auto who = param("who", thing);
  auto push = action("push", {duration(num(4)), at(after_start(1), set(q, true))}, {who});
  auto pick = action("pick", {duration(num(4)), at(after_start(1), set(r, true))});
  parts.actions = {push, pick};
  // Takes the name that the first chaining fluent would get, so that numbering has to start with
  // it.
  parts.fluents.push_back(mf.make_fluent("f_s", boolean(), {}, {}));
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  // The source's f_s is kept; the counter is shared by all fluent names.
  EXPECT_EQ(names(result.fluents), (std::vector<std::string>{"f_c", "f_c2", "f_e", "f_e2", "f_s",
                                                             "f_s1", "f_s2", "p", "q", "r"}));
  // pick is compiled first (name order): f_s1, f_c, f_e; then push.
  auto chained = result.fluents.at("f_s2");
  EXPECT_EQ(parameter_names(chained->parameters()), std::vector<std::string>{"who:Thing"});
  EXPECT_NE(chained->parameters()[0], who);
  // Only pick's chaining fluents get initial values.
  EXPECT_EQ(result.expressions.size(), 3u);
  auto piece = result.actions.at("push_s");
  EXPECT_EQ(sorted(body(*piece)),
            sorted({"(duration := 1.0)", "[end] (f_s2(who) := true)", "[end] f_c2(who)"}));
  EXPECT_NE(piece->parameters()[0], who);
}

TEST_F(IntermediateEffectsTest, TimePointsOutsideTheDurationAreAccepted) {
  // The effect at 5 lies past the end at 3, so the last piece gets 3 - 5 = -2 as its duration and
  // no error is raised.
  auto odd = action("odd", {duration(num(3)), at(after_start(5), set(q, true))});
  parts.actions = {odd};
  auto compiler = compile();
  const auto last = body(*compiler->result_problem->actions.at("odd_e"));
  EXPECT_NE(std::find(last.begin(), last.end(), "(duration := -2.0)"), last.end());
}

TEST_F(IntermediateEffectsTest, ATimedDurationServesTheBoundsOnly) {
  // The value 8 is needed to place end - 2 at 6. The pieces get no durations of 6 and 2, though:
  // the timed assignment moves to the first piece unchanged, like other expressions at the start,
  // and the second has none.
  auto timed = action("timed", {at_start(duration(num(8))),
                                at(f.make_minus(f.make_end_anchor(), num(2)), set(q, true))});
  parts.actions = {timed};
  auto compiler = compile();
  const auto& result = *compiler->result_problem;
  EXPECT_EQ(sorted_body(result, "timed_s"),
            sorted({"[start] (duration := 8)", "[end] (f_s := true)", "[end] f_c"}));
  EXPECT_EQ(sorted_body(result, "timed_e"),
            sorted({"[start] (q := true)", "[start] (f_e := true)", "[start] f_c"}));
}

TEST_F(IntermediateEffectsTest, Refusals) {
  struct Case {
    std::function<void()> arrange;
    std::string message;
  };
  // A type with a fluent of its own means that the problem has not been flattened, which the
  // compiler requires.
  auto member_type = mf.make_user_type("Member");
  member_type->add_fluent(mf.make_fluent("inner", boolean(), {"Member"}, {}));
  std::vector<Case> cases{
      {[&] { parts.user_types.push_back(member_type); },
       "The compile away intermediate effects phase can be only applied to flattened models!"},
      {[&] { parts.metrics = {std::make_shared<model::MinimizeMakespan>()}; },
       "The intermediate effects compiler does not support metrics"},
      {[&] {
         auto effect = std::make_shared<model::SimulatedEffectImpl>();
         parts.actions = {mf.make_action("sim", {}, false, {}, {duration(num(1))}, {effect})};
       },
       "ICE compiler cannot be applied to problem with simulated effects"},
      {[&] {
         // The untimed and the timed assignment count together, so one of each is already a
         // duplicate.
         parts.actions = {action("twice", {duration(num(1)), at_start(duration(num(2)))})};
       },
       "Found two different duration assignments for the same action!"},
      {[&] {
         auto len = mf.make_fluent("len", integer_type(0, 9), {}, {});
         parts.fluents.push_back(len);
         // The duration is the value of a fluent, so end - 1 can't be turned into a number.
         parts.actions = {action(
             "loose",
             {duration(app(len)), at(f.make_minus(f.make_end_anchor(), num(1)), set(q, true))})};
       },
       "The value of the point interval of an intermediate effect must be a constant!"},
      {[&] {
         // With no duration at all the end has no known position either. The message differs from
         // the one above because the expression is a condition, not an effect.
         parts.actions = {action("loose", {at(f.make_minus(f.make_end_anchor(), num(1)), app(q))})};
       },
       "The value of the bounds interval of an intermediate condition must be a constant!"},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh parts, otherwise the type or metric of an earlier one would
    // trigger its refusal again. arrange() must run before make() for the same reason: the problem
    // is built from what parts holds then.
    parts = ProblemParts{};
    parts.fluents = {p, q, r};
    c.arrange();
    auto compiler = std::make_shared<IntermediateEffectsCompiler>(parts.make(mf), rational(1, 100));
    // Building the compiler succeeds even for a refused problem; the error comes from
    // do_computation(), and result_problem is still null afterwards.
    EXPECT_EQ(error_of<InternalError>([&] { compiler->do_computation(); }),
              "InternalError: " + c.message);
    EXPECT_FALSE(compiler->result_problem);
  }
}

TEST_F(IntermediateEffectsTest, PhasesAreLoggedAtDebugLevel) {
  parts.actions = {action("go", {duration(num(1))})};
  // The capture has to exist before compile() runs. The full list is compared, so an added,
  // missing or reordered message fails the test.
  LogCapture log;
  compile();
  EXPECT_EQ(
      log.messages(),
      (std::vector<std::string>{
          "Intermediate effects compiler started!",
          "--> Re-introduce the top-level types, instances, fluents and constants",
          "--> Re-introduce the actions compiling away the intermediate effects",
          "--> Re-introduce all the expressions", "Intermediate effects compiling completed!"}));
}

TEST_F(IntermediateEffectsTest, FreshNamesCountOnAfterAClash) {
  parts.actions = {action("move", {})};
  // do_computation() is not called, so the source's own names are not yet taken and the first
  // request for move gets it without a number.
  IntermediateEffectsCompiler compiler(parts.make(mf), rational(1));
  auto move = parts.actions[0];
  EXPECT_EQ(compiler.get_action_fresh_name(move, nullptr), "move");
  // Asking for a name already reserves it. The number grows only when the numbered name is taken
  // as well, so after move1 the clash on move_e still gives move_e1, not move_e2.
  EXPECT_EQ(compiler.get_action_fresh_name(move, nullptr), "move1");
  EXPECT_EQ(compiler.get_action_fresh_name(move, "e"), "move_e");
  EXPECT_EQ(compiler.get_action_fresh_name(move, "e"), "move_e1");
  // A null fluent gives the stem f, and a null tag leaves out the underscore part.
  EXPECT_EQ(compiler.get_fluent_fresh_name(nullptr, "s"), "f_s");
  EXPECT_EQ(compiler.get_fluent_fresh_name(p, nullptr), "p");
  EXPECT_EQ(compiler.get_fluent_fresh_name(p, nullptr), "p1");
}

TEST_F(IntermediateEffectsTest, RefusedOperations) {
  auto compiler = compile();
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr); }),
            "InternalError: Not supported!");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, nullptr, {}); }),
            "InternalError: Not supported!");
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr, nullptr, {}); }),
            "InternalError: Not supported!");
  // Mapping a whole plan back is the one direction that looks at its argument: null matches no
  // plan kind and gets its own message, not the general refusal.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr); }),
            "InternalError: Unknown plan kind to be converted by intermediate effects compiler");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
