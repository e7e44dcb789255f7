#include "planners/tp/tp_planner.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "compilers/features/contains_compiler.hpp"
#include "compilers/grounding/effect.hpp"
#include "compilers/features/empty_conditions_compiler.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/free_var_params_compiler.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/features/partial_order_compiler.hpp"
#include "compilers/lifting/set_compiler.hpp"
#include "compilers/grounding/static_facts.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/model_factory.hpp"
#include "model/walkers/to_dnf.hpp"
#include "model/walkers/to_nnf.hpp"
#include "planners/classical/classical_action.hpp"
#include "plans/duration_bounds.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/classical/problem_with_actions.hpp"
#include "planners/classical/unsupported_features.hpp"
#include "planners/tp/h_add.hpp"
#include "planners/tp/h_ff.hpp"
#include "planners/tp/h_landmarks.hpp"
#include "planners/tp/h_max.hpp"
#include "planners/tp/h_size.hpp"
#include "planners/tp/same_time_assignments.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

namespace {

// Whether a condition over the interval is tested when its action opens:
// at the start point, or over an interval closed at the start.
bool tested_at_opening(model::ExpressionFactory& f, Node* interval) {
  bool const from_start = f.is_point_interval(interval) || f.is_closed_interval(interval) ||
                          f.is_right_open_interval(interval);
  if (!from_start) return false;
  std::pair<bool, rational> const at = timing(f, interval->child(0));
  return at.first && at.second == rational(0);
}

// The start values the problem's own statements give (`f(args) := v` at
// the start or at time 0; the later of two stands), with what its other
// statements assign added to `written`.
std::unordered_map<Node*, Node*> problem_start_values(model::ExpressionFactory& f,
                                                      model::ProblemInstanceImpl const& problem,
                                                      std::unordered_set<Node*>& written) {
  std::unordered_map<Node*, Node*> initial;
  for (Node* e : problem.expressions) {
    TimedAssignment const found = find_timed_assignment(f, e);
    if (found.assignment != nullptr && model::is_initial_value_time(f, found.time)) {
      initial[found.assignment->child(0)] = found.assignment->child(1);
    } else {
      model::StaticFacts::collect_assigned(f, e, written);
    }
  }
  return initial;
}

// The actions with a condition that no state can satisfy: a literal of a
// conjunction over a boolean fluent that nothing but the initial values
// writes, and whose initial value contradicts it. Grounding keeps every
// combination of objects, so most ground actions of many domains fail a
// static fact like this. With `at_opening`, only conditions tested when the
// action opens count: the search never opens such an action. `also_written`:
// what actions left out of the problem before would have assigned.
std::unordered_set<model::ActionImpl const*> statically_failing_actions(
    model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem, bool at_opening,
    std::unordered_set<Node*> const* also_written = nullptr) {
  std::unordered_set<Node*> written;
  if (also_written != nullptr) written = *also_written;
  for (auto const& entry : problem.actions) {
    for (Node* e : entry.second->expressions) model::StaticFacts::collect_assigned(f, e, written);
    for (auto const& effect : entry.second->simulated_effects()) {
      written.insert(effect->fluents.begin(), effect->fluents.end());
    }
  }
  std::unordered_map<Node*, Node*> const initial = problem_start_values(f, problem, written);

  Node* const yes = f.make_boolean_constant(true);
  Node* const no = f.make_boolean_constant(false);
  // The fixed value of a static fluent reference; null when it is written
  // or has no initial value.
  auto fixed_value = [&](Node* reference) -> Node* {
    if (!f.is_fluent_reference(reference) || written.count(reference) != 0) return nullptr;
    auto found = initial.find(reference);
    return found == initial.end() ? nullptr : found->second;
  };
  auto fails = [&](Node* literal) {
    if (f.is_not(literal)) return fixed_value(literal->child(0)) == yes;
    return fixed_value(literal) == no;
  };
  // Ground actions share a handful of intervals: each is timed once.
  std::unordered_map<Node*, bool> at_opening_intervals;
  auto opening = [&](Node* interval) {
    auto found = at_opening_intervals.find(interval);
    if (found != at_opening_intervals.end()) return found->second;
    return at_opening_intervals.emplace(interval, tested_at_opening(f, interval)).first->second;
  };
  auto contradicted = [&](Node* body) {
    if (!f.is_and(body)) return fails(body);
    for (Node* literal : body->children()) {
      if (fails(literal)) return true;
    }
    return false;
  };
  std::unordered_set<model::ActionImpl const*> failing;
  for (auto const& entry : problem.actions) {
    for (Node* e : entry.second->expressions) {
      if (!f.is_temporal_expression(e)) continue;
      // Timing refuses a malformed interval: every condition's is timed,
      // up to the first failing one.
      if (at_opening && (is_effect_statement(f, e) || !opening(e->child(0)))) continue;
      // Otherwise the literals go first: few fail, and telling an effect
      // walks the whole statement.
      if (!contradicted(e->child(1))) continue;
      if (at_opening || !is_effect_statement(f, e)) {
        failing.insert(entry.second.get());
        break;
      }
    }
  }
  return failing;
}

// Each window's goal flag with its active flag, read off the window's
// action: its start condition holds the active flag and the negated goal
// flag, its start effect sets the goal flag.
std::unordered_map<Node*, Node*> window_flags(model::ExpressionFactory& f,
                                              model::ContainsCompiler const& windows) {
  std::unordered_map<Node*, Node*> flags;
  for (auto const& action : windows.generated_actions) {
    Node* goal = nullptr;
    Node* active = nullptr;
    for (Node* e : action->expressions) {
      TimedAssignment const found = find_timed_assignment(f, e);
      if (found.assignment != nullptr) {
        goal = found.assignment->child(0);
        continue;
      }
      if (!f.is_temporal_expression(e) || !f.is_and(e->child(1))) continue;
      for (Node* part : e->child(1)->children()) {
        if (windows.generated_fluent_refs.count(part) != 0) active = part;
      }
    }
    if (goal != nullptr && active != nullptr) flags.emplace(goal, active);
  }
  return flags;
}

// Whether `e` mentions `node` anywhere within it.
bool mentions(Node* e, Node* node) {
  if (e == node) return true;
  for (Node* child : e->children()) {
    if (mentions(child, node)) return true;
  }
  return false;
}

// The windows, by goal flag, that open after the plan's start, with the
// time they open at; only those whose goal flag nothing but their own
// statements and action reads (a label ordering reads another's).
std::unordered_map<Node*, Node*> openings_after_the_start(
    model::ExpressionFactory& f, model::ContainsCompiler const& windows,
    model::ProblemInstanceImpl const& problem, std::unordered_map<Node*, Node*> const& flags) {
  std::unordered_map<Node*, Node*> openings;
  std::unordered_map<Node*, Node*> goal_of_active;
  for (auto const& flag : flags) goal_of_active.emplace(flag.second, flag.first);
  for (Node* s : problem.expressions) {
    TimedAssignment const found = find_timed_assignment(f, s);
    if (found.assignment == nullptr || model::is_initial_value_time(f, found.time)) continue;
    auto const active = goal_of_active.find(found.assignment->child(0));
    Node* value = found.assignment->child(1);
    if (active == goal_of_active.end() || !f.is_boolean_constant(value) ||
        !f.get_boolean_constant(value)) {
      continue;
    }
    openings.emplace(active->second, found.time);
  }
  for (auto it = openings.begin(); it != openings.end();) {
    Node* goal = it->first;
    bool own = true;
    for (Node* s : problem.expressions) {
      TimedAssignment const found = find_timed_assignment(f, s);
      bool const start_value = found.assignment != nullptr && found.assignment->child(0) == goal &&
                               model::is_initial_value_time(f, found.time);
      bool const read_at_end = f.is_temporal_expression(s) && s->child(1) == goal &&
                               f.is_point_interval(s->child(0)) &&
                               model::is_end_point(f, s->child(0)->child(0));
      if (!start_value && !read_at_end && mentions(s, goal)) own = false;
    }
    // Its own action reads and sets it; another that reads it keeps it.
    for (auto const& entry : problem.actions) {
      bool reads = false;
      bool sets = false;
      for (Node* e : entry.second->expressions) {
        if (!mentions(e, goal)) continue;
        reads = true;
        TimedAssignment const found = find_timed_assignment(f, e);
        sets = sets || (found.assignment != nullptr && found.assignment->child(0) == goal);
      }
      if (reads && !(sets && windows.generated_actions.count(entry.second) != 0)) own = false;
    }
    it = own ? std::next(it) : openings.erase(it);
  }
  return openings;
}

// With effects of its own at the plan's end, a problem may meet a window
// after the end, in the state those effects leave, while the window is
// still open, or once it opens. The search reads the goals before those
// effects, so a window's goal also holds while it is active, and, for one
// that opens after the start, until it opens; the replay of the plan then
// judges the window (see FtpPlanner).
void let_windows_close_after_the_end(model::ExpressionFactory& f,
                                     model::ContainsCompiler const& windows,
                                     model::ProblemInstanceImpl& problem) {
  // The caller's own effects at the end, and the windows that close there,
  // which the end's effects leave no stretch of.
  bool end_effects = false;
  std::unordered_set<Node*> closing_at_end;
  for (Node* s : problem.expressions) {
    TimedAssignment const found = find_timed_assignment(f, s);
    if (found.assignment == nullptr || !model::is_end_point(f, found.time)) continue;
    Node* target = found.assignment->child(0);
    if (windows.generated_fluent_refs.count(target) != 0) {
      closing_at_end.insert(target);
    } else {
      end_effects = true;
    }
  }
  if (!end_effects) return;
  std::unordered_map<Node*, Node*> flags = window_flags(f, windows);
  for (auto it = flags.begin(); it != flags.end();) {
    it = closing_at_end.count(it->second) != 0 ? flags.erase(it) : std::next(it);
  }
  if (flags.empty()) return;
  std::unordered_map<Node*, Node*> const openings =
      openings_after_the_start(f, windows, problem, flags);
  std::vector<Node*> statements;
  for (Node* s : problem.expressions) {
    TimedAssignment const set = find_timed_assignment(f, s);
    if (set.assignment != nullptr && openings.count(set.assignment->child(0)) != 0 &&
        model::is_initial_value_time(f, set.time)) {
      // Met until the window opens: [start] goal := true, [open] goal := false.
      Node* goal = set.assignment->child(0);
      statements.push_back(f.make_temporal_expression(
          s->child(0), f.make_assign(goal, f.make_boolean_constant(true))));
      statements.push_back(f.make_temporal_expression(
          f.make_point_interval(openings.at(goal)),
          f.make_assign(goal, f.make_boolean_constant(false))));
      continue;
    }
    auto const found = f.is_temporal_expression(s) ? flags.find(s->child(1)) : flags.end();
    if (found == flags.end() || !f.is_point_interval(s->child(0)) ||
        !model::is_end_point(f, s->child(0)->child(0))) {
      statements.push_back(s);
      continue;
    }
    statements.push_back(
        f.make_temporal_expression(s->child(0), f.make_or(found->first, found->second)));
  }
  problem.expressions.clear();
  problem.expressions.insert(statements.begin(), statements.end());
}

}  // namespace

TpPlanner::TpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                     HeuristicFunction custom_heuristic, bool static_pruning)
    : Planner(env, problem), custom_heuristic_(std::move(custom_heuristic)) {
  // The grounding and the heuristics read "ftp-heuristic"; a name they do
  // not know is refused here, before the compilers and the search run,
  // rather than leaving the search without the heuristic meant.
  env.configuration.get_choices("ftp-heuristic");
  apply_transformers(static_pruning);
  refuse_same_time_assignments(env, problem);
  // The problem's table is in name order already.
  actions_.reserve(this->problem->actions.size());
  for (auto const& entry : this->problem->actions) actions_.push_back(entry.second);
}

TpPlanner::~TpPlanner() {
  custom_heuristic_ = nullptr;
  actions_.clear();
  heuristics_.clear();
  interpretation_.clear();
}

void TpPlanner::apply_transformers(bool static_pruning) {
  bool const custom = static_cast<bool>(custom_heuristic_);
  // Said in the user's terms before the compilers, and the events and
  // walkers of the search, meet them in theirs.
  refuse_metrics("FTP", *problem);
  refuse_increments(env.expression_factory, *problem);
  // FTP lays an action's events out by their offsets from its start, which
  // a bare time has none of: refused as written, nested in a quantifier
  // too, rather than read as an offset.
  refuse_bare_times_in_actions("FTP", env, *problem);
  for (auto const& entry : problem->user_types) {
    model::UserTypeImpl const& user_type = *entry.second;
    if (user_type.actions.empty() && user_type.user_types.empty() && user_type.fluents.empty()) {
      continue;
    }
    if (custom) throw InternalError("Custom heuristic is not supported in non-flat problems!");
    apply_compiler<model::Flattener>();
    break;
  }
  if (problem->has_forall()) apply_compiler<model::ForallCompiler>();
  apply_compiler<model::FreeVarParamsCompiler>();
  if (problem->has_temporal_uncertainty()) apply_compiler<model::TemporalUncertaintyCompiler>();
  if (!problem->is_ground(true)) ground(static_pruning);
  if (problem->has_sets()) {
    if (custom) throw InternalError("Custom heuristic is not supported in problems with sets!");
    apply_compiler<model::SetCompiler>();
  }
  if (problem->has_contains()) {
    apply_compiler<model::ContainsCompiler>();
    let_windows_close_after_the_end(
        env.expression_factory,
        static_cast<model::ContainsCompiler const&>(*transformers.back()), *problem);
  }
  apply_compiler<model::EmptyConditionsCompiler>();
  apply_compiler<model::PartialOrderCompiler>();
  if (problem->has_continuous_change()) throw InternalError("Continuous change is not supported!");
  if (problem->has_processes()) throw InternalError("Processes are not supported!");
}

void TpPlanner::ground(bool static_pruning) {
  bool const prune = !env.configuration.get_boolean_value("disable-prune-actions");
  // The additive heuristics (without landmarks) leave out of the search every
  // action with a condition a static fact denies, whenever it is tested: the
  // relaxation never reaches it. Such an action then goes here already, and
  // the compilers and events are not made for it (sokoban: millions of
  // pushes along no line of the grid). Other heuristics search the actions
  // that open, whose doomed states they make.
  std::vector<std::string> const& heuristics =
      env.configuration.get_choices("ftp-heuristic");
  auto wanted = [&heuristics](char const* name) {
    return std::find(heuristics.begin(), heuristics.end(), name) != heuristics.end();
  };
  bool const at_opening = !(wanted("hadd") || wanted("hff")) || wanted("hlandmarks");
  // With static pruning the grounder does not make most of the actions
  // dropped below: those that a fact no lifted action writes rules out.
  // For the additive heuristics it also leaves out those that the
  // relaxation's own static facts rule out (initialize_heuristic), told
  // from the writes it reports: only when the compilers after it keep the
  // ground fluents those writes name.
  bool const per_application = !at_opening && !problem->has_sets() && !problem->has_contains();
  auto grounder = std::make_shared<model::Grounder>(
      problem, false, prune,
      !static_pruning   ? model::Grounder::StaticPruning::NONE
      : at_opening      ? model::Grounder::StaticPruning::AT_OPENING
      : per_application ? model::Grounder::StaticPruning::ANY_CONDITION_PER_APPLICATION
                        : model::Grounder::StaticPruning::ANY_CONDITION);
  if (!grounder->result_problem) grounder->do_computation();
  if (!grounder->result_problem->is_ground(true)) {
    throw InternalError("Not able to ground the problem!");
  }
  // Ground actions that a static fact keeps from ever opening are left out
  // before the compilers and the planner's events are made for them: the
  // search would only try and refuse them at every state. What the actions
  // the grounder did not make would assign still counts as written, so the
  // same actions go as when it makes them all.
  written_by_grounded_ = grounder->assigned_by_kept_actions();
  if (prune && grounder->pruned_per_application()) {
    // The grounder left out every action a fact static per application
    // rules out, and those facts hold static every fact the filter below
    // would find: it would drop nothing. Its reading of the start values
    // stays, for the nodes it makes.
    std::unordered_set<Node*> written;
    problem_start_values(env.expression_factory, *grounder->result_problem, written);
  } else if (prune) {
    auto const failing =
        statically_failing_actions(env.expression_factory, *grounder->result_problem,
                                   at_opening, &grounder->assigned_applications());
    if (!failing.empty()) {
      std::vector<std::shared_ptr<model::ActionImpl>> kept;
      kept.reserve(grounder->result_problem->actions.size() - failing.size());
      for (auto const& entry : grounder->result_problem->actions) {
        if (failing.count(entry.second.get()) == 0) kept.push_back(entry.second);
      }
      grounder->result_problem =
          problem_with_actions(*env.model_factory, *grounder->result_problem, kept);
    }
  }
  apply_transformer(grounder);
}

std::shared_ptr<Plan> TpPlanner::solve() {
  initialize_heuristic();
  bool const weak_equality = env.configuration.get_boolean_value("weak-equality");
  std::shared_ptr<Plan> plan = _solve(weak_equality);
  if (!weak_equality || plan) return plan;
  if (Log::reporting_level_ >= LogLevel::INFO) {
    Log(LogLevel::INFO) << "Weak Equality detected unsolvability. Resorting to tree-search!";
  }
  return _solve(false);
}

void TpPlanner::initialize_heuristic() {
  heuristics_.clear();
  std::vector<std::string> const& requested =
      env.configuration.get_choices("ftp-heuristic");
  std::set<std::string> const names(requested.begin(), requested.end());
  auto wanted = [&names](char const* name) { return names.count(name) != 0; };
  if (custom_heuristic_) {
    heuristics_.push_back(std::make_shared<HCustom>(env, interpretation_, custom_heuristic_));
  }
  if (wanted("blind")) heuristics_.push_back(nullptr);
  if (wanted("hsize")) heuristics_.push_back(std::make_shared<HSize>(env));
  bool const additive = wanted("hadd") || wanted("hff");
  if (!additive && !wanted("hmax") && !wanted("hlandmarks")) return;

  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplify(env);
  model::ToNNF to_nnf(env);
  // The additive heuristics prune the search's actions to those their
  // relaxation reaches from the initial state; one state serves the
  // pruning and the static facts below.
  std::unique_ptr<SearchState> initial;
  if (additive) initial.reset(_initial_state());
  // Open actions outside actions_ need their phases in every heuristic.
  bool const every_action = opens_unlisted_actions();
  // Actions a static fact rules out are left out of the relaxation, which
  // is then far smaller on ground problems. The additive relaxation cannot
  // reach them, so the pruning drops them from the search as before; the
  // landmark analysis is left to see every action, and so is a search
  // that may open them anyway.
  std::shared_ptr<model::ProblemInstanceImpl> source = problem;
  if (initial && !wanted("hlandmarks") && !every_action) {
    // The actions the grounder left out as this very filter would have
    // dropped them count as writers still, so the same facts are static.
    auto const failing = statically_failing_actions(f, *problem, false, &written_by_grounded_);
    if (!failing.empty()) {
      std::vector<std::shared_ptr<model::ActionImpl>> kept;
      kept.reserve(problem->actions.size() - failing.size());
      for (auto const& entry : problem->actions) {
        if (failing.count(entry.second.get()) == 0) kept.push_back(entry.second);
      }
      source = problem_with_actions(*env.model_factory, *problem, kept);
    }
  }
  auto relaxer = std::make_shared<model::TemporallyAwareRelaxer>(source);
  if (!relaxer->result_problem) relaxer->do_computation();
  std::shared_ptr<model::ProblemInstanceImpl> const relaxed = relaxer->result_problem;
  PhaseFluentTable const& phase_fluents = relaxer->get_new_fluent();

  std::vector<Node*> goals;
  // The problem's conditions at any other time: the search checks them as
  // plan-level events, and the pruning below must keep what they need.
  std::vector<Node*> timed_conditions;
  for (Node* e : relaxed->expressions) {
    if (is_effect_statement(f, e) || !f.is_temporal_expression(e)) continue;
    Node* interval = e->child(0);
    if (f.is_point_interval(interval) && model::is_end_point(f, interval->child(0))) {
      goals.push_back(simplify(to_nnf(e->child(1))));
    } else {
      timed_conditions.push_back(e->child(1));
    }
  }
  std::size_t const problem_goals = goals.size();
  // Every action back in its idle phase. A phase fluent is a boolean fluent
  // without arguments, so it and its negation are their own normal and
  // simplified forms: tens of thousands of them need no walk. The table is
  // ordered by addresses, so the goals are put in the order their fluents
  // were made: a plan of the same problem again then meets the conjunction
  // of the run before instead of leaving a new one behind.
  auto add_phase_goals = [&](PhaseFluentTable const& table, std::vector<Node*>& to) {
    std::vector<std::pair<Node*, bool>> idle;
    for (auto const& action : table) {
      for (auto const& phase : action.second) idle.emplace_back(phase.second, phase.first == 1);
    }
    std::sort(idle.begin(), idle.end(),
              [](auto const& a, auto const& b) { return a.first->id < b.first->id; });
    for (auto const& phase : idle) to.push_back(phase.second ? phase.first : f.make_not(phase.first));
  };
  add_phase_goals(phase_fluents, goals);
  std::vector<ClassicalAction> actions;
  actions.reserve(relaxed->actions.size());
  {
    ClassicalAction::Reader reader;
    for (auto const& entry : relaxed->actions) actions.emplace_back(relaxed, entry.second, reader);
  }

  model::ToDNF to_dnf(env);
  if (additive) {
    ClassicalAction::Dnf const goal_dnf = to_dnf(f.make_and(goals));
    std::shared_ptr<HAdd> probe;
    if (wanted("hff")) {
      probe = std::make_shared<HFF>(env, phase_fluents, interpretation_, goal_dnf, actions);
      heuristics_.push_back(probe);
    }
    if (wanted("hadd")) {
      probe = std::make_shared<HAdd>(env, phase_fluents, interpretation_, goal_dnf, actions);
      heuristics_.push_back(probe);
    }
    if (initial) {
      probe->set_timed_conditions(timed_conditions);
      probe->set_phase_sources(relaxer->get_new_action(), relaxer->get_duration_statements());
      HAdd::ActionSet const useful = prune_actions(*probe, *initial, relaxer->get_new_action());
      // A relaxed action the initial state cannot reach is reachable from no
      // state the search makes, and one that is not useful supports nothing
      // the goals need: neither changes a value, so the additive heuristics
      // are made again without them, which is most of the relaxation on
      // large ground problems. Not so an action that is not useful but may
      // be open: its own phases take it back to idle, so only what cannot
      // be reached goes then.
      HAdd::ActionSet const& relevant = every_action ? probe->reachable() : useful;
      std::size_t relevant_actions = 0;
      for (ClassicalAction const& action : actions) {
        relevant_actions += relevant.count(action.action());
      }
      if (relevant_actions < actions.size()) {
        // The relaxations below take their actions; the full list is read
        // again only by the landmark and max heuristics.
        bool const reread = wanted("hlandmarks") || wanted("hmax");
        std::vector<ClassicalAction> kept;
        kept.reserve(relevant_actions);
        for (ClassicalAction& action : actions) {
          if (relevant.count(action.action()) == 0) continue;
          if (reread) {
            kept.push_back(action);
          } else {
            kept.push_back(std::move(action));
          }
        }
        // The phase fluents of an action none of whose phase actions is
        // kept stay idle in every state a search of actions_ makes: they
        // and their goals cost 0, so they go too. Every action keeps them
        // where any may open.
        PhaseFluentTable kept_phases;
        ClassicalAction::Dnf kept_dnf;
        if (!every_action) {
          for (auto const& entry : relaxer->get_new_action()) {
            for (auto const& phase : entry.second) {
              if (relevant.count(phase) == 0) continue;
              kept_phases.emplace(entry.first, phase_fluents.at(entry.first));
              break;
            }
          }
          std::vector<Node*> kept_goals(goals.begin(), goals.begin() + problem_goals);
          add_phase_goals(kept_phases, kept_goals);
          kept_dnf = to_dnf(f.make_and(kept_goals));
        }
        PhaseFluentTable const& kept_table = every_action ? phase_fluents : kept_phases;
        ClassicalAction::Dnf const& kept_goal_dnf = every_action ? goal_dnf : kept_dnf;
        std::size_t slot = heuristics_.size() - (wanted("hff") ? 1 : 0);
        slot -= wanted("hadd") ? 1 : 0;
        if (wanted("hff")) {
          // hadd takes the list last; hff alone may take it now.
          std::vector<ClassicalAction> own = wanted("hadd") ? kept : std::move(kept);
          heuristics_[slot++] = std::make_shared<HFF>(env, kept_table, interpretation_,
                                                      kept_goal_dnf, std::move(own));
        }
        if (wanted("hadd")) {
          heuristics_[slot] = std::make_shared<HAdd>(env, kept_table, interpretation_,
                                                     kept_goal_dnf, std::move(kept));
        }
      }
    }
  }
  if (wanted("hlandmarks")) {
    ClassicalAction::Dnf const goal_dnf = to_dnf(f.make_and(goals));
    // Without an initial state there is nothing to search from, and no
    // values to find landmarks from.
    SearchState* initial = _initial_state();
    if (initial != nullptr) {
      heuristics_.push_back(std::make_shared<HLandmarks>(env, phase_fluents, interpretation_,
                                                         goal_dnf, actions, initial));
    }
  }
  if (wanted("hmax")) {
    heuristics_.push_back(
        std::make_shared<HMax>(env, phase_fluents, interpretation_, goals, actions));
  }
}

HAdd::ActionSet TpPlanner::prune_actions(
    HAdd& probe, SearchState const& initial,
    model::TemporallyAwareRelaxer::PhaseActionTable const& phases) {
  probe(initial, true);
  HAdd::ActionSet const& reachable = probe.reachable();
  HAdd::ActionSet useful = probe.useful_actions();
  actions_.clear();
  for (auto const& entry : problem->actions) {
    auto found = phases.find(entry.second);
    if (found == phases.end() || found->second.empty()) continue;
    bool some_useful = false;
    bool all_reachable = true;
    for (auto const& phase : found->second) {
      some_useful = some_useful || useful.count(phase) != 0;
      all_reachable = all_reachable && reachable.count(phase) != 0;
    }
    if (some_useful && all_reachable) actions_.push_back(entry.second);
  }
  for (auto it = useful.begin(); it != useful.end();) {
    it = reachable.count(*it) != 0 ? std::next(it) : useful.erase(it);
  }
  return useful;
}

void TpPlanner::store_compactly(SearchState& root) {
  if (!state_layout_) {
    model::ExpressionFactory& f = env.expression_factory;
    state_layout_ = SearchStateLayout::for_problem(
        f, *problem, interpretation_, root, model::StaticFacts::assigned_fluents(f, *problem));
  }
  root.store_by(state_layout_);
}

bool TpPlanner::set_heuristics(SearchState* state) {
  double const g = state->g();
  if (heuristics_.empty()) {
    state->set_f(g, 0);
    return true;
  }
  for (std::size_t i = 0; i < heuristics_.size(); ++i) {
    Heuristic* heuristic = heuristics_[i].get();
    if (heuristic == nullptr) {
      state->set_f(g, i);
      continue;
    }
    double const h = (*heuristic)(*state);
    if (h == -1.0) {
      delete state;
      return false;
    }
    double const w = heuristic->weight();
    state->set_f(((1.0 - w) * g) + (w * h), i);
  }
  return true;
}

}  // namespace tp
}  // namespace ridaz
