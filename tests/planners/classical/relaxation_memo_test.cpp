// The memo of relaxation results: keys written as numbers, full-key
// lookups, and the bound on its memory.

#include "planners/classical/relaxation_memo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

std::string key_of(std::vector<std::uint32_t> const& numbers) {
  std::string key;
  for (std::uint32_t v : numbers) RelaxationMemo::put(key, v);
  return key;
}

// Distinct sequences give distinct keys, however their numbers split into
// bytes; small numbers take one byte each.
TEST(RelaxationMemoTest, DistinctSequencesGiveDistinctKeys) {
  std::vector<std::vector<std::uint32_t>> const sequences{
      {},           {0},           {0, 0},         {1},          {127},
      {128},        {0, 1},        {1, 0},         {127, 1},     {255},
      {256},        {16383},       {16384},        {128, 0},     {1, 128},
      {0xffffffffu}, {0xffffffffu, 0}, {0x7fffffffu}, {300, 2, 7}, {300, 2, 8},
  };
  std::set<std::string> keys;
  for (auto const& sequence : sequences) keys.insert(key_of(sequence));
  EXPECT_EQ(keys.size(), sequences.size());
  EXPECT_EQ(key_of({0, 5, 127}).size(), 3u);
  EXPECT_EQ(key_of({128}).size(), 2u);
  EXPECT_EQ(key_of({0xffffffffu}).size(), 5u);
}

// A result is found under its own key only; an equal key written again
// finds it, and a second insertion under it keeps the first result.
TEST(RelaxationMemoTest, ResultsAreFoundUnderTheirWholeKey) {
  RelaxationMemo memo(1 << 20);
  memo.start_key() = key_of({3, 1, 4});
  EXPECT_EQ(memo.find(), nullptr);
  memo.insert({2, 7.0});
  memo.start_key() = key_of({3, 1});
  EXPECT_EQ(memo.find(), nullptr);
  memo.insert({0, 5.0});
  memo.start_key() = key_of({3, 1, 4, 0});
  EXPECT_EQ(memo.find(), nullptr);
  std::string& key = memo.start_key();
  for (std::uint32_t v : {3u, 1u, 4u}) RelaxationMemo::put(key, v);
  ASSERT_NE(memo.find(), nullptr);
  EXPECT_EQ(memo.find()->disjunct, 2u);
  EXPECT_EQ(memo.find()->value, 7.0);
  memo.insert({1, 9.0});
  EXPECT_EQ(memo.find()->value, 7.0);
  EXPECT_EQ(memo.size(), 2u);
  memo.clear();
  EXPECT_EQ(memo.find(), nullptr);
  EXPECT_EQ(memo.size(), 0u);
}

// However many keys come, the memory stays within the capacity: at the
// bound every entry is dropped, and the memo fills again from there. A
// capacity of 0 keeps nothing; a smaller one drops what no longer fits.
TEST(RelaxationMemoTest, TheCapacityBoundsTheMemory) {
  std::size_t const capacity = 8 << 10;
  RelaxationMemo memo(capacity);
  std::size_t largest = 0;
  std::size_t drops = 0;
  for (std::uint32_t i = 0; i < 2000; ++i) {
    std::size_t const before = memo.size();
    memo.start_key() = key_of({i, i * 7, 300});
    memo.insert({i % 3, static_cast<double>(i)});
    if (memo.size() < before) ++drops;
    EXPECT_LE(memo.bytes(), capacity) << i;
    largest = std::max(largest, memo.size());
    // The newest result is always kept.
    ASSERT_NE(memo.find(), nullptr) << i;
    EXPECT_EQ(memo.find()->value, static_cast<double>(i));
  }
  EXPECT_GT(drops, 1u);
  EXPECT_GT(largest, 20u);
  EXPECT_LT(largest, 2000u);

  memo.set_capacity(0);
  EXPECT_EQ(memo.size(), 0u);
  memo.start_key() = key_of({1});
  memo.insert({0, 1.0});
  EXPECT_EQ(memo.find(), nullptr);

  // A key too large for the capacity alone is not kept.
  memo.set_capacity(64);
  memo.start_key() = std::string(200, 'x');
  memo.insert({0, 1.0});
  EXPECT_EQ(memo.find(), nullptr);
  EXPECT_LE(memo.bytes(), 64u);
}

// A memo that finds fewer than one repeat in four over its first 4,096
// lookups turns off for good, dropping its entries; one finding more stays
// on. A result found at the trial's last lookup is still given.
TEST(RelaxationMemoTest, AMemoWithoutRepeatsTurnsOff) {
  struct Case {
    char const* what;
    std::uint32_t repeat_every;  // every n-th lookup repeats the last key; 0: none
    bool pays;
  };
  Case const cases[] = {
      {"no repeat", 0, false},
      {"one in eight, the last lookup a repeat", 8, false},
      {"one in three", 3, true},
  };
  for (Case const& c : cases) {
    RelaxationMemo memo(1 << 24);
    std::uint32_t next = 0;
    for (std::uint32_t i = 1; i <= 4096; ++i) {
      bool const repeat = c.repeat_every != 0 && i % c.repeat_every == 0;
      if (!repeat) ++next;
      memo.start_key() = key_of({next});
      RelaxationMemo::Result const* found = memo.find();
      EXPECT_EQ(found != nullptr, repeat) << c.what << " " << i;
      if (found != nullptr) {
        EXPECT_EQ(found->value, static_cast<double>(next)) << c.what;
      }
      if (found == nullptr) memo.insert({0, static_cast<double>(next)});
    }
    EXPECT_EQ(memo.pays(), c.pays) << c.what;
    EXPECT_EQ(memo.size() != 0, c.pays) << c.what;
    // Off, it keeps nothing more.
    memo.start_key() = key_of({1u << 30});
    memo.insert({0, 1.0});
    EXPECT_EQ(memo.find() != nullptr, c.pays) << c.what;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
