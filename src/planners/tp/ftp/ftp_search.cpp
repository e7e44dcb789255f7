// The FTP search: best first over one queue per heuristic, the queues taken
// in turn, until a goal state (nothing pending, no condition in force) is
// taken; its path becomes the plan.

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/walkers/free_vars.hpp"
#include "core/errors.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/tp/ftp/deferred_queue_set.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/ftp/opening_candidates.hpp"
#include "planners/tp/ftp/state_block_allocator.hpp"
#include "planners/tp/ftp/state_block_pool.hpp"
#include "plans/tn_node_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

using Shared = std::shared_ptr<SearchState<double>>;

// The closed set holds the states it keeps alive; hash and weak equality
// are those of the states.
struct SharedHasher {
  std::size_t operator()(Shared const& state) const { return SearchStateHasher()(state.get()); }
};
struct SharedEquality {
  bool operator()(Shared const& a, Shared const& b) const {
    return SearchStateEquality()(a.get(), b.get());
  }
};
using ClosedSet = std::unordered_set<Shared, SharedHasher, SharedEquality>;

// Everything one search owns; whatever is left when the search ends, by a
// plan, by exhaustion or by an exception, is released here.
struct SearchSpace {
  explicit SearchSpace(unsigned long n) : queues(n) {}

  DeferredQueueSet queues;
  ClosedSet closed;

  void drop_empty_queues() { queues.drop_empty_queues(); }
};

// A kept network is kept as its changes from its base when at most one
// point in this many changed; beyond that it is kept whole, as the base of
// its successors' networks. A network changes a few points per generation,
// so a base serves several. Of 2, 3 and 5, 2 kept the least memory: fewer
// networks kept whole outweigh the longer lists of changes.
constexpr std::size_t kDormantShare = 2;

// How many states with the same values and only the plan's end left are
// tried when the end's schedule may fail the replay.
constexpr unsigned kEndSchedules = 8;

}  // namespace

bool FtpPlanner::ends_with_plan_end_event(SearchState<double> const& state) const {
  if (state.todo_.size() != 1 || state.todo_.front().empty()) return false;
  Event const* e = state.todo_.front().front().first;
  if (e->action_ptr() != nullptr || e->expression() == nullptr) return false;
  model::ExpressionFactory& f = env.expression_factory;
  Node* interval = e->expression()->child(0);
  return f.is_point_interval(interval) && model::is_end_point(f, interval->child(0));
}

std::shared_ptr<Plan> FtpPlanner::solve() {
  // Each call replays its own plans: a refusal names the first of this one.
  replay_.reset();
  met_before_start_ = nullptr;
  std::shared_ptr<Plan> plan = TpPlanner::solve();
  if (!plan && replay_) replay_->refuse_rejected();
  if (!plan && met_before_start_ != nullptr) throw *met_before_start_;
  return plan;
}

std::shared_ptr<Plan> FtpPlanner::_solve(bool weak_equality) {
  bool const info = Log::reporting_level_ >= LogLevel::INFO;
  if (info) Log(LogLevel::INFO) << "Start FTP";
  SearchOptionsScope options(*this);

  // Declared before the space: the nodes of the search's networks come
  // back to this pool while the space is released.
  TNNodePoolScope<double> const node_pool;
  StateBlockPool::Scope const state_blocks;
  model::ExpressionFreeVars free_vars(env);
  SearchSpace space(heuristics_.empty() ? 1 : heuristics_.size());
  // Per number of plan-end events still pending: the values of the states
  // met with only those left. The rest of such a state's plan is fixed, but
  // two of them are alike only as far along that list: a state with the
  // goals read and an effect at the end still to come has the values of the
  // one before it.
  std::vector<std::unordered_set<ridaz::SearchState::Row, RowHash>> end_assignments;
  // With the plan's end tied to its last happening, two such states are
  // alike in their values only: their schedules may differ in whether one
  // passes the replay. A few of each are let through, which still bounds
  // the search.
  std::vector<std::unordered_map<ridaz::SearchState::Row, unsigned, RowHash>> end_schedules;
  // So too once the replay has rejected a plan: another with the same
  // values may pass it.
  bool schedules_counted = end_meets_timed_conditions_;
  // The actions to try at every expansion, in name order, each with its
  // start conditions at hand.
  struct ActionEntry {
    std::shared_ptr<model::ActionImpl> action;
    StartTest const* start_test;
    // The test's literal list, read first when the action is tried.
    void const* literals;
  };
  std::vector<ActionEntry> openable;
  openable.reserve(actions_.size());
  std::vector<StartTest> others;  // tests of actions without events, if any
  others.reserve(actions_.size());
  for (auto const& action : actions_) {
    StartTest const* test = start_test_of(*action);
    if (test == nullptr) {
      others.push_back(make_start_test(compute_start_conditions(*action)));
      test = &others.back();
    }
    openable.push_back(ActionEntry{action, test, test->literals.data()});
  }
  // Only the actions whose tests a state's values leave open are tried.
  std::unique_ptr<OpeningCandidates> candidates;
  std::vector<std::uint32_t> tried;
  if (option_diamond() < 0) {
    std::vector<std::vector<OpeningCandidates::Literal> const*> literals;
    std::vector<char> never;
    literals.reserve(openable.size());
    never.reserve(openable.size());
    for (ActionEntry const& entry : openable) {
      literals.push_back(&entry.start_test->literals);
      never.push_back(entry.start_test->never);
    }
    candidates.reset(new OpeningCandidates(literals, never));
  }

  SearchState<double>* root = initial_state<double>();
  if (root == nullptr) return nullptr;
  store_compactly(*root);
  {
    std::unique_ptr<SearchState<double>> owned(root);
    if (!set_heuristics(owned.get())) {
      owned.release();  // destroyed as a dead end
      return nullptr;
    }
    space.queues.push(Shared(std::move(owned)));
  }

  // The state of a taken entry: kept whole, or made again from its parent
  // by its move (unevaluated: its f values come from the entry). `base`:
  // the network the state is best kept against once it is expanded (see
  // SearchState::make_dormant), null for none.
  auto make_again = [&](DeferredEntry const& entry,
                        std::shared_ptr<SearchState<double>::Network const>& base) -> Shared {
    base.reset();
    if (entry.state) return entry.state;
    SearchState<double>* parent = entry.parent.get();
    base = parent->base_for_copies();
    SuccessorMove const& move = entry.move;
    SearchState<double>* made = nullptr;
    switch (move.kind) {
      case SuccessorMove::APPLY:
        made = get_new_state(parent, move.instance, free_vars, false);
        break;
      case SuccessorMove::OPEN:
        made = open_action(parent, openable[move.index].action, *openable[move.index].start_test,
                           free_vars, false, nullptr);
        break;
      case SuccessorMove::OPEN_SET:
        made = get_new_state(parent, openable_sets_[move.index], free_vars, false);
        break;
    }
    if (made == nullptr) throw InternalError("a queued successor could not be made again");
    // Its count is kept as long as the state: from the pool, as its parts.
    Shared state(made, std::default_delete<SearchState<double>>(),
                 StateBlockAllocator<SearchState<double>>());
    for (std::size_t k = 0; k < entry.f_.size(); ++k) state->set_f(entry.f_[k], k);
    return state;
  };

  DeferredEntry taken;  // reused by every take
  std::shared_ptr<SearchState<double>::Network const> base;
  unsigned long expanded = 0;
  double depth_sum = 0;
  auto period_start = std::chrono::steady_clock::now();
  while (!space.queues.empty()) {
    std::size_t const i = expanded % space.queues.size();
    Shared s;
    if (!space.queues.take(i, taken)) continue;
    s = make_again(taken, base);
    // The parent goes as soon as nothing else needs it.
    taken.state.reset();
    taken.parent.reset();

    if (ends_with_plan_end_event(*s)) {
      std::size_t const left = s->todo_.front().size();
      bool seen;
      if (schedules_counted) {
        if (end_schedules.size() <= left) end_schedules.resize(left + 1);
        seen = ++end_schedules[left][s->row()] > kEndSchedules;
      } else {
        if (end_assignments.size() <= left) end_assignments.resize(left + 1);
        seen = !end_assignments[left].insert(s->row()).second;
      }
      if (seen) {
        s.reset();
        space.drop_empty_queues();
        continue;
      }
    }
    if (weak_equality && space.closed.count(s) != 0) {
      s.reset();
      space.drop_empty_queues();
      continue;
    }

    ++expanded;
    depth_sum += s->g();
    if (expanded % 1000 == 0) {
      auto const now = std::chrono::steady_clock::now();
      if (info) {
        long const ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - period_start).count();
        Log(LogLevel::INFO) << "Avg depth: " << depth_sum / 1000.0
                            << ", Open size: " << space.queues[i].size()
                            << ", States expanded: " << expanded
                            << ", Speed: " << 1000.0 / (static_cast<double>(ms) / 1000.0)
                            << " states/s";
      }
      period_start = now;
      depth_sum = 0;
    }

    if (s->todo_.empty() && s->active_conditions_.empty()) {
      if (info) {
        Log(LogLevel::INFO) << "Final depth: " << s->g() << ", Open size: "
                            << space.queues[i].size() << ", States expanded: " << expanded;
      }
      expansions_ = expanded;
      std::shared_ptr<Plan> plan = build_plan(s.get());
      if (plan) return plan;
      // A plan the replay rejects: the search goes on past this state.
      schedules_counted = true;
    }

    // Each successor is made and evaluated, queued as its move, and let go
    // (kept as the spare for the next one).
    auto queue = [&](SearchState<double>* made, SuccessorMove const& move) {
      std::unique_ptr<SearchState<double>> t(made);
      if (t) space.queues.push(*t, s, move);
      recycle(t);
    };
    for (auto const& list : s->todo_) {
      if (list.empty()) continue;
      queue(valued_successor(s.get(), list.front(), free_vars),
            SuccessorMove{SuccessorMove::APPLY, list.front(), 0});
    }
    if (option_diamond() < 0) {
      ExpansionView view(*this, s.get());
      SearchState<double> const& values = *s;
      // The row's place is read once rather than at every slot.
      SearchStateLayout const* const layout = values.layout();
      unsigned char const* const row = values.row().data();
      candidates->collect(
          [&](unsigned long slot) {
            return layout != nullptr ? layout->value(row, slot) : values.value(slot);
          },
          tried);
      for (std::size_t j = 0; j < tried.size(); ++j) {
        // A try reads the action's test and its literals first, and many
        // tries stop there; with many actions these are rarely in cache,
        // so the next one's are asked for while this one is tried.
        if (j + 1 < tried.size()) {
          ActionEntry const& next = openable[tried[j + 1]];
          __builtin_prefetch(next.start_test);
          __builtin_prefetch(reinterpret_cast<char const*>(next.start_test + 1) - 1);
          __builtin_prefetch(next.literals);
        }
        std::uint32_t const k = tried[j];
        ActionEntry const& entry = openable[k];
        queue(open_action(s.get(), entry.action, *entry.start_test, free_vars, true, &view),
              SuccessorMove{SuccessorMove::OPEN, {}, k});
      }
    } else {
      for (std::size_t k = 0; k < openable_sets_.size(); ++k) {
        queue(get_new_state(s.get(), openable_sets_[k], free_vars, true),
              SuccessorMove{SuccessorMove::OPEN_SET, {}, k});
      }
    }

    if (weak_equality) space.closed.insert(s);
    // Kept for its waiting successors (or the closed set) and only copied
    // from now on: its network is kept as its changes from its base when
    // they are few, else whole, as the base of its successors' networks.
    if (s.use_count() > 1 && base) {
      s->make_dormant(std::move(base), s->tn_->potentials.size() / kDormantShare);
    }
    base.reset();
    space.drop_empty_queues();
  }
  expansions_ = expanded;
  return nullptr;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
