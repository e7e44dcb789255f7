#include "core/huge_page_block.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ridaz {
namespace {

bool aligned_to(void const* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Blocks on both sides of the huge-page threshold, zeroed or not: each is
// aligned as promised, reads as zeros when asked, holds what is written to
// every page of it, and goes back.
TEST(HugePageBlockTest, ServesAlignedWritableBlocksOfEverySize) {
  struct Case {
    std::size_t bytes;
    bool zeroed;
  };
  Case const cases[] = {
      {1, true},
      {4096, false},
      {kHugePage - 1, true},
      {kHugePage, true},
      {kHugePage, false},
      {kHugePage + 1, true},
      {3 * kHugePage + 100, true},
      {3 * kHugePage + 100, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.zeroed ? " zeroed" : ""));
    auto* block = static_cast<unsigned char*>(allocate_huge_page_block(c.bytes, c.zeroed));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(aligned_to(block, c.bytes >= kHugePage ? kHugePage : alignof(std::max_align_t)));
    if (c.zeroed) {
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < c.bytes; ++i) nonzero += block[i] != 0;
      EXPECT_EQ(nonzero, 0u);
    }
    block[c.bytes - 1] = 0x5a;
    EXPECT_EQ(block[c.bytes - 1], 0x5a);
    for (std::size_t i = 0; i < c.bytes; i += 4096) block[i] = static_cast<unsigned char>(i >> 12);
    for (std::size_t i = 0; i < c.bytes; i += 4096) {
      ASSERT_EQ(block[i], static_cast<unsigned char>(i >> 12)) << i;
    }
    release_huge_page_block(block, c.bytes);
  }
  release_huge_page_block(nullptr, kHugePage);
}

// A block given back is served again to a request of its size, cleared
// when that request asks for zeros, and never to a request of another size.
TEST(HugePageBlockTest, ReusesAGivenBackBlockOfTheSameSize) {
  if (!huge_page_blocks_mapped()) GTEST_SKIP() << "blocks come from malloc here";
  auto* first = static_cast<unsigned char*>(allocate_huge_page_block(kHugePage, false));
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xab, kHugePage);
  release_huge_page_block(first, kHugePage);

  auto* larger = static_cast<unsigned char*>(allocate_huge_page_block(2 * kHugePage, false));
  ASSERT_NE(larger, nullptr);
  EXPECT_NE(larger, first);

  auto* again = static_cast<unsigned char*>(allocate_huge_page_block(kHugePage, true));
  ASSERT_EQ(again, first);
  std::size_t nonzero = 0;
  for (std::size_t i = 0; i < kHugePage; ++i) nonzero += again[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  release_huge_page_block(again, kHugePage);
  release_huge_page_block(larger, 2 * kHugePage);
}

// The process's address space in bytes, from /proc/self/status; 0 where
// it is not found.
std::size_t address_space_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 7, "VmSize:") == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// A larger block given back is not kept; 64 blocks of one huge page take
// about 128 MiB of address space, not twice that, and giving them back
// returns all but the few kept for reuse.
TEST(HugePageBlockTest, TakesOnlyItsOwnSizeOfAddressSpace) {
  if (!huge_page_blocks_mapped()) GTEST_SKIP() << "blocks come from malloc here";
  std::size_t const before = address_space_bytes();
  if (before == 0) GTEST_SKIP() << "no /proc/self/status";
  constexpr std::size_t kMiB = std::size_t{1} << 20;

  std::size_t const large = 32 * kMiB + 4096;
  void* block = allocate_huge_page_block(large, true);
  ASSERT_NE(block, nullptr);
  EXPECT_GE(address_space_bytes(), before + large);
  release_huge_page_block(block, large);
  EXPECT_LE(address_space_bytes(), before + 4 * kMiB);

  constexpr std::size_t kBlocks = 64;
  std::vector<void*> blocks;
  blocks.reserve(kBlocks);
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(allocate_huge_page_block(kHugePage, false));
    ASSERT_NE(blocks.back(), nullptr);
    static_cast<char*>(blocks.back())[0] = 1;
  }
  std::size_t const taken = address_space_bytes();
  // Blocks kept from earlier tests may serve a few of these.
  EXPECT_LE(taken, before + kBlocks * kHugePage + 4 * kMiB);
  EXPECT_GE(taken, before + kBlocks * kHugePage - 24 * kMiB);
  for (void* b : blocks) release_huge_page_block(b, kHugePage);
  EXPECT_LE(address_space_bytes(), before + 20 * kMiB);
}

}  // namespace
}  // namespace ridaz
