/*
 * Checks how the forward planner prepares a problem, scores states and falls back between
 * searches, mostly without running a real search. Building an FtpPlanner already runs the chain of
 * compilers, so many tests only construct one and then look at its transformers, its compiled
 * problem or the error thrown. The scoring tests put stub heuristics straight into heuristics_ and
 * read the f slots that set_heuristics fills. The fallback test replaces the search itself and
 * follows what solve asks of it. Settings reach the planner through the shared env.configuration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "compilers/features/contains_compiler.hpp"
#include "compilers/features/empty_conditions_compiler.hpp"
#include "compilers/features/partial_order_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/free_var_params_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

// A heuristic with a fixed answer.
class FixedHeuristic : public Heuristic {
 public:
  FixedHeuristic(Environment& env, double value) : Heuristic(env), value_(value) {}
  double operator()(ridaz::SearchState const&) override { return value_; }

 private:
  double value_;
};

// The planner with a scripted search: it records its calls and finds a
// plan only when told to.
class ScriptedPlanner : public FtpPlanner {
 public:
  using FtpPlanner::FtpPlanner;
  // An empty plan is enough for success, because the test only looks at whether solve returned
  // one. The argument is recorded before the answer is chosen, so failed searches are listed too.
  std::shared_ptr<Plan> _solve(bool weak_equality) override {
    calls.push_back(weak_equality);
    bool const found = weak_equality ? found_with_weak_equality : found_without;
    return found ? std::make_shared<TimeTriggeredPlan>(env) : nullptr;
  }
  // The scripted _solve needs no state, so none is built.
  tp::SearchState* _initial_state() override { return nullptr; }
  // One entry per _solve call, in call order, holding the weak_equality argument.
  std::vector<bool> calls;
  bool found_with_weak_equality = false;
  bool found_without = false;
};

class TpPlannerTest : public TpTest {
 protected:
  std::shared_ptr<ProblemInstanceImpl> empty_problem() { return ProblemParts().make(mf); }

  // Names the compilers in the order they stand in the planner's chain. typeid matches the exact
  // dynamic type, so a class derived from one of these, or a compiler not listed, ends up in the
  // last branch under its implementation-defined name and makes the comparison in the test fail
  // visibly.
  std::vector<std::string> transformer_types(FtpPlanner const& planner) {
    std::vector<std::string> result;
    for (auto const& t : planner.transformers) {
      auto const& object = *t;
      if (typeid(object) == typeid(model::Flattener)) result.push_back("Flattener");
      else if (typeid(object) == typeid(model::FreeVarParamsCompiler)) result.push_back("FreeVarParams");
      else if (typeid(object) == typeid(model::TemporalUncertaintyCompiler)) result.push_back("TemporalUncertainty");
      else if (typeid(object) == typeid(model::Grounder)) result.push_back("Grounder");
      else if (typeid(object) == typeid(model::ContainsCompiler)) result.push_back("Contains");
      else if (typeid(object) == typeid(model::EmptyConditionsCompiler)) result.push_back("EmptyConditions");
      else if (typeid(object) == typeid(model::PartialOrderCompiler)) result.push_back("PartialOrder");
      else result.push_back(typeid(object).name());
    }
    return result;
  }

  // A state with `slots` f slots and g = 4.
  tp::ftp::SearchState<double>* fresh_state(unsigned long slots) {
    // Returned as a raw pointer because ownership depends on the outcome: set_heuristics destroys
    // the state on a dead end, while after a success the caller still has to free it.
    auto* s = new tp::ftp::SearchState<double>(0, slots, rational("1/100"));
    s->set_g(4);
    return s;
  }
};

// initialize_heuristic is not called here, so the slot must receive plain g, which fresh_state set
// to 4.
TEST_F(TpPlannerTest, WithoutHeuristicsTheFirstSlotIsG) {
  FtpPlanner planner(env, empty_problem(), nullptr);
  std::unique_ptr<tp::ftp::SearchState<double>> state(fresh_state(1));
  EXPECT_TRUE(planner.set_heuristics(state.get()));
  EXPECT_EQ(state->f(0), 4.0);
}

TEST_F(TpPlannerTest, SlotsMixGAndHByTheWeight) {
  FtpPlanner planner(env, empty_problem(), nullptr);
  // Four entries for the four slots of fresh_state(4), matched by position. A null pointer stands
  // for the blind heuristic.
  planner.heuristics_ = {std::make_shared<FixedHeuristic>(env, 2.0), nullptr,
                         std::make_shared<FixedHeuristic>(env, -2.0),
                         std::make_shared<FixedHeuristic>(env, std::nan(""))};
  struct Case {
    double weight, expected;
  };
  // Slot 0 has g = 4 and h = 2, so weight 0.5 gives 0.5 * 4 + 0.5 * 2 = 3, weight 1 leaves only h
  // and weight 0 only g.
  for (Case const c : {Case{0.5, 3.0}, Case{1.0, 2.0}, Case{0.0, 4.0}}) {
    // The planner already exists at this point, so the cases can differ only if the weight is
    // looked up when states are scored.
    env.configuration.set_value("weight", c.weight);
    std::unique_ptr<tp::ftp::SearchState<double>> state(fresh_state(4));
    ASSERT_TRUE(planner.set_heuristics(state.get()));
    EXPECT_EQ(state->f(0), c.expected) << c.weight;
    EXPECT_EQ(state->f(1), 4.0) << c.weight;  // blind, whatever the weight
    // Negative values other than -1 are mixed like any number: h = -2 gives 1 at weight 0.5 and -2
    // at weight 1.
    EXPECT_EQ(state->f(2), (1.0 - c.weight) * 4.0 + c.weight * -2.0) << c.weight;
    // NaN compares unequal even to itself, hence isnan. It must reach the slot whenever h has a
    // share; at weight 0 any result is accepted.
    EXPECT_TRUE(std::isnan(state->f(3)) || c.weight == 0.0) << c.weight;
  }
}

// The first heuristic gives a usable 1, so one -1 among several entries is enough to reject the
// state. No unique_ptr holds it here, since that would free it a second time.
TEST_F(TpPlannerTest, ExactlyMinusOneIsADeadEndThatDestroysTheState) {
  FtpPlanner planner(env, empty_problem(), nullptr);
  planner.heuristics_ = {std::make_shared<FixedHeuristic>(env, 1.0),
                         std::make_shared<FixedHeuristic>(env, -1.0)};
  // The state is gone afterwards; the sanitizers see a leak or a double
  // free if it is not destroyed exactly once.
  EXPECT_FALSE(planner.set_heuristics(fresh_state(2)));
}

TEST_F(TpPlannerTest, TheFallbackSearchRunsOnlyWhenWeakEqualityFoundNothing) {
  struct Case {
    bool weak, found_weak, found_plain;
    std::vector<bool> calls;
    bool plan, logged;
  };
  // In the third row the search with weak equality finds nothing, so solve logs the message and
  // searches again without it, giving calls {true, false} and a plan. In the last row the second
  // search fails as well. With the setting off there is a single search and no message, even when
  // it fails.
  Case const cases[] = {
      {false, false, false, {false}, false, false},
      {true, true, false, {true}, true, false},
      {true, false, true, {true, false}, true, true},
      {true, false, false, {true, false}, false, true},
  };
  for (Case const& c : cases) {
    env.configuration.set_value("weak-equality", c.weak);
    ScriptedPlanner planner(env, empty_problem(), nullptr);
    planner.found_with_weak_equality = c.found_weak;
    planner.found_without = c.found_plain;
    // Created anew for each case and after the planner, so only lines logged during solve are
    // compared.
    LevelLogCapture log(LogLevel::INFO);
    EXPECT_EQ(static_cast<bool>(planner.solve()), c.plan);
    EXPECT_EQ(planner.calls, c.calls);
    EXPECT_EQ(log.lines(), c.logged ? std::vector<std::string>{"INFO: Weak Equality detected "
                                                               "unsolvability. Resorting to "
                                                               "tree-search!"}
                                    : std::vector<std::string>{});
  }
}

// The two "blind" names collapse into one null entry behind the custom function. Repeating the
// initialization must rebuild the list, not append to it, so the size stays 2.
TEST_F(TpPlannerTest, TheHeuristicListHoldsTheCustomFunctionFirstAndOneBlindEntry) {
  env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"blind", "blind"});
  FtpPlanner custom(env, empty_problem(),
                    [](ridaz::SearchState const*, FluentIndex const&) { return 7.0; });
  custom.initialize_heuristic();
  ASSERT_EQ(custom.heuristics_.size(), 2u);
  EXPECT_NE(custom.heuristics_[0], nullptr);
  EXPECT_EQ(custom.heuristics_[1], nullptr);
  custom.initialize_heuristic();
  EXPECT_EQ(custom.heuristics_.size(), 2u);
}

TEST_F(TpPlannerTest, OnlyALiftedProblemIsGrounded) {
  FtpPlanner planner(env, read_anml("rooms.anml"), nullptr);
  EXPECT_EQ(transformer_types(planner),
            (std::vector<std::string>{"FreeVarParams", "Grounder", "EmptyConditions",
                                      "PartialOrder"}));
  EXPECT_TRUE(planner.problem->is_ground(true));
  // Every action of the compiled problem may be opened, in name order.
  std::vector<std::string> table;
  for (auto const& entry : planner.problem->actions) table.push_back(entry.second->name());
  std::vector<std::string> openable;
  for (auto const& action : planner.actions_) openable.push_back(action->name());
  // With fewer than two actions the sortedness check below would hold trivially.
  EXPECT_GT(openable.size(), 1u);
  EXPECT_TRUE(std::is_sorted(openable.begin(), openable.end()));
  EXPECT_EQ(openable, table);

  FtpPlanner ground(env, empty_problem(), nullptr);
  EXPECT_EQ(transformer_types(ground),
            (std::vector<std::string>{"FreeVarParams", "EmptyConditions", "PartialOrder"}));
}

// The interval duration [2, 5] is what brings TemporalUncertainty into the chain, and it has to
// stand before Grounder.
TEST_F(TpPlannerTest, UncertainDurationsAreCompiledBeforeGrounding) {
  auto problem = parse(R"(
type Room;
instance Room a, b;
fluent boolean at(Room r);
action go(Room from, Room to) {
  duration :in [2, 5];
  [start] at(from);
  [end] at(to) := true;
};
[start] at(a) := true;
[start] at(b) := false;
goal [end] at(b);
)");
  FtpPlanner planner(env, problem, nullptr);
  EXPECT_EQ(transformer_types(planner),
            (std::vector<std::string>{"FreeVarParams", "TemporalUncertainty", "Grounder",
                                      "EmptyConditions", "PartialOrder"}));
}

// Two structured types still give a single Flattener, at the head of the chain. The action work
// declares no parameters, yet Grounder follows.
TEST_F(TpPlannerTest, StructuredProblemsAreFlattenedOnceAndRefuseACustomHeuristic) {
  std::string const text = R"(
type Robot with {
  fluent boolean busy;
  action work() { duration := 1; [start] not busy; [end] busy := true; };
};
type Arm with {
  fluent boolean up;
};
instance Robot r1;
instance Arm a1;
[start] r1.busy := false;
[start] a1.up := false;
goal [end] r1.busy;
)";
  auto problem = parse(text);
  FtpPlanner planner(env, problem, nullptr);
  EXPECT_EQ(transformer_types(planner),
            (std::vector<std::string>{"Flattener", "FreeVarParams", "Grounder",
                                      "EmptyConditions", "PartialOrder"}));

  // Reuses the problem given to the first planner, so that planner must have left it unflattened
  // for this refusal to occur. The error comes from the constructor.
  EXPECT_EQ(error_of<InternalError>([&] {
              FtpPlanner custom(env, problem,
                                [](ridaz::SearchState const*, FluentIndex const&) { return 0.0; });
            }),
            "InternalError: Custom heuristic is not supported in non-flat problems!");
}

TEST_F(TpPlannerTest, ContainsExpressionsAreCompiledAway) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/features.contains.anml");
  AnmlParser parser(env);
  FtpPlanner planner(env, parser.parse(in), nullptr);
  EXPECT_EQ(transformer_types(planner),
            (std::vector<std::string>{"FreeVarParams", "Contains", "EmptyConditions",
                                      "PartialOrder"}));
  // Looks at the planner's compiled problem, not at the one that was parsed.
  EXPECT_FALSE(planner.problem->has_contains());
}

TEST_F(TpPlannerTest, ProcessesAreRefusedAfterTheChain) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/parsers/anml/actions.anml");
  AnmlParser parser(env);
  auto problem = parser.parse(in);
  // The lambda only constructs the planner, so the refusal must come before any call to solve.
  EXPECT_EQ(error_of<InternalError>([&] { FtpPlanner planner(env, problem, nullptr); }),
            "InternalError: Processes are not supported!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
