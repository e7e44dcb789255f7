#include "model/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace ridaz {
namespace model {
namespace {

// Blocks of the pool's size never overlap, across several chunks, keep
// their contents, and freed ones are reused before new memory is carved.
TEST(BlockPoolTest, BlocksAreDistinctKeptAndReused) {
  BlockPool* pool = BlockPool::create();
  constexpr std::size_t kBytes = 200;  // rounds to 208
  std::vector<char*> blocks;
  for (int i = 0; i < 5000; ++i) {  // past several doubling chunks
    auto* block = static_cast<char*>(pool->allocate(kBytes));
    std::memset(block, i % 251, kBytes);
    blocks.push_back(block);
  }
  EXPECT_EQ(pool->block_bytes(), 208u);
  EXPECT_EQ(pool->blocks_out(), 5000u);
  std::set<char*> sorted(blocks.begin(), blocks.end());
  ASSERT_EQ(sorted.size(), blocks.size());
  char* previous = nullptr;
  for (char* block : sorted) {
    if (previous != nullptr) {
      EXPECT_GE(block - previous, 208) << "blocks overlap";
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    previous = block;
  }
  for (int i = 0; i < 5000; ++i) {
    for (std::size_t b = 0; b < kBytes; ++b) {
      ASSERT_EQ(static_cast<unsigned char>(blocks[i][b]), i % 251) << i;
    }
  }
  pool->deallocate(blocks[17], kBytes);
  pool->deallocate(blocks[4000], kBytes);
  EXPECT_EQ(pool->blocks_out(), 4998u);
  EXPECT_EQ(pool->allocate(kBytes), blocks[4000]);
  EXPECT_EQ(pool->allocate(kBytes), blocks[17]);
  EXPECT_EQ(pool->blocks_out(), 5000u);
  // Another size is not the pool's: it neither counts nor reuses blocks.
  void* other = pool->allocate(64);
  EXPECT_EQ(pool->blocks_out(), 5000u);
  EXPECT_EQ(sorted.count(static_cast<char*>(other)), 0u);
  pool->deallocate(other, 64);
  for (char* block : blocks) pool->deallocate(block, kBytes);
  EXPECT_EQ(pool->blocks_out(), 0u);
  pool->release();
}

// A pool of pointer-aligned objects packs their blocks to 8 bytes; a
// request of another alignment is not the pool's.
TEST(BlockPoolTest, BlocksKeepTheAlignmentOfTheirObjects) {
  // `wider`: a request of twice the alignment (at most the largest).
  struct Cases {
    std::size_t bytes;
    std::size_t align;
    std::size_t block;
    bool wider_pooled;
  };
  for (const Cases& c : {Cases{264, 8, 264, false}, Cases{264, 16, 272, true},
                         Cases{4, 4, 8, true}, Cases{4, 16, 16, true}}) {
    const std::size_t wider_align = std::min<std::size_t>(2 * c.align, 16);
    BlockPool* pool = BlockPool::create();
    std::vector<char*> blocks;
    for (int i = 0; i < 40; ++i) {
      blocks.push_back(static_cast<char*>(pool->allocate(c.bytes, c.align)));
    }
    EXPECT_EQ(pool->block_bytes(), c.block) << c.bytes << " " << c.align;
    EXPECT_EQ(pool->blocks_out(), 40u);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % c.align, 0u);
      EXPECT_NE(blocks[i], blocks[i - 1]);
    }
    void* wider = pool->allocate(c.bytes, wider_align);
    EXPECT_EQ(pool->blocks_out(), c.wider_pooled ? 41u : 40u) << c.bytes << " " << c.align;
    pool->deallocate(wider, c.bytes, wider_align);
    for (char* block : blocks) pool->deallocate(block, c.bytes, c.align);
    EXPECT_EQ(pool->blocks_out(), 0u);
    pool->release();
  }
}

// Shared objects made through the allocator outlive the pool's owner: the
// pool goes with the last of them (the sanitizers see a block used after
// its pool or a pool that never goes).
TEST(BlockPoolTest, SharedObjectsOutliveTheOwnersHold) {
  struct Object {
    explicit Object(int v) : value(v) {}
    int value;
    char padding[100] = {};
  };
  BlockPool* pool = BlockPool::create();
  std::vector<std::shared_ptr<Object>> objects;
  for (int i = 0; i < 300; ++i) {
    objects.push_back(std::allocate_shared<Object>(BlockPoolAllocator<Object>(pool), i));
  }
  std::weak_ptr<Object> watcher = objects[5];
  EXPECT_EQ(pool->blocks_out(), 300u);
  pool->release();
  for (int i = 0; i < 300; ++i) EXPECT_EQ(objects[i]->value, i);
  objects.erase(objects.begin(), objects.begin() + 10);
  EXPECT_TRUE(watcher.expired());
  objects.push_back(std::allocate_shared<Object>(BlockPoolAllocator<Object>(pool), 1000));
  EXPECT_EQ(objects.back()->value, 1000);
  objects.clear();  // the last block out; the pool goes once the watcher lets go
  watcher.reset();
}

}  // namespace
}  // namespace model
}  // namespace ridaz
