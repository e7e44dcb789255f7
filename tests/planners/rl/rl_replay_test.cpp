#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "planners/rl/rl_fixture.hpp"
#include "planners/rl/rl_memory.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::MemoryEntry;

class RLReplayTest : public RLTest {
 protected:
  using State = RLSimulator::State;

  // A copy the replay may take and delete.
  static State* owned(RLSimulator::StatePtr const& s) { return new State(*s); }
  bool simultaneity() { return env.configuration.get_boolean_value("simultaneity"); }

  // A plan of the input problem: (action, start, instance values) per step,
  // each with its action's own duration unless one is given.
  struct PlanStep {
    std::string action;
    long start;
    std::vector<std::string> values;
    long duration = -1;
  };
  std::shared_ptr<TimeTriggeredPlan> plan_of(ProblemInstanceImpl const& problem,
                                             std::vector<PlanStep> const& steps) {
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    for (PlanStep const& s : steps) {
      std::vector<Node*> values;
      for (std::string const& v : s.values) values.push_back(ref(problem.all_instances().at(v)));
      auto action = problem.actions.at(s.action);
      plan->add_step(s.duration < 0
                         ? std::make_shared<TimeTriggeredStep>(rational(s.start), action, values,
                                                               nullptr, nullptr)
                         : std::make_shared<TimeTriggeredStep>(rational(s.start), action, values,
                                                               rational(s.duration), nullptr,
                                                               nullptr));
    }
    return plan;
  }

  std::unique_ptr<State> replayed(RLSimulator& sim, std::shared_ptr<TimeTriggeredPlan> plan) {
    return std::unique_ptr<State>(sim.goal_state(std::move(plan)));
  }

  // The events of the state's path, oldest first, as printed.
  static std::vector<std::string> path_of(State const& s) {
    std::vector<std::string> events;
    for (tp::ftp::StatePath const* p = s.path_.get(); p != nullptr; p = p->parent_ptr()) {
      events.push_back(printed(*p->event_instance().first));
    }
    std::reverse(events.begin(), events.end());
    return events;
  }

  std::string value_of(RLSimulator& sim, State const& s, std::string const& fluent) {
    return printed(print_expression{s.value(sim.interpretation_, fluent_ref(sim, fluent))});
  }
};

TEST_F(RLReplayTest, ThePlannersOwnPlanReplaysToItsGoal) {
  auto problem = read_anml("rl/errands.anml");
  auto sim = make(problem);
  auto plan = std::dynamic_pointer_cast<TimeTriggeredPlan>(sim->solve());
  ASSERT_NE(plan, nullptr);
  auto end = replayed(*sim, plan);
  EXPECT_EQ(value_of(*sim, *end, "robot_at"), "garden");
  EXPECT_EQ(value_of(*sim, *end, "lamp_on"), "true");
  EXPECT_EQ(value_of(*sim, *end, "level"), "10");
  EXPECT_EQ(end->g(), 0.0);
  EXPECT_TRUE(end->active_conditions_.empty());
  std::vector<std::string> const path = path_of(*end);
  EXPECT_EQ(std::count_if(path.begin(), path.end(),
                          [](std::string const& e) { return e.rfind("(START_ACTION", 0) == 0; }),
            static_cast<long>(plan->size()));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(),
            "(CONDITION, [end] ((robot_at == garden) and (lamp_on == true) and (level >= 2)))");
  // The plan is not changed, and replays alike a second time.
  EXPECT_EQ(path_of(*replayed(*sim, plan)), path);
}

// charge at 0, idle and move at 1: the path by time, and within one time
// starts, then conditions, then effects, each pass by action name.
TEST_F(RLReplayTest, ThePathFollowsTheTimes) {
  auto problem = read_anml("rl/errands.anml");
  auto sim = make(problem);
  std::vector<std::string> const expected{
      // 0
      "(START_ACTION, [start] (((level <= 5))), charge)",
      // 1: both starts before the effect
      "(START_ACTION, idle)",
      "(START_ACTION, [start] (((level >= 1)) and ((robot_at == hall))), move_0)",
      "(EFFECT, [(start + 1)] ((lamp_on := true)), charge)",
      // 3: the close of move's condition over the whole action, whose
      // opening, like the start conditions, was checked as it started
      "(CONDITION, [all] ((level >= 1)), move_0)",
      "(EFFECT, [end] ((level := 10)), charge)",
      "(EFFECT, [end] ((robot_at := garden)), move_0)",
      // 4
      "(CONDITION, [end] ((robot_at == garden) and (lamp_on == true) and (level >= 2)))"};
  // The step's own duration is not read: 7 for charge changes nothing.
  for (long charge_duration : {-1L, 7L}) {
    auto end = replayed(*sim, plan_of(*problem, {{"charge", 0, {}, charge_duration},
                                                 {"move", 1, {"hall", "garden"}},
                                                 {"idle", 1, {}}}));
    EXPECT_EQ(path_of(*end), expected);
    EXPECT_EQ(value_of(*sim, *end, "lamp_on"), "true");
    EXPECT_EQ(value_of(*sim, *end, "robot_at"), "garden");
    EXPECT_TRUE(end->active_conditions_.empty());
    // The goals' list and one list per step with pending events (idle has
    // none), none of them advanced.
    EXPECT_EQ(end->todo_.size(), 3u);
    EXPECT_EQ(end->g(), 0.0);
  }
}

// pump's condition is left open at its start: unlike one closed there, its
// opening is an event of its own, pending after the start, which the path
// holds so that the memories can replay it. Like the planner, the replay
// passes it just after its time: after charge's effect at 2, which it needs.
TEST_F(RLReplayTest, AnOpeningLeftOpenAtTheStartIsOnThePath) {
  auto problem = read_anml("ftp/late_start.anml");
  auto sim = make(problem);
  auto end = replayed(*sim, plan_of(*problem, {{"charge", 0, {}}, {"pump", 2, {}}}));
  EXPECT_EQ(path_of(*end), (std::vector<std::string>{"(START_ACTION, charge)",
                                                     "(START_ACTION, pump)",
                                                     "(EFFECT, [end] ((charged := true)), charge)",
                                                     "(CONDITION, (all] (charged), pump, start)",
                                                     "(CONDITION, (all] (charged), pump)",
                                                     "(EFFECT, [end] ((pumped := true)), pump)",
                                                     "(CONDITION, [end] (pumped))"}));
  std::vector<MemoryEntry> memories = sim->get_memory({end.release()});
  ASSERT_FALSE(memories.empty());
  bool final_successor = false;
  for (auto const& s : memories.back().successors) final_successor |= s.value == 1.0;
  EXPECT_TRUE(final_successor);
}

TEST_F(RLReplayTest, AnEmptyPlanReplaysTheTimedEffects) {
  auto sim = make(read_anml("rl/timed.anml"));
  auto end = replayed(*sim, std::make_shared<TimeTriggeredPlan>(env));
  EXPECT_EQ(value_of(*sim, *end, "lamp"), "true");
  EXPECT_EQ(value_of(*sim, *end, "level"), "3");
  // The plan ends after its timed effects, as it ends after its steps:
  // the goal is read once they are made.
  EXPECT_EQ(path_of(*end), (std::vector<std::string>{"(EFFECT, [5] ((lamp := true)))",
                                                     "(EFFECT, [8] ((level := 3)))",
                                                     "(CONDITION, [end] (lamp))"}));
  EXPECT_EQ(end->g(), 0.0);
}

TEST_F(RLReplayTest, ReplaysThatFail) {
  // A fluent read as another's argument: the planner makes its value a
  // parameter, which the plan does not give.
  auto lifted = read_anml("rl/seen.anml");
  auto sim = make(lifted);
  EXPECT_EQ(failure([&] { replayed(*sim, plan_of(*lifted, {{"look", 0, {}}})); }),
            "InternalError: Cannot map forward a step of action 'look': its lifted fluent "
            "applications have no values in the plan");
  // Nothing else of it stands in the way.
  EXPECT_EQ(path_of(*replayed(*sim, std::make_shared<TimeTriggeredPlan>(env))),
            std::vector<std::string>{"(CONDITION, [end] (seen(hall)))"});

  // The actions that check a contains statement have no steps in a plan.
  auto watched = make(read_anml("rl/watched.anml"));
  EXPECT_EQ(failure([&] { replayed(*watched, std::make_shared<TimeTriggeredPlan>(env)); }),
            "InternalError: Cannot map a plan forward: it has no steps for the actions of the "
            "contains statements");

  // Duration bounds no schedule meets.
  auto unsat = read_anml("rl/odd.anml");
  auto odd = make(unsat);
  EXPECT_EQ(failure([&] { replayed(*odd, plan_of(*unsat, {{"odd", 0, {}}})); }),
            "TemporalNetworkIsUnsat: The temporal constraints contradict each other: no times "
            "satisfy them");
}

// Vectors of lamp_on, level / 10 and robot_at (hall 0.5, garden 0); one
// successor for each todo list (the goals' first), then one for each of
// broken, charge, idle, move_0 and move_1.
TEST_F(RLReplayTest, MemoriesOfAReplayedPlan) {
  auto problem = read_anml("rl/errands.anml");
  auto sim = make(problem, {true, false, false, false, false, false, false, false, false, false});
  // The move ends before the charge: its condition over [start, end] reads
  // level at its end.
  std::vector<MemoryEntry> memories = sim->get_memory(
      {sim->goal_state(plan_of(*problem, {{"charge", 0, {}}, {"move", 0, {"hall", "garden"}}}))});
  std::ostringstream out;
  tp::ftp::dump_memory(out, memories);
  std::string const root =
      "[0,0.4,0.5];-1:None;-1:None;0:[0,0.4,0.5];0:[0,0.4,0.5];0:[0,0.4,0.5];-1:None;\n";
  // One memory per event of the path but the last, which reaches the goal.
  EXPECT_EQ(out.str(),
            root +
                // charge started
                "[0,0.4,0.5];-1:None;0:[1,0.4,0.5];-1:None;-1:None;0:[0,0.4,0.5];0:[0,0.4,0.5];"
                "-1:None;\n"
                // move started
                "[0,0.4,0.5];-1:None;0:[1,0.4,0.5];-1:None;-1:None;-1:None;0:[0,0.4,0.5];-1:None;"
                "-1:None;\n"
                // the lamp on
                "[1,0.4,0.5];-1:None;-1:None;0:[1,0.4,0.5];-1:None;-1:None;0:[1,0.4,0.5];-1:None;"
                "-1:None;\n"
                // move's condition closed at 2, before charge's end at 3; the
                // charge may end first as well, its write at the instant of
                // a read
                "[1,0.4,0.5];-1:None;0:[1,1,0.5];0:[1,0.4,0];-1:None;-1:None;0:[1,0.4,0.5];"
                "-1:None;-1:None;\n"
                // in the garden
                "[1,0.4,0];-1:None;0:[1,1,0];-1:None;-1:None;0:[1,0.4,0];-1:None;0:[1,0.4,0];\n"
                // charged: the goals close to a final state
                "[1,1,0];1:[1,1,0];-1:None;-1:None;0:[1,1,0];-1:None;0:[1,1,0];\n");

  // The SMT planner's plan replays likewise, from the same initial state to
  // a final one.
  std::string const smt = sim->dump_memory_from_a_smt_run(12);
  ASSERT_EQ(smt.rfind(root, 0), 0u) << smt;
  std::string const last = smt.substr(smt.rfind('\n', smt.size() - 2) + 1);
  EXPECT_EQ(last.rfind("[1,1,0];1:[1,1,0];", 0), 0u) << smt;
}

// Both sources of memories evaluate every state they record: the replay of
// a plan and the bounded run give the initial state the same vector, with
// the heuristic entry, and the same successors, a dead end being none in
// either (the replay writes it as -1).
TEST_F(RLReplayTest, ReplayedAndSearchedMemoriesEvaluateTheHeuristicsAlike) {
  auto problem = read_anml("rl/errands.anml");
  Switches const fluents_and_heuristic{true,  false, false, false, false,
                                       false, false, false, true,  false};
  for (char const* heuristic : {"hadd", "hff"}) {
    SCOPED_TRACE(heuristic);
    env.configuration.set_value("ftp-heuristic", std::vector<std::string>{heuristic});
    auto sim = make(problem, fluents_and_heuristic);
    std::vector<MemoryEntry> searched, others;
    sim->get_memory_from_a_ftp_run(0, 1, searched, others);
    ASSERT_FALSE(searched.empty());
    std::vector<MemoryEntry> const replayed = sim->get_memory(
        {sim->goal_state(plan_of(*problem, {{"charge", 0, {}}, {"move", 0, {"hall", "garden"}}}))});
    ASSERT_FALSE(replayed.empty());

    MemoryEntry const& root = searched.back();
    EXPECT_EQ(replayed.front().state, root.state);
    EXPECT_GT(root.state.back(), 0.0f);  // an estimate, not an unevaluated state's 0
    std::vector<tp::ftp::MemorySuccessor> made;
    for (auto const& successor : replayed.front().successors) {
      if (successor.value != -1.0) made.push_back(successor);
    }
    ASSERT_EQ(made.size(), root.successors.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i].value, root.successors[i].value) << i;
      EXPECT_EQ(made[i].state, root.successors[i].state) << i;
    }
  }
}

TEST_F(RLReplayTest, APathReplayedGivesOneMemoryPerStepButTheLast) {
  auto sim = errands();
  // Evaluated, as the replay evaluates every state it records.
  RLSimulator::StatePtr const root = sim->initial_state();
  ASSERT_TRUE(sim->set_heuristics(root.get()));
  std::vector<RLSimulator::StatePtr> states{root};
  for (unsigned long a : {1UL, 1UL, 1UL, 3UL}) {
    states.push_back(sim->step(states.back(), a, true));
    ASSERT_NE(states.back(), nullptr) << a;
  }
  env.configuration.set_value("simultaneity", true);
  std::vector<MemoryEntry> memories = sim->get_memory({owned(states.back())});
  EXPECT_TRUE(simultaneity());
  ASSERT_EQ(memories.size(), 4u);
  for (std::size_t i = 0; i < memories.size(); ++i) {
    EXPECT_EQ(memories[i].state, sim->get_state_as_float_vec(states[i])) << i;
    // One successor per todo list and one per action, absent ones as -1.
    EXPECT_EQ(memories[i].successors.size(), states[i]->todo_.size() + sim->actions_.size()) << i;
  }
  // Two paths, one after the other; an empty path gives nothing.
  memories = sim->get_memory({owned(states[2]), owned(states[0]), owned(states[1])});
  EXPECT_EQ(memories.size(), 3u);
}

TEST_F(RLReplayTest, APathLeavingTheSuccessorsFailsAndRestoresTheOption) {
  auto sim = errands();
  auto* lost = owned(sim->initial_state());
  lost->add_to_path({sim->start_end_events(action(*sim, "broken")).first, 5});
  for (bool before : {true, false}) {
    env.configuration.set_value("simultaneity", before);
    auto* copy = new RLSimulator::State(*lost);
    EXPECT_EQ(failure([&] { sim->get_memory({copy}); }),
              "InternalError: The replayed path leaves the simulator's successors");
    EXPECT_EQ(simultaneity(), before);
  }
  delete lost;
}

TEST_F(RLReplayTest, NoSmtPlanGivesNoMemories) {
  auto sim = errands();
  int const level = Log::reporting_level_;
  // Horizon 2 leaves the planner no horizon to try.
  EXPECT_EQ(sim->dump_memory_from_a_smt_run(2), "");
  EXPECT_EQ(env.configuration.get_integer_value("smt-max-horizon"), 2);
  EXPECT_EQ(Log::reporting_level_, level);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
