// The relaxation with supporters (FF) in one sweep in order of cost
// instead of passes (see HAdd::SupportTally).
//
// Why the supporters are the passes' ones: with whole costs the passes'
// sums are exact, a predicate's cost after pass t is the least over the
// supports whose literals all have their least cost after pass t - 1, and
// an action no improved predicate scheduled cannot improve anything. So a
// predicate p reaches its least cost c(p) in pass P(p) = 1 + min over its
// cheapest supports (action, disjunct) of the latest P among the
// disjunct's literals. In that pass, the actions read the costs after pass
// P(p) - 1: an action reaches c(p) exactly when one of its cheapest
// supports has every literal at its least cost by then, and its first
// cheapest disjunct is the first such one. The first action doing so in
// pass order keeps p (later ones only tie). Hence the least
// (cost, pass, disjunct) among the supports offered, whatever their order.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "planners/classical/h_add.hpp"

namespace ridaz {

namespace {

constexpr double kUncosted = std::numeric_limits<double>::infinity();
constexpr std::uint32_t kTrue = 0;
constexpr std::uint32_t kNoDisjunct = static_cast<std::uint32_t>(-1);
// A seed's support: pass 0, which no action's support ties.
constexpr std::uint64_t kSeedSupport = kNoDisjunct;

}  // namespace

void HAdd::prepare_supported() {
  supported_numbering_ = numbering_;
  std::size_t const n = predicates_.size();
  supported_exact_ = ordered_exact_;
  for (std::uint32_t k = 0; k < costed_.size() && supported_exact_; ++k) {
    CostedAction const& c = costed_[k];
    double const cost = actions_[c.action].cost();
    if (!(cost >= 1.0) || cost != static_cast<double>(static_cast<long long>(cost))) {
      supported_exact_ = false;
    }
    // The passes cost an action with an empty disjunct only when they
    // schedule it: in each pass, if it is indexed under the true constant.
    for (std::uint32_t d = c.first_disjunct; d < c.end_disjunct; ++d) {
      if (disjuncts_[d] != disjuncts_[d + 1]) continue;
      if (!std::binary_search(index_.begin() + index_begin_[kTrue],
                              index_.begin() + index_begin_[kTrue + 1], k)) {
        supported_exact_ = false;
      }
    }
  }
  // The common seeds settle at cost 0 in pass 0: neither sums nor passes
  // change.
  start_tallies(supported_start_, supported_goals_start_);
  supported_ready_.clear();
  supported_ready_at_.assign(goal_first_disjunct_, kNone);
  for (std::uint32_t d = 0; d < goal_first_disjunct_; ++d) {
    if (supported_start_[d].unsettled != 0) continue;
    supported_ready_at_[d] = static_cast<std::uint32_t>(supported_ready_.size());
    supported_ready_.push_back(d);
  }
  supported_slot_seeds_.assign(slots_.size(), kNone);
  supports_.assign(n, kSeedSupport);
  supported_unfinished_ = false;
  std::vector<double> action_costs(costed_.size());
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    action_costs[k] = actions_[costed_[k].action].cost();
  }
  swept_plan_.prepare(std::move(action_costs), n);
}

void HAdd::move_supported_seed(std::size_t entry, std::uint32_t id) {
  std::uint32_t const before = supported_slot_seeds_[entry];
  supported_slot_seeds_[entry] = id;
  // Settled at 0 in pass 0: no sum or pass changes.
  if (id != kNone) supports_[id] = kSeedSupport;
  move_start_seed(before, id, supported_start_, supported_ready_, supported_ready_at_,
                  supported_goals_start_);
}

bool HAdd::supported_usable() {
  // The common seeds are taken before (take_extra_seeds()), and whether the
  // runs start from them is fixed with the numbering.
  if (supported_numbering_ != numbering_) prepare_supported();
  return supported_exact_;
}

void HAdd::start_supported() {
  supported_tallies_.assign(supported_start_.begin(), supported_start_.end());
  supported_goals_left_ = supported_goals_start_;
}

void HAdd::unsettle_supported(std::uint32_t id) {
  for (std::uint32_t i = occurrence_begin_[id]; i < occurrence_begin_[id + 1]; ++i) {
    ++supported_tallies_[occurrences_[i]].unsettled;
  }
  if (goal_literal_[id]) ++supported_goals_left_;
}

std::pair<std::uint32_t, double> HAdd::run_supported() {
  for (auto& bucket : supported_buckets_) bucket.clear();
  for (std::uint32_t const p : frontier_) supports_[p] = kSeedSupport;
  supported_bucket_ = 0;
  supported_position_ = 0;
  supported_unfinished_ = true;
  swept_keyed_ = false;
  swept_plan_.forget();
  settle_supported(false, true);
  frontier_.clear();
  return cheapest_settled_goal(supported_tallies_);
}

void HAdd::settle_supported(bool complete, bool starting) {
  // The tables as plain pointers: the buckets' stores could otherwise
  // alias them for the compiler, which would reload them at every step.
  double* const costs = costs_.data();
  std::uint64_t* const supports = supports_.data();
  SupportTally* const tallies = supported_tallies_.data();
  std::uint32_t const* const occurrence_begin = occurrence_begin_.data();
  std::uint32_t const* const occurrences = occurrences_.data();
  std::uint32_t const* const disjunct_action = disjunct_action_.data();
  char const* const goal_literal = goal_literal_.data();
  std::vector<std::uint32_t>* buckets = supported_buckets_.data();
  std::size_t bucket_count = supported_buckets_.size();
  auto push = [&](double cost, std::uint32_t p) {
    push_bucket(supported_buckets_, buckets, bucket_count, cost, p);
  };
  // A disjunct whose literals are all settled offers its support to what
  // its action adds. A settled predicate is marked below 0 and a seed costs
  // less or ties with a lower pass: neither takes it.
  auto offer = [&](std::uint32_t d) __attribute__((always_inline)) {
    SupportTally const& tally = tallies[d];
    std::uint32_t const k = disjunct_action[d];
    double const candidate = actions_[costed_[k].action].cost() + tally.sum;
    std::uint64_t const support = (std::uint64_t{tally.pass} + 1) << 32 | d;
    std::uint32_t const* first = nullptr;
    std::uint32_t const* const end = adds_of(k, first);
    for (; first != end; ++first) {
      std::uint32_t const p = *first;
      double const cost = costs[p];
      if (candidate < cost) {
        costs[p] = candidate;
        supports[p] = support;
        push(candidate, p);
      } else if (candidate == cost && support < supports[p]) {
        supports[p] = support;
      }
    }
  };
  if (starting) {
    for (std::uint32_t const p : frontier_) push(costs[p], p);
    for (std::uint32_t const d : supported_ready_) {
      if (tallies[d].unsettled == 0) offer(d);
    }
  }
  std::uint32_t const action_disjuncts = goal_first_disjunct_;
  std::size_t goals_left = supported_goals_left_;
  std::size_t b = supported_bucket_;
  std::size_t j = supported_position_;
  // A bucket may grow while it is read, the buckets too (no action costs
  // nothing, so an offer goes to a later bucket).
  for (; b < bucket_count && (complete || goals_left != 0); ++b, j = 0) {
    auto const cost = static_cast<double>(b);
    for (; j < buckets[b].size() && (complete || goals_left != 0); ++j) {
      std::uint32_t const p = buckets[b][j];
      if (costs[p] != cost) continue;
      costs[p] = -cost - 1.0;
      auto const pass = static_cast<std::uint32_t>(supports[p] >> 32);
      if (goal_literal[p]) --goals_left;
      for (std::uint32_t i = occurrence_begin[p]; i < occurrence_begin[p + 1]; ++i) {
        std::uint32_t const o = occurrences[i];
        SupportTally& tally = tallies[o];
        tally.sum += cost;
        tally.pass = std::max(tally.pass, pass);
        if (--tally.unsettled == 0 && o < action_disjuncts) offer(o);
      }
    }
    if (!complete && goals_left == 0) break;
  }
  supported_goals_left_ = goals_left;
  supported_bucket_ = b;
  supported_position_ = j;
  if (b >= bucket_count) supported_unfinished_ = false;
}


}  // namespace ridaz

namespace ridaz {

inline std::uint32_t HAdd::swept_supporter(std::uint32_t p) const {
  // In a run's tables, settled predicates are marked below 0 and the common
  // seeds keep 0; as keys, a seed has no disjunct.
  if (swept_keyed_) {
    SweptKey const& key = swept_keys_[p];
    return key.cost == kUncosted ? kNone : static_cast<std::uint32_t>(key.support);
  }
  return costs_[p] < 0.0 ? static_cast<std::uint32_t>(supports_[p]) : kNone;
}

std::uint32_t HAdd::swept_support(std::uint32_t p) {
  if (supported_unfinished_) settle_supported(true, false);
  return swept_supporter(p);
}

double HAdd::swept_plan_cost() {
  // Every predicate the plan needs was settled (supports cost less than
  // what they support), or is a common seed. Only those with a supporter
  // bring something to the plan. The counts pay once tables are walked
  // from one state to the next (then keyed); a run's own tables are walked,
  // where counting would cost more than walking in searches that seldom
  // walk from a reference.
  if (goal_end_disjunct_ - goal_first_disjunct_ == 1 && swept_keyed_) {
    auto supporter = [this](std::uint32_t q) { return swept_supporter(q); };
    if (swept_plan_.counted()) {
      swept_plan_.settle(supporter);
    } else {
      std::uint32_t const goal = goal_first_disjunct_;
      swept_plan_.count({disjuncts_.data(), literals_.data(), disjunct_action_.data()},
                        literals_.data() + disjuncts_[goal], disjuncts_[goal + 1] - disjuncts_[goal],
                        supporter);
    }
    return swept_plan_.cost();
  }
  if (plan_visited_.size() != predicates_.size() || in_plan_.size() != costed_.size()) {
    plan_visited_.assign(predicates_.size(), 0);
    in_plan_.assign(costed_.size(), 0);
  }
  unsigned long const walk = ++walk_;
  // Every predicate the walk reaches was settled (supports cost less than
  // what they support), or is a common seed. Only those with a supporter
  // are followed, each once: the others bring nothing to the plan. The
  // stack holds the supporting disjuncts still to read.
  plan_stack_.clear();
  double total = 0.0;
  unsigned long* const visited = plan_visited_.data();
  auto visit = [&](std::uint32_t q) {
    if (visited[q] == walk) return;
    visited[q] = walk;
    std::uint32_t const d = swept_supporter(q);
    if (d == kNone) return;
    std::uint32_t const k = disjunct_action_[d];
    if (in_plan_[k] != walk) {
      in_plan_[k] = walk;
      total += actions_[costed_[k].action].cost();
    }
    plan_stack_.push_back(d);
  };
  std::uint32_t const goal =
      goal_first_disjunct_ + static_cast<std::uint32_t>(chosen_goal_disjunct_);
  for (std::uint32_t i = disjuncts_[goal]; i < disjuncts_[goal + 1]; ++i) visit(literals_[i]);
  while (!plan_stack_.empty()) {
    std::uint32_t const d = plan_stack_.back();
    plan_stack_.pop_back();
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) visit(literals_[i]);
  }
  return total;
}

}  // namespace ridaz
