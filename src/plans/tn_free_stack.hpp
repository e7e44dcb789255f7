#ifndef RIDAZ_PLANS_TN_FREE_STACK_HPP
#define RIDAZ_PLANS_TN_FREE_STACK_HPP

// The freed blocks of one size class of a TNNodePool, newest on top, their
// addresses kept in an array of their own rather than chained through the
// blocks. A chained list reads the taken block's first word to find the
// next one, and a block freed long ago is out of the cache: every list node
// the planner made waited for that read. The array's top is read instead,
// which the last push or pop has left in the cache.
//
// A push that finds the array full is refused (the array grows only
// through grow(), which may fail without throwing), so that the pool can
// chain the block instead and a release never fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ridaz {

class TNFreeStack {
 public:
  TNFreeStack() noexcept = default;
  TNFreeStack(TNFreeStack const&) = delete;
  TNFreeStack& operator=(TNFreeStack const&) = delete;
  ~TNFreeStack() { std::free(items_); }

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }

  // The newest block; the stack must not be empty. The block under it,
  // the next one to be handed out, is asked for meanwhile: a new block is
  // written over at once.
  void* pop() noexcept {
    void* const block = items_[--size_];
    if (size_ != 0) __builtin_prefetch(items_[size_ - 1], 1);
    return block;
  }
  // False, with nothing kept, when the array is full.
  bool push(void* block) noexcept {
    if (size_ == capacity_) return false;
    items_[size_++] = block;
    return true;
  }
  // Twice the room (a first array of 64 blocks); false when no memory
  // could be had, with the stack as it was.
  bool grow() noexcept {
    std::uint32_t const capacity = capacity_ == 0 ? 64 : capacity_ * 2;
    if (capacity < capacity_) return false;
    void* const items = std::realloc(items_, capacity * sizeof(void*));
    if (items == nullptr) return false;
    items_ = static_cast<void**>(items);
    capacity_ = capacity;
    return true;
  }

 private:
  void** items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace ridaz

#endif
