/*
 * Checks the tables the simulator builds in its constructor and the layout of the state vector
 * that follows from them. The switches decide which parts exist, and the sizes, offsets and
 * indices tested here tell where an entry lies and which number it holds. Most tests use the
 * errands problem; the later ones parse small problems of their own, to reach refusals and
 * orderings that errands does not show. Expected numbers are scaled: an integer by its range, an
 * instance by its position among the instances of its type.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "planners/rl/rl_fixture.hpp"
#include "planners/tp/h_max.hpp"

namespace ridaz {
namespace testing {
namespace {

using RLTablesTest = RLTest;

// errands compiles to broken, charge, idle, move_0 (hall -> garden) and
// move_1 (garden -> hall); fluents lamp_on, level, robot_at; constants
// area(garden), area(hall), capacity; 15 temporal-network slots.
TEST_F(RLTablesTest, StateSizePerSwitchSet) {
  // The total is the sum of the listed parts plus one entry each for the heuristic and the
  // makespan, which have no column: with all on, 45 + 2 = 47. The actions part has 6 entries for 5
  // compiled actions.
  struct Case {
    Switches on;
    unsigned long fluents, actions, applicable, applied, will, constants, goals, tn, total;
  };
  Case const cases[] = {
      {{false, false, false, false, false, false, false, false, false, false},
       0, 0, 0, 0, 0, 0, 0, 0, 0},
      {kAllOn, 3, 6, 5, 5, 5, 3, 3, 15, 47},
      {{true, false, false, false, false, false, false, false, false, false},
       3, 0, 0, 0, 0, 0, 0, 0, 3},
      {{false, true, true, true, false, false, false, false, false, false},
       0, 6, 5, 5, 0, 0, 0, 0, 16},
      {{false, false, false, false, false, true, true, false, false, false},
       0, 0, 0, 0, 0, 3, 3, 0, 6},
      {{false, false, false, false, false, false, false, true, true, true},
       0, 0, 0, 0, 0, 0, 0, 15, 17},
      {{false, false, false, false, true, false, false, false, false, true},
       0, 0, 0, 0, 5, 0, 0, 0, 6},
  };
  for (Case const& c : cases) {
    auto sim = errands(c.on);
    // Totals differ between the cases, so the trace names the failing one.
    SCOPED_TRACE(c.total);
    EXPECT_EQ(sim->fluents_number(), c.fluents);
    EXPECT_EQ(sim->actions_number(), c.actions);
    EXPECT_EQ(sim->is_applicable_number(), c.applicable);
    EXPECT_EQ(sim->was_applied_number(), c.applied);
    EXPECT_EQ(sim->will_be_applicable_number(), c.will);
    EXPECT_EQ(sim->constants_number(), c.constants);
    EXPECT_EQ(sim->goals_number(), c.goals);
    EXPECT_EQ(sim->tn_vec_size(), c.tn);
    EXPECT_EQ(sim->get_state_size(), c.total);
    // The helper structures follow their switches: the relaxed heuristic exists only for the
    // will-be-applicable part, and the goal and constant tables stay empty when their parts are
    // off.
    EXPECT_EQ(sim->relaxed_heuristic_ != nullptr, c.on.will_be_applicable);
    EXPECT_EQ(sim->goal_values_.empty(), !c.on.goals);
    EXPECT_EQ(sim->constant_values_.empty(), !c.on.constants);
    // The reported size is the encoded length.
    EXPECT_EQ(sim->get_state_as_float_vec(state(*sim, false, 4, "hall")).size(), c.total);
  }
}

TEST_F(RLTablesTest, ActionsInstancesAndTemporalNetworkBlocks) {
  auto sim = errands();
  std::vector<std::string> names;
  for (auto const& a : sim->actions_) names.push_back(a->name());
  EXPECT_EQ(names, (std::vector<std::string>{"broken", "charge", "idle", "move_0", "move_1"}));
  // broken: a two-ended condition (opening and closing event); charge: its
  // start, two effect times; idle: its start only; move: an effect and a
  // two-ended condition.
  std::vector<unsigned long> offsets;
  // Each offset is the sum of the block sizes before it. The sizes are 3, 3, 1, 4 and 4, so move_0
  // starts at 3 + 3 + 1 = 7 and move_1 at 11, and the last block ends at 15.
  for (auto const& a : sim->actions_) offsets.push_back(sim->tn_offsets_.at(a));
  EXPECT_EQ(offsets, (std::vector<unsigned long>{0, 3, 6, 7, 11}));
  EXPECT_EQ(sim->tn_size_, 15u);
  // An action without conditions still has an entry, an empty conjunction, so the lookup with at()
  // does not throw.
  EXPECT_EQ(printed(print_expression{sim->relaxed_conditions_.at(action(*sim, "idle"))}), "()");
  // Timing is dropped: level >= 1 is required both at the start and over the whole action, yet
  // appears once.
  EXPECT_EQ(printed(print_expression{sim->relaxed_conditions_.at(action(*sim, "move_0"))}),
            "((level >= 1) and (robot_at == hall))");

  // Instances are numbered from 0 by name, so garden comes before hall.
  EXPECT_EQ(sim->instance(room(*sim, "garden")), f.make_rational_constant(rational(0)));
  EXPECT_EQ(sim->instance(room(*sim, "hall")), f.make_rational_constant(rational(1)));
  // A plain number is no instance of the problem, and the lookup raises an error instead of
  // passing it through.
  EXPECT_EQ(failure([&] { sim->instance(num(3)); }), "InternalError: Found an instance '3' that has not been translated");
}

TEST_F(RLTablesTest, GoalAndConstantTables) {
  auto sim = errands();
  // Equalities at the end only: level >= 2 is not a goal entry.
  ASSERT_EQ(sim->goals_.size(), 2u);
  EXPECT_EQ(printed(print_expression{sim->goals_[0]}), "(robot_at == garden)");
  EXPECT_EQ(printed(print_expression{sim->goals_[1]}), "(lamp_on == true)");
  // The table has one entry per fluent, found by the fluent's name, not one per goal.
  auto goal = [&](char const* name) { return sim->goal_values_.at(sim->get_goal_index(name)); };
  EXPECT_EQ(goal("lamp_on"), 1.0f);
  // No equality goal fixes level, and -1 marks that; 0 could not, since it is a real value, as
  // robot_at shows.
  EXPECT_EQ(goal("level"), -1.0f);
  EXPECT_EQ(goal("robot_at"), 0.0f);  // garden, number 0 of 2
  EXPECT_EQ(sim->constant_values_, (std::vector<float>{1.0f, 0.2f, 0.4f}));
  EXPECT_EQ(sim->get_constant_index("area(garden)"), 0u);
  EXPECT_EQ(sim->get_constant_index("area(hall)"), 1u);
  // The index counts within one constant's own applications: capacity is third in the vector but
  // has index 0, as it has a single application.
  EXPECT_EQ(sim->get_constant_index("capacity"), 0u);
  EXPECT_EQ(failure([&] { sim->get_goal_index("speed"); }), "InternalError: Found an unknown fluent: speed");
  EXPECT_EQ(failure([&] { sim->get_constant_index("area(porch)"); }), "InternalError: Found an unknown constant: area(porch)");

  // With the goal and constant parts off, even names the problem does declare are unknown to the
  // lookups.
  auto bare = errands({true, false, false, false, false, false, false, false, false, false});
  EXPECT_THROW(bare->get_goal_index("level"), InternalError);
  EXPECT_THROW(bare->get_constant_index("capacity"), InternalError);
}

TEST_F(RLTablesTest, RefusesWhatHasNoNumber) {
  struct Case {
    char const* what;
    std::string text;
    char const* message;
  };
  // A complete problem on its own; each case appends the one declaration that is to be refused.
  std::string const head = "type Room; instance Room a, b; fluent boolean lit; [start] lit := false;\n";
  Case const cases[] = {
      {"unbounded integer fluent", head + "fluent integer n; [start] n := 1;",
       "InvalidParameterError: No upper bound exists."},
      {"unbounded rational fluent", head + "fluent float r; [start] r := 1.5;",
       "InvalidParameterError: No upper bound exists."},
      {"goal on a fluent without initial value",
       head + "fluent boolean other; goal [end] other == true;",
       "InvalidParameterError: Fluent other has no initial value; the planners need one for every "
       "fluent they read or write"},
      {"constant without value", head + "constant integer [0, 5] width(Room r); width(a) := 2;",
       "InternalError: Found no value for the constant width(b)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<ProblemInstanceImpl> problem;
    // Parsing has its own try block, so that a text the parser rejects is reported as such and not
    // taken for the refusal by the simulator. The loop then goes on with the next case.
    try {
      problem = parse(c.text);
    } catch (std::exception const& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    try {
      // All switches are on by default, so the goal and constant tables are built too and can
      // raise their errors.
      make(problem);
      // Reached only if the constructor returns, which means that the problem was not refused.
      ADD_FAILURE() << "accepted";
    } catch (RidazError const& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Constants enumerate their applications with the first parameter fastest:
// booleans true first, integers upwards, instances of exactly the
// parameter's type by name.
TEST_F(RLTablesTest, ConstantApplicationsInDomainOrder) {
  // Only the constants part is on, so the whole state vector consists of the six entries checked
  // here.
  auto sim = make(parse(
      "type Room; instance Room a, b;\n"
      "constant integer [0, 10] pick(boolean x, integer [1, 2] i);\n"
      "pick(true, 1) := 1; pick(false, 1) := 2; pick(true, 2) := 3; pick(false, 2) := 4;\n"
      "constant Room home(Room r); home(a) := b; home(b) := b;\n"
      "fluent boolean lit; [start] lit := false;"),
                  {false, false, false, false, false, true, false, false, false, false});
  // home first (by name), numbered as instances among both: a 0, b 1 of 2.
  EXPECT_EQ(sim->constant_values_,
            (std::vector<float>{0.5f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(sim->get_constant_index("home(a)"), 0u);
  EXPECT_EQ(sim->get_constant_index("home(b)"), 1u);
  // With two booleans per integer, the index is the boolean's place plus 2 * (i - 1): pick(false,
  // 2) gives 1 + 2 * 1 = 3.
  EXPECT_EQ(sim->get_constant_index("pick(true, 1)"), 0u);
  EXPECT_EQ(sim->get_constant_index("pick(false, 1)"), 1u);
  EXPECT_EQ(sim->get_constant_index("pick(true, 2)"), 2u);
  EXPECT_EQ(sim->get_constant_index("pick(false, 2)"), 3u);
  // Two applications of home and 2 * 2 of pick.
  EXPECT_EQ(sim->constants_number(), 6u);
  EXPECT_EQ(sim->get_state_size(), 6u);
}

// A value that names other constants enters the vector as their value.
TEST_F(RLTablesTest, ConstantsDefinedByConstantsEnterWithTheirValues) {
  // The chain has two links: same refers to more, which is computed from base as 4 + 1 = 5.
  // Divided by the range's 10, the entries are 0.4, 0.5 and 0.5.
  auto sim = make(parse(
      "constant integer [0, 10] base := 4;\n"
      "constant integer [0, 10] more := base + 1;\n"
      "constant integer [0, 10] same := more;\n"
      "fluent boolean lit; [start] lit := false;"),
                  {false, false, false, false, false, true, false, false, false, false});
  EXPECT_EQ(sim->constant_values_, (std::vector<float>{0.4f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
