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
  std::string key(numbers.size() * RelaxationMemo::kMostBytes, '\0');
  char* out = &key[0];
  for (std::uint32_t v : numbers) RelaxationMemo::put(out, v);
  key.resize(static_cast<std::size_t>(out - key.data()));
  return key;
}

// Writes `key` as the memo's key.
void write(RelaxationMemo& memo, std::string const& key) {
  char* out = memo.start_key(key.size());
  std::copy(key.begin(), key.end(), out);
  memo.end_key(out + key.size());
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
  write(memo, key_of({3, 1, 4}));
  EXPECT_EQ(memo.find(), nullptr);
  memo.insert({2, 7.0});
  write(memo, key_of({3, 1}));
  EXPECT_EQ(memo.find(), nullptr);
  memo.insert({0, 5.0});
  write(memo, key_of({3, 1, 4, 0}));
  EXPECT_EQ(memo.find(), nullptr);
  char* out = memo.start_key(3 * RelaxationMemo::kMostBytes);
  for (std::uint32_t v : {3u, 1u, 4u}) RelaxationMemo::put(out, v);
  memo.end_key(out);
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

// Many keys, of every length across the hash's 8-byte steps, keys that
// only zeros tell apart (which pad the hash's last step) among them: each
// is found with its own result after the table has grown many times, and
// keys never inserted are not found.
TEST(RelaxationMemoTest, EveryKeyIsFoundAfterTheTableGrows) {
  std::vector<std::string> keys;
  for (std::size_t n = 0; n <= 20; ++n) keys.emplace_back(n, '\0');
  for (std::uint32_t i = 0; i < 3000; ++i) {
    std::string key = "k" + key_of({i, i % 17, i * 2654435761u});
    key.append(i % 23, static_cast<char>(i % 5));
    keys.push_back(key);
  }
  RelaxationMemo memo(1 << 24);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    write(memo, keys[i]);
    ASSERT_EQ(memo.find(), nullptr) << i;
    memo.insert({static_cast<std::uint32_t>(i), static_cast<double>(i)});
  }
  EXPECT_EQ(memo.size(), keys.size());
  for (std::size_t i = keys.size(); i-- > 0;) {
    write(memo, keys[i]);
    RelaxationMemo::Result const* found = memo.find();
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->disjunct, i);
    EXPECT_EQ(found->value, static_cast<double>(i));
  }
  for (std::uint32_t i = 0; i < 3000; ++i) {
    write(memo, "k" + key_of({i, i % 17 + 1, i * 2654435761u}));
    EXPECT_EQ(memo.find(), nullptr) << i;
  }
}

// A key held while a second is tried: insert() keeps the result under
// both, even when the capacity drops every entry in between; a first try
// that misses is not counted by the trial, and drops a key held before
// that was never inserted.
TEST(RelaxationMemoTest, AHeldKeyIsKeptWithTheSecond) {
  for (std::size_t capacity : {std::size_t{1} << 20, std::size_t{600}}) {
    RelaxationMemo memo(capacity);
    for (std::uint32_t i = 0; i < 200; ++i) {
      write(memo, "f" + key_of({i, 7}));
      ASSERT_EQ(memo.find(false), nullptr) << i;
      memo.hold_key();
      // Coarser: two firsts share each second.
      write(memo, "s" + key_of({i / 2}));
      RelaxationMemo::Result const* found = memo.find();
      if (capacity > 600) {
        ASSERT_EQ(found != nullptr, i % 2 == 1) << i;
      } else if (found != nullptr) {
        EXPECT_EQ(found->value, static_cast<double>(i / 2)) << i;
      }
      memo.insert({i, static_cast<double>(i / 2)});
      EXPECT_LE(memo.bytes(), capacity) << i;
      write(memo, "f" + key_of({i, 7}));
      found = memo.find(false);
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->value, static_cast<double>(i / 2)) << i;
      write(memo, "s" + key_of({i / 2}));
      ASSERT_NE(memo.find(), nullptr) << i;
    }
    if (capacity > 600) {
      EXPECT_EQ(memo.size(), 300u);
    } else {
      EXPECT_LT(memo.size(), 300u);
    }
  }
  // Only final tries and hits count: 4,096 first tries that miss, each
  // followed by a hit, keep the memo on.
  RelaxationMemo memo(1 << 20);
  write(memo, key_of({1}));
  memo.insert({0, 1.0});
  for (std::uint32_t i = 0; i < 4096; ++i) {
    write(memo, key_of({2, i}));
    ASSERT_EQ(memo.find(false), nullptr);
    memo.hold_key();
    write(memo, key_of({1}));
    ASSERT_NE(memo.find(), nullptr);
  }
  EXPECT_TRUE(memo.pays());
  // A held key that was never inserted stays out.
  write(memo, key_of({3}));
  memo.find(false);
  memo.hold_key();
  write(memo, key_of({4}));
  memo.find(false);
  memo.insert({0, 4.0});
  write(memo, key_of({3}));
  EXPECT_EQ(memo.find(), nullptr);
  write(memo, key_of({4}));
  EXPECT_NE(memo.find(), nullptr);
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
    write(memo, key_of({i, i * 7, 300}));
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
  write(memo, key_of({1}));
  memo.insert({0, 1.0});
  EXPECT_EQ(memo.find(), nullptr);

  // A key too large for the capacity alone is not kept.
  memo.set_capacity(64);
  write(memo, std::string(200, 'x'));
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
      write(memo, key_of({next}));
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
    write(memo, key_of({1u << 30}));
    memo.insert({0, 1.0});
    EXPECT_EQ(memo.find() != nullptr, c.pays) << c.what;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
