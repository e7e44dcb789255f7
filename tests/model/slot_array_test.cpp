#include "model/slot_array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ridaz {
namespace model {
namespace {

struct Slot {
  std::uint64_t hash = 0;
  const void* object = nullptr;
};

// Every slot starts empty, at sizes on both sides of a huge page, and keeps
// what is written through moves and swaps.
TEST(SlotArrayTest, SlotsStartEmptyAndKeepTheirValues) {
  const std::vector<std::size_t> counts = {0, 1, 16, (std::size_t(1) << 21) / sizeof(Slot) + 3};
  for (std::size_t count : counts) {
    SlotArray<Slot> slots(count);
    ASSERT_EQ(slots.size(), count);
    EXPECT_EQ(slots.empty(), count == 0);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(slots[i].hash, 0u) << count << " " << i;
      ASSERT_EQ(slots[i].object, nullptr) << count << " " << i;
      slots[i].hash = i * 7 + 1;
    }
    SlotArray<Slot> moved(std::move(slots));
    EXPECT_TRUE(slots.empty());
    SlotArray<Slot> other(3);
    other.swap(moved);
    ASSERT_EQ(other.size(), count);
    EXPECT_EQ(moved.size(), 3u);
    std::size_t i = 0;
    for (const Slot& slot : other) EXPECT_EQ(slot.hash, i++ * 7 + 1);
    EXPECT_EQ(i, count);
  }
}

// Slots that own something release it when the array goes, and a moved
// array releases nothing twice.
TEST(SlotArrayTest, SlotsAreDestroyedOnce) {
  auto owned = std::make_shared<int>(5);
  {
    SlotArray<std::shared_ptr<int>> slots(40);
    for (std::size_t i = 0; i < slots.size(); i += 3) slots[i] = owned;
    EXPECT_EQ(owned.use_count(), 15);
    SlotArray<std::shared_ptr<int>> moved;
    moved = std::move(slots);
    EXPECT_EQ(owned.use_count(), 15);
  }
  EXPECT_EQ(owned.use_count(), 1);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
