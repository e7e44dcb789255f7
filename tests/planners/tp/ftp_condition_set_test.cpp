// The conditions in force: the set keeps the order and answers of a
// std::set of the same events through any run of inserts and erases.

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "planners/tp/event.hpp"
#include "planners/tp/ftp/condition_set.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::Event;
using tp::ftp::ConditionSet;

// Both overloads give a plain vector in iteration order, so comparing two of them checks the order
// as well as the members.
std::vector<Event*> listed(ConditionSet const& set) { return {set.begin(), set.end()}; }
std::vector<Event*> listed(std::set<Event*> const& set) { return {set.begin(), set.end()}; }

TEST(FtpConditionSetTest, AnswersAsAStdSetOfTheSameEvents) {
  // The vector is never resized, so the addresses used as keys stay valid. Twelve events over 2000
  // steps make repeated inserts and erases of absent events common.
  std::vector<Event> events(12);
  ConditionSet set;
  std::set<Event*> reference;
  unsigned x = 7;
  for (int step = 0; step < 2000; ++step) {
    x = x * 1103515245u + 12345u;
    Event* const e = &events[(x >> 8) % events.size()];
    switch ((x >> 20) % 4) {
      case 0:
      case 1: {
        auto const got = set.insert(e);
        auto const want = reference.insert(e);
        ASSERT_EQ(got.second, want.second) << step;
        ASSERT_EQ(*got.first, e);
        break;
      }
      case 2:
        ASSERT_EQ(set.erase(e), reference.erase(e)) << step;
        break;
      // Erases through the iterator that find gave, where case 2 erases by key.
      default: {
        auto const at = set.find(e);
        ASSERT_EQ(at != set.end(), reference.count(e) != 0) << step;
        if (at != set.end()) {
          set.erase(at);
          reference.erase(e);
        }
        break;
      }
    }
    ASSERT_EQ(listed(set), listed(reference)) << step;
    ASSERT_EQ(set.size(), reference.size());
    ASSERT_EQ(set.count(e), reference.count(e));
  }
  // No step inserts a null pointer, so looking for one must end at end().
  EXPECT_EQ(set.find(nullptr), set.end());
}

TEST(FtpConditionSetTest, CopiesCompareAndClear) {
  Event a;
  Event b;
  // The repeated &b counts once, giving size 2, and the members come out by address, whichever
  // order they are listed in.
  ConditionSet const one{&b, &a, &b};
  EXPECT_EQ(one.size(), 2u);
  EXPECT_EQ(listed(one), listed(std::set<Event*>{&a, &b}));
  ConditionSet copy = one;
  EXPECT_EQ(copy, one);
  copy.erase(&a);
  EXPECT_NE(copy, one);
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy, ConditionSet{});
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
