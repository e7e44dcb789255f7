#include "planners/tp/event_store.hpp"

#include <gtest/gtest.h>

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
      for (unsigned long i = 0; i < 1500; ++i) {
        times.push_back(
            EventTime{nullptr, i % 2 == 0, rational(static_cast<long>(i)), static_cast<double>(i)});
        EventTime const* time = &times.back();
        made.push_back(i % 3 == 0 ? store.make(END_ACTION, nullptr, &a, nullptr, i, false, nullptr)
                                  : store.make(CONDITION, nullptr, &a, nullptr, i, true,
                                               made.empty() ? nullptr : made.back(), time));
      }
      EXPECT_EQ(a.use_count(), 1);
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
