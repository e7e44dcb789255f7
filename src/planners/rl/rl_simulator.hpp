#pragma once

// The forward temporal planner's search space offered to an outside learner:
// numbered actions, steps from state to state, rewards, episode ends and a
// vector of numbers of fixed length per state. The problem is compiled once,
// by the planner underneath; every table the encoding and the steps read is
// derived from the compiled problem when the simulator is made and never
// changes afterwards. Only the step cache and the set of rewarded goals
// change between calls.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planners/rl/lru_cache.hpp"
#include "planners/rl/rl_memory.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace tp {

class HMax;

namespace ftp {

class RLSimulator : public FtpPlanner {
 public:
  using State = SearchState<double>;
  using StatePtr = std::shared_ptr<State>;
  using StepKey = std::pair<StatePtr, unsigned long>;

  // The source state's address mixed with the action number: only the very
  // same state object hits, never an equal copy.
  struct StepKeyHash {
    std::size_t operator()(StepKey const& key) const noexcept {
      std::uint64_t const p = reinterpret_cast<std::uintptr_t>(key.first.get());
      return static_cast<std::size_t>(p ^ (key.second + 0x9e3779b9ULL + (p << 6) + (p >> 2)));
    }
  };
  using StepCache = LRUCache<StepKey, StatePtr, StepKeyHash>;

  // Nothing pending and no condition in force: the planner's goal test, which
  // ends an episode and makes a successor worth 1 in the memories.
  static bool is_final(State const& state) {
    return state.todo_.empty() && state.active_conditions_.empty();
  }

  RLSimulator(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
              unsigned long max_plan_size, bool use_fluents, bool use_actions,
              bool use_is_applicable, bool use_was_applied, bool use_will_be_applicable,
              bool use_constants, bool use_goals, bool use_tn, bool use_heuristic,
              bool use_makespan, unsigned long cache_capacity);
  ~RLSimulator() override;

  // The planner's heuristics from "ftp-heuristic", then the learned one
  // when "rlvalue" or "rldistance" is named and "rlftp-model" is set.
  void initialize_heuristic() override;
  // A learner may step into any action of the table.
  bool opens_unlisted_actions() const override { return true; }

  // Entries of each part of the state vector; 0 when the part is off.
  unsigned long fluents_number() const;
  unsigned long actions_number() const;
  unsigned long is_applicable_number() const;
  unsigned long was_applied_number() const;
  unsigned long will_be_applicable_number() const;
  unsigned long constants_number() const;
  unsigned long goals_number() const;
  unsigned long tn_vec_size() const;
  unsigned long get_state_size() const;

  // The rational constant numbering an instance reference.
  Node* instance(Node* reference) const;
  // Position of a printed fluent reference among the goal entries, index
  // of a printed ground constant application within its constant.
  unsigned long get_goal_index(std::string const& name) const;
  unsigned long get_constant_index(std::string const& name) const;

  // The state as the learner sees it. Not const: the temporal-network part
  // may number an event instance met for the first time.
  std::vector<float> get_state_as_float_vec(State const* state);
  std::vector<float> get_state_as_float_vec(StatePtr state);
  std::vector<float> tn_representation(State const* state);

  // A new root of an episode, with the heuristics set up afresh.
  StatePtr initial_state();
  // The successor for action number a (an action below the table's size,
  // else a todo list of the state), empty when there is none. Remembered
  // per state object and number.
  StatePtr step(StatePtr state, unsigned long a, bool with_heuristics);
  bool done(StatePtr state) const;
  double reward(StatePtr state, StatePtr next_state);
  bool is_applicable(StatePtr state, unsigned long a);
  bool is_running(StatePtr state, unsigned long a) const;
  bool is_never_applicable(unsigned long a) const;
  double heuristic_value(State const* state) const;
  double heuristic_value(StatePtr state) const;
  // A new episode: every goal may be rewarded again.
  void reset();
  unsigned long max_plan_size() const { return max_plan_size_; }

  // A bounded run of the simulator's own search, stopped at the take that
  // reaches `expansion_limit` or after `goal_limit` goal-reaching
  // expansions. Appends the memories of states on a path to a goal (each
  // expanding state, then its recorded ancestors, nearest first) and of all
  // the others.
  void get_memory_from_a_ftp_run(unsigned long expansion_limit, unsigned long goal_limit,
                                 std::vector<MemoryEntry>& goal_memories,
                                 std::vector<MemoryEntry>& other_memories);
  // The goal memories' text, "|", the other memories' text.
  std::string dump_memory_from_a_ftp_run(unsigned long expansion_limit,
                                         unsigned long goal_limit);

  // The planner's state at the end of a plan of the input problem, reached
  // without search: every step opened at its start time, every event
  // instance of the earliest schedule replayed in time order. The caller
  // owns it. Fails where an applied compiler cannot map plans forward.
  State* goal_state(std::shared_ptr<TimeTriggeredPlan> plan);
  // The memories of each given state's path walked again from the initial
  // state, one per event instance but the last. Takes and deletes the
  // states; InternalError when an event of a path matches no successor.
  std::vector<MemoryEntry> get_memory(std::vector<State*> states);
  // The memories of the replay of the plan the SMT planner finds with that
  // horizon; none without a plan.
  std::vector<MemoryEntry> get_memory_from_a_smt_run(long max_horizon);
  std::string dump_memory_from_a_smt_run(long max_horizon);

  std::shared_ptr<model::ProblemInstanceImpl> input_problem_;
  // Hides the planner's set of actions: the same actions, by position.
  std::vector<std::shared_ptr<model::ActionImpl>> actions_;
  // Equalities required at the end, in node order.
  std::vector<Node*> goals_;
  std::vector<float> goal_values_;
  std::vector<float> constant_values_;
  std::unordered_map<unsigned long, std::pair<float, float>> normalisation_bounds_;
  std::unordered_map<Node*, Node*> instance_indices_;
  std::unordered_set<Node*> rewarded_goals_;
  unsigned long max_plan_size_;
  bool use_fluents_as_input_;
  bool use_actions_as_input_;
  bool use_is_applicable_as_input_;
  bool use_was_applied_as_input_;
  bool use_will_be_applicable_as_input_;
  bool use_constants_as_input_;
  bool use_goals_as_input_;
  bool use_tn_as_input_;
  bool use_heuristic_as_input_;
  bool use_makespan_as_input_;
  std::unordered_map<std::shared_ptr<model::ActionImpl>, unsigned long> tn_offsets_;
  unsigned long tn_size_ = 0;
  std::unordered_map<std::shared_ptr<model::ActionImpl>, Node*> relaxed_conditions_;
  std::shared_ptr<HMax> relaxed_heuristic_;
  std::unordered_map<std::string, unsigned long> constant_names_;
  std::unordered_map<std::string, unsigned long> fluent_names_;
  StepCache step_cache_;

 private:
  void build_action_table();
  void build_instance_indices();
  void build_goal_table();
  void analyse_actions();
  void build_normalisation_bounds();
  void build_relaxed_heuristic();
  void build_goal_values();
  void build_constant_values();

  // A value of the model as a number: 1 or 0 for a boolean, the number of
  // an instance; InternalError for anything else.
  float number_of(Node* value) const;
  std::pair<float, float> bounds_of(unsigned long position) const;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
