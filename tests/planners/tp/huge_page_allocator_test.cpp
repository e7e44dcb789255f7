#include "planners/tp/ftp/huge_page_allocator.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/huge_page_block.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::HugePageAllocator;

struct Row {
  std::uint64_t key;
  std::uint32_t value;
};

// A table grown past several huge pages, from small blocks on, keeps every
// row across its moves; a count whose bytes would overflow is refused
// rather than served short.
TEST(HugePageAllocatorTest, HoldsATableAcrossGrowthAndRefusesOverflow) {
  std::vector<Row, HugePageAllocator<Row>> rows;
  std::size_t const count = 3 * kHugePage / sizeof(Row) + 17;
  for (std::size_t i = 0; i < count; ++i) {
    rows.push_back(Row{i * 7, static_cast<std::uint32_t>(i)});
  }
  ASSERT_EQ(rows.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(rows[i].key, i * 7) << i;
    ASSERT_EQ(rows[i].value, static_cast<std::uint32_t>(i)) << i;
  }
  HugePageAllocator<Row> allocator;
  EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / sizeof(Row) + 1), std::bad_alloc);
  EXPECT_TRUE(allocator == HugePageAllocator<int>());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
