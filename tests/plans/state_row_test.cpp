// The value row of a search state: rows short enough sit in the row itself
// and longer ones in a block; either way a copy, an assignment across the
// two forms, a move and a swap keep every byte, and equality reads the
// bytes alone.

#include "plans/state_row.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace ridaz {
namespace {

// A row of n bytes counting up from `first`.
StateRow counting(std::size_t n, unsigned char first) {
  StateRow row(n, 0);
  for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(first + i);
  return row;
}

std::vector<unsigned char> bytes_of(StateRow const& row) {
  return std::vector<unsigned char>(row.begin(), row.end());
}

std::vector<unsigned char> counting_bytes(std::size_t n, unsigned char first) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(first + i);
  return bytes;
}

// Sizes on both sides of the room in place, and one served by the arena.
std::vector<std::size_t> const kSizes = {0, 1, 8, StateRow::kInPlace, StateRow::kInPlace + 1, 64,
                                         700};

TEST(StateRowTest, ARowHoldsItsBytesInPlaceUpToItsRoom) {
  for (std::size_t n : kSizes) {
    StateRow const row(n, 7);
    EXPECT_EQ(row.size(), n);
    EXPECT_EQ(row.empty(), n == 0);
    EXPECT_EQ(bytes_of(row), std::vector<unsigned char>(n, 7)) << n;
    bool const in_place = row.data() >= reinterpret_cast<unsigned char const*>(&row) &&
                          row.data() < reinterpret_cast<unsigned char const*>(&row + 1);
    EXPECT_EQ(in_place, n <= StateRow::kInPlace) << n;
  }
}

// Every size assigned over every size: the bytes are the source's, the
// source is unchanged, and a block large enough serves again.
TEST(StateRowTest, CopiesAndAssignmentsKeepEveryByteAcrossSizes) {
  for (std::size_t from : kSizes) {
    for (std::size_t to : kSizes) {
      StateRow const source = counting(from, 3);
      StateRow target = counting(to, 100);
      unsigned char const* const block = target.data();
      target = source;
      EXPECT_EQ(bytes_of(target), counting_bytes(from, 3)) << from << " over " << to;
      EXPECT_EQ(bytes_of(source), counting_bytes(from, 3)) << from << " over " << to;
      EXPECT_TRUE(target == source);
      if (from > StateRow::kInPlace && to >= from) {
        EXPECT_EQ(target.data(), block);
      }
      StateRow const copy(target);
      EXPECT_EQ(bytes_of(copy), counting_bytes(from, 3)) << from;
    }
  }
}

TEST(StateRowTest, MovesAndSwapsExchangeRowsOfEitherForm) {
  for (std::size_t a : kSizes) {
    for (std::size_t b : kSizes) {
      StateRow x = counting(a, 1);
      StateRow y = counting(b, 50);
      x.swap(y);
      EXPECT_EQ(bytes_of(x), counting_bytes(b, 50)) << a << " " << b;
      EXPECT_EQ(bytes_of(y), counting_bytes(a, 1)) << a << " " << b;
      StateRow moved(std::move(x));
      EXPECT_EQ(bytes_of(moved), counting_bytes(b, 50));
      y = std::move(moved);
      EXPECT_EQ(bytes_of(y), counting_bytes(b, 50));
    }
  }
}

TEST(StateRowTest, EqualityComparesSizesAndBytes) {
  for (std::size_t n : kSizes) {
    EXPECT_TRUE(counting(n, 9) == counting(n, 9)) << n;
    EXPECT_FALSE(counting(n, 9) != counting(n, 9)) << n;
    EXPECT_FALSE(counting(n, 9) == counting(n + 1, 9)) << n;
    if (n == 0) continue;
    StateRow changed = counting(n, 9);
    changed[n - 1] = static_cast<unsigned char>(changed[n - 1] + 1);
    EXPECT_TRUE(changed != counting(n, 9)) << n;
  }
}

}  // namespace
}  // namespace ridaz
