/*
 * Checks a container that keeps a row of event lists and their entries together in one block of
 * memory. Contents are compared with plain vectors of vectors, while room, capacity and data
 * addresses show how the memory is held: a list with capacity 0 has its entries in the container's
 * block, one with more owns them. The tests go from copying and filtering to reusing and growing a
 * block, lists that leave it, and the pool that blocks come from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "planners/tp/ftp/state_block_pool.hpp"
#include "planners/tp/ftp/todo_lists.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::Event;
using tp::EventInstance;
using tp::ftp::TodoList;
using tp::ftp::TodoLists;
using Table = std::vector<std::vector<EventInstance>>;

// Lists only compare and copy their events' addresses.
Event* ev(int i) {
  // The storage is static, so an index gives the same address on every call. There are eight
  // places, so i must stay within 0 to 7, and no Event was built there to be read.
  alignas(8) static char places[8 * 8];
  return reinterpret_cast<Event*>(places + 8 * i);
}

// a's [a2, a3], b's [b4], an empty one, a's [a5], c's [c6, c7, c8].
Table sample() {
  // Seven entries in five lists, the numbers the room checks below come back to.
  return {{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}}, {}, {{ev(0), 5}}, {{ev(2), 6}, {ev(2), 7}, {ev(2), 8}}};
}

TEST(FtpTodoListsTest, ACopyHasEveryListEmptyOnesIncludedInEntriesOfItsOwn) {
  TodoLists const lists(sample());
  TodoLists const copy(lists);
  EXPECT_EQ(copy, sample());
  ASSERT_EQ(copy.size(), 5u);
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (!copy[i].empty()) {
      EXPECT_NE(copy[i].data(), lists[i].data()) << i;
    }
  }
  EXPECT_EQ(copy.front().front(), EventInstance(ev(0), 2));
  EXPECT_EQ(copy.back().back(), EventInstance(ev(2), 8));
  EXPECT_EQ(copy.list_room(), 5u);
  EXPECT_EQ(copy.entry_room(), 7u);
  EXPECT_TRUE(TodoLists(TodoLists()).empty());
}

TEST(FtpTodoListsTest, LeavingOutAnEventDropsItsEntriesAndTheListsLeftEmpty) {
  struct Case {
    Event* applied;
    Table expected;
  };
  // The list that was empty from the start goes in each case too. ev(3) is in no list, so only
  // that one is lost: five lists become four and all seven entries stay.
  std::vector<Case> const cases = {
      {ev(0), {{{ev(1), 4}}, {{ev(2), 6}, {ev(2), 7}, {ev(2), 8}}}},
      {ev(1), {{{ev(0), 2}, {ev(0), 3}}, {{ev(0), 5}}, {{ev(2), 6}, {ev(2), 7}, {ev(2), 8}}}},
      {ev(2), {{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}}, {{ev(0), 5}}}},
      {ev(3), {{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}}, {{ev(0), 5}}, {{ev(2), 6}, {ev(2), 7}, {ev(2), 8}}}},
  };
  TodoLists const from(sample());
  for (Case const& c : cases) {
    TodoLists made;
    made.assign_without(from, c.applied);
    EXPECT_EQ(made, c.expected);
    // Made exactly to size.
    EXPECT_EQ(made.list_room(), c.expected.size());
    std::size_t entries = 0;
    for (auto const& list : c.expected) entries += list.size();
    EXPECT_EQ(made.entry_room(), entries);
  }
  // With the only entry left out, nothing remains and no room is set aside.
  TodoLists const one{{{ev(0), 2}}};
  TodoLists none;
  none.assign_without(one, ev(0));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.list_room(), 0u);
}

TEST(FtpTodoListsTest, ACopyIntoABlockWithTheRoomKeepsTheBlock) {
  Table const smaller = {{{ev(3), 9}}, {{ev(4), 10}, {ev(4), 11}}};
  TodoLists reused(smaller);
  TodoLists const big(sample());
  // The block made for 2 lists and 3 entries is too small for 5 and 7, so a new one is taken. The
  // address read next is that one's, and the smaller contents that follow must leave it in place.
  reused = big;
  EXPECT_EQ(reused, sample());
  EventInstance const* const again = reused.front().data();
  TodoLists const small(smaller);
  reused = small;
  EXPECT_EQ(reused, smaller);
  EXPECT_EQ(reused.front().data(), again);
  reused.assign_without(big, ev(2));
  EXPECT_EQ(reused, (Table{{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}}, {{ev(0), 5}}}));
  EXPECT_EQ(reused.front().data(), again);
  EXPECT_EQ(reused.list_room(), 5u);
  EXPECT_EQ(reused.entry_room(), 7u);
  // Short of one kind of room, it gets a block with the room of both.
  TodoLists const many{{{ev(3), 9}}, {}, {}, {}, {}, {}};
  // Six lists are over the room for 5, though the single entry fits in 7. The new block takes the
  // larger number of each kind, 6 and 7.
  reused = many;
  EXPECT_EQ(reused, many);
  EXPECT_EQ(reused.list_room(), 6u);
  EXPECT_EQ(reused.entry_room(), 7u);
  // One entry held and seven added make 8, over the room for 7.
  reused.push_back(TodoList(7, EventInstance(ev(4), 10)));
  EXPECT_EQ(reused.size(), 7u);
  EXPECT_EQ(reused.list_room(), 7u);
  EXPECT_EQ(reused.entry_room(), 8u);
}

TEST(FtpTodoListsTest, AddedListsGoAtTheEndAndAListOfTheBlockCanBeAddedAgain) {
  TodoLists lists;
  lists.push_back(TodoList{{ev(0), 2}, {ev(0), 3}});
  lists.emplace_back(2, EventInstance(ev(1), 4));
  lists.push_back(TodoList());
  // The argument lies in the container that is growing, so its entries must be read before any
  // block that holds them is let go.
  lists.push_back(lists.front());
  EXPECT_EQ(lists, (Table{{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}, {ev(1), 4}}, {}, {{ev(0), 2}, {ev(0), 3}}}));
  lists.resize(2);
  EXPECT_EQ(lists, (Table{{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}, {ev(1), 4}}}));
  lists.resize(3);
  EXPECT_EQ(lists, (Table{{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}, {ev(1), 4}}, {}}));
  lists.clear();
  EXPECT_TRUE(lists.empty());
}

TEST(FtpTodoListsTest, AListChangedInPlaceTakesEntriesOfItsOwn) {
  TodoLists const lists(sample());
  TodoLists changed(lists);
  std::reverse(changed.begin(), changed.end());
  // After the reversal this is c's list. A fourth entry makes it leave the block, which the
  // capacity above 0 shows.
  changed.begin()->push_back({ev(3), 9});
  Table expected = sample();
  std::reverse(expected.begin(), expected.end());
  expected.front().push_back({ev(3), 9});
  EXPECT_EQ(changed, expected);
  EXPECT_GT(changed.front().capacity(), 0u);
  EXPECT_EQ(lists, sample());
  // A copy lays every list out in its own block again.
  TodoLists const copy(changed);
  EXPECT_EQ(copy, expected);
  EXPECT_EQ(copy.front().capacity(), 0u);
}

TEST(FtpTodoListsTest, AListCopiedOutOwnsItsEntries) {
  TodoLists const lists(sample());
  // The source has capacity 0, the copy room for exactly its 3 entries, so adding to the copy
  // cannot reach the source.
  TodoList copy = lists.back();
  EXPECT_EQ(lists.back().capacity(), 0u);
  EXPECT_EQ(copy.capacity(), 3u);
  copy.push_back({ev(3), 9});
  EXPECT_EQ(copy, (std::vector<EventInstance>{{ev(2), 6}, {ev(2), 7}, {ev(2), 8}, {ev(3), 9}}));
  EXPECT_EQ(lists.back(), (std::vector<EventInstance>{{ev(2), 6}, {ev(2), 7}, {ev(2), 8}}));
  std::vector<EventInstance> const as_vector = lists[1];
  EXPECT_EQ(as_vector, (std::vector<EventInstance>{{ev(1), 4}}));
  copy = lists[1];
  EXPECT_EQ(copy, as_vector);
  std::size_t const room = copy.capacity();
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.capacity(), room);
}

// While a state block pool is current, every block (a copy, one grown by an
// added list, one left by an applied event) comes from it and goes back to
// it; a block made outside every scope lives on in one and still goes.
TEST(FtpTodoListsTest, BlocksComeFromTheCurrentStatePoolAndGoBackToIt) {
  TodoLists const outside(sample());
  tp::ftp::StateBlockPool::Scope const scope;
  TNNodePool* const pool = tp::ftp::StateBlockPool::current();
  std::size_t const before = pool->live();
  {
    TodoLists copy(outside);
    ASSERT_EQ(pool->live(), before + 1);
    EXPECT_EQ(TNNodePool::owner_of(&copy.front()), pool);
    // The grown block replaces the old one, which goes back at once, so the count stays the same.
    copy.push_back(TodoList{{ev(3), 9}});
    EXPECT_EQ(pool->live(), before + 1);
    EXPECT_EQ(TNNodePool::owner_of(&copy.front()), pool);
    TodoLists without;
    without.assign_without(copy, ev(2));
    EXPECT_EQ(pool->live(), before + 2);
    EXPECT_EQ(without, (Table{{{ev(0), 2}, {ev(0), 3}}, {{ev(1), 4}}, {{ev(0), 5}}, {{ev(3), 9}}}));
    Table grown = sample();
    grown.push_back({{ev(3), 9}});
    EXPECT_EQ(copy, grown);
    TodoLists moved(outside);
    // The block copied from outside gives way to the temporary's; the count after the braces shows
    // that neither is left behind.
    moved = TodoLists(sample());
    EXPECT_EQ(moved, sample());
  }
  EXPECT_EQ(pool->live(), before);
  EXPECT_EQ(outside, sample());
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
