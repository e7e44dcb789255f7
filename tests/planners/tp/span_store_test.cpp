#include "planners/tp/ftp/span_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::Span;
using tp::ftp::SpanStore;

// Lists of every length from none to past a largest block, many of them:
// each span reads back what was added, in place, while later lists fill
// further blocks; blocks double up to the largest size, and a list longer
// than that gets a block of its own length.
TEST(SpanStoreTest, KeepsEveryListInPlace) {
  SpanStore<long> store;
  std::vector<std::vector<long>> lists;
  std::vector<Span<long>> spans;
  long next = 0;
  auto add = [&](std::size_t count) {
    std::vector<long> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back(next++);
    spans.push_back(store.add(list));
    lists.push_back(std::move(list));
  };
  for (std::size_t round = 0; round < 40000; ++round) add(round % 17);
  add(SpanStore<long>::kLargestBlock + 3);
  for (std::size_t round = 0; round < 3000; ++round) add(round % 5 + 1);
  add(0);
  ASSERT_EQ(spans.size(), lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    ASSERT_EQ(spans[i].size(), lists[i].size()) << i;
    EXPECT_EQ(spans[i].empty(), lists[i].empty()) << i;
    EXPECT_EQ(spans[i].to_vector(), lists[i]) << i;
    if (!lists[i].empty()) {
      EXPECT_EQ(spans[i][lists[i].size() - 1], lists[i].back()) << i;
    }
  }
  // No two lists share an entry.
  std::vector<long const*> firsts;
  for (Span<long> const& span : spans) {
    if (!span.empty()) firsts.push_back(span.begin());
  }
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());

  std::vector<std::size_t> const blocks = store.block_capacities();
  ASSERT_GE(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], SpanStore<long>::kFirstBlock);
  bool oversized = false;
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    if (blocks[b] > SpanStore<long>::kLargestBlock) {
      EXPECT_EQ(blocks[b], SpanStore<long>::kLargestBlock + 3);
      oversized = true;
      continue;
    }
    std::size_t const last = std::min(blocks[b - 1], SpanStore<long>::kLargestBlock);
    EXPECT_EQ(blocks[b], std::min(2 * last, SpanStore<long>::kLargestBlock)) << b;
  }
  EXPECT_TRUE(oversized);

  store.clear();
  EXPECT_TRUE(store.block_capacities().empty());
  EXPECT_EQ(store.add(lists[5]).to_vector(), lists[5]);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
