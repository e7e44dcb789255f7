#include "plans/tn_point_table.hpp"

#include "plans/tn_node_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "core/numbers.hpp"

namespace ridaz {
namespace {

using Table = detail::TNPointTable<double>;

// A table of the given ids (sorted), each point's potential its id.
Table table_of(std::vector<unsigned> const& ids) {
  Table table;
  for (unsigned id : ids) table.insert(table.end(), id, 0)->second = id;
  return table;
}

// The lookups against a plain scan, at every size up to a few dozen points
// (odd and even, powers of two and their neighbours) and for every id below,
// on and between the points and past the last one: a halving search is
// wrong, if at all, at some size or at the ends.
TEST(TNPointTableTest, LookupsAgreeWithAScanAtEverySize) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < n; ++i) ids.push_back(static_cast<unsigned>(3 * i + 1));
    Table table = table_of(ids);
    ASSERT_EQ(table.size(), n);
    for (unsigned id = 0; id <= 3 * n + 2; ++id) {
      std::size_t expected = 0;
      while (expected < n && ids[expected] < id) ++expected;
      SCOPED_TRACE(testing::Message() << "size " << n << ", id " << id);
      EXPECT_EQ(static_cast<std::size_t>(table.lower_bound(id) - table.begin()), expected);
      bool const present = expected < n && ids[expected] == id;
      EXPECT_EQ(table.count(id), present ? 1u : 0u);
      EXPECT_EQ(table.guessed(id), nullptr);  // no pool, no places remembered
      if (present) {
        EXPECT_EQ(table.find(id)->first, id);
        EXPECT_EQ(table.at(id), static_cast<double>(id));
      } else {
        EXPECT_EQ(table.find(id), table.end());
      }
    }
  }
}

// Points inserted where the search says, in any order, end sorted and all
// found again.
TEST(TNPointTableTest, InsertingWhereTheSearchSaysKeepsTheIdsSorted) {
  std::vector<unsigned> const order = {50, 10, 90, 30, 70, 0, 100, 20, 80, 60, 40, 5, 95};
  Table table;
  for (unsigned id : order) table.insert(table.lower_bound(id), id, 0);
  ASSERT_EQ(table.size(), order.size());
  for (auto at = table.begin(); at + 1 != table.end(); ++at) EXPECT_LT(at->first, at[1].first);
  for (unsigned id : order) EXPECT_EQ(table.count(id), 1u) << id;
}

// Tables of one pool share where their points were last found; the places
// that one table remembers are wrong for another that holds other points
// before them, and for itself once a point enters in front. Every lookup
// still agrees with a scan.
TEST(TNPointTableTest, PlacesRememberedByOtherTablesOrBeforeAnInsertAreOnlyGuesses) {
  TNNodePoolScope<double> scope;
  auto expect_lookups = [](Table& table, std::vector<unsigned> const& ids, unsigned past) {
    for (unsigned id = 0; id <= past; ++id) {
      std::size_t expected = 0;
      while (expected < ids.size() && ids[expected] < id) ++expected;
      SCOPED_TRACE(testing::Message() << "size " << ids.size() << ", id " << id);
      EXPECT_EQ(static_cast<std::size_t>(table.lower_bound(id) - table.begin()), expected);
      bool const present = expected < ids.size() && ids[expected] == id;
      EXPECT_EQ(table.count(id), present ? 1u : 0u);
      // A guess is the point itself or nothing, never another point.
      Table::iterator const guessed = table.guessed(id);
      if (guessed != nullptr) {
        EXPECT_TRUE(present);
        EXPECT_EQ(guessed->first, id);
      }
    }
  };
  // Copies come from the scope's pool; the first table only seeds them.
  std::vector<unsigned> a_ids;
  for (unsigned id = 1; id < 120; id += 3) a_ids.push_back(id);
  Table const seed_a = table_of(a_ids);
  Table a(seed_a);
  expect_lookups(a, a_ids, 125);
  // Found once by the search, a point is guessed right the next time.
  EXPECT_EQ(a.guessed(a_ids[5]), a.begin() + 5);

  // Every other point of a, so each shared point sits elsewhere.
  std::vector<unsigned> b_ids;
  for (std::size_t k = 0; k < a_ids.size(); k += 2) b_ids.push_back(a_ids[k]);
  Table const seed_b = table_of(b_ids);
  Table b(seed_b);
  expect_lookups(b, b_ids, 125);
  expect_lookups(a, a_ids, 125);

  // Points entering in front move the rest.
  for (unsigned id : {0u, 2u, 60u}) {
    a.insert(a.lower_bound(id), id, 0);
    a_ids.insert(std::lower_bound(a_ids.begin(), a_ids.end(), id), id);
    expect_lookups(a, a_ids, 125);
    expect_lookups(b, b_ids, 125);
  }
}

// The capacities a table goes through as points are appended one by one,
// with each point checked after every move.
std::vector<std::size_t> capacities_while_appending(Table& table, std::size_t until) {
  std::vector<std::size_t> seen = {table.capacity()};
  while (table.size() < until) {
    unsigned const id = static_cast<unsigned>(table.size());
    table.insert(table.end(), id, 0)->second = id;
    if (table.capacity() != seen.back()) {
      seen.push_back(table.capacity());
      for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table.begin()[i].first, i);
        EXPECT_EQ(table.begin()[i].second, static_cast<double>(i));
      }
    }
  }
  return seen;
}

// A pooled copy holds what its block's size class holds, no more; it then
// grows a class at a time, and doubles beyond the largest class (a class at
// a time would be a point at a time there). A table of operator new
// doubles from 8.
TEST(TNPointTableTest, CopiesGetTheirClassAndGrowAClassAtATime) {
  std::size_t const point = sizeof(TNPoint<double>);
  {
    Table plain;
    EXPECT_EQ(capacities_while_appending(plain, 40), (std::vector<std::size_t>{0, 8, 16, 32, 64}));
  }
  auto const grown = [point](std::size_t capacity) {
    if (capacity < 8) return std::size_t{8};
    std::size_t const wanted = (capacity + 1) * point;
    return wanted > TNNodePool::kLargest ? 2 * capacity : TNNodePool::block_bytes(wanted) / point;
  };
  TNNodePoolScope<double> scope;
  for (std::size_t n : {1u, 8u, 10u, 11u, 47u, 48u, 60u, 2700u}) {
    std::vector<unsigned> ids;
    for (unsigned id = 0; id < n; ++id) ids.push_back(id);
    Table const seed = table_of(ids);
    Table copy(seed);
    SCOPED_TRACE(testing::Message() << n << " points");
    EXPECT_EQ(copy.capacity(), TNNodePool::block_bytes(n * point) / point);
    std::vector<std::size_t> const seen = capacities_while_appending(copy, 3 * n + 20);
    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], grown(seen[i - 1])) << i;
  }
  // The small copies grew by classes, the large one passed the last class.
  EXPECT_LT(TNNodePool::block_bytes(48 * point), 2 * 48 * point);
  EXPECT_GT(3 * 2700 * point, 2 * TNNodePool::kLargest);
}

// A point's list head holds one count of its node, which the table keeps:
// taken by a copy, carried by the points that an insert or an erase shifts
// and by growth, dropped by an erase and by the table's end. Each node is
// also held here, so its count shows every head that still owns it; the
// heads and potentials found by id show that every shift moved whole points.
template <class T>
class TNPointTableHeadsTest : public testing::Test {};
using HeadNumbers = testing::Types<double, rational>;
TYPED_TEST_SUITE(TNPointTableHeadsTest, HeadNumbers);

TYPED_TEST(TNPointTableHeadsTest, CountsFollowThePointsThroughShiftsCopiesAndGrowth) {
  using T = TypeParam;
  using Points = detail::TNPointTable<T>;
  std::map<unsigned, TNNodeRef<T>> held;  // the ids that are multiples of 10
  // The points of `table` in order; each node's count, by id.
  auto const expect = [&](Points const& table, std::vector<unsigned> const& ids) {
    ASSERT_EQ(table.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto const& point = table.begin()[i];
      SCOPED_TRACE(testing::Message() << "id " << ids[i]);
      EXPECT_EQ(point.first, ids[i]);
      EXPECT_EQ(point.second, T(static_cast<int>(ids[i])));
      if (ids[i] % 10 == 0) {
        EXPECT_EQ(point.head.get(), held.at(ids[i]).get());
      } else {
        EXPECT_FALSE(point.head);
      }
    }
  };
  auto const counts = [&] {
    std::vector<long> result;
    for (auto const& entry : held) result.push_back(entry.second.use_count());
    return result;
  };
  {
    Points table;
    for (unsigned id = 10; id <= 80; id += 10) {
      auto* const point = table.insert(table.end(), id, 0);
      point->second = T(static_cast<int>(id));
      point->head.put(detail::tn_make_node<T>(nullptr, id + 1, 0, Bound<T>{T(-1), false}, nullptr));
      held[id] = point->head;
    }
    ASSERT_EQ(table.capacity(), 8u);
    expect(table, {10, 20, 30, 40, 50, 60, 70, 80});
    EXPECT_EQ(counts(), (std::vector<long>{2, 2, 2, 2, 2, 2, 2, 2}));
    {
      Points copy(table);
      expect(copy, {10, 20, 30, 40, 50, 60, 70, 80});
      EXPECT_EQ(counts(), (std::vector<long>{3, 3, 3, 3, 3, 3, 3, 3}));
      // Growth and a shift of all but one point, then a shift back.
      table.insert(table.lower_bound(15), 15, 0)->second = T(15);
      expect(table, {10, 15, 20, 30, 40, 50, 60, 70, 80});
      table.erase(table.find(30));
      expect(table, {10, 15, 20, 40, 50, 60, 70, 80});
      EXPECT_EQ(counts(), (std::vector<long>{3, 3, 2, 3, 3, 3, 3, 3}));
      copy.erase(copy.find(80));  // the last point: nothing shifts
      copy.insert(copy.begin(), 5, 0)->second = T(5);
      expect(copy, {5, 10, 20, 30, 40, 50, 60, 70});
      EXPECT_EQ(counts(), (std::vector<long>{3, 3, 2, 3, 3, 3, 3, 2}));
    }
    expect(table, {10, 15, 20, 40, 50, 60, 70, 80});
    EXPECT_EQ(counts(), (std::vector<long>{2, 2, 1, 2, 2, 2, 2, 2}));
  }
  EXPECT_EQ(counts(), (std::vector<long>{1, 1, 1, 1, 1, 1, 1, 1}));
}

// A table's changes from a base it descends from, and the base merged
// with them: every kind of change (a potential, a list head, a new point
// before, between and after the base's points), none, and the refusals (a
// point of the base gone, too many changes), each against the table itself.
TEST(TNPointTableTest, ChangesFromABaseMergeBackIntoTheTable) {
  using Point = TNPoint<double>;
  struct Case {
    char const* name;
    std::vector<unsigned> base;
    std::vector<unsigned> table;
    std::vector<unsigned> raised;  // ids whose potential the table changes
    std::vector<unsigned> linked;  // ids that get a list node of their own
    std::size_t most;
    bool kept;
    std::size_t changes;
  };
  std::vector<Case> const cases = {
      {"nothing changed", {2, 4, 6}, {2, 4, 6}, {}, {}, 0, true, 0},
      {"a potential", {2, 4, 6}, {2, 4, 6}, {4}, {}, 1, true, 1},
      {"a list head", {2, 4, 6}, {2, 4, 6}, {}, {6}, 1, true, 1},
      {"new points everywhere", {2, 4, 6}, {1, 2, 3, 4, 5, 6, 7, 8}, {2}, {4}, 7, true, 7},
      {"from nothing", {}, {1, 3}, {}, {}, 2, true, 2},
      {"one change too many", {2, 4, 6}, {2, 4, 5, 6}, {6}, {}, 1, false, 0},
      {"a point of the base gone", {2, 4, 6}, {2, 6, 8}, {}, {}, 5, false, 0},
      {"the last point of the base gone", {2, 4, 6}, {2, 4}, {}, {}, 5, false, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Table base = table_of(c.base);
    for (auto& p : base) {
      p.head.put(detail::tn_make_node<double>(nullptr, p.first, 0, Bound<double>{-1.0, false},
                                              nullptr));
    }
    // The table: a copy of the base (sharing its heads) with its own points
    // and changes.
    Table table = base;
    for (unsigned id : c.table) {
      auto at = table.lower_bound(id);
      if (at == table.end() || at->first != id) table.insert(at, id, 7)->second = id;
    }
    for (unsigned id : c.base) {
      if (std::find(c.table.begin(), c.table.end(), id) == c.table.end()) {
        table.erase(table.find(id));
      }
    }
    for (unsigned id : c.raised) table.find(id)->second += 0.5;
    for (unsigned id : c.linked) {
      auto* p = table.find(id);
      p->head.put(detail::tn_make_node<double>(nullptr, id, 1, Bound<double>{-2.0, true},
                                              p->head.take()));
    }
    std::vector<long> counts_before;
    for (auto const& p : table) counts_before.push_back(p.head.use_count());

    Table changes = table_of({99});
    bool const kept = table.changes_from(base, c.most, changes);
    EXPECT_EQ(kept, c.kept);
    if (!kept) {
      ASSERT_EQ(changes.size(), 1u);  // left as it was
      EXPECT_EQ(changes.begin()->first, 99u);
      continue;
    }
    EXPECT_EQ(changes.size(), c.changes);
    Table const merged = Table::merged(base, changes);
    ASSERT_EQ(merged.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      Point const& a = merged.begin()[i];
      Point const& b = table.begin()[i];
      EXPECT_EQ(a.first, b.first);
      EXPECT_EQ(a.born, b.born);
      EXPECT_EQ(a.second, b.second);
      EXPECT_EQ(a.head.get(), b.head.get());
      // Each head counted once more by the merged table.
      EXPECT_EQ(b.head.use_count(), counts_before[i] + (b.head ? 1 : 0) +
                                        (changes.find(b.first) != changes.end() && b.head ? 1 : 0));
    }
    EXPECT_EQ(merged.capacity(), Table(table).capacity());
  }
}

}  // namespace
}  // namespace ridaz
