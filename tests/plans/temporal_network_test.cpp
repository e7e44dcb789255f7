#include "plans/temporal_network.hpp"

#include "plans/tn_node_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace ridaz {
namespace {

using Key = std::pair<std::string, int>;

Key point(std::string const& name) { return Key(name, 0); }

template <class T>
T num(int n, int d = 1) {
  return static_cast<T>(rational(integer(n), integer(d)));
}

template <class T>
class TemporalNetworkTest : public ::testing::Test {
 protected:
  using Network = TemporalNetwork<Key, T>;
  TNInterpreter<Key> names;
  Network tn{rational(integer(1), integer(100))};

  T time(Network const& n, std::string const& name) {
    return n.potentials.at(names.get_id(point(name)));
  }
  void le(Network& n, std::string const& x, std::string const& y, T value) {
    n.add_le(names, point(x), point(y), value);
  }
  std::size_t list_length(Network const& n, std::string const& from) {
    auto head = n.out_edges.find(names.get_id(point(from)));
    if (head == n.out_edges.end()) return 0;
    std::size_t count = 0;
    for (auto node = head->second.get(); node; node = node->next.get()) ++count;
    return count;
  }
};

using NumberTypes = ::testing::Types<rational, double>;
TYPED_TEST_SUITE(TemporalNetworkTest, NumberTypes);

TYPED_TEST(TemporalNetworkTest, StartsConsistentWithEpsilonAndTolerance) {
  using T = TypeParam;
  EXPECT_TRUE(this->tn.consistent);
  EXPECT_EQ(this->tn.epsilon, num<T>(1, 100));
  EXPECT_EQ(this->tn.tolerance, num<T>(1, 10000));
  EXPECT_TRUE(this->tn.potentials.empty());
  EXPECT_TRUE(this->tn.out_edges.empty());
  EXPECT_TRUE(this->tn.get_min_makespan_solution(this->names).empty());
}

TYPED_TEST(TemporalNetworkTest, FixedDistanceGivesEarliestTimes) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-3));
  this->le(this->tn, "b", "a", num<T>(3));
  ASSERT_TRUE(this->tn.consistent);
  auto times = this->tn.get_min_makespan_solution(this->names);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times.at(point("a")), num<T>(0));
  EXPECT_EQ(times.at(point("b")), num<T>(3));
}

TYPED_TEST(TemporalNetworkTest, ContradictoryCycleMakesTheNetworkUnsat) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-1));
  EXPECT_TRUE(this->tn.consistent);
  this->le(this->tn, "b", "a", num<T>(0));
  EXPECT_FALSE(this->tn.consistent);
  try {
    this->tn.get_min_makespan_solution(this->names);
    FAIL() << "expected TemporalNetworkIsUnsat";
  } catch (TemporalNetworkIsUnsat const& e) {
    EXPECT_STREQ(e.what(),
                 "TemporalNetworkIsUnsat: The temporal constraints contradict each other: no "
                 "times satisfy them");
  }
}

TYPED_TEST(TemporalNetworkTest, InconsistentNetworkStillNumbersPointsButAddsNoEdges) {
  using T = TypeParam;
  this->le(this->tn, "a", "a", num<T>(-1));
  ASSERT_FALSE(this->tn.consistent);
  std::size_t edges = this->list_length(this->tn, "a");
  this->le(this->tn, "c", "d", num<T>(-5));
  EXPECT_FALSE(this->tn.consistent);
  EXPECT_EQ(this->names.get_id(point("c")), 1u);
  EXPECT_EQ(this->names.get_id(point("d")), 2u);
  EXPECT_EQ(this->time(this->tn, "d"), num<T>(0));
  EXPECT_EQ(this->list_length(this->tn, "c"), 0u);
  EXPECT_EQ(this->list_length(this->tn, "a"), edges);
}

TYPED_TEST(TemporalNetworkTest, SelfLoopBelowMinusToleranceIsUnsat) {
  using T = TypeParam;
  this->le(this->tn, "a", "a", num<T>(-1, 10000));  // exactly minus the tolerance
  EXPECT_TRUE(this->tn.consistent);
  EXPECT_EQ(this->time(this->tn, "a"), num<T>(0));
  this->le(this->tn, "a", "a", num<T>(0));
  EXPECT_TRUE(this->tn.consistent);
  this->le(this->tn, "a", "a", num<T>(-2, 10000));
  EXPECT_FALSE(this->tn.consistent);
}

TYPED_TEST(TemporalNetworkTest, RiseWithinToleranceIsIgnored) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-1, 20000));
  EXPECT_TRUE(this->tn.consistent);
  EXPECT_EQ(this->time(this->tn, "a"), num<T>(0));
  EXPECT_EQ(this->time(this->tn, "b"), num<T>(0));
}

TYPED_TEST(TemporalNetworkTest, OnlyTighterBoundsAreRecorded) {
  using T = TypeParam;
  auto& tn = this->tn;
  tn.add_time_point(0);
  tn.add_time_point(1);
  EXPECT_TRUE(tn.add_constraint(0, 1, Bound<T>{num<T>(-2), false}));
  EXPECT_FALSE(tn.add_constraint(0, 1, Bound<T>{num<T>(-2), false}));  // the same again
  EXPECT_FALSE(tn.add_constraint(0, 1, Bound<T>{num<T>(-1), false}));  // looser
  EXPECT_FALSE(tn.add_constraint(0, 1, Bound<T>{num<T>(-1), true}));   // looser, strict
  EXPECT_TRUE(tn.add_constraint(0, 1, Bound<T>{num<T>(-2), true}));    // same value, strict
  EXPECT_FALSE(tn.add_constraint(0, 1, Bound<T>{num<T>(-2), false}));  // same value, not strict
  EXPECT_FALSE(tn.add_constraint(0, 1, Bound<T>{num<T>(-2), true}));
  EXPECT_TRUE(tn.add_constraint(0, 1, Bound<T>{num<T>(-3), false}));   // tighter
  EXPECT_TRUE(tn.add_constraint(0, 2, Bound<T>{num<T>(7), false}));    // another target

  // Newest first; shadowed nodes stay behind the head.
  std::vector<std::pair<unsigned, T>> seen;
  std::vector<bool> strict;
  for (auto node = tn.out_edges.at(0).get(); node; node = node->next.get()) {
    seen.emplace_back(node->target, node->value);
    strict.push_back(node->strict);
  }
  std::vector<std::pair<unsigned, T>> expected{
      {2, num<T>(7)}, {1, num<T>(-3)}, {1, num<T>(-2)}, {1, num<T>(-2)}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(strict, (std::vector<bool>{false, false, true, false}));
  // add_constraint leaves the times alone.
  EXPECT_EQ(tn.potentials.at(1), num<T>(0));
}

TYPED_TEST(TemporalNetworkTest, StrictBoundOfSameValueChangesNoTime) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-2));
  unsigned a = this->names.get_id(point("a")), b = this->names.get_id(point("b"));
  Bound<T> strict{num<T>(-2), true};
  ASSERT_TRUE(this->tn.add_constraint(a, b, strict));
  EXPECT_TRUE(this->tn.incremental_check(a, b, strict));
  EXPECT_EQ(this->time(this->tn, "b"), num<T>(2));
}

TYPED_TEST(TemporalNetworkTest, RepeatedConstraintIsNotPropagatedAgain) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-2));
  this->tn.potentials.at(this->names.get_id(point("b"))) = num<T>(0);  // would be raised again
  this->le(this->tn, "a", "b", num<T>(-2));
  EXPECT_EQ(this->time(this->tn, "b"), num<T>(0));
  EXPECT_EQ(this->list_length(this->tn, "a"), 1u);
}

TYPED_TEST(TemporalNetworkTest, CopiesDoNotSeeEachOthersConstraints) {
  using T = TypeParam;
  using Network = typename TestFixture::Network;
  this->le(this->tn, "a", "b", num<T>(-2));
  this->le(this->tn, "b", "c", num<T>(-1));
  auto parent = std::make_shared<Network>(this->tn);
  Network child(*parent);
  EXPECT_EQ(child.out_edges.at(0).get(), parent->out_edges.at(0).get());  // shared list

  this->le(child, "a", "b", num<T>(-5));  // tighter: a new head in the child only
  this->le(child, "c", "d", num<T>(-2));
  this->le(child, "e", "a", num<T>(-1));
  EXPECT_TRUE(child.consistent);
  EXPECT_EQ(this->time(child, "a"), num<T>(1));
  EXPECT_EQ(this->time(child, "b"), num<T>(6));
  EXPECT_EQ(this->time(child, "c"), num<T>(7));
  EXPECT_EQ(this->time(child, "d"), num<T>(9));

  EXPECT_EQ(parent->potentials.size(), 3u);
  EXPECT_EQ(this->time(*parent, "a"), num<T>(0));
  EXPECT_EQ(this->time(*parent, "b"), num<T>(2));
  EXPECT_EQ(this->time(*parent, "c"), num<T>(3));
  EXPECT_EQ(this->list_length(*parent, "a"), 1u);
  EXPECT_EQ(this->list_length(*parent, "c"), 0u);
  EXPECT_EQ(this->list_length(child, "a"), 2u);

  // An inconsistent grandchild leaves its parent as it was.
  Network grandchild(child);
  this->le(grandchild, "d", "a", num<T>(0));
  EXPECT_FALSE(grandchild.consistent);
  EXPECT_TRUE(child.consistent);
  EXPECT_EQ(this->time(child, "a"), num<T>(1));
  EXPECT_EQ(this->time(child, "d"), num<T>(9));
  EXPECT_EQ(this->list_length(child, "d"), 0u);

  // The child's lists outlive the network they came from.
  parent.reset();
  EXPECT_EQ(this->list_length(child, "a"), 2u);
  EXPECT_EQ(this->list_length(child, "b"), 1u);
}

TYPED_TEST(TemporalNetworkTest, InterpreterNumbersKeysInFirstSeenOrder) {
  using T = TypeParam;
  this->le(this->tn, "x", "y", num<T>(1));
  this->le(this->tn, "z", "x", num<T>(1));
  EXPECT_EQ(this->names.get_id(point("x")), 0u);
  EXPECT_EQ(this->names.get_id(point("y")), 1u);
  EXPECT_EQ(this->names.get_id(point("z")), 2u);
  EXPECT_EQ(this->names.next_id, 3u);
  EXPECT_EQ(this->names.get_key(2), point("z"));

  // Points numbered elsewhere but absent from this network are not in its
  // solution.
  this->names.get_id(point("w"));
  auto times = this->tn.get_min_makespan_solution(this->names);
  EXPECT_EQ(times.size(), 3u);
  EXPECT_EQ(times.count(point("w")), 0u);
}

// Enough keys to make the table grow several times: every key keeps the id
// it was first given, and asking for one numbers nothing.
TEST(TNInterpreterTest, KeysKeepTheirIdsAsTheTableGrows) {
  TNInterpreter<Key> names;
  EXPECT_FALSE(names.find_id(Key("p", 0)).has_value());
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(names.get_id(Key("p", i)), unsigned(i));
  for (int i = 0; i < 5000; i += 7) {
    EXPECT_EQ(names.get_id(Key("p", i)), unsigned(i));
    EXPECT_EQ(names.find_id(Key("p", i)), std::optional<unsigned>(i));
    EXPECT_EQ(names.get_key(i), Key("p", i));
  }
  EXPECT_FALSE(names.find_id(Key("q", 1)).has_value());
  EXPECT_EQ(names.next_id, 5000u);
  EXPECT_THROW(names.get_key(5000), InternalError);
}

TYPED_TEST(TemporalNetworkTest, UnknownIdIsAnInternalError) {
  this->tn.add_time_point(4);
  try {
    this->tn.get_min_makespan_solution(this->names);
    FAIL() << "expected InternalError";
  } catch (InternalError const& e) {
    EXPECT_STREQ(e.what(), "InternalError: The temporal network has no time point numbered 4");
  }
}

// Two edges of -0.9 tolerance each raise nothing when they are added, yet
// together they form a cycle of -1.8 tolerance. A later push into the cycle
// must report the inconsistency rather than raise the two points forever.
TYPED_TEST(TemporalNetworkTest, HiddenCycleBelowMinusToleranceIsFoundWhenPushed) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-9, 100000));
  this->le(this->tn, "b", "a", num<T>(-9, 100000));
  EXPECT_TRUE(this->tn.consistent);
  this->le(this->tn, "c", "a", num<T>(-10));
  EXPECT_FALSE(this->tn.consistent);
}

TYPED_TEST(TemporalNetworkTest, CycleWithinToleranceStaysConsistent) {
  using T = TypeParam;
  this->le(this->tn, "a", "b", num<T>(-4, 100000));
  this->le(this->tn, "b", "a", num<T>(-4, 100000));
  this->le(this->tn, "c", "a", num<T>(-10));
  EXPECT_TRUE(this->tn.consistent);
  EXPECT_EQ(this->time(this->tn, "a"), num<T>(10));
  EXPECT_EQ(this->time(this->tn, "b"), num<T>(10) - num<T>(-4, 100000));
}

// The least non-negative times of points 0 .. points - 1 under edges
// {x, y, w} (time(x) - time(y) <= w), relaxed from zero until nothing
// moves; false when they keep moving (no times satisfy the edges).
template <class Edge>
bool least_times(std::vector<Edge> const& edges, int points, std::vector<long>& times) {
  times.assign(points, 0);
  for (int pass = 0;; ++pass) {
    bool moved = false;
    for (auto const& f : edges)
      if (times[f.x] - f.w > times[f.y]) times[f.y] = times[f.x] - f.w, moved = true;
    if (!moved) return true;
    if (pass > points) return false;
  }
}

// With whole bounds every needed rise exceeds the tolerance, so the
// incremental times must equal the least solution computed from scratch.
TYPED_TEST(TemporalNetworkTest, IncrementalTimesMatchRecomputation) {
  using T = TypeParam;
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    TNInterpreter<Key> names;
    TemporalNetwork<Key, T> tn(rational(integer(1), integer(100)));
    int const points = 2 + round % 9;
    struct Edge {
      int x, y, w;
    };
    std::vector<Edge> edges;
    for (int step = 0; step < 3 * points && tn.consistent; ++step) {
      Edge e{int(random() % points), int(random() % points), int(random() % 13) - 9};
      edges.push_back(e);
      tn.add_le(names, Key("p", e.x), Key("p", e.y), num<T>(e.w));

      std::vector<long> times;
      bool const feasible = least_times(edges, points, times);
      ASSERT_EQ(tn.consistent, feasible) << "round " << round << " step " << step;
      if (!feasible) break;
      for (int p = 0; p < points; ++p) {
        std::optional<unsigned> const found = names.find_id(Key("p", p));
        if (!found) continue;
        ASSERT_EQ(tn.potentials.at(*found), num<T>(int(times[p])));
      }
    }
  }
}

// Points entering in an order other than their ids' are put between
// others, which moves those behind them: the places the list nodes kept go
// stale, in the network that made them and in its copies, and so do those
// of points that a recorded step made and undo() took out again. The times
// must still equal the least solution from scratch.
TYPED_TEST(TemporalNetworkTest, TimesHoldWhenPointsMoveUnderTheirEdges) {
  using T = TypeParam;
  std::mt19937 random(13);
  for (int round = 0; round < 60; ++round) {
    TNInterpreter<Key> names;
    int const points = 3 + round % 10;
    std::vector<int> order(points);
    for (int p = 0; p < points; ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), random);
    for (int p : order) names.get_id(Key("p", p));  // ids in shuffled order
    struct Edge {
      int x, y, w;
    };
    std::vector<Edge> edges;
    TemporalNetwork<Key, T> tn(rational(integer(1), integer(100)));
    for (int step = 0; step < 3 * points; ++step) {
      // Early edges reach only the first few points, so later points enter
      // between them.
      int const reach = std::min(points, 2 + step / 2);
      Edge const e{int(random() % reach), int(random() % reach), int(random() % 13) - 9};
      if (random() % 3 == 0) {
        // A recorded trial of another edge, taken back.
        typename TemporalNetwork<Key, T>::Journal journal;
        tn.record(journal);
        tn.add_le(names, Key("p", int(random() % points)), Key("p", int(random() % points)),
                  num<T>(int(random() % 13) - 9));
        tn.undo();
      }
      TemporalNetwork<Key, T> next(tn);
      next.add_le(names, Key("p", e.x), Key("p", e.y), num<T>(e.w));
      edges.push_back(e);
      std::vector<long> times;
      bool const feasible = least_times(edges, points, times);
      ASSERT_EQ(next.consistent, feasible) << "round " << round << " step " << step;
      if (!feasible) break;
      for (int p = 0; p < points; ++p) {
        unsigned const id = *names.find_id(Key("p", p));
        if (next.potentials.count(id) == 0) continue;
        ASSERT_EQ(next.potentials.at(id), num<T>(int(times[p])))
            << "round " << round << " step " << step << " point " << p;
      }
      tn = next;
    }
  }
}

// The propagation as first stated, without the cut-off on chain length:
// 1 consistent, 0 inconsistent, -1 still raising after `cap` raises.
int reference_check(TemporalNetwork<Key, rational>& reference, unsigned x, unsigned y,
                    rational const& w, long cap) {
  auto const& out_edges = reference.out_edges;
  rational const& tolerance = reference.tolerance;
  // A missing potential reads as 0 and is made.
  auto potential = [&reference](unsigned id) -> rational& {
    reference.add_time_point(id);
    return reference.potentials.at(id);
  };
  if (!(potential(x) - w - potential(y) > tolerance)) return 1;
  potential(y) = potential(x) - w;
  std::vector<unsigned> queue{y};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    unsigned g = queue[next];
    auto edges = out_edges.find(g);
    if (edges == out_edges.end()) continue;
    for (auto node = edges->second.get(); node; node = node->next.get()) {
      if (!(potential(g) - node->value - potential(node->target) > tolerance)) continue;
      if (g == x && node->target == y && node->value == w) return 0;
      potential(node->target) = potential(g) - node->value;
      queue.push_back(node->target);
      if (--cap == 0) return -1;
    }
  }
  return 1;
}

// Bounds of a few tolerances make cycles that the closing edge does not
// reveal. Wherever the uncut propagation ends, both agree; where it keeps
// raising, the network must be reported inconsistent.
TEST(TemporalNetworkCutOffTest, AgreesWithUncutPropagationWhereverItEnds) {
  std::mt19937 random(11);
  int runaways = 0;
  for (int round = 0; round < 3000; ++round) {
    using Network = TemporalNetwork<Key, rational>;
    Network tn(rational(integer(1), integer(100)));
    Network reference(tn);
    int const points = 2 + random() % 6;
    for (int step = 0; step < 4 * points; ++step) {
      unsigned x = random() % points, y = random() % points;
      rational w(integer(int(random() % 41) - 25), integer(100000));  // tolerance 1/10000
      if (random() % 5 == 0) w = rational(-int(random() % 3));
      for (Network* n : {&tn, &reference}) n->add_time_point(x), n->add_time_point(y);
      Bound<rational> bound{w, false};
      reference.add_constraint(x, y, bound);
      if (!tn.add_constraint(x, y, bound)) continue;
      bool ours = tn.incremental_check(x, y, bound);
      int theirs = reference_check(reference, x, y, w, 20000);
      if (theirs < 0) {
        ++runaways;
        ASSERT_FALSE(ours) << "round " << round;
        break;
      }
      ASSERT_EQ(ours, theirs == 1) << "round " << round;
      if (!ours) break;
      ASSERT_TRUE(tn.potentials == reference.potentials) << "round " << round;
    }
  }
  EXPECT_GT(runaways, 0);  // the table does exercise the cut-off
}

// A trial answers what a copy given the constraint would say, and leaves
// the network's times as they were: random networks of whole and
// tolerance-sized bounds, every ordered pair of points tried.
TYPED_TEST(TemporalNetworkTest, TrialsAgreeWithCopiesAndChangeNothing) {
  using T = TypeParam;
  std::mt19937 random(5);
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    TNInterpreter<Key> names;
    TemporalNetwork<Key, T> tn(rational(integer(1), integer(100)));
    int const points = 2 + round % 7;
    for (int step = 0; step < 2 * points; ++step) {
      int const w = random() % 3 == 0 ? int(random() % 7) - 5 : int(random() % 5) - 2;
      T const value = random() % 4 == 0 ? num<T>(w, 20000) : num<T>(w);
      TemporalNetwork<Key, T> next(tn);
      next.add_le(names, Key("p", int(random() % points)), Key("p", int(random() % points)), value);
      if (next.consistent) tn = next;
    }
    auto const before = tn.potentials;
    for (int x = 0; x < points; ++x) {
      for (int y = 0; y < points; ++y) {
        for (T const& value : {num<T>(-1), num<T>(0), num<T>(-1, 20000), num<T>(2)}) {
          TemporalNetwork<Key, T> copy(tn);
          copy.add_le(names, Key("p", x), Key("p", y), value);
          ASSERT_EQ(tn.admits_le(names, Key("p", x), Key("p", y), value), copy.consistent)
              << "round " << round << " " << x << " -> " << y;
          ASSERT_TRUE(tn.potentials == before) << "round " << round;
          refused += copy.consistent ? 0 : 1;
        }
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// A network that records its changes behaves as a copy would, and undo()
// puts it back as it was: the same points, times, list heads, consistency
// and node count (so that what follows is numbered as in the original).
TYPED_TEST(TemporalNetworkTest, RecordedChangesAreUndoneExactly) {
  using T = TypeParam;
  std::mt19937 random(11);
  typename TemporalNetwork<Key, T>::Journal journal;
  int inconsistent = 0;
  for (int round = 0; round < 200; ++round) {
    TNInterpreter<Key> names;
    TemporalNetwork<Key, T> tn(rational(integer(1), integer(100)));
    int const points = 2 + round % 7;
    auto random_le = [&](int range) {
      int const w = random() % 3 == 0 ? int(random() % 7) - 5 : int(random() % 5) - 2;
      T const value = random() % 4 == 0 ? num<T>(w, 20000) : num<T>(w);
      Key const x("p", int(random() % range));
      Key const y("p", int(random() % range));
      return std::make_tuple(x, y, value);
    };
    for (int step = 0; step < 2 * points; ++step) {
      auto const le = random_le(points);
      TemporalNetwork<Key, T> next(tn);
      next.add_le(names, std::get<0>(le), std::get<1>(le), std::get<2>(le));
      if (next.consistent) tn = next;
    }
    TemporalNetwork<Key, T> const before(tn);
    TemporalNetwork<Key, T> copy(tn);
    tn.record(journal);
    // New points too: the range reaches beyond the network's.
    for (int step = 0; step < 4; ++step) {
      auto const le = random_le(points + 3);
      tn.add_le(names, std::get<0>(le), std::get<1>(le), std::get<2>(le));
      copy.add_le(names, std::get<0>(le), std::get<1>(le), std::get<2>(le));
      ASSERT_EQ(tn.consistent, copy.consistent) << "round " << round;
      if (tn.consistent) {
        ASSERT_TRUE(tn.potentials == copy.potentials) << "round " << round;
      }
    }
    inconsistent += tn.consistent ? 0 : 1;
    tn.undo();
    ASSERT_EQ(tn.consistent, before.consistent) << "round " << round;
    ASSERT_TRUE(tn.potentials == before.potentials) << "round " << round;
    for (std::size_t i = 0; i < tn.potentials.size(); ++i) {
      ASSERT_EQ(tn.potentials.begin()[i].head, before.potentials.begin()[i].head);
      ASSERT_EQ(tn.potentials.begin()[i].born, before.potentials.begin()[i].born);
    }
    // The same constraint on the network put back and on a copy of it
    // before the recording: the same lists and times.
    auto const le = random_le(points + 1);
    TemporalNetwork<Key, T> again(before);
    tn.add_le(names, std::get<0>(le), std::get<1>(le), std::get<2>(le));
    again.add_le(names, std::get<0>(le), std::get<1>(le), std::get<2>(le));
    ASSERT_TRUE(tn.potentials == again.potentials) << "round " << round;
    for (std::size_t i = 0; i < tn.potentials.size(); ++i) {
      auto const* a = tn.potentials.begin()[i].head.get();
      auto const* b = again.potentials.begin()[i].head.get();
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (a != nullptr) {
        EXPECT_EQ(a->serial, b->serial);
        EXPECT_EQ(a->target, b->target);
      }
    }
  }
  EXPECT_GT(inconsistent, 0);
}

// The search for an existing edge stops at nodes older than its target:
// edges to points that entered before, between and after the nodes of a
// list, in a network and its copies, are all still found.
TYPED_TEST(TemporalNetworkTest, ExistingEdgesAreFoundWhereverTheirTargetsEntered) {
  using T = TypeParam;
  auto& tn = this->tn;
  this->le(tn, "a", "b", num<T>(-1));
  this->le(tn, "c", "d", num<T>(-1));  // nodes made between b and e
  this->le(tn, "a", "e", num<T>(-2));
  TemporalNetwork<Key, T> copy(tn);
  this->le(copy, "x", "y", num<T>(-1));
  this->le(copy, "a", "f", num<T>(-3));
  this->le(copy, "a", "b", num<T>(-4));  // tighter: a new head
  for (auto const& [to, value] : std::vector<std::pair<std::string, int>>{
           {"b", -4}, {"e", -2}, {"f", -3}, {"b", -1}, {"e", -1}}) {
    SCOPED_TRACE(to);
    std::size_t const length = this->list_length(copy, "a");
    this->le(copy, "a", to, num<T>(value));  // as tight or looser: nothing linked
    EXPECT_EQ(this->list_length(copy, "a"), length);
  }
  this->le(copy, "a", "e", num<T>(-5));
  EXPECT_EQ(this->list_length(copy, "a"), 5u);
  EXPECT_EQ(this->list_length(tn, "a"), 2u);
  // A point new to the network, though numbered before: no edge yet.
  this->names.get_id(point("g"));
  this->le(tn, "a", "g", num<T>(-1));
  EXPECT_EQ(this->list_length(tn, "a"), 3u);
}

// An edge may lead to a point the network does not hold yet (link makes
// only its source); the propagation makes such a point
// when it reaches it, which moves every point after it in the table. Inside
// a pool's scope, where a point is first looked for where a table of the
// pool last had it (a sibling network with other points leaves wrong
// places), and outside, the times and verdicts agree with a recomputation,
// and trials agree with copies.
TYPED_TEST(TemporalNetworkTest, PropagationMakingPointsAgreesInAndOutOfAPoolScope) {
  using T = TypeParam;
  std::mt19937 random(13);
  int made_by_propagation = 0;
  for (bool const scoped : {false, true}) {
    std::optional<TNNodePoolScope<T>> scope;
    if (scoped) scope.emplace();
    for (int round = 0; round < 80; ++round) {
      SCOPED_TRACE(testing::Message() << (scoped ? "scoped" : "unscoped") << " round " << round);
      TNInterpreter<Key> names;
      int const points = 3 + round % 8;
      for (int p = 0; p < points; ++p) names.get_id(Key("p", p));  // ids 0 .. points - 1
      TemporalNetwork<Key, T> tn(rational(integer(1), integer(100)));
      TemporalNetwork<Key, T> sibling(tn);
      struct Edge {
        unsigned x, y;
        int w;
      };
      std::vector<Edge> edges;
      bool consistent = true;
      for (int step = 0; step < 3 * points && consistent; ++step) {
        // The sibling takes the points in another order, so the places it
        // leaves behind are wrong for tn.
        sibling.add_time_point(static_cast<unsigned>(points - 1 - step % points));
        Edge const e{unsigned(random() % points), unsigned(random() % points),
                     int(random() % 13) - 9};
        edges.push_back(e);
        tn.add_time_point(e.x);
        Bound<T> const bound{num<T>(e.w), false};
        std::size_t const before = tn.potentials.size();
        bool const target_held = tn.potentials.count(e.y) == 1;
        if (!target_held && tn.potentials.at(e.x) <= num<T>(e.w)) {
          // Met as it stands (a point not held reads as time 0): linked
          // without a check, which would make the target at once.
          tn.link(e.x, e.y, bound);
        } else if (tn.add_constraint(e.x, e.y, bound)) {
          consistent = tn.incremental_check(e.x, e.y, bound);
        }
        if (tn.potentials.size() > before + (target_held ? 0 : 1)) ++made_by_propagation;

        std::vector<long> times;
        bool const feasible = least_times(edges, points, times);
        ASSERT_EQ(consistent, feasible) << "step " << step;
        if (!feasible) break;
        for (unsigned p = 0; p < unsigned(points); ++p) {
          T const expected = num<T>(int(times[p]));
          if (tn.potentials.count(p) == 0) {
            EXPECT_EQ(times[p], 0) << "point " << p;
          } else {
            ASSERT_EQ(tn.potentials.at(p), expected) << "point " << p << " step " << step;
          }
        }
      }
      if (!consistent) continue;
      tn.consistent = true;
      auto const before = tn.potentials;
      for (int x = 0; x < points; ++x) {
        for (int y = 0; y < points; ++y) {
          if (tn.potentials.count(x) == 0 || tn.potentials.count(y) == 0) continue;
          TemporalNetwork<Key, T> copy(tn);
          copy.add_le(names, Key("p", x), Key("p", y), num<T>(-2));
          ASSERT_EQ(tn.admits_le(names, Key("p", x), Key("p", y), num<T>(-2)), copy.consistent);
          ASSERT_TRUE(tn.potentials == before);
        }
      }
    }
  }
  EXPECT_GT(made_by_propagation, 0);  // the table does make points on the way
}

TYPED_TEST(TemporalNetworkTest, LongListsAreReleasedWithoutRecursion) {
  using T = TypeParam;
  auto tn = std::make_unique<typename TestFixture::Network>(this->tn);
  for (int i = 1; i <= 200000; ++i) ASSERT_TRUE(tn->add_constraint(0, 1, Bound<T>{num<T>(-i), false}));
  auto copy = std::make_unique<typename TestFixture::Network>(*tn);
  tn->add_constraint(0, 1, Bound<T>{num<T>(-200001), false});
  tn.reset();
  EXPECT_EQ(copy->out_edges.at(0)->value, num<T>(-200000));
  copy.reset();
}

TEST(TNKeyHashTest, MixesBothMembers) {
  int object = 0;
  std::pair<int*, unsigned long> key(&object, 3);
  std::uint64_t s = std::hash<int*>()(&object);
  std::uint64_t h = 3;
  EXPECT_EQ(TNKeyHash()(key), s ^ (h + 0x9e3779b9ULL + (s << 6) + (s >> 2)));
}

}  // namespace
}  // namespace ridaz
