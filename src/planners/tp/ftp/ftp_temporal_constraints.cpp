// The orderings that place a newly applied instance, or the start of a
// newly opened action, against the instances already applied (the path)
// and those still pending (the todo lists). Without deordering the applied
// instances form a chain; with it only instances that share a fluent are
// ordered.

#include <cstddef>
#include <cstdint>
#include <set>

#include "compilers/features/contains_compiler.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/ftp/time_value.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

bool FtpPlanner::interfere(Event* a, Event* b, model::ExpressionFreeVars& free_vars) {
  FluentSet const& fa = fluent_set(a, free_vars);
  if (fa.empty()) return false;
  return fa.shares_a_node(fluent_set(b, free_vars));
}

template <class T>
T const& FtpPlanner::separation_after_read(Event* reader, Event* writer, bool same_instance,
                                           T const& zero, T const& epsilon,
                                           model::ExpressionFreeVars& free_vars) {
  if (!reads_apart_from_writes_ || !writer->is_effect_like()) return zero;
  bool const plan_events = reader->action_ptr() == nullptr && writer->action_ptr() == nullptr;
  if (plan_events || (same_instance && reader->action_ptr() == writer->action_ptr())) return zero;
  return interfere(reader, writer, free_vars) ? epsilon : zero;
}

template <class T>
void FtpPlanner::add_temporal_constraints(SearchState<T>* state, EventInstance applied,
                                          model::ExpressionFreeVars& free_vars) {
  auto& tn = *state->tn_;
  T const zero = zero_separation<T>();
  T const minus_epsilon = -tn.epsilon;
  Event* const e = applied.first;
  bool const effect_like = e->is_effect_like();

  if (option_deordering()) {
    for (auto const& list : state->todo_) {
      for (EventInstance const& p : list) {
        if (effect_like) {
          if (!interfere(e, p.first, free_vars)) continue;
          // As in the chain below: a condition whose interval opens on its
          // left end is passed just after the effect, at the same instant.
          Event* pending = p.first;
          bool const opens_left_open = pending->kind() == CONDITION &&
                                       pending->is_start_durative() &&
                                       pending->is_left_open_condition(env.expression_factory);
          tn.add_le(tn_interpreter_, applied, p, opens_left_open ? zero : minus_epsilon);
        } else {
          if (!p.first->is_effect_like() || !interfere(e, p.first, free_vars)) continue;
          tn.add_le(tn_interpreter_, applied, p,
                    separation_after_read(e, p.first, true, zero, minus_epsilon, free_vars));
        }
        break;
      }
    }
    return;
  }

  // Ids in the order add_le by keys would number them.
  unsigned const newest = state->path_ ? tn_id(*state->path_) : 0;
  unsigned const applied_id = tn_interpreter_.get_id(applied);
  if (state->path_) tn.add_le(newest, applied_id, zero);
  model::ExpressionFactory& f = env.expression_factory;
  for (auto const& list : state->todo_) {
    for (EventInstance const& p : list) {
      T const* separation = &zero;
      if (effect_like) {
        Event* pending = p.first;
        if (pending->kind() == CONDITION) {
          // A condition whose interval opens on its left end is passed just
          // after the effect, so it may share the effect's instant.
          bool const opens_left_open =
              pending->is_start_durative() && pending->is_left_open_condition(f);
          if (!opens_left_open) separation = &minus_epsilon;
        } else if (pending->is_effect_like() && interfere(e, pending, free_vars)) {
          separation = &minus_epsilon;
        }
      } else {
        separation = &separation_after_read(e, p.first, true, zero, minus_epsilon, free_vars);
      }
      tn.add_le(applied_id, tn_interpreter_.get_id(p), *separation);
    }
  }
}

template <class T>
void FtpPlanner::add_temporal_constraints_in_action_opening(SearchState<T>* state,
                                                            EventInstance start,
                                                            model::ExpressionFreeVars& free_vars) {
  order_opening(state, start, free_vars, nullptr);
}

template <class T>
void FtpPlanner::order_opening(SearchState<T>* state, EventInstance start,
                               model::ExpressionFreeVars& free_vars, ExpansionView* view,
                               Opening const* opening) {
  auto& tn = *state->tn_;
  T const zero = zero_separation<T>();
  T const minus_epsilon = -tn.epsilon;
  // The action of a window open at its left end reads the state after what
  // happens there; at the plan's start, where no effect of the window's
  // flag orders it so, it starts strictly later.
  bool const after_plan_start = windows_ != nullptr && !windows_->left_open_actions.empty() &&
                                windows_->left_open_actions.count(start.first->action()) != 0;
  tn.add_le(tn_interpreter_, EventInstance(start_plan_, 0), start,
            after_plan_start ? minus_epsilon : zero);

  // The opened action's own pending instances, when it has any.
  typename SearchState<T>::TodoList const* own = nullptr;
  if (opening != nullptr) {
    if (opening->pending) own = &state->todo_.back();
  } else if (!state->todo_.empty() && state->todo_.back().front().first->action_ptr() ==
                                          start.first->action_ptr()) {
    own = &state->todo_.back();
  }

  if (!option_deordering()) {
    // The start is numbered by now, and so is every instance on the path
    // and in the todo lists: by ids, each looked up once.
    unsigned const start_id = tn_interpreter_.get_id(start);
    // The summaries of the own effects' fluents, or-ed: an applied instance
    // whose fluents meet none of them is separated from none of them.
    std::uint64_t own_effects = 0;
    if (own != nullptr && reads_apart_from_writes_) {
      if (opening != nullptr) {
        if (!opening->own_effects_known) {
          for (Opening::Step const& step : opening->steps) {
            if (!step.in_force && step.event->is_effect_like()) {
              opening->own_effects |= fluent_set(step.event, free_vars).summary();
            }
          }
          opening->own_effects_known = true;
        }
        own_effects = opening->own_effects;
      } else {
        for (EventInstance const& p : *own) {
          if (p.first->is_effect_like()) own_effects |= fluent_set(p.first, free_vars).summary();
        }
      }
    }
    // The walk ends at the newest applied effect. Without deordering every
    // applied instance is ordered no later than the next one on the path,
    // so the network already implies each ordering an older instance would
    // add: after it comes that effect, which the start follows by epsilon,
    // and the start comes no later than any pending instance (the last loop
    // below). Leaving them out keeps the network's times and answers, and
    // spares an opening a walk and a list node per applied instance, which
    // on a long path is most of its cost.
    for (StatePath const* q = state->path_.get(); q != nullptr; q = q->parent_ptr()) {
      EventInstance const before = q->event_instance();
      unsigned const before_id = tn_id(*q);
      if (before.first->is_effect_like()) {
        tn.add_le(before_id, start_id, minus_epsilon);
        break;
      }
      tn.add_le(before_id, start_id, zero);
      if (own_effects == 0) continue;
      if ((fluent_set(before.first, free_vars).summary() & own_effects) == 0) continue;
      // An applied instance is of an earlier occurrence, never this one.
      for (EventInstance const& p : *own) {
        T const& s = separation_after_read(before.first, p.first, false, zero, minus_epsilon,
                                           free_vars);
        if (&s != &zero) tn.add_le(before_id, tn_interpreter_.get_id(p), s);
      }
    }
    // The view's lists first: their ids at hand, and no separation to
    // weigh when the start's fluents meet none of their effects'.
    std::size_t const known_lists = view != nullptr ? view->state->todo_.size() : 0;
    unsigned const* known = view != nullptr ? view->pending_ids.data() : nullptr;
    bool const apart =
        view != nullptr && apart_from_view(*view, opening, start.first, free_vars);
    std::size_t lists = 0;
    for (auto const& list : state->todo_) {
      bool const in_view = lists++ < known_lists;
      if (opening != nullptr && &list == own) {
        // The own instances, known as such: of the same occurrence as the
        // start, so none is separated from it. One placed at the start's
        // offset or later already follows it by that placement, which holds
        // its time within the tolerance of the start's plus the offset:
        // this ordering would never raise it, so it is left out.
        auto step = opening->steps.begin();
        for (EventInstance const& p : list) {
          while (step->in_force) ++step;
          bool const placed_after = step->from_start && step->offset >= 0;
          ++step;
          if (!placed_after) tn.add_le(start_id, tn_interpreter_.get_id(p), zero);
        }
        continue;
      }
      for (EventInstance const& p : list) {
        unsigned p_id = StatePath::kNoId;
        if (in_view) p_id = *known++;
        if (p_id == StatePath::kNoId) p_id = tn_interpreter_.get_id(p);
        tn.add_le(start_id, p_id,
                  in_view && apart ? zero
                                   : separation_after_read(start.first, p.first, true, zero,
                                                           minus_epsilon, free_vars));
      }
    }
    return;
  }

  // After the newest effect on each fluent the start conditions read.
  for (Node* fluent : get_fluents(start.first, free_vars)) {
    for (StatePath const* q = state->path_.get(); q != nullptr; q = q->parent_ptr()) {
      EventInstance const before = q->event_instance();
      if (!before.first->is_effect_like()) continue;
      if (get_fluents(before.first, free_vars).count(fluent) == 0) continue;
      tn.add_le(tn_interpreter_, before, start, minus_epsilon);
      break;
    }
  }

  // The action's own pending instances, fluent by fluent: after the newest
  // effect touching it, and an effect also after the conditions read since
  // (an epsilon after them when reads are kept apart from writes: they are
  // of an earlier occurrence).
  T const& after_read = reads_apart_from_writes_ ? minus_epsilon : zero;
  if (own != nullptr) {
    for (EventInstance const& p : *own) {
      bool const pending_effect = p.first->is_effect_like();
      for (Node* fluent : get_fluents(p.first, free_vars)) {
        bool effect_met = false;
        for (StatePath const* q = state->path_.get(); q != nullptr; q = q->parent_ptr()) {
          EventInstance const before = q->event_instance();
          bool const touches = get_fluents(before.first, free_vars).count(fluent) != 0;
          if (!effect_met) {
            if (before.first->is_effect_like()) {
              if (!touches) continue;
              tn.add_le(tn_interpreter_, before, p, minus_epsilon);
              effect_met = true;
              continue;
            }
            if (!pending_effect) break;
            if (touches) tn.add_le(tn_interpreter_, before, p, after_read);
            continue;
          }
          if (!pending_effect) break;
          if (!before.first->is_effect_like() && touches) {
            tn.add_le(tn_interpreter_, before, p, after_read);
          }
        }
      }
    }
  }

  for (auto const& list : state->todo_) {
    for (EventInstance const& p : list) {
      if (!p.first->is_effect_like() || !interfere(start.first, p.first, free_vars)) continue;
      tn.add_le(tn_interpreter_, start, p,
                separation_after_read(start.first, p.first, true, zero, minus_epsilon,
                                      free_vars));
      break;
    }
  }
}

template double const& FtpPlanner::separation_after_read<double>(
    Event*, Event*, bool, double const&, double const&, model::ExpressionFreeVars&);

#define RIDAZ_FTP_TEMPORAL_CONSTRAINTS(T)                                                      \
  template void FtpPlanner::add_temporal_constraints<T>(SearchState<T>*, EventInstance,        \
                                                        model::ExpressionFreeVars&);           \
  template void FtpPlanner::add_temporal_constraints_in_action_opening<T>(                     \
      SearchState<T>*, EventInstance, model::ExpressionFreeVars&);                             \
  template void FtpPlanner::order_opening<T>(SearchState<T>*, EventInstance,                   \
                                             model::ExpressionFreeVars&, ExpansionView*,       \
                                             Opening const*)

RIDAZ_FTP_TEMPORAL_CONSTRAINTS(double);
RIDAZ_FTP_TEMPORAL_CONSTRAINTS(rational);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
