// Counting the combinations of a block that a union of patterns matches,
// against listing every combination of the block.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compilers/grounding/drop_patterns.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::DropPatterns;
using Digits = std::vector<unsigned long>;

struct Pattern {
  std::vector<std::size_t> positions;
  Digits digits;  // one per position of the whole combination
};

bool matches(const Pattern& pattern, const Digits& combination) {
  for (std::size_t p : pattern.positions) {
    if (pattern.digits[p] != combination[p]) return false;
  }
  return true;
}

// Steps the digits below `level` to the next combination of the block.
bool advance_below(std::size_t level, const Digits& sizes, Digits& digits) {
  for (std::size_t p = 0; p < level; ++p) {
    if (++digits[p] < sizes[p]) return true;
    digits[p] = 0;
  }
  return false;
}

std::uint64_t listed(const std::vector<Pattern>& patterns, std::size_t level,
                     const Digits& sizes, Digits digits) {
  for (std::size_t p = 0; p < level; ++p) digits[p] = 0;
  std::uint64_t count = 0;
  do {
    for (const Pattern& pattern : patterns) {
      if (matches(pattern, digits)) {
        ++count;
        break;
      }
    }
  } while (advance_below(level, sizes, digits));
  return count;
}

struct Case {
  std::string name;
  Digits sizes;
  std::size_t patterns;
  // Each position is fixed by a pattern with this chance, in percent.
  unsigned fixed_percent;
};

// Every block of every level, counted both ways, with patterns drawn at
// random: some fix every position, some none, several groups overlap, and
// one pattern may come twice.
TEST(DropPatternsTest, CountsWhatListingTheBlockCounts) {
  const std::vector<Case> cases = {
      {"one group", {3, 4, 2}, 5, 100},
      {"sparse", {3, 2, 4, 3}, 6, 40},
      {"dense", {2, 3, 2, 3, 2}, 25, 50},
      {"few fixed", {4, 3, 3}, 8, 20},
      {"with repeats", {2, 2, 2}, 12, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::vector<Pattern> patterns;
    DropPatterns dropped(c.sizes);
    for (std::size_t i = 0; i < c.patterns; ++i) {
      Pattern pattern;
      pattern.digits.assign(c.sizes.size(), 0);
      std::uint64_t code = 0;
      for (std::size_t p = 0; p < c.sizes.size(); ++p) {
        if (random() % 100 >= c.fixed_percent) continue;
        pattern.positions.push_back(p);
        pattern.digits[p] = random() % c.sizes[p];
        code += pattern.digits[p] * dropped.stride(p);
      }
      dropped.add(pattern.positions, code);
      patterns.push_back(pattern);
    }
    for (std::size_t level = 0; level <= c.sizes.size(); ++level) {
      Digits digits(c.sizes.size(), 0);
      // Every block: every value of the digits from the level up.
      for (;;) {
        SCOPED_TRACE(level);
        std::uint64_t counted = 0;
        ASSERT_TRUE(dropped.count(level, digits, std::numeric_limits<std::uint64_t>::max(),
                                  counted));
        EXPECT_EQ(counted, listed(patterns, level, c.sizes, digits));
        std::size_t p = level;
        for (; p < c.sizes.size(); ++p) {
          if (++digits[p] < c.sizes[p]) break;
          digits[p] = 0;
        }
        if (p == c.sizes.size()) break;
      }
    }
  }
}

// Overlapping groups are listed over the positions they fix, which a
// small budget does not allow.
TEST(DropPatternsTest, GivesUpPastItsBudget) {
  DropPatterns dropped({3, 3});
  dropped.add({0}, 1);                     // first digit 1
  dropped.add({1}, 2 * dropped.stride(1));  // second digit 2
  std::uint64_t counted = 99;
  EXPECT_FALSE(dropped.count(2, {0, 0}, 2, counted));
  EXPECT_EQ(counted, 99u);
  ASSERT_TRUE(dropped.count(2, {0, 0}, 100, counted));
  EXPECT_EQ(counted, 5u);
  // One group alone costs nothing to count.
  ASSERT_TRUE(dropped.count(1, {0, 1}, 0, counted));
  EXPECT_EQ(counted, 1u);
  ASSERT_TRUE(dropped.count(1, {0, 2}, 0, counted));
  EXPECT_EQ(counted, 3u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
