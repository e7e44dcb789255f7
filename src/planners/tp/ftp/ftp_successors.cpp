// The three moves from a search state: applying the first pending instance
// of a todo list, opening an action, and opening a set of actions that do
// not interfere together with the effects due at their start. Each works on
// a fresh copy; every state made here that is not handed back is released
// here, also when an exception passes.

#include <algorithm>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/state_operations.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

template <class T>
using Owned = std::unique_ptr<SearchState<T>>;

// A successor made only to be valued changes its parent's network, recorded,
// instead of a copy of every point; this puts the network back as it was
// when it goes, also when an exception passes.
template <class T>
class BorrowedNetwork {
 public:
  using Network = typename SearchState<T>::Network;
  BorrowedNetwork() = default;
  BorrowedNetwork(BorrowedNetwork const&) = delete;
  BorrowedNetwork& operator=(BorrowedNetwork const&) = delete;
  ~BorrowedNetwork() {
    if (tn_ != nullptr) tn_->undo();
  }

  // Starts recording the changes of `tn`, which must outlive this.
  typename Network::Journal const& record(Network& tn) {
    // One journal per thread: its storage is reused from one successor to
    // the next, and successors are valued one at a time.
    thread_local typename Network::Journal journal;
    tn.record(journal);
    tn_ = &tn;
    return journal;
  }

 private:
  Network* tn_ = nullptr;
};

// Runs `f` when the scope ends, also when an exception passes.
template <class F>
class AtExit {
 public:
  explicit AtExit(F f) : f_(std::move(f)) {}
  AtExit(AtExit const&) = delete;
  AtExit& operator=(AtExit const&) = delete;
  ~AtExit() { f_(); }

 private:
  F f_;
};

}  // namespace

template <class T>
bool FtpPlanner::past_the_goals(SearchState<T> const& state) const {
  if (!effects_at_plan_end_ || !state.active_conditions_.empty() || state.todo_.size() > 1) {
    return false;
  }
  for (auto const& list : state.todo_) {
    for (EventInstance const& entry : list) {
      Event const* e = entry.first;
      if (e->kind() != EFFECT || e->action_ptr() != nullptr || e->time().from_start ||
          e->time().offset != rational(0)) {
        return false;
      }
    }
  }
  return true;
}

template <class T>
bool FtpPlanner::evaluate_successor(std::unique_ptr<SearchState<T>>& state) {
  if (past_the_goals(*state)) {
    // Nothing left to reach costs nothing.
    double const g = state->g();
    if (heuristics_.empty()) state->set_f(g, 0);
    for (std::size_t i = 0; i < heuristics_.size(); ++i) {
      state->set_f(heuristics_[i] ? (1.0 - heuristics_[i]->weight()) * g : g, i);
    }
    return true;
  }
  // On a dead end the heuristics have destroyed the state themselves.
  if (set_heuristics(state.get())) return true;
  state.release();
  return false;
}

template <class T>
SearchState<T>* FtpPlanner::get_new_state(SearchState<T>* state, EventInstance event_instance,
                                          model::ExpressionFreeVars& free_vars, bool evaluate) {
  Event* const e = event_instance.first;
  Owned<T> next(check_and_apply(new SearchState<T>(*state, e), e));
  if (!next) return nullptr;
  add_temporal_constraints(next.get(), event_instance, free_vars);
  if (!next->tn_->consistent) return nullptr;
  next->add_to_path(event_instance, tn_interpreter_.get_id(event_instance));
  next->set_g(state->g() + 1);
  if (evaluate && !evaluate_successor(next)) return nullptr;

  if (option_simultaneity()) {
    // Only the first list of the same action (or of the plan) may follow at
    // the same instant.
    for (auto const& list : next->todo_) {
      if (list.empty() || list.front().first->action_ptr() != e->action_ptr()) continue;
      EventInstance const follower = list.front();
      if (follower.first->time().node != e->time().node) break;
      return get_new_state(next.get(), follower, free_vars, evaluate);
    }
  }
  return next.release();
}

SearchState<double>* FtpPlanner::valued_successor(SearchState<double>* state,
                                                   EventInstance event_instance,
                                                   model::ExpressionFreeVars& free_vars) {
  // With simultaneity the successor may go on to be copied itself.
  if (option_simultaneity()) return get_new_state(state, event_instance, free_vars, true);
  Event* const e = event_instance.first;
  BorrowedNetwork<double> borrowed;
  Owned<double> next(sharing_copy(*state, e));
  // Still held when its making stops short, it becomes the spare.
  AtExit const spare([&] { recycle(next); });
  borrowed.record(*next->tn_);
  if (!apply_event(*next, e)) return nullptr;
  add_temporal_constraints(next.get(), event_instance, free_vars);
  if (!next->tn_->consistent) return nullptr;
  next->add_to_path(event_instance, tn_interpreter_.get_id(event_instance), spare_path_);
  next->set_g(state->g() + 1);
  if (!evaluate_successor(next)) return nullptr;
  return next.release();
}

SearchState<double>* FtpPlanner::sharing_copy(SearchState<double>& parent, Event* applied) {
  using Sharing = SearchState<double>::SharingNetwork;
  if (!spare_state_) {
    return applied != nullptr ? new SearchState<double>(parent, applied, Sharing{})
                              : new SearchState<double>(parent, Sharing{});
  }
  Owned<double> made(std::move(spare_state_));
  if (applied != nullptr) {
    made->assign(parent, applied, Sharing{});
  } else {
    made->assign(parent, Sharing{});
  }
  return made.release();
}

void FtpPlanner::recycle(std::unique_ptr<SearchState<double>>& state) noexcept {
  if (!state) return;
  // A node held elsewhere (by a heuristic's table, say) is left to them.
  if (!spare_path_ && state->path_.use_count() == 1) {
    spare_path_ = std::move(state->path_);
    spare_path_->drop_parent();
  }
  state->let_go_shared();
  if (!spare_state_) {
    spare_state_ = std::move(state);
  } else {
    state.reset();
  }
}

FtpPlanner::ExpansionView::ExpansionView(FtpPlanner& p, SearchState<double> const* s)
    : planner(p),
      state(s),
      open(std::move(p.view_lists_.open)),
      effects(std::move(p.view_lists_.effects)),
      shared_potentials(std::move(p.view_lists_.shared_potentials)),
      pending_ids(std::move(p.view_lists_.pending_ids)) {
  open.clear();
  effects.clear();
  shared_potentials.clear();
  pending_ids.clear();
  for (auto const& list : s->todo_) {
    for (EventInstance const& entry : list) {
      model::ActionImpl const* owner = entry.first->action_ptr();
      if (owner == nullptr) continue;
      open.push_back(owner);
      break;
    }
  }
  for (auto const& point : s->tn_->potentials) {
    if (planner.effect_like_id(point.first)) effects.emplace_back(point.second, point.first);
  }
  std::sort(effects.begin(), effects.end());
  for (auto const& list : s->todo_) {
    for (EventInstance const& entry : list) {
      pending_ids.push_back(planner.tn_interpreter_.find_id(entry).value_or(StatePath::kNoId));
    }
  }
  for (std::size_t i = 1; i < effects.size(); ++i) {
    if (effects[i].first != effects[i - 1].first) continue;
    if (shared_potentials.empty() || shared_potentials.back() != effects[i].first) {
      shared_potentials.push_back(effects[i].first);
    }
  }
}

FtpPlanner::ExpansionView::~ExpansionView() {
  planner.view_lists_.open = std::move(open);
  planner.view_lists_.effects = std::move(effects);
  planner.view_lists_.shared_potentials = std::move(shared_potentials);
  planner.view_lists_.pending_ids = std::move(pending_ids);
}

ExpressionEvaluator& FtpPlanner::ExpansionView::evaluator() {
  if (!evaluator_) {
    evaluator_.reset(new ExpressionEvaluator(planner.env, planner.interpretation_, *state));
  }
  return *evaluator_;
}

FtpPlanner::StartTest const* FtpPlanner::start_test_of(model::ActionImpl const& action) {
  auto found = start_tests_.find(&action);
  if (found != start_tests_.end()) return &found->second;
  std::vector<Node*> const* conditions = start_conditions_of(action);
  if (conditions == nullptr) return nullptr;
  return &start_tests_.emplace(&action, make_start_test(*conditions)).first->second;
}

FtpPlanner::StartTest FtpPlanner::make_start_test(std::vector<Node*> const& conditions) const {
  model::ExpressionFactory& f = env.expression_factory;
  StartTest test;
  test.conditions = conditions;
  std::vector<Node*> pending(conditions.rbegin(), conditions.rend());
  auto slot_of = [&](Node* reference, unsigned long& slot) {
    if (!f.is_fluent_reference(reference)) return false;
    auto at = interpretation_.find(reference);
    if (at == interpretation_.end()) return false;
    slot = at->second;
    return true;
  };
  auto exact = [&](Node* value) { return f.is_boolean_constant(value) || f.is_instance_reference(value); };
  while (!pending.empty()) {
    Node* c = pending.back();
    pending.pop_back();
    unsigned long slot = 0;
    if (f.is_and(c)) {
      for (std::size_t i = c->num_children; i-- > 0;) pending.push_back(c->child(i));
    } else if (f.is_boolean_constant(c)) {
      if (!f.get_boolean_constant(c)) test.never = true;
    } else if (slot_of(c, slot)) {
      test.literals.emplace_back(slot, f.make_boolean_constant(true));
    } else if (f.is_not(c) && slot_of(c->child(0), slot)) {
      test.literals.emplace_back(slot, f.make_boolean_constant(false));
    } else if (f.is_equals(c) && slot_of(c->child(0), slot) && exact(c->child(1))) {
      test.literals.emplace_back(slot, c->child(1));
    } else if (f.is_equals(c) && slot_of(c->child(1), slot) && exact(c->child(0))) {
      test.literals.emplace_back(slot, c->child(0));
    } else {
      test.rest.push_back(c);
    }
  }
  return test;
}

template <class T>
SearchState<T>* FtpPlanner::get_new_state(SearchState<T>* state,
                                          std::shared_ptr<model::ActionImpl> action,
                                          model::ExpressionFreeVars& free_vars, bool evaluate) {
  StartTest const* known = start_test_of(*action);
  if (known != nullptr) return open_action(state, action, *known, free_vars, evaluate, nullptr);
  // An action the planner did not build its events for.
  StartTest const test = make_start_test(compute_start_conditions(*action));
  return open_action(state, action, test, free_vars, evaluate, nullptr);
}

template <class T>
SearchState<T>* FtpPlanner::open_action(SearchState<T>* state,
                                        std::shared_ptr<model::ActionImpl> const& action,
                                        StartTest const& start_test,
                                        model::ExpressionFreeVars& free_vars, bool evaluate,
                                        ExpansionView* view) {
  model::ActionImpl const* const a = action.get();
  if (start_test.never) return nullptr;
  bool const expanded = view != nullptr &&
                        static_cast<void const*>(view->state) == static_cast<void const*>(state);
  if (expanded) {
    for (model::ActionImpl const* open : view->open) {
      if (open == a) return nullptr;  // still open
    }
  } else {
    for (auto const& list : state->todo_) {
      for (EventInstance const& entry : list) {
        model::ActionImpl const* owner = entry.first->action_ptr();
        if (owner == nullptr) continue;
        if (owner == a) return nullptr;  // still open
        break;
      }
    }
  }
  {
    // The expansion's evaluator serves every opening tried from it; any
    // other state gets one only when a condition needs it.
    std::unique_ptr<ExpressionEvaluator> own;
    auto evaluator = [&]() -> ExpressionEvaluator& {
      if (expanded) return view->evaluator();
      if (!own) own.reset(new ExpressionEvaluator(env, interpretation_, *state));
      return *own;
    };
    // The row's place is read once rather than at every literal.
    SearchStateLayout const* const layout = state->layout();
    unsigned char const* const row = state->row().data();
    for (auto const& literal : start_test.literals) {
      Node* value =
          layout != nullptr ? layout->value(row, literal.first) : state->value(literal.first);
      // An unset value goes to the evaluator, which reports it.
      if (value == nullptr) {
        for (Node* condition : start_test.conditions) {
          if (!check(evaluator(), condition)) return nullptr;
        }
        break;
      }
      if (value != literal.second) return nullptr;
    }
    for (Node* condition : start_test.rest) {
      if (!check(evaluator(), condition)) return nullptr;
    }
  }

  Opening const* opening = start_test.opening;
  if (opening == nullptr) {
    opening = &opening_of(action, *state);
    start_test.opening = opening;
  }
  // Asked now, the numbering's slots arrive while the state is copied.
  prefetch_ids(*opening, *state);

  // A successor of an expansion is valued and let go (its queue entry keeps
  // the move), so it borrows its parent's network. With simultaneity the
  // successor goes on to be copied itself, so it gets its own network.
  BorrowedNetwork<T> borrowed;
  bool const borrowing = view != nullptr && evaluate && !option_simultaneity();
  // One that would only be found inconsistent is not made at all.
  if constexpr (std::is_same<T, double>::value) {
    if (borrowing && expanded && doomed_opening(*view, *opening, free_vars)) {
      number_opening(*state, *opening, *view);
      return nullptr;
    }
  }
  Owned<T> next;
  Owned<double>* recycled = nullptr;
  if constexpr (std::is_same<T, double>::value) {
    if (borrowing) {
      next.reset(sharing_copy(*state, nullptr));
      recycled = &next;
    }
  }
  if (!next) {
    next.reset(borrowing ? new SearchState<T>(*state, typename SearchState<T>::SharingNetwork{})
                         : new SearchState<T>(*state));
  }
  // A valued successor still held when its making stops short becomes the
  // spare.
  AtExit const spare([&] {
    if (recycled != nullptr) recycle(*recycled);
  });
  auto const* const journal = borrowing ? &borrowed.record(*next->tn_) : nullptr;
  std::size_t const lists_before = next->todo_.size();
  EventInstance const start = add_action(next.get(), *opening);
  if (opening->before_start != nullptr && next->tn_->consistent) {
    // The state gives this variant its duration: refused if no plan comes.
    met_before_start_ = opening->before_start;
    return nullptr;
  }
  // From the expanded state its first lists are the view's, copied.
  order_opening(next.get(), start, free_vars, expanded ? view : nullptr, opening);
  if (!next->tn_->consistent) return nullptr;
  bool const simultaneity = option_simultaneity();
  if (!simultaneity) {
    bool prune = false;
    if constexpr (std::is_same<T, double>::value) {
      prune = borrowing ? to_prune_opening(next.get(), *view, *journal, free_vars)
                        : to_prune_for_temporal_reason(next.get(), free_vars);
    } else {
      prune = to_prune_for_temporal_reason(next.get(), free_vars);
    }
    if (prune) return nullptr;
  }
  if constexpr (std::is_same<T, double>::value) {
    next->add_to_path(start, tn_interpreter_.get_id(start), spare_path_);
  } else {
    next->add_to_path(start, tn_interpreter_.get_id(start));
  }
  next->set_g(state->g() + 1);
  if (evaluate && !evaluate_successor(next)) return nullptr;

  if (option_simultaneity() && next->todo_.size() > lists_before) {
    EventInstance const first = next->todo_.back().front();
    Event const* p = first.first;
    // Where the event's interval begins, also for a closing event.
    Node* begins = p->kind() == SIMULATED_EFFECT ? p->time().node
                                                 : p->expression()->child(0)->child(0);
    if (model::is_start_point(env.expression_factory, begins)) {
      return get_new_state(next.get(), first, free_vars, evaluate);
    }
  }
  return next.release();
}

SearchState<double>* FtpPlanner::get_new_state(
    SearchState<double>* state, std::set<std::shared_ptr<model::ActionImpl>> const& actions,
    model::ExpressionFreeVars& free_vars, bool evaluate) {
  Owned<double> current;
  std::size_t left = actions.size();
  for (auto const& action : actions) {
    --left;
    SearchState<double>* from = current ? current.get() : state;
    Owned<double> next(get_new_state(from, action, free_vars, evaluate && left == 0));
    if (!next) return nullptr;
    current = std::move(next);
  }
  if (!current) return nullptr;

  // Effects due at the start: the start anchor, start + 0 or time 0 (the
  // time worked out when the event was built is that of its point).
  std::vector<EventInstance> due;
  for (auto const& list : current->todo_) {
    if (list.empty()) continue;
    Event* e = list.front().first;
    if (e->kind() != EFFECT) continue;
    EventTime const& t = e->time();
    if (t.from_start && t.offset == rational(0)) due.push_back(list.front());
  }
  for (std::size_t i = 0; i < due.size(); ++i) {
    Owned<double> next(
        get_new_state(current.get(), due[i], free_vars, evaluate && i + 1 == due.size()));
    if (!next) return nullptr;
    current = std::move(next);
  }
  return current.release();
}

#define RIDAZ_FTP_SUCCESSORS(T)                                                               \
  template SearchState<T>* FtpPlanner::get_new_state<T>(SearchState<T>*, EventInstance,       \
                                                        model::ExpressionFreeVars&, bool);    \
  template SearchState<T>* FtpPlanner::get_new_state<T>(                                      \
      SearchState<T>*, std::shared_ptr<model::ActionImpl>, model::ExpressionFreeVars&, bool); \
  template bool FtpPlanner::evaluate_successor<T>(std::unique_ptr<SearchState<T>>&);       \
  template bool FtpPlanner::past_the_goals<T>(SearchState<T> const&) const;                  \
  template SearchState<T>* FtpPlanner::open_action<T>(                                        \
      SearchState<T>*, std::shared_ptr<model::ActionImpl> const&, StartTest const&,            \
      model::ExpressionFreeVars&, bool, ExpansionView*)

RIDAZ_FTP_SUCCESSORS(double);
RIDAZ_FTP_SUCCESSORS(rational);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
