// The partial-order plan of a search path: one step per action, ordered
// only where a write meets an earlier write or read of the same data.

#include <deque>
#include <unordered_set>

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/classical/step_time.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/plan_epsilon.hpp"
#include "plans/pot_plan.hpp"

namespace ridaz {
namespace zovezud {

namespace {

[[noreturn]] void no_duration() { throw InternalError("Actions duration not specified!"); }

// What one step reads and writes: writers are matched by fluent, readers
// by exact reference.
struct StepAccess {
  std::shared_ptr<POTStep> step;
  std::unordered_set<model::FluentImpl const*> written;
  std::unordered_set<Node*> read;
};

// How long before its start a step reads a condition, and how long after
// its end: a step that reads before its start waits that long after its
// predecessors end, so that it reads the state they leave, as the search
// read it; and a step that writes what an earlier one reads after its
// end waits that long after it.
struct Reach {
  rational before_start;
  rational after_end;
};

Reach reach_of(Environment& env, model::ActionImpl const& action, rational const& duration) {
  model::ExpressionFactory& f = env.expression_factory;
  Reach reach;
  for (Node* e : action.expressions) {
    if (!f.is_temporal_expression(e) || is_effect_statement(f, e)) continue;
    Node* interval = e->child(0);
    if (f.is_contains(interval)) interval = interval->child(0);
    for (Node* bound : interval->children()) {
      StepTime const time = step_time(env, bound);
      if (!time.placed() || time.is_anchor()) continue;
      rational const from_start = time.from_start(duration);
      if (from_start < -reach.before_start) reach.before_start = -from_start;
      if (from_start - duration > reach.after_end) reach.after_end = from_start - duration;
    }
  }
  return reach;
}

}  // namespace

std::shared_ptr<POTPlan> ZOvezudPlanner::build_plan(SearchState& goal) {
  // The plan is scheduled with "plan-epsilon" between ordered steps, so a
  // value the planners refuse is refused here, as the plan is handed over;
  // the search itself does not read it.
  plan_epsilon(env.configuration);
  model::ExpressionFactory& f = env.expression_factory;
  auto plan = std::make_shared<POTPlan>(env);

  std::deque<SearchState*> path;
  SearchState* previous = &goal;
  while (true) {
    if (previous->last_action()) path.push_front(previous);
    if (previous->parent() == nullptr) break;
    previous = previous->parent();
  }

  // The slots a post-condition states: a placeholder is no value.
  Interpretation stated;
  if (!unstated_.empty()) {
    for (auto const& entry : interpretation_) {
      if (unstated_.count(entry.first) == 0) stated.insert(entry);
    }
  }
  Interpretation const& post = unstated_.empty() ? interpretation_ : stated;

  model::ExpressionFreeVars free_vars(env);
  std::vector<StepAccess> done;
  std::vector<Reach> reaches;
  bool reads_after_end = false;
  done.reserve(path.size());
  reaches.reserve(path.size());
  int position = 0;
  for (SearchState* current : path) {
    std::shared_ptr<model::ActionImpl> action = current->last_action();
    StepAccess access;

    rational duration;
    if (!constant_duration(env, *action, duration)) {
      // Else the first assignment of the duration, valued before the step.
      Node* assigned = nullptr;
      for (Node* e : action->expressions) {
        if (f.is_assign(e) && f.is_duration_anchor(e->child(0))) {
          assigned = e->child(1);
          break;
        }
      }
      if (assigned == nullptr) no_duration();
      access.read = free_vars(assigned);
      ExpressionEvaluator evaluator(env, interpretation_, *previous);
      Node* value = evaluator(assigned);
      if (value != nullptr && f.is_integer_constant(value)) {
        duration = rational(f.get_integer_constant(value));
      } else if (value != nullptr && f.is_rational_constant(value)) {
        duration = f.get_rational_constant(value);
      } else {
        no_duration();
      }
    }

    // The position marker keeps equal states of different steps apart.
    Node* post_condition = current->as_expression(post, f, position);
    access.step = plan->add_step(rational(0), action, {}, duration, post_condition, nullptr);
    std::shared_ptr<POTStep> const& step = access.step;

    // A step of 0 of a duration read from the state reads and gives as one
    // instant, as the search applied it.
    ClassicalAction::Reader reader;
    ClassicalAction::Steps const of_zero{true, nullptr};
    bool const instant = duration == rational() && durations_.read_duration(action.get());
    ClassicalAction view(problem, action, reader, instant ? &of_zero : nullptr);
    for (Node* reference : free_vars(f.make_and(view.conditions()))) access.read.insert(reference);

    // A write comes after the latest earlier write of the fluent and after
    // every read of the same reference since that write.
    auto order_write = [&](Node* reference) {
      model::FluentImpl const* fluent = f.get_fluent_from_reference(reference).get();
      access.written.insert(fluent);
      std::size_t since = 0;
      for (std::size_t i = done.size(); i-- > 0;) {
        if (done[i].written.count(fluent) != 0) {
          plan->add_precedence(done[i].step, step);
          since = i;
          break;
        }
      }
      for (std::size_t i = since; i < done.size(); ++i) {
        if (done[i].read.count(reference) != 0) plan->add_precedence(done[i].step, step);
      }
    };
    for (auto const& entry : view.effects()) {
      order_write(entry.first);
      for (Node* reference : free_vars(entry.second->value)) access.read.insert(reference);
    }
    for (auto const& simulated : view.simulated_effects()) {
      for (Node* reference : simulated->fluents) order_write(reference);
    }

    // A read comes after the latest earlier write of the fluent.
    for (Node* reference : access.read) {
      model::FluentImpl const* fluent = f.get_fluent_from_reference(reference).get();
      for (std::size_t i = done.size(); i-- > 0;) {
        if (done[i].written.count(fluent) != 0) {
          plan->add_precedence(done[i].step, step);
          break;
        }
      }
    }

    Reach const reach = reach_of(env, *action, duration);
    auto const& predecessors = plan->get_predecessors(step);
    if (!predecessors.empty()) step->delay = reach.before_start;
    if (reads_after_end) {
      for (std::size_t i = 0; i < done.size(); ++i) {
        if (predecessors.count(done[i].step) != 0 && reaches[i].after_end > step->delay) {
          step->delay = reaches[i].after_end;
        }
      }
    }
    reads_after_end = reads_after_end || reach.after_end > rational(0);
    reaches.push_back(reach);
    done.push_back(std::move(access));
    previous = current;
    ++position;
  }
  return plan;
}

}  // namespace zovezud
}  // namespace ridaz
