#include "plans/evaluation_slots.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

namespace ridaz {
namespace testing {
namespace {

// Slots of each count, in the object or in a block of their own, start at
// 0, keep what is written, refuse an index beyond them, and are copied and
// assigned whole, whatever count the target had.
TEST(EvaluationSlotsTest, SlotsOfEveryCountKeepTheirValuesThroughCopies) {
  std::size_t const counts[] = {0, 1, 2, 3, 5};
  for (std::size_t n : counts) {
    EvaluationSlots slots(n);
    ASSERT_EQ(slots.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(slots.at(i), 0.0) << n;
      slots.at(i) = 1.5 * static_cast<double>(i + 1);
    }
    EXPECT_THROW(slots.at(n), std::out_of_range) << n;
    EvaluationSlots const copy(slots);
    EXPECT_THROW(copy.at(n), std::out_of_range) << n;
    for (std::size_t m : counts) {
      EvaluationSlots assigned(m);
      for (std::size_t i = 0; i < m; ++i) assigned[i] = -7.0;
      assigned = copy;
      ASSERT_EQ(assigned.size(), n) << n << " over " << m;
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(assigned[i], 1.5 * static_cast<double>(i + 1)) << n << " over " << m;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(copy[i], 1.5 * static_cast<double>(i + 1)) << n;
      slots[i] = 9.0;
      EXPECT_EQ(copy.at(i), 1.5 * static_cast<double>(i + 1)) << n;
    }
  }
}

// A state's own slots: writing through one copy leaves the other alone.
TEST(EvaluationSlotsTest, CopiesDoNotShareTheirSlots) {
  for (std::size_t n : {1u, 2u, 4u}) {
    EvaluationSlots a(n);
    EvaluationSlots b(a);
    a[n - 1] = 3.0;
    EXPECT_EQ(b[n - 1], 0.0) << n;
    b = a;
    a[0] = 8.0;
    EXPECT_EQ(b[n - 1], 3.0) << n;
    EXPECT_EQ(b[0], n == 1 ? 3.0 : 0.0) << n;
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
