#include "planners/tp/event_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::CONDITION;
using tp::END_ACTION;
using tp::EventStore;
using tp::EventTime;

class EventStoreTest : public TpTest {
 protected:
  std::shared_ptr<ActionImpl> a = mf.make_action("a", {}, false, {}, {}, {});
};

// Events kept together come side by side, in the current block while it
// has the room, else at the start of a new one; more than a first block
// holds is refused with the store as it was.
TEST_F(EventStoreTest, EventsKeptTogetherAreSideBySide) {
  struct Case {
    std::size_t left;  // room in the first block before the two
    bool new_block;
  };
  for (Case const& c : {Case{EventStore::kFirstBlock, false}, Case{3, false}, Case{2, false},
                        Case{1, true}, Case{0, true}}) {
    SCOPED_TRACE(c.left);
    EventStore store;
    for (std::size_t i = 0; i < EventStore::kFirstBlock - c.left; ++i) {
      store.make(CONDITION, nullptr, &a, nullptr, i, false, nullptr);
    }
    EXPECT_THROW(store.keep_together(EventStore::kFirstBlock + 1), InternalError);
    std::size_t const blocks = c.left == EventStore::kFirstBlock ? 0 : 1;
    EXPECT_EQ(store.block_capacities().size(), blocks);
    store.keep_together(2);
    Event* first = store.make(END_ACTION, nullptr, &a, nullptr, 1, false, nullptr);
    Event* second = store.make(END_ACTION, nullptr, &a, nullptr, 2, false, nullptr);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(first->pos(), 1u);
    EXPECT_EQ(second->pos(), 2u);
    EXPECT_EQ(store.block_capacities().size(), c.new_block ? 2u : 1u);
  }
}

// Enough events to fill several blocks: each keeps its place and its
// fields, and names its action through the owner's pointer without taking
// a share of it, before a clear and after.
TEST_F(EventStoreTest, KeepsEventsInPlaceAndDestroysThemAll) {
  for (bool by_clear : {true, false}) {
    SCOPED_TRACE(by_clear);
    std::vector<Event*> made;
    // The events point to their times; the times outlive them.
    std::deque<EventTime> times;
    {
      EventStore store;
      // Past the first blocks and into several of the largest size.
      unsigned long const count = 3 * EventStore::kLargestBlock + 5000;
      for (unsigned long i = 0; i < count; ++i) {
        times.push_back(
            EventTime{nullptr, i % 2 == 0, rational(static_cast<long>(i)), static_cast<double>(i)});
        EventTime const* time = &times.back();
        made.push_back(i % 3 == 0 ? store.make(END_ACTION, nullptr, &a, nullptr, i, false, nullptr)
                                  : store.make(CONDITION, nullptr, &a, nullptr, i, true,
                                               made.empty() ? nullptr : made.back(), time));
      }
      EXPECT_EQ(a.use_count(), 1);
      // Blocks double from the first size up to one huge page's worth.
      std::vector<std::size_t> const blocks = store.block_capacities();
      ASSERT_GE(blocks.size(), 2u);
      EXPECT_EQ(blocks[0], EventStore::kFirstBlock);
      std::size_t room = 0;
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (b > 0) {
          EXPECT_EQ(blocks[b], std::min(2 * blocks[b - 1], EventStore::kLargestBlock));
        }
        room += blocks[b];
      }
      EXPECT_GE(room, made.size());
      EXPECT_LT(room - blocks.back(), made.size());
      EXPECT_GE(EventStore::kLargestBlock * sizeof(Event), kHugePage - sizeof(Event) + 1);
      // Distinct events never share bytes.
      std::vector<Event*> sorted = made;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_GE(reinterpret_cast<char*>(sorted[i]) - reinterpret_cast<char*>(sorted[i - 1]),
                  static_cast<std::ptrdiff_t>(sizeof(Event)));
      }
      for (unsigned long i = 0; i < made.size(); ++i) {
        Event const& e = *made[i];
        ASSERT_EQ(e.pos(), i);
        ASSERT_EQ(e.action_ptr(), a.get());
        ASSERT_EQ(e.action(), a);
        if (i % 3 == 0) {
          ASSERT_EQ(e.kind(), END_ACTION);
          ASSERT_EQ(e.time().offset, rational(0));
          ASSERT_TRUE(e.time().from_start);
        } else {
          ASSERT_EQ(e.kind(), CONDITION);
          ASSERT_EQ(e.start_time_point(), made[i - 1]);
          ASSERT_EQ(e.time().offset, rational(static_cast<long>(i)));
          ASSERT_EQ(e.time().from_start, i % 2 == 0);
        }
      }
      if (by_clear) {
        store.clear();
        // A cleared store makes events again.
        Event* again = store.make(END_ACTION, nullptr, &a, nullptr, 7, false, nullptr);
        EXPECT_EQ(again->pos(), 7u);
        EXPECT_EQ(again->action_ptr(), a.get());
      }
    }
    EXPECT_EQ(a.use_count(), 1);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
