// What a learner asks of the simulator besides steps: the heuristic set-up
// of an episode, rewards, the end of an episode and which numbered actions
// make sense in a state.

#include <set>
#include <string>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "planners/rl/rl_heuristic.hpp"
#include "planners/rl/rl_simulator.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

// The network heuristic is appended after whatever the base set up, and only when a model path is
// configured. When both names are requested, "rlvalue" wins and a single network heuristic is
// added.
void RLSimulator::initialize_heuristic() {
  TpPlanner::initialize_heuristic();
  std::string const model_path = env.configuration.get_string_value("rlftp-model");
  std::vector<std::string> const& requested =
      env.configuration.get_choices("ftp-heuristic");
  std::set<std::string> const names(requested.begin(), requested.end());
  if (model_path.empty()) return;
  if (names.count("rlvalue") != 0) {
    heuristics_.push_back(std::make_shared<RLHeuristic>(env, *this, model_path, true));
  } else if (names.count("rldistance") != 0) {
    heuristics_.push_back(std::make_shared<RLHeuristic>(env, *this, model_path, false));
  }
}

bool RLSimulator::done(StatePtr state) const {
  // Reaching the goal ends an episode at any length; otherwise it ends once g reaches the maximum
  // plan size.
  if (is_final(*state)) return true;
  return static_cast<unsigned long>(state->g()) >= max_plan_size_;
}

// A final successor earns 1; any other earns at most 1e-5, so subgoals can never outweigh the
// goal. With 4 goals and one newly met at level 2, the reward is 1/4 * 1e-5 = 2.5e-6.
double RLSimulator::reward(StatePtr state, StatePtr next_state) {
  if (is_final(*next_state)) return 1.0;
  long const level = env.configuration.get_integer_value("subgoals-reward");
  // Without goals there is nothing to share out.
  if (goals_.empty()) return 0.0;
  model::ExpressionFactory& f = env.expression_factory;
  ExpressionEvaluator now(env, interpretation_, *next_state);
  ExpressionEvaluator before(env, interpretation_, *state);
  auto holds = [&](ExpressionEvaluator& evaluator, Node* goal) {
    Node* value = evaluator(goal);
    // A goal that does not evaluate to a boolean constant counts as not holding.
    return f.is_boolean_constant(value) && f.get_boolean_constant(value);
  };
  double count = 0.0;
  for (Node* goal : goals_) {
    switch (level) {
      case 1:
        // Level 1 pays each goal once until reset() clears the set, even if the goal is lost and
        // met again.
        if (holds(now, goal) && rewarded_goals_.count(goal) == 0) {
          rewarded_goals_.insert(goal);
          count += 1.0;
        }
        break;
      case 2:
        // Level 2 pays for the change from unmet to met, so a goal lost and regained pays again.
        if (holds(now, goal) && !holds(before, goal)) count += 1.0;
        break;
      case 3:
        // Level 3 pays at every step for each goal that holds.
        if (holds(now, goal)) count += 1.0;
        break;
      default:
        break;
    }
  }
  return (count / static_cast<double>(goals_.size())) * 1e-5;
}

bool RLSimulator::is_applicable(StatePtr state, unsigned long a) {
  // Numbers past the table name no action and are reported as applicable.
  if (a >= actions_.size()) return true;
  return FtpPlanner::is_applicable<double>(state.get(), actions_[a]);
}

bool RLSimulator::is_running(StatePtr state, unsigned long a) const {
  if (a >= actions_.size()) return true;
  model::ActionImpl const* action = actions_[a].get();
  for (auto const& list : state->todo_) {
    if (!list.empty() && list.front().first->action_ptr() == action) return true;
  }
  return false;
}

// Looks only for conditions that are already the constant false, bare or as the body of a timed
// condition. A result of false therefore does not prove that the action can ever start.
bool RLSimulator::is_never_applicable(unsigned long a) const {
  if (a >= actions_.size()) return false;
  model::ExpressionFactory& f = env.expression_factory;
  auto is_false = [&](Node* n) {
    return f.is_boolean_constant(n) && !f.get_boolean_constant(n);
  };
  for (Node* s : actions_[a]->expressions) {
    if (is_false(s)) return true;
    if (f.is_temporal_expression(s) && is_false(s->child(1))) return true;
  }
  return false;
}

double RLSimulator::heuristic_value(State const* state) const { return state->f(0); }

double RLSimulator::heuristic_value(StatePtr state) const { return heuristic_value(state.get()); }

// Needed between episodes at level 1, or goals paid in an earlier episode would earn nothing in
// the next.
void RLSimulator::reset() { rewarded_goals_.clear(); }

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
