// Openings whose network is certain to be inconsistent, told before it is
// made. order_opening orders a new start after the newest applied
// instances (epsilon after the newest effect) and before every pending
// instance; when a pending instance cannot come that late, because the
// network holds it within a bound of the path, the start's edges close a
// cycle of negative sum. In many problems most openings tried fail so, and
// making their network only to find it inconsistent costs more than the
// rest of the expansion.
//
// The check is exact, not a guess: a network keeps every edge satisfied to
// within its tolerance (each raise below it is skipped, each other one
// propagated), so a cycle of L edges adding up to less than -L tolerances
// cannot be in a network that stays consistent, in whatever order its
// edges come. Only cycles beyond a margin over that bound are taken, and
// any doubt (sums that do not settle, points not found) leaves the opening
// to be made.

#include <algorithm>
#include <utility>
#include <vector>

#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/tn_distances_to.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

bool FtpPlanner::apart_from_view(ExpansionView& view, Opening const* opening, Event* start,
                                 model::ExpressionFreeVars& free_vars) {
  if (!view.pending_effects_known) {
    for (auto const& list : view.state->todo_) {
      for (EventInstance const& p : list) {
        if (p.first->is_effect_like()) view.pending_effects |= fluent_set(p.first, free_vars).summary();
      }
    }
    view.pending_effects_known = true;
  }
  std::uint64_t start_fluents = 0;
  if (opening != nullptr) {
    if (!opening->start_fluents_known) {
      opening->start_fluents = fluent_set(start, free_vars).summary();
      opening->start_fluents_known = true;
    }
    start_fluents = opening->start_fluents;
  } else {
    start_fluents = fluent_set(start, free_vars).summary();
  }
  return (start_fluents & view.pending_effects) == 0;
}

void FtpPlanner::find_doom(ExpansionView& view) {
  view.doom_known = true;
  view.doom_always = false;
  view.doom_if_separated.clear();
  auto const& tn = *view.state->tn_;
  double const epsilon = tn.epsilon;
  double const tolerance = tn.tolerance;
  if (!tn.consistent || !(tolerance > 0) || !(epsilon > 0)) return;

  // The instances order_opening orders the start after, each with the
  // value of its edge to the start: the path up to its newest effect, and
  // the plan's start.
  // Kept from one expansion to the next, as their storage.
  thread_local std::vector<std::pair<unsigned, double>> before;
  thread_local TNDistancesTo<double> distances;
  before.clear();
  for (StatePath const* q = view.state->path_.get(); q != nullptr; q = q->parent_ptr()) {
    unsigned id = q->tn_id();
    if (id == StatePath::kNoId) {
      auto const found = tn_interpreter_.find_id(q->event_instance());
      if (!found) return;
      id = *found;
    }
    bool const effect = q->event_instance().first->is_effect_like();
    before.emplace_back(id, effect ? -epsilon : 0.0);
    if (effect) break;
  }
  if (auto const plan_start = tn_interpreter_.find_id(EventInstance(start_plan_, 0))) {
    before.emplace_back(*plan_start, 0.0);
  }
  // Only the pending instances' sums are read.
  if (!distances.compute(tn.potentials, before, view.pending_ids)) return;

  // A pending instance p closes the cycle start -> p -> ... -> before ->
  // start, whose sum is the value of the edge start -> p (0 or -epsilon)
  // plus p's distance; its edges are the walk's and the one to p.
  std::size_t k = 0;
  for (auto const& list : view.state->todo_) {
    for (EventInstance const& p : list) {
      unsigned const id = view.pending_ids[k++];
      if (id == StatePath::kNoId) continue;
      TNDistancesTo<double>::Distance const* d = distances.find(id);
      if (d == nullptr) continue;
      // Beyond every edge's tolerance by a quarter of epsilon: far beyond
      // rounding.
      double const margin = std::max((d->edges + 2) * tolerance, epsilon / 4);
      if (d->value < -margin) {
        view.doom_always = true;
        return;
      }
      if (reads_apart_from_writes_ && d->value - epsilon < -margin) {
        view.doom_if_separated.push_back(p.first);
      }
    }
  }
}

bool FtpPlanner::doomed_opening(ExpansionView& view, Opening const& opening,
                                model::ExpressionFreeVars& free_vars) {
  if (option_deordering()) return false;
  if (!view.doom_known) find_doom(view);
  if (view.doom_always) return true;
  // Without the separation of reads from writes nothing is separated.
  if (view.doom_if_separated.empty() || !reads_apart_from_writes_) return false;
  if (apart_from_view(view, &opening, opening.start, free_vars)) return false;
  double const zero = 0;
  double const minus_epsilon = -view.state->tn_->epsilon;
  for (Event* pending : view.doom_if_separated) {
    double const& s = separation_after_read(opening.start, pending, true, zero, minus_epsilon,
                                            free_vars);
    if (&s != &zero) return true;
  }
  return false;
}

void FtpPlanner::number_opening(SearchState<double> const& state, Opening const& opening,
                                ExpansionView const& view) {
  // add_action's keys: the end, the plan's end, the start, the pending
  // instances.
  unsigned long n = state.next_instance_;
  tn_interpreter_.get_id(EventInstance(opening.end, n + 1));
  if (end_plan_id_ == StatePath::kNoId) {
    end_plan_id_ = tn_interpreter_.get_id(EventInstance(end_plan_, 0));
  }
  tn_interpreter_.get_id(EventInstance(opening.start, n));
  n += 2;
  for (Opening::Step const& step : opening.steps) {
    if (!step.in_force) tn_interpreter_.get_id(EventInstance(step.event, n++));
  }
  // order_opening's: the plan's start, the path up to its newest effect,
  // and pending instances not numbered yet.
  tn_interpreter_.get_id(EventInstance(start_plan_, 0));
  for (StatePath const* q = state.path_.get(); q != nullptr; q = q->parent_ptr()) {
    tn_id(*q);
    if (q->event_instance().first->is_effect_like()) break;
  }
  std::size_t k = 0;
  for (auto const& list : view.state->todo_) {
    for (EventInstance const& p : list) {
      if (view.pending_ids[k++] == StatePath::kNoId) tn_interpreter_.get_id(p);
    }
  }
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
