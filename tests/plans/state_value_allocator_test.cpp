#include "plans/state_value_allocator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ridaz {
namespace {

using Row = std::vector<std::uintptr_t, StateValueAllocator<std::uintptr_t>>;

// Rows of each size hold what was written to them while rows of their own
// and of other sizes come and go, across several blocks, and a size whose
// rows were all freed serves new rows again.
TEST(StateValueAllocatorTest, RowsKeepTheirValuesWhileOthersComeAndGo) {
  // Below the pooled sizes, two pooled sizes, above the pooled sizes.
  for (std::size_t const width : {3u, 100u, 700u, 20000u}) {
    // Enough rows of the pooled sizes for several blocks.
    std::size_t const count = width > 10000 ? 40 : 600;
    for (int round = 0; round < 2; ++round) {
      std::vector<std::unique_ptr<Row>> rows;
      std::vector<std::unique_ptr<Row>> others;
      auto fill = [](Row& row, std::size_t seed) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = seed * 1000003u + i;
      };
      auto intact = [](Row const& row, std::size_t seed) {
        for (std::size_t i = 0; i < row.size(); ++i) {
          if (row[i] != seed * 1000003u + i) return false;
        }
        return true;
      };
      for (std::size_t i = 0; i < count; ++i) {
        rows.push_back(std::make_unique<Row>(width));
        fill(*rows.back(), i);
        others.push_back(std::make_unique<Row>(width + 64));
        fill(*others.back(), i + 7);
      }
      // Free every other row of both sizes, then take as many again.
      for (std::size_t i = 0; i < rows.size(); i += 2) {
        rows[i].reset();
        others[i].reset();
      }
      for (std::size_t i = 0; i < rows.size(); i += 2) {
        rows[i] = std::make_unique<Row>(width);
        fill(*rows[i], i);
      }
      for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(intact(*rows[i], i)) << width << " row " << i;
        if (others[i]) {
          ASSERT_TRUE(intact(*others[i], i + 7)) << width << " other " << i;
        }
      }
      // Copies and assignments between rows of one size.
      Row copy = *rows[1];
      EXPECT_TRUE(intact(copy, 1));
      *rows[0] = *rows[3];
      EXPECT_TRUE(intact(*rows[0], 3));
    }
  }
}

}  // namespace
}  // namespace ridaz
