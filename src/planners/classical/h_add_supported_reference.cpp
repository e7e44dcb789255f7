// The supporters' run from a reference (see HAdd::SweptReference).
//
// Each predicate's label is its (cost, pass); a support's label is
// (action cost + summed literal costs, 1 + latest literal pass). That
// function only grows when a literal's label grows (costs first, passes
// break ties) and is always above every literal's label, since actions
// cost at least 1. So labels behave as costs in a shortest-path problem:
// seeds gained only lower labels, and they spread in order of cost; seeds
// lost only raise them, and the predicates left without a support of
// their label are found in order of cost and labelled again from what
// still supports them. The support kept is the least (label, disjunct);
// a predicate whose label stays may still change its supporter: when one
// at its label appears (offered as its literals are lowered), or when its
// supporter's literals rise (it is chosen again once the labels are known).

#include <algorithm>
#include <limits>

#include "planners/classical/h_add.hpp"

namespace ridaz {

namespace {

constexpr double kUncosted = std::numeric_limits<double>::infinity();
constexpr std::uint32_t kNoDisjunct = static_cast<std::uint32_t>(-1);
constexpr std::uint64_t kSeedSupport = kNoDisjunct;
// Beyond this many changed seeds a state is relaxed in full.
constexpr std::size_t kMaxSeedChanges = 32;
// Bits of a state mark below the state's number.
constexpr unsigned long kLacked = 1;
constexpr unsigned long kAdded = 2;
constexpr unsigned long kSeen = 4;
constexpr unsigned kMarkBits = 3;

// Over HAdd::SweptKey (private to the class).
template <class Key>
bool less(Key const& a, Key const& b) {
  return a.cost < b.cost || (a.cost == b.cost && a.support < b.support);
}

template <class Key>
bool same_label(Key const& a, Key const& b) {
  return a.cost == b.cost && (a.support >> 32) == (b.support >> 32);
}

}  // namespace

void HAdd::keep_swept_reference(SearchState const& state) {
  SweptReference& r = swept_reference_;
  std::size_t const n = predicates_.size();
  if (r.numbering != numbering_ || r.base_seeds.size() != n) {
    r.base_seeds.assign(n, kUncosted);
    r.base_ids.clear();
    swept_state_mark_.assign(n, 0);
    swept_step_mark_.assign(n, 0);
    swept_affected_.assign(n, 0);
    swept_stamp_ = 0;
    // The adders of each predicate, numbered anew with the predicates.
    prepare_reference_tables();
    r.goal_occurrence_begin.assign(n + 1, 0);
    for (std::uint32_t d = goal_first_disjunct_; d < goal_end_disjunct_; ++d) {
      for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
        ++r.goal_occurrence_begin[literals_[i] + 1];
      }
    }
    for (std::size_t p = 0; p < n; ++p) r.goal_occurrence_begin[p + 1] += r.goal_occurrence_begin[p];
    r.goal_occurrences.assign(r.goal_occurrence_begin[n], 0);
    std::vector<std::uint32_t> fill(r.goal_occurrence_begin.begin(), r.goal_occurrence_begin.end() - 1);
    for (std::uint32_t d = goal_first_disjunct_; d < goal_end_disjunct_; ++d) {
      for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
        r.goal_occurrences[fill[literals_[i]]++] = d - goal_first_disjunct_;
      }
    }
  }
  if (swept_logged_.size() != n) swept_logged_.assign(n, 0);
  swept_undo_.clear();
  swept_restore_due_ = false;
  r.goals_ready = false;
  r.numbering = numbering_;
  r.layout = state.layout();
  r.row = state.row();
  for (std::uint32_t const id : r.base_ids) r.base_seeds[id] = kUncosted;
  r.base_ids.clear();
  // As the run seeds them: the slots' seeds at 0, then the evaluations.
  for (std::uint32_t const id : slot_ids_) {
    if (id == kNone) continue;
    r.base_seeds[id] = 0.0;
    r.base_ids.push_back(id);
  }
  for (std::size_t i = 0; i < evaluated_ids_.size(); ++i) {
    std::uint32_t const id = evaluated_ids_[i];
    if (id == kNone) continue;
    r.base_seeds[id] = evaluated_costs_[i];
    r.base_ids.push_back(id);
  }
  r.off_common.clear();
  take_extra_flags(r.extra, r.off_common);
  r.off_common.erase(std::remove_if(r.off_common.begin(), r.off_common.end(),
                                    [&](std::uint32_t id) { return r.extra[id] == common_seed_[id]; }),
                     r.off_common.end());
  r.valid = true;
}

void HAdd::key_swept_tables() {
  std::size_t const n = predicates_.size();
  swept_keys_.resize(n);
  double const* const costs = costs_.data();
  std::uint64_t const* const supports = supports_.data();
  SweptKey* const keys = swept_keys_.data();
  for (std::size_t p = 0; p < n; ++p) {
    // Settled predicates are marked below 0; a common seed of a fresh run
    // keeps 0 and its support table entry may be stale.
    double const x = costs[p];
    keys[p] = x == 0.0 ? SweptKey{0.0, kSeedSupport} : SweptKey{x < 0.0 ? -x - 1.0 : x, supports[p]};
  }
  swept_keyed_ = true;
}

inline HAdd::SweptKey HAdd::swept_key(std::uint32_t p) const { return swept_keys_[p]; }

void HAdd::take_swept_goals() {
  SweptReference& r = swept_reference_;
  std::uint32_t const goals = goal_end_disjunct_ - goal_first_disjunct_;
  r.goal_sums.assign(goals, 0.0);
  r.goal_unreached.assign(goals, 0);
  for (std::uint32_t g = 0; g < goals; ++g) {
    std::uint32_t const d = goal_first_disjunct_ + g;
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      std::uint32_t const p = literals_[i];
      double const cost = swept_key(p).cost;
      if (cost == kUncosted) {
        ++r.goal_unreached[g];
      } else {
        r.goal_sums[g] += cost;
      }
    }
  }
  r.goals_ready = true;
}

inline void HAdd::set_swept_key(std::uint32_t p, SweptKey key) {
  SweptReference& r = swept_reference_;
  if (goal_literal_[p] && r.goals_ready) {
    double const before = swept_key(p).cost;
    double const after = key.cost;
    for (std::uint32_t i = r.goal_occurrence_begin[p]; i < r.goal_occurrence_begin[p + 1]; ++i) {
      std::uint32_t const g = r.goal_occurrences[i];
      if (before == kUncosted) {
        --r.goal_unreached[g];
      } else {
        r.goal_sums[g] -= before;
      }
      if (after == kUncosted) {
        ++r.goal_unreached[g];
      } else {
        r.goal_sums[g] += after;
      }
    }
  }
  swept_plan_.touch(p);
  if (swept_logging_ && swept_logged_[p] != swept_log_) {
    swept_logged_[p] = swept_log_;
    swept_undo_.push_back({p, swept_keys_[p]});
  }
  swept_keys_[p] = key;
}

void HAdd::restore_swept_reference() {
  SweptReference& r = swept_reference_;
  // Through the keys, for the goal tallies.
  for (SweptUndo const& undo : swept_undo_) set_swept_key(undo.id, undo.key);
  swept_undo_.clear();
  for (std::uint32_t const id : swept_flags_) r.extra[id] = !r.extra[id];
  r.off_common.erase(std::remove_if(r.off_common.begin(), r.off_common.end(),
                                    [&](std::uint32_t id) { return r.extra[id] == common_seed_[id]; }),
                     r.off_common.end());
}

inline double HAdd::swept_seed(std::uint32_t p) const {
  SweptReference const& r = swept_reference_;
  return r.extra[p] ? 0.0 : r.base_seeds[p];
}

inline bool HAdd::swept_offer(std::uint32_t d, SweptKey& key) const {
  double sum = 0.0;
  std::uint64_t pass = 0;
  for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
    SweptKey const literal = swept_key(literals_[i]);
    if (literal.cost == kUncosted) return false;
    sum += literal.cost;
    pass = std::max(pass, literal.support >> 32);
  }
  key.cost = actions_[costed_[disjunct_action_[d]].action].cost() + sum;
  key.support = (pass + 1) << 32 | d;
  return true;
}

HAdd::SweptKey HAdd::least_swept_support(std::uint32_t p, bool unaffected,
                                         unsigned long step) const {
  double const seed = swept_seed(p);
  SweptKey best{seed, kSeedSupport};
  for (std::uint32_t a = adders_begin_[p]; a < adders_begin_[p + 1]; ++a) {
    CostedAction const& adder = costed_[adders_[a]];
    for (std::uint32_t d = adder.first_disjunct; d < adder.end_disjunct; ++d) {
      if (unaffected) {
        bool hit = false;
        for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1] && !hit; ++i) {
          hit = swept_affected_[literals_[i]] == step;
        }
        if (hit) continue;
      }
      SweptKey key{};
      if (swept_offer(d, key) && less(key, best)) best = key;
    }
  }
  return best;
}

template <class Visit>
void HAdd::through_swept_offers(std::uint32_t p, Visit visit) {
  for (std::uint32_t i = occurrence_begin_[p]; i < occurrence_begin_[p + 1]; ++i) {
    std::uint32_t const d = occurrences_[i];
    if (d >= goal_first_disjunct_) continue;
    SweptKey key{};
    if (!swept_offer(d, key)) continue;
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(disjunct_action_[d]);
    for (std::uint32_t j = added.first; j < added.second; ++j) visit(added_pool_[j], key);
  }
}

bool HAdd::spread_swept(std::size_t& budget, unsigned long step) {
  while (!swept_queue_.empty()) {
    if (budget == 0) return false;
    --budget;
    std::pair<double, std::uint32_t> const top = swept_queue_.pop();
    std::uint32_t const p = top.second;
    if (swept_step_mark_[p] == step || swept_key(p).cost != top.first) continue;
    swept_step_mark_[p] = step;
    through_swept_offers(p, [&](std::uint32_t q, SweptKey const& key) {
      SweptKey const current = swept_key(q);
      if (!less(key, current)) return;
      set_swept_key(q, key);
      // A new supporter at the same label changes nothing beyond q.
      if (!same_label(key, current)) swept_queue_.push(key.cost, q);
    });
  }
  return true;
}

void HAdd::mark_swept_state() {
  unsigned long const stamp = ++swept_stamp_ << kMarkBits;
  swept_state_stamp_ = stamp;
  for (std::uint32_t const id : lacking_ids_) {
    if (id != kNone) swept_state_mark_[id] = stamp | kLacked;
  }
  for (std::uint32_t const id : added_ids_) {
    if (id == kNone) continue;
    unsigned long& mark = swept_state_mark_[id];
    mark = (mark & ~((1UL << kMarkBits) - 1)) == stamp ? mark | kAdded : stamp | kAdded;
  }
}

inline bool HAdd::swept_state_extra(std::uint32_t id) const {
  unsigned long const mark = swept_state_mark_[id];
  unsigned long const bits = (mark >> kMarkBits) << kMarkBits == swept_state_stamp_ ? mark : 0;
  return (bits & kAdded) != 0 || ((bits & kLacked) == 0 && common_seed_[id]);
}

bool HAdd::restoring_pays() const {
  // Each flag the last state moved away from the common seeds is one
  // change less from the tables before it when the state has it back at
  // the common seed, and one more when the state keeps it.
  long gain = 0;
  for (std::uint32_t const id : swept_flags_) {
    gain += swept_state_extra(id) == static_cast<bool>(common_seed_[id]) ? 1 : -1;
  }
  return gain > 0;
}

void HAdd::take_swept_changes() {
  SweptReference& r = swept_reference_;
  unsigned long const stamp = swept_state_stamp_;
  swept_changes_.clear();
  swept_moves_.clear();
  swept_flags_.clear();
  // Inlined in each loop: most ids change nothing, and a call per id would
  // cost more than the test itself. The mark is read once, for the seen
  // bit and the state's flag alike (swept_state_extra()).
  unsigned long* const marks = swept_state_mark_.data();
  char const* const common_seed = common_seed_.data();
  auto consider = [&](std::uint32_t id) __attribute__((always_inline)) {
    if (id == kNone) return;
    unsigned long const mark = marks[id];
    unsigned long const bits = (mark >> kMarkBits) << kMarkBits == stamp ? mark : 0;
    if ((bits & kSeen) != 0) return;
    marks[id] = (bits != 0 ? mark : stamp) | kSeen;
    bool const extra = (bits & kAdded) != 0 || ((bits & kLacked) == 0 && common_seed[id]);
    if (extra == static_cast<bool>(r.extra[id])) return;
    double const before = swept_seed(id);
    r.extra[id] = extra;
    double const after = swept_seed(id);
    bool const common = extra == static_cast<bool>(common_seed[id]);
    if (!common) swept_flags_.push_back(id);
    if (before != after) (common ? swept_changes_ : swept_moves_).push_back({id, before, after});
  };
  for (std::uint32_t const id : r.off_common) consider(id);
  for (std::uint32_t const id : lacking_ids_) consider(id);
  for (std::uint32_t const id : added_ids_) consider(id);
  r.off_common.clear();
  for (std::vector<std::uint32_t> const* ids : {&lacking_ids_, &added_ids_}) {
    for (std::uint32_t const id : *ids) {
      if (id == kNone || r.extra[id] == common_seed_[id]) continue;
      // Once each: the seen bit is cleared on the first.
      unsigned long& mark = swept_state_mark_[id];
      if ((mark & kSeen) == 0) continue;
      mark &= ~kSeen;
      r.off_common.push_back(id);
    }
  }
}

bool HAdd::walk_swept_changes(std::vector<SweptChange> const& changes, std::size_t& budget) {
  // A step number for what the gains settle, what the losses decide and
  // affect, and what the relabelling settles.
  swept_stamp_ += 3;
  unsigned long const lowering = swept_stamp_ - 2;
  unsigned long const raising = swept_stamp_ - 1;
  unsigned long const relabelling = swept_stamp_;
  swept_queue_.clear();
  for (SweptChange const& change : changes) {
    if (change.after >= change.before) continue;
    SweptKey const key{change.after, kSeedSupport};
    if (less(key, swept_key(change.id))) {
      set_swept_key(change.id, key);
      swept_queue_.push(key.cost, change.id);
    }
  }
  if (!spread_swept(budget, lowering)) return false;

  // The predicates whose label may rise, in order of cost: a support's
  // label is above its literals', so theirs are decided first.
  swept_raised_.clear();
  swept_resupport_.clear();
  for (SweptChange const& change : changes) {
    if (change.after <= change.before) continue;
    swept_queue_.push(swept_key(change.id).cost, change.id);
  }
  while (!swept_queue_.empty()) {
    if (budget == 0) return false;
    --budget;
    std::uint32_t const p = swept_queue_.pop().second;
    if (swept_step_mark_[p] == raising) continue;
    swept_step_mark_[p] = raising;
    SweptKey const current = swept_key(p);
    // Most often the supporter stands (its seed, or no literal of its
    // disjunct rose): label and supporter stay.
    auto const d = static_cast<std::uint32_t>(current.support);
    if (d == kNoDisjunct) {
      if (swept_seed(p) == current.cost) continue;
    } else {
      bool stands = true;
      for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1] && stands; ++i) {
        stands = swept_affected_[literals_[i]] != raising;
      }
      if (stands) continue;
    }
    if (same_label(least_swept_support(p, true, raising), current)) {
      // Another supporter keeps the label: the least one is chosen once
      // the labels are known.
      if (d != kNoDisjunct) swept_resupport_.push_back(p);
      continue;
    }
    swept_affected_[p] = raising;
    swept_raised_.push_back(p);
    through_swept_offers(p, [&](std::uint32_t q, SweptKey const& key) {
      if (swept_step_mark_[q] == raising) return;
      SweptKey const label = swept_key(q);
      if (same_label(key, label)) swept_queue_.push(label.cost, q);
    });
  }
  // The risen predicates labelled again from what supports them now, and
  // spread.
  for (std::uint32_t const p : swept_raised_) set_swept_key(p, {kUncosted, kSeedSupport});
  for (std::uint32_t const p : swept_raised_) {
    SweptKey const best = least_swept_support(p, false, raising);
    if (best.cost == kUncosted) continue;
    set_swept_key(p, best);
    swept_queue_.push(best.cost, p);
  }
  if (!spread_swept(budget, relabelling)) return false;
  for (std::uint32_t const p : swept_resupport_) {
    if (swept_affected_[p] == raising) continue;
    set_swept_key(p, least_swept_support(p, false, raising));
  }
  return true;
}

bool HAdd::supported_from_reference(SearchState const& state,
                                    std::pair<std::uint32_t, double>& result) {
  SweptReference& r = swept_reference_;
  if (!r.valid || r.numbering != numbering_ || r.layout != state.layout() || r.row != state.row()) {
    return false;
  }
  mark_swept_state();
  // Siblings differ from their parent in the action each opens: from the
  // tables before the last state's moves, a state is one action away
  // instead of two. A state that keeps those moves (a child of the last
  // state) is walked from the last state's tables, which are then kept.
  if (swept_restore_due_) {
    swept_restore_due_ = false;
    if (restoring_pays()) {
      restore_swept_reference();
      ++swept_restores_;
    }
  }
  take_swept_changes();
  // From here the reference's flags are the state's: a walk given up
  // leaves the tables to a fresh run.
  r.valid = false;
  if (swept_changes_.size() + swept_moves_.size() > kMaxSeedChanges) return false;
  ++r.stats.tried;
  // The run kept stopped at the goals: it settles the rest first.
  if (supported_unfinished_) settle_supported(true, false);
  if (!swept_keyed_) key_swept_tables();
  if (!r.goals_ready) take_swept_goals();
  std::size_t budget = std::max<std::size_t>(64, predicates_.size() / 4);
  // The changes back to the common seeds first, for good, under the flags
  // they leave; then the others, logged.
  for (std::uint32_t const id : swept_flags_) r.extra[id] = !r.extra[id];
  bool walked = walk_swept_changes(swept_changes_, budget);
  for (std::uint32_t const id : swept_flags_) r.extra[id] = !r.extra[id];
  if (walked) {
    swept_undo_.clear();
    ++swept_log_;
    swept_logging_ = true;
    walked = walk_swept_changes(swept_moves_, budget);
    swept_logging_ = false;
  }
  if (!walked) {
    ++r.stats.given_up;
    if (r.stats.tried >= 32 && r.stats.given_up * 2 > r.stats.tried) r.stats.off = true;
    return false;
  }
  swept_restore_due_ = true;
  r.valid = true;
  ++r.stats.used;
  // As the run picks: the first cheapest goal disjunct with every literal
  // reached.
  std::uint32_t best = 0;
  double best_cost = goal_first_disjunct_ == goal_end_disjunct_ ? 0.0 : -1.0;
  for (std::uint32_t g = 0; g < r.goal_sums.size(); ++g) {
    if (r.goal_unreached[g] != 0) continue;
    if (best_cost == -1.0 || r.goal_sums[g] < best_cost) {
      best = g;
      best_cost = r.goal_sums[g];
    }
  }
  result = {best, best_cost};
  return true;
}

}  // namespace ridaz
