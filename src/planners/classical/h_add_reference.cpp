// The additive relaxation costed from a reference run (see HAdd::Reference):
// a state with the reference's values differs from it only in a few extra
// seeds, and the least costs are brought from the reference's to the
// state's in two steps. Seeds the state adds can only lower costs: they
// spread first, in order of cost. Seeds it lacks can only raise costs: the
// predicates then left without a cheapest support are found in order of
// cost and costed again from what still supports them. Every action costs
// a whole number of at least 1, so a cheapest support always costs less
// than what it supports, and the sums, of whole numbers, are exact in any
// order.

#include <algorithm>
#include <limits>

#include "planners/classical/h_add.hpp"

namespace ridaz {

namespace {

constexpr double kUncosted = std::numeric_limits<double>::infinity();
// Beyond this many changed seeds a state is relaxed in full (and becomes
// the reference): the walk from the reference would not be cheaper.
constexpr std::size_t kMaxSeedChanges = 32;

}  // namespace

void HAdd::prepare_reference_tables() {
  std::size_t const n = predicates_.size();
  adders_begin_.assign(n + 1, 0);
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(k);
    for (std::uint32_t i = added.first; i < added.second; ++i) ++adders_begin_[added_pool_[i] + 1];
  }
  for (std::size_t p = 0; p < n; ++p) adders_begin_[p + 1] += adders_begin_[p];
  adders_.assign(adders_begin_[n], 0);
  std::vector<std::uint32_t> fill(adders_begin_.begin(), adders_begin_.end() - 1);
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(k);
    for (std::uint32_t i = added.first; i < added.second; ++i) adders_[fill[added_pool_[i]]++] = k;
  }
  reference_adds_.assign(goal_first_disjunct_, {0, 0});
  for (std::uint32_t d = 0; d < goal_first_disjunct_; ++d) {
    reference_adds_[d] = added_range_[disjunct_action_[d]];
  }
  reference_overrides_.clear();
  reference_filtered_ = false;
  prepare_reference_filter();
  // Marks compare with run numbers that only grow, so zeros never match.
  lacked_mark_.assign(n, 0);
  added_mark_.assign(n, 0);
  seen_mark_.assign(n, 0);
  affected_mark_.assign(n, 0);
  settled_mark_.assign(n, 0);
  logged_mark_.assign(n, 0);
  tally_logged_.assign(goal_end_disjunct_, 0);
  changed_mark_.assign(n, 0);
  change_index_.assign(n, 0);
}

void HAdd::prepare_reference_filter() {
  // The filtered lists exist once a run has taken the common seeds as
  // settled under this numbering. In ordered_pool_ an action's filtered
  // list comes first, its whole list after it when that is longer.
  if (!common_usable_ || filtered_numbering_ != numbering_) return;
  reference_filtered_ = true;
  for (std::uint32_t d = 0; d < goal_first_disjunct_; ++d) {
    std::uint32_t const k = disjunct_action_[d];
    std::pair<std::uint32_t, std::uint32_t> const whole = whole_adds_[k];
    std::uint32_t const length = filtered_range_[k].second - filtered_range_[k].first;
    std::uint32_t const first =
        whole.second - whole.first == length ? whole.first : whole.first - length;
    reference_adds_[d] = {first, first + length};
  }
}

void HAdd::unfilter_lacked_seeds(std::vector<SeedChange> const& changes) {
  // Backwards: a disjunct overridden twice gets its first range back.
  for (auto it = reference_overrides_.rbegin(); it != reference_overrides_.rend(); ++it) {
    reference_adds_[it->first] = it->second;
  }
  reference_overrides_.clear();
  if (!reference_filtered_) return;
  Reference const& r = reference_;
  auto unfilter = [&](std::uint32_t id) {
    for (std::uint32_t i = common_adders_begin_[id]; i < common_adders_begin_[id + 1]; ++i) {
      std::uint32_t const k = common_adders_[i];
      for (std::uint32_t d = costed_[k].first_disjunct; d < costed_[k].end_disjunct; ++d) {
        reference_overrides_.emplace_back(d, reference_adds_[d]);
        reference_adds_[d] = whole_adds_[k];
      }
    }
  };
  for (std::uint32_t const id : r.extra_changes) {
    if (common_seed_[id] && !r.extra[id]) unfilter(id);
  }
  for (SeedChange const& change : changes) {
    if (common_seed_[change.id] && change.after != 0.0) unfilter(change.id);
  }
}

void HAdd::take_extra_flags(std::vector<char>& extra,
                            std::vector<std::uint32_t>& changed) const {
  extra.assign(common_seed_.begin(), common_seed_.end());
  for (std::uint32_t const id : lacking_ids_) {
    if (id == kNone) continue;
    extra[id] = 0;
    changed.push_back(id);
  }
  for (std::uint32_t const id : added_ids_) {
    if (id == kNone) continue;
    extra[id] = 1;
    changed.push_back(id);
  }
}

void HAdd::keep_reference(SearchState const& state) {
  Reference& r = reference_;
  if (r.numbering != numbering_ || adders_begin_.size() != predicates_.size() + 1) {
    prepare_reference_tables();
  }
  r.numbering = numbering_;
  r.layout = state.layout();
  r.row = state.row();
  // The run's scratch becomes the reference; the next run fills it anew.
  r.costs.swap(costs_);
  r.tallies.swap(tallies_);
  r.extra_changes.clear();
  take_extra_flags(r.extra, r.extra_changes);
  // The complete run settled every reached predicate: each tally holds the
  // summed costs of its reached literals, and the unreached ones unsettled.
  r.valid = true;
  r.settled_for_goals = settled_for_goals_;
  // A reference that later states hardly reuse costs its complete run.
  ++reference_stats_.kept;
  if (reference_stats_.kept >= 32 && reference_stats_.used < reference_stats_.kept) {
    reference_stats_.off = true;
  }
}

inline double HAdd::disjunct_cost(std::uint32_t d) const {
  Tally const& tally = reference_.tallies[d];
  if (tally.unsettled != 0) return kUncosted;
  return actions_[costed_[disjunct_action_[d]].action].cost() + tally.sum;
}

inline void HAdd::set_reference_cost(std::uint32_t p, double cost) {
  std::vector<double>& costs = reference_.costs;
  double const before = costs[p];
  for (std::uint32_t i = occurrence_begin_[p]; i < occurrence_begin_[p + 1]; ++i) {
    std::uint32_t const d = occurrences_[i];
    Tally& tally = reference_.tallies[d];
    if (tally_logged_[d] != reference_run_) {
      tally_logged_[d] = reference_run_;
      tally_undo_.emplace_back(d, tally);
    }
    if (before == kUncosted) {
      --tally.unsettled;
    } else {
      tally.sum -= before;
    }
    if (cost == kUncosted) {
      ++tally.unsettled;
    } else {
      tally.sum += cost;
    }
  }
  costs[p] = cost;
}

void HAdd::restore_reference() {
  for (auto const& changed : undo_) reference_.costs[changed.first] = changed.second;
  for (auto const& changed : tally_undo_) reference_.tallies[changed.first] = changed.second;
}

template <class Visit>
void HAdd::through_disjuncts_of(std::uint32_t p, Visit visit) {
  std::uint32_t const* const pool =
      reference_filtered_ ? ordered_pool_.data() : added_pool_.data();
  for (std::uint32_t i = occurrence_begin_[p]; i < occurrence_begin_[p + 1]; ++i) {
    std::uint32_t const d = occurrences_[i];
    if (d >= goal_first_disjunct_) continue;
    double const cost = disjunct_cost(d);
    if (cost == kUncosted) continue;
    std::pair<std::uint32_t, std::uint32_t> const added = reference_adds_[d];
    for (std::uint32_t j = added.first; j < added.second; ++j) visit(pool[j], cost);
  }
}

inline void HAdd::lower(std::uint32_t p, double cost) {
  std::vector<double>& costs = reference_.costs;
  if (logged_mark_[p] != reference_run_) {
    logged_mark_[p] = reference_run_;
    undo_.emplace_back(p, costs[p]);
  }
  set_reference_cost(p, cost);
  queue_.push(cost, p);
}

bool HAdd::spread(std::size_t& budget, unsigned long settled) {
  std::vector<double>& costs = reference_.costs;
  while (!queue_.empty()) {
    if (budget-- == 0) return false;
    std::pair<double, std::uint32_t> const top = queue_.pop();
    std::uint32_t const p = top.second;
    if (top.first != costs[p] || settled_mark_[p] == settled) continue;
    settled_mark_[p] = settled;
    through_disjuncts_of(p, [&](std::uint32_t q, double candidate) {
      if (candidate < costs[q]) lower(q, candidate);
    });
  }
  return true;
}

void HAdd::give_up_reference_run() {
  restore_reference();
  queue_.clear();
  ++reference_stats_.given_up;
  // Runs that mostly change too much for the walk cost more than they save.
  if (reference_stats_.tried >= 32 && reference_stats_.given_up * 2 > reference_stats_.tried) {
    reference_stats_.off = true;
  }
}

void HAdd::take_seed_changes(unsigned long state_run) {
  Reference const& r = reference_;
  seed_changes_.clear();
  auto consider = [&](std::uint32_t id) {
    if (id == kNone || seen_mark_[id] == state_run) return;
    seen_mark_[id] = state_run;
    bool const extra = added_mark_[id] == state_run ||
                       (lacked_mark_[id] != state_run && common_seed_[id]);
    double const base = r.base_seeds[id];
    double const before = r.extra[id] ? 0.0 : base;
    double const after = extra ? 0.0 : base;
    if (before == after) return;
    seed_changes_.push_back({id, before, after, extra == static_cast<bool>(common_seed_[id])});
  };
  for (std::uint32_t const id : r.extra_changes) consider(id);
  for (std::uint32_t const id : lacking_ids_) consider(id);
  for (std::uint32_t const id : added_ids_) consider(id);
}

bool HAdd::walk_seed_changes(std::vector<SeedChange> const& changes, std::size_t& budget) {
  Reference& r = reference_;
  std::vector<double>& costs = r.costs;
  // A number for the undo log and the seed marks, and one per step for
  // what each step settles.
  reference_run_ += 3;
  unsigned long const run = reference_run_;
  unsigned long const lowering = run - 2;
  unsigned long const raising = run - 1;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changed_mark_[changes[i].id] = run;
    change_index_[changes[i].id] = static_cast<std::uint32_t>(i);
  }
  undo_.clear();
  tally_undo_.clear();
  queue_.clear();
  unfilter_lacked_seeds(changes);
  // First the seeds gained, which only lower costs. Lost first, the
  // predicates that an action opened now gives at less would be raised
  // only to be lowered again, often below what they were.
  for (SeedChange const& change : changes) {
    if (change.after < costs[change.id]) lower(change.id, change.after);
  }
  if (!spread(budget, lowering)) return false;

  // The seed a predicate keeps once the lost seeds are undone.
  auto kept_seed = [&](std::uint32_t p) {
    if (changed_mark_[p] == run) return changes[change_index_[p]].after;
    return r.extra[p] ? 0.0 : r.base_seeds[p];
  };
  // Whether p keeps its cost without the lost seeds: by its own seed, or by
  // a disjunct of an adder at that cost whose literals all keep theirs.
  auto supported = [&](std::uint32_t p) {
    double const c = costs[p];
    if (kept_seed(p) == c) return true;
    for (std::uint32_t a = adders_begin_[p]; a < adders_begin_[p + 1]; ++a) {
      CostedAction const& adder = costed_[adders_[a]];
      for (std::uint32_t d = adder.first_disjunct; d < adder.end_disjunct; ++d) {
        if (disjunct_cost(d) != c) continue;
        bool keeps = true;
        for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1] && keeps; ++i) {
          keeps = affected_mark_[literals_[i]] != run;
        }
        if (keeps) return true;
      }
    }
    return false;
  };

  // The predicates whose cost rises, in order of their cost: a cheapest
  // support costs less than what it supports, so its literals are decided
  // first.
  affected_.clear();
  for (SeedChange const& change : changes) {
    if (change.after > change.before && costs[change.id] == change.before) {
      queue_.push(change.before, change.id);
    }
  }
  while (!queue_.empty()) {
    if (budget-- == 0) return false;
    std::pair<double, std::uint32_t> const top = queue_.pop();
    std::uint32_t const p = top.second;
    if (settled_mark_[p] == raising) continue;  // decided already
    settled_mark_[p] = raising;
    if (supported(p)) continue;
    affected_mark_[p] = run;
    affected_.push_back(p);
    through_disjuncts_of(p, [&](std::uint32_t q, double through) {
      if (costs[q] == through && settled_mark_[q] != raising) queue_.push(through, q);
    });
  }

  // The risen predicates are costed again from what supports them now,
  // and spread.
  for (std::uint32_t const p : affected_) {
    if (logged_mark_[p] != run) {
      logged_mark_[p] = run;
      undo_.emplace_back(p, costs[p]);
    }
    set_reference_cost(p, kUncosted);
  }
  for (std::uint32_t const p : affected_) {
    double best = kept_seed(p);
    for (std::uint32_t a = adders_begin_[p]; a < adders_begin_[p + 1]; ++a) {
      CostedAction const& adder = costed_[adders_[a]];
      for (std::uint32_t d = adder.first_disjunct; d < adder.end_disjunct; ++d) {
        best = std::min(best, disjunct_cost(d));
      }
    }
    if (best != kUncosted) lower(p, best);
  }
  return spread(budget, run);
}

bool HAdd::shares_reference_values(SearchState const& state) const {
  Reference const& r = reference_;
  return r.valid && r.numbering == numbering_ && r.layout == state.layout() && r.row == state.row();
}

bool HAdd::from_reference(SearchState const& state) const {
  return complete_runs(false) && shares_reference_values(state);
}

bool HAdd::run_from_reference(SearchState const& state, std::pair<std::uint32_t, double>& result) {
  Reference& r = reference_;
  if (!shares_reference_values(state)) return false;
  unsigned long const state_run = ++reference_run_;
  for (std::uint32_t const id : lacking_ids_) {
    if (id != kNone) lacked_mark_[id] = state_run;
  }
  for (std::uint32_t const id : added_ids_) {
    if (id != kNone) added_mark_[id] = state_run;
  }
  take_seed_changes(state_run);
  if (seed_changes_.size() > kMaxSeedChanges) return false;
  ++reference_stats_.tried;
  // The walk gives up beyond half the predicates the reference's own run
  // settled before its goals were: a full run would cost about that.
  std::size_t budget = std::max<std::size_t>(64, r.settled_for_goals / 2);

  // The reference's seeds that the state has at their common values go
  // back to them, for good: a reference often has an action open that its
  // siblings do not, and each of them would otherwise undo all that action
  // brings. The reference is then the part its states share.
  rebase_changes_.clear();
  for (SeedChange const& change : seed_changes_) {
    if (change.to_common) rebase_changes_.push_back(change);
  }
  if (!rebase_changes_.empty()) {
    if (!walk_seed_changes(rebase_changes_, budget)) {
      give_up_reference_run();
      return false;
    }
    undo_.clear();
    tally_undo_.clear();
    for (SeedChange const& change : rebase_changes_) r.extra[change.id] = common_seed_[change.id];
    auto const common = [&](std::uint32_t id) { return r.extra[id] == common_seed_[id]; };
    r.extra_changes.erase(std::remove_if(r.extra_changes.begin(), r.extra_changes.end(), common),
                          r.extra_changes.end());
    seed_changes_.erase(std::remove_if(seed_changes_.begin(), seed_changes_.end(),
                                       [](SeedChange const& change) { return change.to_common; }),
                        seed_changes_.end());
  }
  if (!walk_seed_changes(seed_changes_, budget)) {
    give_up_reference_run();
    return false;
  }
  ++reference_stats_.used;

  // As the ordered run picks: the first cheapest reached disjunct.
  std::uint32_t best = 0;
  double best_cost = goal_first_disjunct_ == goal_end_disjunct_ ? 0.0 : -1.0;
  for (std::uint32_t d = goal_first_disjunct_; d < goal_end_disjunct_; ++d) {
    Tally const& tally = r.tallies[d];
    if (tally.unsettled != 0) continue;
    if (best_cost == -1.0 || tally.sum < best_cost) {
      best = d - goal_first_disjunct_;
      best_cost = tally.sum;
    }
  }
  result = {best, best_cost};

  restore_reference();
  return true;
}

}  // namespace ridaz
