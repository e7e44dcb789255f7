// Episodes: the initial state and the successor of a state for a numbered
// action, made by the planner's own successor steps so that the learner
// walks exactly the planner's search space.

#include <cstdio>
#include <stdexcept>

#include "model/walkers/free_vars.hpp"
#include "planners/rl/rl_simulator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

RLSimulator::StatePtr RLSimulator::initial_state() {
  initialize_heuristic();
  return StatePtr(FtpPlanner::initial_state<double>());
}

RLSimulator::StatePtr RLSimulator::step(StatePtr state, unsigned long a, bool with_heuristics) {
  StepKey const key(state, a);
  if (StatePtr const* cached = step_cache_.get(key)) return *cached;

  model::ExpressionFreeVars free_vars(env);
  State* successor = nullptr;
  std::size_t const n = actions_.size();
  if (a < n) {
    // The number of a running action continues it; it never opens a
    // second instance.
    model::ActionImpl const* action = actions_[a].get();
    State::TodoList const* running = nullptr;
    for (auto const& list : state->todo_) {
      if (!list.empty() && list.front().first->action_ptr() == action) {
        running = &list;
        break;
      }
    }
    successor = running != nullptr
                    ? get_new_state<double>(state.get(), running->front(), free_vars,
                                            with_heuristics)
                    : get_new_state<double>(state.get(), actions_[a], free_vars, with_heuristics);
  } else {
    std::size_t const j = a - n;
    std::size_t const lists = state->todo_.size();
    if (j >= lists) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "vector::_M_range_check: __n (which is %zu) >= this->size() (which is %zu)",
                    j, lists);
      throw std::out_of_range(text);
    }
    // A list left empty (an opened action without pending events) has no
    // event to apply: no successor.
    if (!state->todo_[j].empty()) {
      successor =
          get_new_state<double>(state.get(), state->todo_[j].front(), free_vars, with_heuristics);
    }
  }
  StatePtr result(successor);
  step_cache_.put(key, result);
  return result;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
