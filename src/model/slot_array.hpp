#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "core/huge_page_block.hpp"

namespace ridaz {
namespace model {

// A fixed number of default-made slots, for hash tables that fill a fresh
// array at every growth: a large one comes from huge pages, so that touching
// it takes a page fault per 2 MiB instead of one per 4 KiB.
template <typename Slot>
class SlotArray {
 public:
  SlotArray() noexcept = default;
  explicit SlotArray(std::size_t count) {
    if (count == 0) return;
    if (count > static_cast<std::size_t>(-1) / sizeof(Slot)) throw std::bad_alloc();
    static_assert(alignof(Slot) <= alignof(std::max_align_t), "slots keep max alignment only");
    slots_ = static_cast<Slot*>(allocate_huge_page_block(count * sizeof(Slot), false));
    if (slots_ == nullptr) throw std::bad_alloc();
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(slots_ + i)) Slot();
    size_ = count;
  }
  SlotArray(SlotArray&& other) noexcept
      : slots_(std::exchange(other.slots_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  SlotArray& operator=(SlotArray&& other) noexcept {
    SlotArray moved(std::move(other));
    swap(moved);
    return *this;
  }
  SlotArray(const SlotArray&) = delete;
  SlotArray& operator=(const SlotArray&) = delete;
  ~SlotArray() {
    for (std::size_t i = 0; i < size_; ++i) slots_[i].~Slot();
    release_huge_page_block(slots_, size_ * sizeof(Slot));
  }

  void swap(SlotArray& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(size_, other.size_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  Slot& operator[](std::size_t i) noexcept { return slots_[i]; }
  const Slot& operator[](std::size_t i) const noexcept { return slots_[i]; }
  Slot* begin() noexcept { return slots_; }
  Slot* end() noexcept { return slots_ + size_; }

 private:
  Slot* slots_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace model
}  // namespace ridaz
