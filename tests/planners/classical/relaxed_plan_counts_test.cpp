// The counted relaxed plan keeps the cost of the plan walked from the goals
// while supporters change: on a small hand-made case, and on random
// problems whose supporters change many times between settlements and
// whose plans are counted again from scratch now and then.

#include "planners/classical/relaxed_plan_counts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

constexpr std::uint32_t kNone = RelaxedPlanCounts::kNone;

// Disjuncts as literal lists with their actions, and a supporter per
// predicate (kNone: a seed, or not reached).
struct Problem {
  std::vector<std::uint32_t> first{0};
  std::vector<std::uint32_t> literals;
  std::vector<std::uint32_t> action;
  std::vector<double> cost;
  std::vector<std::uint32_t> supporter;

  void add_disjunct(std::uint32_t k, std::vector<std::uint32_t> const& lits) {
    literals.insert(literals.end(), lits.begin(), lits.end());
    first.push_back(static_cast<std::uint32_t>(literals.size()));
    action.push_back(k);
  }
  RelaxedPlanCounts::Disjuncts disjuncts() const {
    return {first.data(), literals.data(), action.data()};
  }
  // The plan walked from the goals, each action counted once.
  double walked(std::vector<std::uint32_t> const& goals) const {
    std::set<std::uint32_t> seen;
    std::set<std::uint32_t> actions;
    std::vector<std::uint32_t> stack(goals);
    double total = 0.0;
    while (!stack.empty()) {
      std::uint32_t const p = stack.back();
      stack.pop_back();
      if (!seen.insert(p).second || supporter[p] == kNone) continue;
      std::uint32_t const d = supporter[p];
      if (actions.insert(action[d]).second) total += cost[action[d]];
      for (std::uint32_t i = first[d]; i < first[d + 1]; ++i) stack.push_back(literals[i]);
    }
    return total;
  }
};

TEST(RelaxedPlanCountsTest, FollowsSupportersTradedSharedAndDropped) {
  // Predicates 0 to 5; 5 and 4 are goals. Action 0 (cost 2) adds 1 from
  // {0}; action 1 (cost 3) adds 2 from {1}; action 2 (cost 5) adds 4 from
  // {1, 2} or from {0}; action 3 (cost 7) adds 5 from {2} or 3 from {0}.
  Problem p;
  p.cost = {2, 3, 5, 7};
  p.add_disjunct(0, {0});     // d0
  p.add_disjunct(1, {1});     // d1
  p.add_disjunct(2, {1, 2});  // d2
  p.add_disjunct(2, {0});     // d3
  p.add_disjunct(3, {2});     // d4
  p.add_disjunct(3, {0});     // d5
  p.supporter = {kNone, 0, 1, kNone, 2, 4};
  std::vector<std::uint32_t> const goals{5, 4, 5};
  RelaxedPlanCounts counts;
  counts.prepare(p.cost, 6);
  auto supporter = [&p](std::uint32_t q) { return p.supporter[q]; };
  counts.count(p.disjuncts(), goals.data(), goals.size(), supporter);
  EXPECT_TRUE(counts.counted());
  EXPECT_EQ(counts.cost(), 17.0);

  struct Step {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changes;  // predicate, supporter
    double cost;
  };
  std::vector<Step> const steps{
      // 4 from {0}: 1 and 2 are still needed by 5.
      {{{4, 3}}, 17.0},
      // 2 becomes a seed: actions 0 and 1 leave the plan.
      {{{2, kNone}}, 12.0},
      // 2 supported again and 4 back on {1, 2} in one settlement.
      {{{2, 1}, {4, 2}}, 17.0},
      // A change undone before settling changes nothing.
      {{{1, kNone}, {1, 0}}, 17.0},
      // 5 a seed: 4 alone needs 1 and 2.
      {{{5, kNone}}, 10.0},
      // 3 gets a supporter but nothing needs it.
      {{{3, 5}}, 10.0},
  };
  for (Step const& step : steps) {
    for (auto const& change : step.changes) {
      p.supporter[change.first] = change.second;
      counts.touch(change.first);
    }
    counts.settle(supporter);
    EXPECT_EQ(counts.cost(), step.cost);
    EXPECT_EQ(counts.cost(), p.walked(goals));
  }
}

TEST(RelaxedPlanCountsTest, RandomSupporterChangesKeepTheWalkedCost) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    // Predicates in layers: a disjunct supporting predicate q reads only
    // predicates below q, as supports cost more than their literals.
    std::uint32_t const n = 4 + random() % 30;
    std::uint32_t const actions = 1 + random() % 8;
    Problem p;
    for (std::uint32_t k = 0; k < actions; ++k) p.cost.push_back(1 + random() % 4);
    // Per predicate, the disjuncts that may support it.
    std::vector<std::vector<std::uint32_t>> offers(n);
    for (std::uint32_t q = 1; q < n; ++q) {
      for (std::uint32_t o = random() % 4; o > 0; --o) {
        std::vector<std::uint32_t> lits;
        for (std::uint32_t l = random() % 4; l > 0; --l) lits.push_back(random() % q);
        offers[q].push_back(static_cast<std::uint32_t>(p.action.size()));
        p.add_disjunct(random() % actions, lits);
      }
    }
    auto pick = [&](std::uint32_t q) {
      std::uint32_t const choices = static_cast<std::uint32_t>(offers[q].size());
      std::uint32_t const c = random() % (choices + 1);
      return c == choices ? kNone : offers[q][c];
    };
    for (std::uint32_t q = 0; q < n; ++q) p.supporter.push_back(pick(q));
    std::vector<std::uint32_t> goals;
    for (std::uint32_t g = 1 + random() % 4; g > 0; --g) goals.push_back(random() % n);

    RelaxedPlanCounts counts;
    counts.prepare(p.cost, n);
    auto supporter = [&p](std::uint32_t q) { return p.supporter[q]; };
    counts.count(p.disjuncts(), goals.data(), goals.size(), supporter);
    ASSERT_EQ(counts.cost(), p.walked(goals));
    for (int round = 0; round < 20; ++round) {
      for (std::uint32_t c = random() % 6; c > 0; --c) {
        std::uint32_t const q = random() % n;
        p.supporter[q] = pick(q);
        counts.touch(q);
      }
      if (round % 5 == 4) {
        // Counted again from scratch, for other goals, on the same counts.
        goals.assign(1, random() % n);
        counts.count(p.disjuncts(), goals.data(), goals.size(), supporter);
      } else {
        counts.settle(supporter);
      }
      ASSERT_EQ(counts.cost(), p.walked(goals)) << "trial " << trial << " round " << round;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
