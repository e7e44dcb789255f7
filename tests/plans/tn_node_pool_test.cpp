#include "plans/tn_node_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plans/temporal_network.hpp"

namespace ridaz {
namespace {

using Key = std::pair<std::string, int>;
using Network = TemporalNetwork<Key, double>;

// Releases the pool at the end of a test, blocks still out or not.
struct HeldPool {
  TNNodePool* pool = TNNodePool::create();
  ~HeldPool() { pool->release(); }
};

TEST(TNNodePoolTest, FreedBlocksAreReusedFirst) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  void* a = pool.allocate(64, 8);
  void* b = pool.allocate(64, 8);
  EXPECT_NE(a, b);
  pool.deallocate(a, 64, 8);
  EXPECT_EQ(pool.allocate(64, 8), a);
  pool.deallocate(b, 64, 8);
  pool.deallocate(a, 64, 8);
  EXPECT_EQ(pool.live(), 0u);
}

// Each size up to 256 is served from its class's free list, the same list
// whichever path (inline or not) took the block or put it back.
TEST(TNNodePoolTest, EverySmallSizeReusesTheBlocksOfItsClass) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  void* keep = pool.allocate(8, 8);  // another block out: frees take the inline path
  for (std::size_t n = 1; n <= 256; ++n) {
    void* a = pool.allocate(n, 8);
    pool.deallocate(a, n, 8);
    std::size_t const top = (n + 15) / 16 * 16;  // the largest size of n's class
    void* b = pool.allocate(top, 16);
    EXPECT_EQ(b, a) << n;
    if (top < 256) {
      void* c = pool.allocate(top + 1, 8);  // the next class
      EXPECT_NE(c, a) << n;
      pool.deallocate(c, top + 1, 8);
    }
    pool.deallocate(b, top, 16);
  }
  pool.deallocate(keep, 8, 8);
  EXPECT_EQ(pool.live(), 0u);
}

TEST(TNNodePoolTest, ManyBlocksOverSeveralChunksAreDistinctAndAligned) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (int i = 0; i < 100000; ++i) {
    void* block = pool.allocate(48, 16);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    std::memset(block, i & 0xff, 48);
    blocks.push_back(block);
    distinct.insert(block);
  }
  EXPECT_EQ(distinct.size(), blocks.size());
  EXPECT_EQ(pool.live(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(*static_cast<unsigned char*>(blocks[i]), i & 0xff);
  }
  for (void* block : blocks) pool.deallocate(block, 48, 16);
  EXPECT_EQ(pool.live(), 0u);
}

TEST(TNNodePoolTest, OtherSizesGoToTheHeapAndStillCount) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  void* block = pool.allocate(64, 8);
  void* other = pool.allocate(200, 8);
  std::memset(other, 1, 200);
  EXPECT_EQ(pool.live(), 2u);
  pool.deallocate(other, 200, 8);
  pool.deallocate(block, 64, 8);
  EXPECT_EQ(pool.live(), 0u);
}

// Blocks freed in a run far beyond a stack's first room come back newest
// first, each once, in every small class and in a table-sized one (which
// takes the out-of-line path both ways).
class TNNodePoolRunTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TNNodePoolRunTest, FreedRunComesBackNewestFirst) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  std::size_t const bytes = GetParam();
  void* keep = pool.allocate(bytes, 8);
  std::vector<void*> run;
  for (int i = 0; i < 1000; ++i) run.push_back(pool.allocate(bytes, 8));
  for (void* block : run) pool.deallocate(block, bytes, 8);
  EXPECT_EQ(pool.live(), 1u);
  for (std::size_t i = run.size(); i-- > 0;) ASSERT_EQ(pool.allocate(bytes, 8), run[i]) << i;
  // Every freed block is out again: the next one is new.
  void* fresh = pool.allocate(bytes, 8);
  EXPECT_EQ(std::count(run.begin(), run.end(), fresh), 0);
  EXPECT_EQ(pool.live(), run.size() + 2);
  for (void* block : run) pool.deallocate(block, bytes, 8);
  pool.deallocate(fresh, bytes, 8);
  pool.deallocate(keep, bytes, 8);
  EXPECT_EQ(pool.live(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TNNodePoolRunTest, ::testing::Values(16, 32, 200, 256, 1100));

// The pool is freed by whichever comes last: its holder or its last block
// (the sanitizer build reports a leak or a use after free otherwise).
TEST(TNNodePoolTest, OutlivesItsHolderUntilTheLastBlockIsBack) {
  TNNodePool* pool = TNNodePool::create();
  void* first = pool->allocate(64, 8);
  void* second = pool->allocate(64, 8);
  pool->release();
  std::memset(first, 7, 64);
  pool->deallocate(first, 64, 8);
  EXPECT_EQ(pool->live(), 1u);
  pool->deallocate(second, 64, 8);
}

struct ScopedNetworks : ::testing::Test {
  TNInterpreter<Key> names;
  Network make() { return Network(rational(integer(1), integer(100))); }
  void le(Network& n, Key const& x, Key const& y, double value) { n.add_le(names, x, y, value); }
};

TEST_F(ScopedNetworks, NodesComeFromTheScopesPoolAndGoBack) {
  Network outside = make();
  le(outside, Key("a", 0), Key("b", 0), -1);
  {
    TNNodePoolScope<double> scope;
    EXPECT_EQ(detail::tn_current_node_pool<double>(), &scope.pool());
    EXPECT_EQ(detail::tn_current_node_pool<rational>(), nullptr);
    {
      Network n = make();
      le(n, Key("a", 0), Key("b", 0), -1);
      le(n, Key("b", 0), Key("c", 0), -1);
      le(n, Key("a", 0), Key("b", 0), -2);
      EXPECT_EQ(scope.pool().live(), 3u);
      // Extending a list made outside the scope: the new head is pooled.
      le(outside, Key("a", 0), Key("c", 0), -5);
      EXPECT_EQ(scope.pool().live(), 4u);
      EXPECT_EQ(n.potentials.at(names.get_id(Key("c", 0))), 3.0);
    }
    EXPECT_EQ(scope.pool().live(), 1u);
    {
      TNNodePoolScope<double> inner;
      EXPECT_EQ(detail::tn_current_node_pool<double>(), &inner.pool());
    }
    EXPECT_EQ(detail::tn_current_node_pool<double>(), &scope.pool());
  }
  EXPECT_EQ(detail::tn_current_node_pool<double>(), nullptr);
  // The pooled head outlives its scope and still reads right.
  EXPECT_EQ(outside.potentials.at(names.get_id(Key("c", 0))), 5.0);
  EXPECT_EQ(outside.out_edges.at(names.get_id(Key("a", 0)))->target, names.get_id(Key("c", 0)));
}

// Requests of one class share blocks whatever their exact size; blocks of
// other classes stay apart; beyond the largest class the heap serves.
TEST(TNNodePoolTest, SizeClassesShareBlocks) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  EXPECT_EQ(TNNodePool::block_bytes(40), 48u);
  EXPECT_EQ(TNNodePool::block_bytes(64), 64u);
  EXPECT_EQ(TNNodePool::block_bytes(300), 320u);
  EXPECT_EQ(TNNodePool::block_bytes(3000), 3072u);
  EXPECT_EQ(TNNodePool::block_bytes(3073), 3584u);
  EXPECT_EQ(TNNodePool::block_bytes(4096), 4096u);
  EXPECT_EQ(TNNodePool::block_bytes(100000), 100000u);
  void* a = pool.allocate(40, 8);
  pool.deallocate(a, 40, 8);
  EXPECT_EQ(pool.allocate(48, 16), a);  // the same class
  void* big = pool.allocate(3000, 8);
  std::memset(big, 3, 3000);
  void* huge = pool.allocate(100000, 8);
  std::memset(huge, 4, 100000);
  EXPECT_EQ(pool.live(), 3u);
  pool.deallocate(huge, 100000, 8);
  pool.deallocate(big, 3000, 8);
  void* next_class = pool.allocate(3073, 8);
  EXPECT_NE(next_class, big);
  EXPECT_EQ(pool.allocate(3072, 8), big);  // 3000 and 3072 share a class
  pool.deallocate(next_class, 3073, 8);
  pool.deallocate(big, 3072, 8);
  pool.deallocate(a, 48, 16);
  EXPECT_EQ(pool.live(), 0u);
}

// Every request up to the largest class gets a block of a class: at least
// as large, a multiple of 16, within a quarter of the request beyond 256
// bytes, never smaller than a smaller request's, and of its own class's size.
TEST(TNNodePoolTest, ClassSizesFitTheirRequestsClosely) {
  std::size_t previous = 0;
  std::set<std::size_t> sizes;
  for (std::size_t n = 1; n <= TNNodePool::kLargest; ++n) {
    std::size_t const got = TNNodePool::block_bytes(n);
    ASSERT_GE(got, n) << n;
    ASSERT_EQ(got % 16, 0u) << n;
    ASSERT_LE(got, n <= 256 ? n + 15 : n + n / 4) << n;
    ASSERT_GE(got, previous) << n;
    ASSERT_EQ(TNNodePool::block_bytes(got), got) << n;
    previous = got;
    sizes.insert(got);
  }
  EXPECT_EQ(previous, TNNodePool::kLargest);
  // 16 classes of multiples of 16, then 4 per doubling from 256 to 64 KiB.
  EXPECT_EQ(sizes.size(), 16u + 8u * 4u);
  EXPECT_EQ(TNNodePool::block_bytes(257), 320u);
  EXPECT_EQ(TNNodePool::block_bytes(1100), 1280u);
  EXPECT_EQ(TNNodePool::block_bytes(1281), 1536u);
  EXPECT_EQ(TNNodePool::block_bytes(TNNodePool::kLargest - 1), TNNodePool::kLargest);
}

// Blocks of every class are cut apart and come back to their own class.
TEST(TNNodePoolTest, EveryClassKeepsItsOwnFreeBlocks) {
  HeldPool held;
  TNNodePool& pool = *held.pool;
  std::vector<std::pair<void*, std::size_t>> blocks;
  for (std::size_t n = 16; n <= TNNodePool::kLargest; n = TNNodePool::block_bytes(n + 1)) {
    void* block = pool.allocate(n, 16);
    std::memset(block, static_cast<int>(blocks.size() & 0xff), n);
    blocks.emplace_back(block, n);
  }
  ASSERT_EQ(blocks.size(), 16u + 8u * 4u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto const* bytes = static_cast<unsigned char const*>(blocks[i].first);
    ASSERT_EQ(bytes[0], i & 0xff);
    ASSERT_EQ(bytes[blocks[i].second - 1], i & 0xff);
  }
  for (auto const& block : blocks) pool.deallocate(block.first, block.second, 16);
  // Taken again largest first, each class hands back its own block.
  for (auto at = blocks.rbegin(); at != blocks.rend(); ++at) {
    EXPECT_EQ(pool.allocate(at->second, 16), at->first) << at->second;
  }
  for (auto const& block : blocks) pool.deallocate(block.first, block.second, 16);
  EXPECT_EQ(pool.live(), 0u);
}

// The point tables of networks copied in a scope come from its table pool
// and go back to it, whichever scope is current when they go.
TEST_F(ScopedNetworks, TablesComeFromTheScopesTablePoolAndGoBack) {
  Network outside = make();
  le(outside, Key("a", 0), Key("b", 0), -1);
  std::unique_ptr<Network> kept;
  {
    TNNodePoolScope<double> scope;
    EXPECT_EQ(detail::tn_current_table_pool<double>(), &scope.table_pool());
    {
      Network copy(outside);
      le(copy, Key("b", 0), Key("c", 0), -1);
      EXPECT_EQ(scope.table_pool().live(), 1u);
      EXPECT_EQ(copy.potentials.at(names.get_id(Key("c", 0))), 2.0);
      kept = std::make_unique<Network>(copy);
      EXPECT_EQ(scope.table_pool().live(), 2u);
    }
    EXPECT_EQ(scope.table_pool().live(), 1u);
  }
  EXPECT_EQ(detail::tn_current_table_pool<double>(), nullptr);
  EXPECT_EQ(kept->potentials.at(names.get_id(Key("c", 0))), 2.0);
  kept.reset();
}

// A network whose table came from a scope's pool makes its nodes in that
// scope's node pool, also inside another scope and after its own has ended
// (the pools live on with the table); a copy made in another scope makes
// its nodes there.
TEST_F(ScopedNetworks, NetworksKeepTheNodePoolOfTheirTablesScope) {
  Key const a("a", 0), b("b", 0), c("c", 0), d("d", 0);
  std::unique_ptr<Network> kept;
  TNNodePool* nodes = nullptr;
  {
    TNNodePoolScope<double> scope;
    nodes = &scope.pool();
    kept = std::make_unique<Network>(make());
    le(*kept, a, b, -1);
    EXPECT_EQ(nodes->live(), 1u);
    {
      TNNodePoolScope<double> inner;
      le(*kept, b, c, -1);
      EXPECT_EQ(inner.pool().live(), 0u);
      EXPECT_EQ(nodes->live(), 2u);
      Network copy(*kept);
      le(copy, c, d, -4);
      EXPECT_EQ(inner.pool().live(), 1u);
      EXPECT_EQ(nodes->live(), 2u);
      EXPECT_EQ(copy.potentials.at(names.get_id(d)), 6.0);
    }
  }
  le(*kept, c, d, -1);
  EXPECT_EQ(nodes->live(), 3u);
  EXPECT_EQ(kept->potentials.at(names.get_id(d)), 3.0);
  kept.reset();
}

TEST_F(ScopedNetworks, OtherThreadsDoNotSeeTheScope) {
  TNNodePoolScope<double> scope;
  TNNodePool* seen = &scope.pool();
  std::thread other([&] {
    seen = detail::tn_current_node_pool<double>();
    TNInterpreter<Key> own;
    Network n = make();
    n.add_le(own, Key("a", 0), Key("b", 0), -1);
  });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(scope.pool().live(), 0u);
}

// A list far longer than the stack could release recursively, freed both
// while its pool is current and after its scope has ended.
TEST_F(ScopedNetworks, LongListsAreReleasedWithoutRecursion) {
  std::unique_ptr<Network> late;
  {
    TNNodePoolScope<double> scope;
    for (int round = 0; round < 2; ++round) {
      auto n = std::make_unique<Network>(make());
      for (int i = 1; i <= 300000; ++i) n->link(0, unsigned(i), Bound<double>{-1.0, false});
      Network copy(*n);
      n->link(0, 1, Bound<double>{-2.0, false});
      n.reset();
      EXPECT_EQ(scope.pool().live(), 300000u);
      if (round == 0) continue;
      late = std::make_unique<Network>(copy);
    }
    EXPECT_EQ(scope.pool().live(), 300000u);
  }
  late.reset();
}

}  // namespace
}  // namespace ridaz
