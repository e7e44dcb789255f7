#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridaz {

// The relaxed plan that supporters form back from some goal literals, kept
// in step with the supporters as they change instead of walked again from
// the goals: states costed one after the other change the supporters of a
// few predicates, while the plan spans many.
//
// A predicate is needed as often as it occurs among the goal literals and
// among the literals of the supporting disjuncts of needed predicates; an
// action is in the plan while it supports some needed predicate. Supports
// cost more than their literals, so the supporters form no cycle, and
// counts that agree with one another are those of the plan walked from the
// goals (the walk's marks stand for "needed").
//
// The supporters are read through a callable, supporter(p) giving the
// supporting disjunct of p or kNone. Between two settle() calls they may
// change at will, but every predicate whose supporter may differ from the
// one it had at the last settle() must be touch()ed.
class RelaxedPlanCounts {
 public:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  // Action k costs cost[k]; predicates are numbered below `predicates`.
  // Nothing is counted until count().
  void prepare(std::vector<double> cost, std::size_t predicates);

  // The disjuncts: d reads literals[first[d] .. first[d + 1]) and belongs
  // to action action[d]. Taken by count(), they must stay as they are until
  // the next one.
  struct Disjuncts {
    std::uint32_t const* first;
    std::uint32_t const* literals;
    std::uint32_t const* action;
  };

  // Whether the counts follow the supporters (since count(), with every
  // change touched).
  bool counted() const { return counted_; }
  // The supporters were replaced wholesale: count() again before settle().
  void forget() {
    counted_ = false;
    clear_touched();
  }

  // Counts from scratch the plan from goals[0 .. goal_count).
  template <class Supporter>
  void count(Disjuncts const& disjuncts, std::uint32_t const* goals, std::size_t goal_count,
             Supporter supporter);

  // The supporter of p may have changed since the last settle().
  void touch(std::uint32_t p) {
    if (!counted_ || touched_mark_[p] != 0) return;
    touched_mark_[p] = 1;
    touched_.push_back(p);
  }

  // Brings the counts to the supporters as they stand.
  template <class Supporter>
  void settle(Supporter supporter);

  // The summed costs of the plan's actions, each once. Costs are whole
  // numbers, so the sum is the same in whatever order it is taken.
  double cost() const { return total_; }

 private:
  void clear_touched();
  // Zeroes the counts: through the lists of what was counted since the last
  // time when they are complete (a plan is much smaller than the problem, and
  // a search that seldom walks counts after every run), else wholesale.
  void clear_counts();
  void note_needed(std::uint32_t p) {
    if (!listed_) return;
    needed_list_.push_back(p);
    // Past the problem's size the lists cost more than they save.
    if (needed_list_.size() > needed_.size()) listed_ = false;
  }
  // The disjunct's action joins the plan once more (its literals are needed
  // once more, when pending increments are drained), or once less.
  void take(std::uint32_t d);
  void drop(std::uint32_t d);
  // The predicate is needed once more; the first need passes on to its
  // supporter as it stands.
  template <class Supporter>
  void need(std::uint32_t p, Supporter& supporter) {
    if (needed_[p]++ != 0) return;
    note_needed(p);
    std::uint32_t const s = supporter(p);
    through_[p] = s;
    if (s != kNone) take(s);
  }
  // Increments first: a predicate that loses a need while it gains another
  // (a supporter traded for one sharing its literals) keeps what it needs
  // instead of dropping it and taking it again.
  template <class Supporter>
  void drain(Supporter supporter);

  Disjuncts disjuncts_{nullptr, nullptr, nullptr};
  std::vector<double> cost_;
  bool counted_ = false;
  double total_ = 0.0;
  // Per predicate: how many times it is needed, and the disjunct its needs
  // were passed on through (kNone while not needed or without supporter).
  std::vector<std::uint32_t> needed_;
  std::vector<std::uint32_t> through_;
  // Per action: how many needed predicates it supports.
  std::vector<std::uint32_t> uses_;
  // The disjuncts whose literals are owed an increment or a decrement.
  std::vector<std::uint32_t> raise_;
  std::vector<std::uint32_t> lower_;
  std::vector<std::uint32_t> touched_;
  std::vector<char> touched_mark_;
  // The predicates and actions whose counts rose from 0 since the last
  // count(), while listed_.
  bool listed_ = false;
  std::vector<std::uint32_t> needed_list_;
  std::vector<std::uint32_t> used_list_;
};

template <class Supporter>
void RelaxedPlanCounts::count(Disjuncts const& disjuncts, std::uint32_t const* goals,
                              std::size_t goal_count, Supporter supporter) {
  disjuncts_ = disjuncts;
  clear_counts();
  total_ = 0.0;
  clear_touched();
  for (std::size_t i = 0; i < goal_count; ++i) {
    need(goals[i], supporter);
  }
  drain(supporter);
  counted_ = true;
}

template <class Supporter>
void RelaxedPlanCounts::settle(Supporter supporter) {
  // What a touched predicate passes on moves to its new supporter; one not
  // needed passes on nothing, and takes its supporter as it stands once it
  // is needed again.
  for (std::uint32_t const p : touched_) {
    touched_mark_[p] = 0;
    if (needed_[p] == 0) continue;
    std::uint32_t const before = through_[p];
    std::uint32_t const after = supporter(p);
    if (after == before) continue;
    through_[p] = after;
    if (after != kNone) take(after);
    if (before != kNone) drop(before);
  }
  touched_.clear();
  drain(supporter);
}

template <class Supporter>
void RelaxedPlanCounts::drain(Supporter supporter) {
  std::uint32_t const* const first = disjuncts_.first;
  std::uint32_t const* const literals = disjuncts_.literals;
  std::uint32_t* const needed = needed_.data();
  std::uint32_t* const through = through_.data();
  while (!raise_.empty()) {
    std::uint32_t const d = raise_.back();
    raise_.pop_back();
    for (std::uint32_t i = first[d]; i < first[d + 1]; ++i) need(literals[i], supporter);
  }
  while (!lower_.empty()) {
    std::uint32_t const d = lower_.back();
    lower_.pop_back();
    for (std::uint32_t i = first[d]; i < first[d + 1]; ++i) {
      std::uint32_t const q = literals[i];
      if (--needed[q] != 0) continue;
      std::uint32_t const s = through[q];
      through[q] = kNone;
      if (s != kNone) drop(s);
    }
  }
}

inline void RelaxedPlanCounts::take(std::uint32_t d) {
  std::uint32_t const k = disjuncts_.action[d];
  if (uses_[k]++ == 0) {
    total_ += cost_[k];
    if (listed_) {
      used_list_.push_back(k);
      if (used_list_.size() > uses_.size()) listed_ = false;
    }
  }
  raise_.push_back(d);
}

inline void RelaxedPlanCounts::drop(std::uint32_t d) {
  std::uint32_t const k = disjuncts_.action[d];
  if (--uses_[k] == 0) total_ -= cost_[k];
  lower_.push_back(d);
}

}  // namespace ridaz
