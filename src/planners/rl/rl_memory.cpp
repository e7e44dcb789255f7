// Training memories from a bounded run of the simulator's own search: the
// memories of states on a path to a goal apart from all the others.

#include "planners/rl/rl_memory.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/walkers/free_vars.hpp"
#include "planners/rl/rl_simulator.hpp"
#include "planners/tp/ftp/open_queue_set.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// An empty vector prints as "[];".
void dump_vector(std::ostream& out, std::vector<float> const& values) {
  out << '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out << ',';
    out << static_cast<double>(values[i]);
  }
  out << "];";
}

}  // namespace

void dump_memory(std::ostream& out, std::vector<MemoryEntry> const& memories) {
  for (MemoryEntry const& memory : memories) {
    dump_vector(out, memory.state);
    for (MemorySuccessor const& successor : memory.successors) {
      out << successor.value << ':';
      // An empty vector marks a successor that could not be made.
      if (successor.state.empty()) {
        out << "None;";
      } else {
        dump_vector(out, successor.state);
      }
    }
    out << '\n';
  }
}

// Expands states from the open queues and records one memory per expanded state. A memory waits in
// `pending` until a descendant reaches a goal, which moves it to the goal memories; what is still
// waiting at the end goes to the others.
void RLSimulator::get_memory_from_a_ftp_run(unsigned long expansion_limit,
                                            unsigned long goal_limit,
                                            std::vector<MemoryEntry>& goal_memories,
                                            std::vector<MemoryEntry>& other_memories) {
  initialize_heuristic();
  model::ExpressionFreeVars free_vars(env);
  // Without heuristics one queue is still needed to hold the states.
  OpenQueueSet queues(heuristics_.empty() ? 1 : heuristics_.size());
  // Keyed by the identity of the path node; the root's path is empty.
  std::unordered_map<std::shared_ptr<StatePath>, MemoryEntry> pending;

  {
    std::unique_ptr<State> root(FtpPlanner::initial_state<double>());
    if (!root) return;
    // A dead end is destroyed by the evaluation itself.
    if (!set_heuristics(root.get())) {
      // Gives up the pointer without deleting it, since a second delete would be undefined
      // behaviour.
      root.release();
      return;
    }
    queues.push(std::move(root));
  }

  unsigned long taken = 0;
  unsigned long goals = 0;
  while (!queues.empty()) {
    // The queues take turns: with two of them, successive states come from queue 0, 1, 0, 1.
    std::unique_ptr<State> s = queues.take(taken % queues.size());
    if (!s) continue;
    ++taken;
    // Checked before the expansion, so the state that meets a limit leaves no memory: with an
    // expansion limit of 100, at most 99 states are expanded.
    if (taken == expansion_limit || goals == goal_limit) break;

    MemoryEntry memory{get_state_as_float_vec(s.get()), {}};
    bool reached_goal = false;
    for (auto const& list : s->todo_) {
      if (list.empty()) continue;
      std::unique_ptr<State> t(get_new_state<double>(s.get(), list.front(), free_vars, true));
      // A step that yields no state is left out of the memory, whereas get_memory records it with
      // value -1.
      if (!t) continue;
      bool const final_state = is_final(*t);
      memory.successors.push_back({final_state ? 1.0 : 0.0, get_state_as_float_vec(t.get())});
      // A final state is recorded but not queued, so the search never goes on from a goal.
      if (final_state) {
        reached_goal = true;
      } else {
        queues.push(std::move(t));
      }
    }
    for (auto const& action : actions_) {
      std::unique_ptr<State> t(get_new_state<double>(s.get(), action, free_vars, true));
      if (!t) continue;
      memory.successors.push_back({0.0, get_state_as_float_vec(t.get())});
      queues.push(std::move(t));
    }

    if (reached_goal) {
      ++goals;
      goal_memories.push_back(std::move(memory));
      // Walks from this state's path up to the root. The loop tests p after the lookup, so the
      // null key under which the root's memory waits is looked up too. Ancestors moved by an
      // earlier goal are no longer found, hence no memory is moved twice. A root that reaches a
      // goal itself has no ancestors to walk.
      if (s->path_) {
        std::shared_ptr<StatePath> p = s->path_;
        do {
          p = p->parent();
          auto found = pending.find(p);
          if (found != pending.end()) {
            goal_memories.push_back(std::move(found->second));
            pending.erase(found);
          }
        } while (p);
      }
    } else {
      pending[s->path_] = std::move(memory);
    }
    s.reset();
    queues.drop_empty_queues();
  }
  // The order follows the hash map and is not that of the expansions.
  for (auto& entry : pending) other_memories.push_back(std::move(entry.second));
}

std::string RLSimulator::dump_memory_from_a_ftp_run(unsigned long expansion_limit,
                                                    unsigned long goal_limit) {
  std::vector<MemoryEntry> goal_memories;
  std::vector<MemoryEntry> other_memories;
  get_memory_from_a_ftp_run(expansion_limit, goal_limit, goal_memories, other_memories);
  std::ostringstream out;
  dump_memory(out, goal_memories);
  // A single '|' parts the goal memories from the others; it is printed even when either side is
  // empty.
  out << '|';
  dump_memory(out, other_memories);
  return out.str();
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
