// Formulas of the SMT planner on tiny problems: step variables, contexts of
// translation, constants, refusals, frame axioms and temporal expressions.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/types/set.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/smt/to_smt_walker.hpp"

namespace ridaz {
namespace testing {
namespace {

// Keeps the text of every assertion; decides nothing.
class RecordingSolver : public smt::SmtOptimizer {
 public:
  explicit RecordingSolver(Environment& env) : smt::SmtOptimizer(env) {}
  std::string version() override { return "recording"; }
  void add_assertion(Node* f) override { lines.push_back(text(f)); }
  void push() override {}
  void pop() override {}
  Node* get_value(Node*) override { return nullptr; }
  smt::SmtResult solve() override { return smt::UNKNOWN; }
  smt::SmtResult solve(std::vector<Node*> const&) override { return smt::UNKNOWN; }
  void add_minimization_objective(Node* t) override { lines.push_back("min " + text(t)); }
  void add_maximization_objective(Node* t) override { lines.push_back("max " + text(t)); }
  void assert_soft(Node* f, Node* w, std::string const& id) override {
    lines.push_back("soft " + text(f) + " " + text(w) + " " + id);
  }
  static std::string text(Node* f) {
    std::ostringstream os;
    os << smt::print_formula{f};
    return os.str();
  }
  std::vector<std::string> lines;
};

class SmtEncodingTest : public PlannerTest {
 protected:
  void load(std::string const& name) {
    problem = read_anml("smt/" + name);
    planner.reset(new SmtPlanner(env, problem));
  }
  std::string text(Node* formula) { return RecordingSolver::text(formula); }
  std::string name(Node* v) { return planner->formula_factory().get_variable_name(v); }
  template <class Table>
  typename Table::mapped_type find(Table const& table, std::string const& key) {
    auto it = table.find(key);
    EXPECT_NE(it, table.end()) << key;
    return it->second;
  }
  std::shared_ptr<model::ActionImpl> action(std::string const& n) { return find(problem->actions, n); }
  std::shared_ptr<model::FluentImpl> fluent(std::string const& n) { return find(problem->fluents, n); }
  Node* instance(std::string const& n) { return f.make_instance_reference(find(problem->all_instances(), n)); }
  Node* translate(std::shared_ptr<model::ActionImpl> a, Node* e, unsigned long s, unsigned long o,
                  unsigned long h, bool abstract = false) {
    return planner->to_smt(a, e, s, o, s, h, abstract);
  }
  template <class F>
  std::string error_text(F fn) {
    try {
      fn();
    } catch (std::exception const& e) {
      return e.what();
    }
    return "no error";
  }

  std::shared_ptr<ProblemInstanceImpl> problem;
  std::unique_ptr<SmtPlanner> planner;
};

TEST_F(SmtEncodingTest, StepVariablesAreNamedAfterTheirKeys) {
  load("names.anml");
  smt::SmtFactory& F = planner->formula_factory();
  EXPECT_EQ(planner->t(0), F.make_rational_constant(0));
  EXPECT_EQ(name(planner->t(3)), "t_3");
  EXPECT_EQ(planner->t(3), planner->t(3));
  auto move = action("move");
  EXPECT_EQ(name(planner->action(move, 2)), "action_move_2");
  EXPECT_EQ(name(planner->parameter(move->parameters()[0], 2)), "param_move_from_2");
  EXPECT_EQ(name(planner->fluent(fluent("on"), 2)), "fluent_on_2");
  EXPECT_EQ(name(planner->mod_fluent(fluent("on"))), "mod_fluent_on");
  std::vector<Node*> args{instance("r1"), instance("kitchen")};
  EXPECT_EQ(name(planner->fluent_function(fluent("at"), args, 3)), "fluent_at_r1_kitchen_3");
  EXPECT_EQ(name(planner->mod_fluent_function(fluent("at"), args)), "mod_fluent_at_r1_kitchen");
  // A fluent whose own name gives the same text is another variable.
  Node* other = planner->fluent(fluent("at_r1_kitchen"), 3);
  EXPECT_EQ(name(other), "fluent_at_r1_kitchen_3#1");
  EXPECT_NE(other, planner->fluent_function(fluent("at"), args, 3));
  EXPECT_EQ(planner->fluent(fluent("at_r1_kitchen"), 3), other);
  // Durations: a constant definition gives the same constant at every step.
  EXPECT_EQ(planner->dur(move, 1), F.make_rational_constant(2));
  EXPECT_EQ(planner->dur(move, 5), F.make_rational_constant(2));
  EXPECT_EQ(name(planner->dur(action("wait"), 2)), "dur_wait_2");
  EXPECT_EQ(planner->instance(find(problem->all_instances(), "kitchen")), F.make_rational_constant(1));
}

TEST_F(SmtEncodingTest, CreationIsLoggedOnce) {
  load("names.anml");
  LevelLogCapture log(4);
  std::vector<Node*> args{instance("r1"), instance("hall")};
  planner->fluent_function(fluent("at"), args, 1);
  planner->fluent_function(fluent("at"), args, 1);
  planner->mod_fluent(fluent("on"));
  std::vector<std::string> expected{"DEBUG: Created: fluent_at_r1_hall_1",
                                    "DEBUG: Created: mod_fluent_on"};
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(SmtEncodingTest, TypeConstraints) {
  load("names.anml");
  smt::SmtFactory& F = planner->formula_factory();
  Node* x = F.make_variable("x", F.real_type());
  EXPECT_EQ(text(planner->smt_type_constraints(x, fluent("level")->type())), "((x >= 0) & (x <= 10))");
  EXPECT_EQ(text(planner->smt_type_constraints(x, fluent("place")->type())), "((x == 0) | (x == 1))");
  EXPECT_EQ(planner->smt_type_constraints(x, fluent("on")->type()), nullptr);
  EXPECT_EQ(planner->smt_type(fluent("place")->type()), F.real_type());
  EXPECT_EQ(planner->smt_type(fluent("level")->type()), F.integer_type());
  EXPECT_EQ(error_text([&] { planner->smt_type(mf.make_set_type(boolean())); }).rfind(
                "InternalError: Unsupported Type: ", 0),
            0u);
}

TEST_F(SmtEncodingTest, TranslationContexts) {
  load("names.anml");
  auto move = action("move");
  struct Case {
    std::shared_ptr<model::ActionImpl> action;
    Node* expression;
    unsigned long state, occurrence, horizon;
    bool abstract;
    char const* text;
  } cases[] = {
      {nullptr, f.make_start_anchor(), 0, 0, 5, false, "0"},
      {nullptr, f.make_end_anchor(), 0, 0, 5, false, "t_4"},
      {nullptr, f.make_end_anchor(), 0, 0, 5, true, "t_5"},
      {move, f.make_start_anchor(), 2, 2, 5, false, "t_2"},
      {move, f.make_end_anchor(), 2, 2, 5, false, "(t_2 + 2)"},
      {move, f.make_duration_anchor(), 2, 2, 5, false, "2"},
      {nullptr, num(3), 0, 0, 5, false, "3"},
      {nullptr, f.make_and({app(fluent("on"))}), 1, 1, 5, false, "fluent_on_1"},
      {nullptr, f.make_and({truth(true), app(fluent("on")), truth(false)}), 1, 1, 5, false,
       "((true & fluent_on_1) & false)"},
      {nullptr, f.make_plus(std::vector<Node*>{}), 1, 1, 5, false, "0"},
      {nullptr, f.make_or(std::vector<Node*>{}), 1, 1, 5, false, "false"},
      // The assigned fluent in state 5, the value read in state 4.
      {move, f.make_assign(app(fluent("place")), ref(move->parameters()[1])), 5, 3, 6, false,
       "(fluent_place_5 == param_move_to_3)"},
      {nullptr, f.make_assign(app(fluent("level")), app(fluent("level"))), 0, 0, 6, false,
       "(fluent_level_0 == fluent_level_0)"},
      {nullptr, app(fluent("at"), {instance("r1"), app(fluent("place"))}), 2, 2, 4, false,
       "(((fluent_place_2 == 1)) ? fluent_at_r1_kitchen_2 : fluent_at_r1_hall_2)"},
      {nullptr, app(fluent("at"), {instance("r1"), instance("kitchen")}), 2, 2, 4, false,
       "fluent_at_r1_kitchen_2"},
  };
  for (auto const& c : cases) {
    Node* formula = planner->to_smt(c.action, c.expression, c.state, c.occurrence, c.state, c.horizon, c.abstract);
    EXPECT_EQ(text(formula), c.text) << text(formula);
  }
  EXPECT_TRUE(planner->formula_factory().is_rational_constant(translate(nullptr, num(3), 0, 0, 5)));
  // One context, one formula: a second walk adds nothing.
  Node* once = translate(move, app(fluent("place")), 1, 1, 3);
  EXPECT_EQ(translate(move, app(fluent("place")), 1, 1, 3), once);
}

TEST_F(SmtEncodingTest, ConstantsBecomeIteChains) {
  load("names.anml");
  auto room = fluent("place")->type();
  auto table = std::make_shared<FunctionValueImpl>();
  table->add_assignment({instance("kitchen")}, num(1));
  table->add_assignment({instance("kitchen"), instance("hall")}, num(2));
  auto c = mf.make_constant("c", integer_type(0, 5), {}, {param("p", room), param("q", room)},
                            {{"", table}});
  auto move = action("move");
  Node* reference = app(c, {ref(move->parameters()[0]), ref(move->parameters()[1])});
  EXPECT_EQ(text(translate(move, reference, 1, 1, 3)),
            "(((1 == param_move_from_1) & (0 == param_move_to_1)) ? 2 : "
            "(((1 == param_move_from_1)) ? 1 : 1))");
  auto plain = mf.make_constant("k", integer_type(0, 5), {}, {},
                                {{"", std::make_shared<FunctionValueImpl>(num(4))}});
  EXPECT_EQ(text(translate(nullptr, app(plain), 0, 0, 3)), "4");
  auto empty = mf.make_constant("u", integer_type(0, 5), {}, {}, {});
  EXPECT_EQ(error_text([&] { translate(nullptr, app(empty), 0, 0, 3); }),
            "InvalidParameterError: Found uninitialized constant in the model: u");
  auto no_rows = mf.make_constant("w", integer_type(0, 5), {}, {param("p", room)},
                                  {{"", std::make_shared<FunctionValueImpl>()}});
  EXPECT_EQ(error_text([&] { translate(nullptr, app(no_rows, {instance("hall")}), 0, 0, 3); }),
            "InvalidParameterError: Found uninitialized constant in the model: w(hall)");
}

TEST_F(SmtEncodingTest, RefusalsAndTheirPriority) {
  load("names.anml");
  Node* on = app(fluent("on"));
  struct Case {
    Node* expression;
    char const* text;
  } cases[] = {
      {f.make_sqrt(num(4), num(2)), "InternalError: Sqrt operator is not supported"},
      {f.make_increase(app(fluent("level")), num(1)), "InternalError: Increase operator is not supported"},
      {f.make_decrease(app(fluent("level")), num(1)), "InternalError: Decrease operator is not supported"},
      {f.make_time_anchor(), "InternalError: #t is not supported"},
      {f.make_label_reference("l"), "InternalError: Label is not supported"},
      {f.make_unresolved_symbol("x", {}), "InternalError: The model is assumed to be resolved"},
      {f.make_duration_anchor(), "InternalError: A duration is only defined inside an action"},
      // Operands are refused before the node that holds them.
      {f.make_and(f.make_time_anchor(), f.make_sqrt(num(4), num(2))),
       "InternalError: Sqrt operator is not supported"},
      {f.make_temporal_expression(f.make_closed_interval(f.make_start_anchor(), f.make_time_anchor()),
                                  f.make_assign(on, truth(true))),
       "InternalError: #t is not supported"},
      {f.make_temporal_expression(f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()),
                                  f.make_assign(on, truth(true))),
       "InternalError: Effects on non-point intervals are not supported"},
  };
  for (auto const& c : cases) EXPECT_EQ(error_text([&] { translate(nullptr, c.expression, 1, 1, 3); }), c.text);
  // An in-assignment has no formula: refused rather than left null.
  ToSmtWalker* walker = planner->to_smt_walker(nullptr, 1, 1, 1, 3, false);
  EXPECT_EQ(error_text([&] { walker->walk_in_assign(nullptr); }),
            "InternalError: In-assignments are not supported");
}

TEST_F(SmtEncodingTest, FrameAxiomsByNumberOfCauses) {
  load("frames.anml");
  auto solver = std::make_shared<RecordingSolver>(env);
  SmtPlanner::SolverPtr as_solver = solver;
  planner->encode_frame_axioms(4, as_solver, false);
  auto has = [&](std::string const& line) {
    return std::find(solver->lines.begin(), solver->lines.end(), line) != solver->lines.end();
  };
  // No effect: the value persists.
  EXPECT_TRUE(has("(! (! (fluent_idle_0 == fluent_idle_1)))"));
  // One start effect.
  EXPECT_TRUE(has("((! (fluent_lit_1 == fluent_lit_2)) -> (action_light_2 & (t_2 == t_2)))"));
  // An end effect: one cause per earlier occurrence. The order of the
  // steps keeps them apart, a fixed duration after different steps.
  std::string c1 = "(action_work_1 & (t_3 == (t_1 + 2)))";
  std::string c2 = "(action_work_2 & (t_3 == (t_2 + 2)))";
  std::string c3 = "(action_work_3 & (t_3 == (t_3 + 2)))";
  EXPECT_TRUE(has("((! (fluent_done_2 == fluent_done_3)) -> (" + c1 + " | " + c2 + " | " + c3 + "))"));
  EXPECT_FALSE(has("(! (" + c1 + " & " + c2 + "))"));
  // done, idle and lit: one line per step.
  EXPECT_EQ(solver->lines.size(), 3u + 3u + 3u);
  planner->encode_mod_formula(4, as_solver, true);
  EXPECT_TRUE(has("(mod_fluent_idle <-> ())"));
  EXPECT_TRUE(has("(mod_fluent_lit <-> ((action_light_1 & ((t_1 + t_1) > t_3)) | "
                  "(action_light_2 & ((t_2 + t_2) > t_3)) | (action_light_3 & ((t_3 + t_3) > t_3)) | "
                  "(action_light_4 & ((t_4 + t_4) > t_3))))"));
}

// Two writes are excluded from one step only where nothing else keeps them
// apart: the same value, by different actions.
TEST_F(SmtEncodingTest, FrameAxiomsExcludeWritesThatMayMeet) {
  load("frame_exclusions.anml");
  auto solver = std::make_shared<RecordingSolver>(env);
  SmtPlanner::SolverPtr as_solver = solver;
  planner->encode_frame_axioms(3, as_solver, false);
  auto has = [&](std::string const& line) {
    return std::find(solver->lines.begin(), solver->lines.end(), line) != solver->lines.end();
  };
  std::string a1 = "(action_a_1 & (t_2 == (t_1 + 2)))";
  std::string a2 = "(action_a_2 & (t_2 == (t_2 + 2)))";
  std::string b1 = "(action_b_1 & (t_2 == (t_1 + 3)))";
  std::string b2 = "(action_b_2 & (t_2 == (t_2 + 3)))";
  std::string c2 = "(action_c_2 & (t_2 == t_2))";
  EXPECT_TRUE(has("(! (" + a1 + " & " + b1 + "))"));
  EXPECT_TRUE(has("(! (" + a1 + " & " + b2 + "))"));
  EXPECT_TRUE(has("(! (" + a2 + " & " + b1 + "))"));
  EXPECT_TRUE(has("(! (" + a2 + " & " + b2 + "))"));
  // One action at two steps, and writes of the other value.
  EXPECT_FALSE(has("(! (" + a1 + " & " + a2 + "))"));
  EXPECT_FALSE(has("(! (" + b1 + " & " + b2 + "))"));
  EXPECT_FALSE(has("(! (" + a1 + " & " + c2 + "))"));
  EXPECT_FALSE(has("(! (" + b2 + " & " + c2 + "))"));
  // Step 1: the implication and a1 with b1; step 2: the implication and
  // the four pairs above.
  EXPECT_EQ(solver->lines.size(), 2u + 5u);
}

TEST_F(SmtEncodingTest, ObjectivesOfTheMetrics) {
  load("choice.anml");
  auto recorder = std::make_shared<RecordingSolver>(env);
  std::shared_ptr<smt::SmtOptimizer> optimizer = recorder;
  model::ExpressionSimplifier simplifier(env);
  EXPECT_TRUE(planner->encode_optimization_objectives(3, optimizer, simplifier));
  std::vector<std::string> makespan{"min t_2", "soft (! action_fast_3) 1 __fv_0",
                                    "soft (! action_slow_3) 1 __fv_0", "min __fv_0"};
  EXPECT_EQ(recorder->lines, makespan);

  load("costs.anml");
  recorder->lines.clear();
  EXPECT_TRUE(planner->encode_optimization_objectives(2, optimizer, simplifier));
  // The final value first, then the constant costs as soft formulas, one
  // per step up to the abstract one.
  std::vector<std::string> costs{"min fluent_level_1", "soft (! action_fill_1) 2 __fv_0",
                                 "soft (! action_fill_2) 2 __fv_0", "min __fv_0"};
  EXPECT_EQ(recorder->lines, costs);
}

TEST_F(SmtEncodingTest, TemporalExpressionsByIntervalKind) {
  load("frames.anml");
  auto work = action("work");
  Node* idle = app(fluent("idle"));
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  auto te = [&](Node* interval, Node* body) { return f.make_temporal_expression(interval, body); };
  // The condition reads state k-1 at a point p with t(k-1) < p <= t(k).
  std::string B1 = "(((0 < t_1) & (t_1 >= t_1)) -> fluent_idle_0)";
  std::string B2 = "(((t_1 < t_1) & (t_2 >= t_1)) -> fluent_idle_1)";
  std::string Z = "((t_1 == 0) -> fluent_idle_0)";
  std::string I1 = "(((t_1 < (t_1 + 2)) & (t_1 >= t_1)) -> fluent_idle_1)";
  std::string I2 = "(((t_2 < (t_1 + 2)) & (t_2 >= t_1)) -> fluent_idle_2)";
  std::string OB1 = "(((0 <= t_1) & (t_1 > t_1)) -> fluent_idle_0)";
  std::string OB2 = "(((t_1 <= t_1) & (t_2 > t_1)) -> fluent_idle_1)";
  std::string OI1 = "(((t_1 < (t_1 + 2)) & (t_1 > t_1)) -> fluent_idle_1)";
  std::string OI2 = "(((t_2 < (t_1 + 2)) & (t_2 > t_1)) -> fluent_idle_2)";
  std::string H = "(t_2 >= (t_1 + 2))";
  std::string E = H;
  std::string CB1 = "((0 < t_1) & (t_1 >= t_1) & fluent_idle_0)";
  std::string CB2 = "((t_1 < t_1) & (t_2 >= t_1) & fluent_idle_1)";
  std::string CI1 = "((t_1 < (t_1 + 2)) & (t_1 >= t_1) & fluent_idle_1)";
  std::string CI2 = "((t_2 < (t_1 + 2)) & (t_2 >= t_1) & fluent_idle_2)";
  std::string CZ = "((t_1 == 0) & fluent_idle_0)";
  struct Case {
    Node* expression;
    bool abstract;
    std::string text;
  } cases[] = {
      {te(f.make_point_interval(start), idle), false,
       "((t_2 >= t_1) & (" + B1 + " & " + B2 + ") & " + Z + ")"},
      {te(f.make_closed_interval(start, end), idle), false,
       "(" + H + " & (" + B1 + " & " + B2 + ") & (" + I1 + " & " + I2 + ") & " + Z + ")"},
      {te(f.make_right_open_interval(start, end), idle), false,
       "(" + H + " & (" + B1 + " & " + B2 + ") & (" + I1 + " & " + I2 + ") & " + Z + ")"},
      {te(f.make_open_interval(start, end), idle), false,
       "(" + H + " & (" + OB1 + " & " + OB2 + ") & (" + OI1 + " & " + OI2 + "))"},
      {te(f.make_left_open_interval(start, end), idle), false,
       "(" + H + " & (" + OB1 + " & " + OB2 + ") & (" + OI1 + " & " + OI2 + "))"},
      // An interval open at an end whose ends meet is read as a point:
      // before the effects of its instant.
      {te(f.make_left_open_interval(start, start), idle), false,
       "((t_2 >= t_1) & (" + B1 + " & " + B2 + ") & " + Z + ")"},
      {te(f.make_open_interval(end, end), idle), false,
       "((t_2 >= (t_1 + 2)) & ((((0 < (t_1 + 2)) & (t_1 >= (t_1 + 2))) -> fluent_idle_0) & "
       "(((t_1 < (t_1 + 2)) & (t_2 >= (t_1 + 2))) -> fluent_idle_1)) & (((t_1 + 2) == 0) -> "
       "fluent_idle_0))"},
      // A point that may lie after the action's end may lie after the
      // plan's: there it reads the state the plan leaves.
      {te(f.make_point_interval(f.make_plus(start, num(3))), idle), false,
       "(((((0 < (t_1 + 3)) & (t_1 >= (t_1 + 3))) -> fluent_idle_0) & (((t_1 < (t_1 + 3)) & "
       "(t_2 >= (t_1 + 3))) -> fluent_idle_1)) & (((t_1 + 3) == 0) -> fluent_idle_0) & "
       "((t_2 < (t_1 + 3)) -> fluent_idle_2))"},
      // With the abstract step the horizon bound gives way to the
      // alternatives past t(h-1): the last state, or a change of what is read.
      {te(f.make_point_interval(start), idle), true,
       "((" + B1 + " & " + B2 + ") & " + Z + " & ((t_2 < t_1) -> (fluent_idle_2 | mod_fluent_idle)))"},
      // An effect at a point: the step whose time matches writes it.
      {te(f.make_point_interval(start), f.make_assign(idle, truth(true))), false,
       "(((t_1 == t_1) & (fluent_idle_1 == true)) | ((t_2 == t_1) & (fluent_idle_2 == true)))"},
      {te(f.make_point_interval(start), f.make_assign(idle, truth(true))), true,
       "(((t_1 == t_1) & (fluent_idle_1 == true)) | ((t_2 == t_1) & (fluent_idle_2 == true)) | "
       "(t_2 < t_1))"},
      // The first assignment assigns the duration: a condition.
      {te(f.make_point_interval(start), f.make_assign(f.make_duration_anchor(), num(2))), false,
       "((t_2 >= t_1) & ((((0 < t_1) & (t_1 >= t_1)) -> (2 == 2)) & (((t_1 < t_1) & (t_2 >= t_1)) -> "
       "(2 == 2))) & ((t_1 == 0) -> (2 == 2)))"},
      // Contained: the condition holds in the state in force at the lower
      // bound, or in one that begins inside the interval.
      {te(f.make_contains(f.make_closed_interval(start, end), nullptr, ""), idle), false,
       "((" + E + " & (" + CB1 + " | " + CB2 + ")) | (" + E + " & (" + CI1 + " | " + CI2 + ")) | " + CZ + ")"},
      // With the abstract step an interval still open at t(h-1) may be met
      // past it.
      {te(f.make_contains(f.make_closed_interval(start, end), nullptr, ""), idle), true,
       "((" + CB1 + " | " + CB2 + ") | (" + CI1 + " | " + CI2 + ") | " + CZ + " | ((t_1 + 2) >= t_2))"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(text(planner->to_smt(work, c.expression, 1, 1, 1, 3, c.abstract)), c.text);
  }
  EXPECT_EQ(error_text([&] {
              planner->to_smt(work, te(f.make_contains(f.make_left_open_interval(start, end), nullptr, ""), idle),
                              1, 1, 1, 3, false);
            }),
            "InternalError: Unsupported contains on non-closed intervals");
}

// A condition of an action at a time that may come before the action's
// start is read where it falls: in the state of an earlier step, or, before
// the plan, in the first state. One that cannot (an anchor, the start plus
// a number, the end less at most the fixed duration) is read from the
// action's own step on only.
TEST_F(SmtEncodingTest, AConditionBeforeItsActionsStartIsReadWhereItFalls) {
  load("frames.anml");
  auto work = action("work");  // lasts 2
  Node* idle = app(fluent("idle"));
  Node* start = f.make_start_anchor();
  Node* end = f.make_end_anchor();
  auto at = [&](Node* point) {
    return f.make_temporal_expression(f.make_point_interval(point), idle);
  };
  // The window of each step up to the horizon 4, from `first` on, and the
  // start implication, for the point p (as the formula prints it); a point
  // that may lie after the plan's end (a time of the plan) reads the state
  // the plan leaves there instead of bounding the end.
  auto read_at = [](std::string const& p, int first, bool before_plan, bool after_end = false) {
    std::string const t[] = {"0", "t_1", "t_2", "t_3"};
    std::string text = after_end ? "((" : "((t_3 >= " + p + ") & (";
    for (int i = std::max(first, 1); i < 4; ++i) {
      if (i > std::max(first, 1)) text += " & ";
      text += "(((" + t[i - 1] + " < " + p + ") & (" + t[i] + " >= " + p + ")) -> fluent_idle_" +
              std::to_string(i - 1) + ")";
    }
    text += ") & ((" + p + (before_plan ? " <= 0" : " == 0") + ") -> fluent_idle_0)";
    return text + (after_end ? " & ((t_3 < " + p + ") -> fluent_idle_3))" : ")");
  };
  struct Case {
    Node* expression;
    std::string text;
  } const cases[] = {
      {at(f.make_minus(start, num(2))), read_at("(t_2 - 2)", 0, true)},
      {at(f.make_plus(start, num(-1))), read_at("(t_2 + -1)", 0, true)},
      {at(f.make_minus(end, num(3))), read_at("((t_2 + 2) - 3)", 0, true)},
      {at(num(1)), read_at("1", 0, true, true)},
      {at(start), read_at("t_2", 2, false)},
      {at(f.make_plus(start, num(1))), read_at("(t_2 + 1)", 2, false)},
      {at(f.make_minus(end, num(2))), read_at("((t_2 + 2) - 2)", 2, false)},
      {at(f.make_plus(num(0), start)), read_at("(0 + t_2)", 2, false)},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(text(planner->to_smt(work, c.expression, 2, 2, 2, 4, false)), c.text);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
