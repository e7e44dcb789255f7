#include "planners/tp/ftp/span_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::Span;
using tp::ftp::SpanStore;

// Entries wide enough that the longest span outgrows the largest block.
struct Wide {
  long value;
  char room[56];
};

std::vector<long> values(std::vector<Wide> const& entries) {
  std::vector<long> result;
  for (Wide const& w : entries) result.push_back(w.value);
  return result;
}

// Lists of every length from none to past a largest block, many of them:
// each span reads back what was added, in place, while later lists fill
// further blocks; blocks double up to the largest size, and a list longer
// than that gets a block of its own length.
TEST(SpanStoreTest, KeepsEveryListInPlace) {
  static_assert(SpanStore<Wide>::kLargestBlock + 3 <= Span<Wide>::kLongest,
                "the longest list must outgrow a block");
  SpanStore<Wide> store;
  std::vector<std::vector<Wide>> lists;
  std::vector<Span<Wide>> spans;
  long next = 0;
  auto add = [&](std::size_t count) {
    std::vector<Wide> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back(Wide{next++, {}});
    spans.push_back(store.add(list));
    lists.push_back(std::move(list));
  };
  for (std::size_t round = 0; round < 40000; ++round) add(round % 17);
  add(SpanStore<Wide>::kLargestBlock + 3);
  for (std::size_t round = 0; round < 3000; ++round) add(round % 5 + 1);
  add(0);
  ASSERT_EQ(spans.size(), lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    ASSERT_EQ(spans[i].size(), lists[i].size()) << i;
    EXPECT_EQ(spans[i].empty(), lists[i].empty()) << i;
    EXPECT_EQ(values(spans[i].to_vector()), values(lists[i])) << i;
    if (!lists[i].empty()) {
      EXPECT_EQ(spans[i][lists[i].size() - 1].value, lists[i].back().value) << i;
    }
  }
  // No two lists share an entry.
  std::vector<Wide const*> firsts;
  for (Span<Wide> const& span : spans) {
    if (!span.empty()) firsts.push_back(span.begin());
  }
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());

  std::vector<std::size_t> const blocks = store.block_capacities();
  ASSERT_GE(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], SpanStore<Wide>::kFirstBlock);
  bool oversized = false;
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    if (blocks[b] > SpanStore<Wide>::kLargestBlock) {
      EXPECT_EQ(blocks[b], SpanStore<Wide>::kLargestBlock + 3);
      oversized = true;
      continue;
    }
    std::size_t const last = std::min(blocks[b - 1], SpanStore<Wide>::kLargestBlock);
    EXPECT_EQ(blocks[b], std::min(2 * last, SpanStore<Wide>::kLargestBlock)) << b;
  }
  EXPECT_TRUE(oversized);

  store.clear();
  EXPECT_TRUE(store.block_capacities().empty());
  EXPECT_EQ(values(store.add(lists[5]).to_vector()), values(lists[5]));
}

// A span keeps its address and length in one word: the longest list comes
// back whole, and a longer one is refused with the store as it was.
TEST(SpanStoreTest, RefusesListsLongerThanASpanNames) {
  SpanStore<long> store;
  std::vector<long> longest(Span<long>::kLongest);
  for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<long>(i) - 7;
  Span<long> const whole = store.add(longest);
  EXPECT_EQ(whole.size(), Span<long>::kLongest);
  EXPECT_EQ(whole.to_vector(), longest);
  std::vector<std::size_t> const blocks = store.block_capacities();

  std::vector<long> longer(Span<long>::kLongest + 1, 3);
  EXPECT_THROW(store.add(longer), InternalError);
  EXPECT_THROW(Span<long>(longer.data(), longer.size()), InternalError);
  EXPECT_EQ(store.block_capacities(), blocks);
  EXPECT_EQ(store.add(longest.data(), 2).to_vector(), (std::vector<long>{-7, -6}));
  EXPECT_EQ(whole.to_vector(), longest);
  EXPECT_TRUE(Span<long>().empty());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
