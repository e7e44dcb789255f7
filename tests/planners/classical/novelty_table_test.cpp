// The novelty table against a plain set of tuples: random states and
// changes, every tuple size, mixed sizes in one table, and clearing.

#include "planners/classical/novelty_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "planners/planner_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using Values = std::vector<Node*>;
using Pair = std::pair<unsigned long, Node*>;
using Tuple = std::vector<Pair>;

// The meaning of the table, written out: the set of tuples of each size,
// a tuple being its pairs in slot order.
class TupleSet {
 public:
  // Every k-tuple of `values` (with `value` at `slot` when not null) that
  // contains `slot`, or every k-tuple at all when `value` is null.
  bool record(Values values, unsigned long k, unsigned long slot, Node* value) {
    unsigned long const n = values.size();
    if (k == 0 || k > n || (value != nullptr && slot >= n)) return false;
    if (value != nullptr) values[slot] = value;
    bool fresh = false;
    std::vector<bool> chosen(n, false);
    std::fill(chosen.begin(), chosen.begin() + k, true);
    std::sort(chosen.begin(), chosen.end());
    do {
      if (value != nullptr && !chosen[slot]) continue;
      Tuple tuple;
      for (unsigned long i = 0; i < n; ++i) {
        if (chosen[i]) tuple.emplace_back(i, values[i]);
      }
      if (tuples_.insert(tuple).second) fresh = true;
    } while (std::next_permutation(chosen.begin(), chosen.end()));
    return fresh;
  }
  void clear() { tuples_.clear(); }

 private:
  std::set<Tuple> tuples_;
};

class NoveltyTableTest : public PlannerTest {
 protected:
  std::mt19937 random{20261214};

  // `n` slots over a few values each; slot i draws from i % 3 + 2 values.
  Values random_state(unsigned long n) {
    Values values(n);
    for (unsigned long i = 0; i < n; ++i) values[i] = value(i, draw(i % 3 + 2));
    return values;
  }
  Node* value(unsigned long slot, unsigned long v) { return num(static_cast<long>(10 * slot + v)); }
  unsigned long draw(unsigned long below) {
    return std::uniform_int_distribution<unsigned long>(0, below - 1)(random);
  }
};

TEST_F(NoveltyTableTest, AgreesWithTheSetOfTuples) {
  for (unsigned long k : {1ul, 2ul, 3ul, 4ul}) {
    for (unsigned long n : {1ul, 2ul, 3ul, 5ul, 7ul}) {
      NoveltyTable table;
      TupleSet expected;
      Values state = random_state(n);
      EXPECT_EQ(table.record_all(state, k), expected.record(state, k, 0, nullptr)) << k << n;
      for (int step = 0; step < 60; ++step) {
        // A successor: one to three slots change, as an action's effects.
        std::vector<unsigned long> changed;
        for (unsigned long c = draw(3) + 1; c > 0; --c) {
          unsigned long const slot = draw(n);
          if (std::find(changed.begin(), changed.end(), slot) != changed.end()) continue;
          changed.push_back(slot);
          state[slot] = value(slot, draw(slot % 3 + 2));
        }
        bool fresh = false;
        for (unsigned long slot : changed) {
          if (expected.record(state, k, slot, state[slot])) fresh = true;
        }
        ASSERT_EQ(table.record_changes(state, k, changed), fresh) << k << " " << n << " " << step;
      }
    }
  }
}

TEST_F(NoveltyTableTest, APairMayStandInForTheStatesValue) {
  NoveltyTable table;
  TupleSet expected;
  Values state = random_state(6);
  for (int step = 0; step < 200; ++step) {
    unsigned long const k = draw(4) + 1;
    unsigned long const slot = draw(7);  // 6 lies outside the state
    Node* other = value(slot, draw(slot % 3 + 2));
    ASSERT_EQ(table.record_pair(state, k, slot, other), expected.record(state, k, slot, other))
        << step;
    if (draw(10) == 0) {
      ASSERT_EQ(table.record_all(state, k), expected.record(state, k, 0, nullptr)) << step;
    }
    state[draw(6)] = value(0, draw(12));  // some slots meet more than a few values
  }
}

TEST_F(NoveltyTableTest, SizesAreKeptApartAndClearingForgetsAll) {
  NoveltyTable table;
  Values state{truth(true), truth(false), num(1)};
  EXPECT_FALSE(table.record_all(state, 0));
  EXPECT_FALSE(table.record_all(state, 4));
  EXPECT_FALSE(table.record_changes(state, 4, {0}));
  EXPECT_TRUE(table.record_all(state, 1));
  EXPECT_FALSE(table.record_all(state, 1));
  // The pairs are known, the 2- and 3-tuples over them are not.
  EXPECT_TRUE(table.record_changes(state, 2, {0}));
  EXPECT_TRUE(table.record_all(state, 2));  // the pair of slots 1 and 2
  EXPECT_FALSE(table.record_changes(state, 2, {0, 1, 2}));
  EXPECT_TRUE(table.record_changes(state, 3, {2}));
  EXPECT_FALSE(table.record_all(state, 3));
  table.clear();
  EXPECT_TRUE(table.record_changes(state, 1, {1}));
  EXPECT_TRUE(table.record_all(state, 3));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
