#include "plans/tn_distances_to.hpp"

#include "plans/temporal_network.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace ridaz {
namespace {

// Points named by small numbers.
using Key = std::pair<int, int>;
using Network = TemporalNetwork<Key, double>;
using Edge = std::tuple<int, int, double>;  // time(x) - time(y) <= w

Key key(int n) { return Key(n, 0); }

struct Fixture {
  TNInterpreter<Key> names;
  Network tn{rational(integer(1), integer(100))};

  void le(Network& n, int x, int y, double w) { n.add_le(names, key(x), key(y), w); }
  void add(std::vector<Edge> const& edges) {
    for (auto const& e : edges) le(tn, std::get<0>(e), std::get<1>(e), std::get<2>(e));
  }
  // Between `least` and `least` + `spread` - 1 points (returned), with
  // 3 * points random edges among them, each of a value in hundredths
  // from `lowest` to `lowest` + 8 (orderings negative, upper bounds
  // positive), kept only when the network stays consistent.
  int add_random(std::mt19937& random, int least, int spread, int lowest) {
    int const points = least + static_cast<int>(random() % spread);
    for (int k = 0; k < 3 * points; ++k) {
      int const x = static_cast<int>(random() % points);
      int const y = static_cast<int>(random() % points);
      if (x == y) continue;
      double const w = (static_cast<int>(random() % 9) + lowest) / 100.0;
      Network copy(tn);
      le(copy, x, y, w);
      if (copy.consistent) le(tn, x, y, w);
    }
    return points;
  }
  // A target's or a bound's value: 0 or just below.
  static double slack(std::mt19937& random) {
    return -static_cast<double>(random() % 2) / 100.0;
  }
  unsigned id(int n) { return names.get_id(key(n)); }
  std::vector<std::pair<unsigned, double>> targets(
      std::vector<std::pair<int, double>> const& keys) {
    std::vector<std::pair<unsigned, double>> out;
    for (auto const& k : keys) out.emplace_back(id(k.first), k.second);
    return out;
  }
};

struct DistanceCase {
  std::vector<Edge> edges;
  std::vector<std::pair<int, double>> targets;
  int from;
  bool reached;
  double value;
  unsigned edges_walked;
  // When summed for some sources only: those.
  std::vector<int> sources = {};
  bool some = false;
};

class TNDistancesToCases : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(TNDistancesToCases, LeastSumOfTheWalkToATarget) {
  DistanceCase const& c = GetParam();
  Fixture f;
  f.add(c.edges);
  ASSERT_TRUE(f.tn.consistent);
  TNDistancesTo<double> distances;
  if (c.some) {
    std::vector<unsigned> sources;
    for (int k : c.sources) sources.push_back(f.id(k));
    ASSERT_TRUE(distances.compute(f.tn.potentials, f.targets(c.targets), sources));
  } else {
    ASSERT_TRUE(distances.compute(f.tn.potentials, f.targets(c.targets)));
  }
  auto const* d = distances.find(f.id(c.from));
  ASSERT_EQ(d != nullptr, c.reached);
  if (!c.reached) return;
  EXPECT_DOUBLE_EQ(d->value, c.value);
  EXPECT_EQ(d->edges, c.edges_walked);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, TNDistancesToCases,
    ::testing::Values(
        // A target itself: its starting value, one edge (the one to come).
        DistanceCase{{{0, 1, -2}}, {{1, -0.5}}, 1, true, -0.5, 1},
        // One edge on: its value added.
        DistanceCase{{{0, 1, -2}}, {{1, -0.5}}, 0, true, -2.5, 2},
        // The cheaper of two targets.
        DistanceCase{{{0, 1, -2}, {0, 2, 1}}, {{1, 0}, {2, -4}}, 0, true, -3, 2},
        // A longer walk of smaller sum wins over a direct edge.
        DistanceCase{{{0, 2, 5}, {0, 1, -1}, {1, 2, -1}}, {{2, 0}}, 0, true, -2, 3},
        // Edges lead from the source only: the target's successors reach
        // nothing.
        DistanceCase{{{0, 1, -2}}, {{0, 0}}, 1, false, 0, 0},
        // A point with no edge at all.
        DistanceCase{{{0, 1, -2}, {3, 4, -1}}, {{1, 0}}, 3, false, 0, 0},
        // A target that is not a point of the network counts for nothing.
        DistanceCase{{{0, 1, -2}}, {{7, -9}}, 0, false, 0, 0},
        // Upper bounds lead back to older points: both directions are walked.
        DistanceCase{{{0, 1, -3}, {1, 0, 4}, {1, 2, -1}}, {{0, -1}}, 2, false, 0, 0},
        DistanceCase{{{0, 1, -3}, {1, 0, 4}, {1, 2, -1}}, {{0, -1}}, 1, true, 3, 2}));

TEST(TNDistancesTo, ANegativeCycleLeavesNothingKnown) {
  Fixture f;
  f.add({{0, 1, -2}, {1, 2, -2}, {2, 0, 1}});  // inconsistent: the sum is -3
  ASSERT_FALSE(f.tn.consistent);
  TNDistancesTo<double> distances;
  EXPECT_FALSE(distances.compute(f.tn.potentials, f.targets({{0, 0}})));
  EXPECT_EQ(distances.find(f.id(1)), nullptr);
}

TEST(TNDistancesTo, ComputedAgainForAnotherNetwork) {
  Fixture a;
  a.add({{0, 1, -2}});
  Fixture b;
  b.add({{0, 1, -7}, {1, 2, 0}});
  TNDistancesTo<double> distances;
  ASSERT_TRUE(distances.compute(a.tn.potentials, a.targets({{1, 0}})));
  ASSERT_TRUE(distances.compute(b.tn.potentials, b.targets({{2, 0}})));
  auto const* d = distances.find(b.id(0));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->value, -7);
  EXPECT_EQ(d->edges, 3u);
}

// Summed for some sources only, every source's sum and walk are the ones
// the whole table gives, on random networks with upper bounds leading back.
TEST(TNDistancesTo, SourcesAloneGetTheSumsOfTheWholeTable) {
  std::mt19937 random(11);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    Fixture f;
    int const points = f.add_random(random, 5, 10, -5);
    std::vector<std::pair<int, double>> targets;
    std::vector<unsigned> sources;
    for (int k = 0; k < points; ++k) {
      int const choice = static_cast<int>(random() % 5);
      if (choice == 0) targets.emplace_back(k, Fixture::slack(random));
      if (choice == 1) sources.push_back(f.id(k));
    }
    TNDistancesTo<double> whole;
    TNDistancesTo<double> some;
    // Rounding can leave a cycle a hair below zero: then nothing settles.
    if (!whole.compute(f.tn.potentials, f.targets(targets))) continue;
    ASSERT_TRUE(some.compute(f.tn.potentials, f.targets(targets), sources));
    for (unsigned const id : sources) {
      auto const* expected = whole.find(id);
      auto const* got = some.find(id);
      ASSERT_EQ(got != nullptr, expected != nullptr) << "round " << round;
      if (got == nullptr) continue;
      ++compared;
      EXPECT_EQ(got->value, expected->value) << "round " << round;
      EXPECT_EQ(got->edges, expected->edges) << "round " << round;
    }
  }
  EXPECT_GT(compared, 200);
}

// Summed for some sources only.
INSTANTIATE_TEST_SUITE_P(
    Reach, TNDistancesToCases,
    ::testing::Values(
        // A source two edges from the target.
        DistanceCase{{{0, 1, -1}, {1, 2, -2}}, {{2, 0}}, 0, true, -3, 3, {0}, true},
        // A point between them is summed too.
        DistanceCase{{{0, 1, -1}, {1, 2, -2}}, {{2, 0}}, 1, true, -2, 2, {0}, true},
        // A point no source reaches is not, though it reaches the target.
        DistanceCase{{{0, 2, -1}, {3, 2, -5}}, {{2, 0}}, 3, false, 0, 0, {0}, true},
        // Nor is a target no source reaches.
        DistanceCase{{{0, 1, -2}, {3, 4, -1}}, {{1, 0}, {4, 0}}, 4, false, 0, 0, {0}, true},
        // The walk may lead back through an upper bound.
        DistanceCase{{{0, 1, -3}, {1, 0, 4}, {1, 2, -1}}, {{0, -1}}, 1, true, 3, 2, {2, 1}, true},
        // A source that is not a point of the network is passed over.
        DistanceCase{{{0, 1, -2}}, {{1, 0}}, 0, true, -2, 2, {7, 0}, true}));

// A cycle of negative sum that no source reaches leaves the sources' sums
// known; the whole table's do not settle.
TEST(TNDistancesTo, ACycleTheSourcesDoNotReachLeavesTheirSumsKnown) {
  Fixture f;
  f.add({{0, 1, -2}, {5, 6, -2}, {6, 7, -2}, {7, 5, 1}});
  ASSERT_FALSE(f.tn.consistent);
  auto const targets = f.targets({{1, 0}, {5, 0}});
  TNDistancesTo<double> distances;
  EXPECT_FALSE(distances.compute(f.tn.potentials, targets));
  ASSERT_TRUE(distances.compute(f.tn.potentials, targets, {f.id(0)}));
  auto const* d = distances.find(f.id(0));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->value, -2);
  EXPECT_EQ(d->edges, 2u);
}

// The planner's use: a new point s after some points (edges t -> s) and
// before others (edges s -> p). A cycle through s whose sum is below its
// edges' tolerances must make the network inconsistent, in whatever order
// the edges come; the test asserts it on random networks, and that such
// cycles do occur among them.
TEST(TNDistancesTo, ACycleBeyondTheTolerancesIsAlwaysInconsistent) {
  std::mt19937 random(7);
  int doomed = 0;
  for (int round = 0; round < 400; ++round) {
    Fixture f;
    int const points = f.add_random(random, 6, 6, -6);
    ASSERT_TRUE(f.tn.consistent);
    std::vector<std::pair<int, double>> after;
    std::vector<std::pair<int, double>> before;
    for (int k = 0; k < points; ++k) {
      int const choice = static_cast<int>(random() % 4);
      if (choice == 0) after.emplace_back(k, Fixture::slack(random));
      if (choice == 1) before.emplace_back(k, Fixture::slack(random));
    }
    TNDistancesTo<double> distances;
    ASSERT_TRUE(distances.compute(f.tn.potentials, f.targets(after)));
    bool predicted = false;
    for (auto const& p : before) {
      auto const* d = distances.find(f.id(p.first));
      if (d == nullptr) continue;
      double const sum = p.second + d->value;
      predicted = predicted || sum < -(static_cast<double>(d->edges) + 2) * f.tn.tolerance;
    }
    if (!predicted) continue;
    ++doomed;
    int const s = 1000;
    for (int order = 0; order < 2; ++order) {
      Network copy(f.tn);
      if (order == 0) {
        for (auto const& t : after) f.le(copy, t.first, s, t.second);
        for (auto const& p : before) f.le(copy, s, p.first, p.second);
      } else {
        for (auto const& p : before) f.le(copy, s, p.first, p.second);
        for (auto const& t : after) f.le(copy, t.first, s, t.second);
      }
      EXPECT_FALSE(copy.consistent) << "round " << round << " order " << order;
    }
  }
  EXPECT_GT(doomed, 20);
}

}  // namespace
}  // namespace ridaz
