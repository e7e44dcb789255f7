/*
 * Maps action addresses to row numbers in one flat array, probed linearly from a hashed home slot.
 * Inserting grows the array through reserve and rehash before it probes, so a quarter of the slots
 * stay empty. Both insert and find rely on that, as only an empty slot ends a probe for an absent
 * key. Keys are not removed one by one, so no probe run is ever broken.
 */
#include "planners/tp/ftp/action_index.hpp"

#include <cstdint>
#include <new>

#include "core/errors.hpp"
#include "core/huge_page_block.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// Whether `count` keys leave a quarter of the slots empty.
bool fits(std::size_t count, std::size_t capacity) noexcept { return 4 * count <= 3 * capacity; }

}  // namespace

ActionIndex& ActionIndex::operator=(ActionIndex&& other) noexcept {
  if (this != &other) {
    release();
    take(other);
  }
  return *this;
}

ActionIndex::~ActionIndex() { release(); }

// Overwrites the members without freeing them, so the caller must own no block: assignment
// releases first, and the move constructor starts empty.
void ActionIndex::take(ActionIndex& other) noexcept {
  slots_ = other.slots_;
  capacity_ = other.capacity_;
  size_ = other.size_;
  shift_ = other.shift_;
  other.slots_ = nullptr;
  other.capacity_ = 0;
  other.size_ = 0;
  other.shift_ = 64;
}

void ActionIndex::release() noexcept {
  release_huge_page_block(slots_, capacity_ * sizeof(Slot));
  slots_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  shift_ = 64;
}

std::size_t ActionIndex::home(void const* key) const noexcept {
  // Addresses are aligned: their low bits are zeros, so take the high bits
  // of a product.
  std::uint64_t const k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
  return static_cast<std::size_t>((k * 0x9e3779b97f4a7c15ULL) >> shift_);
}

void ActionIndex::reserve(std::size_t count) {
  // Doubling from 16 keeps the capacity a power of two, which the probe masks need. 12 keys fit 16
  // slots (48 <= 48); 13 need 32.
  std::size_t capacity = capacity_ == 0 ? 16 : capacity_;
  while (!fits(count, capacity)) capacity *= 2;
  if (capacity > capacity_) rehash(capacity);
}

void ActionIndex::rehash(std::size_t capacity) {
  // Zeroed slots are empty ones: a null key.
  auto* fresh = static_cast<Slot*>(allocate_huge_page_block(capacity * sizeof(Slot), true));
  // Thrown before any member changes, so the old table stays usable.
  if (fresh == nullptr) throw std::bad_alloc();
  Slot* const old = slots_;
  std::size_t const old_capacity = capacity_;
  slots_ = fresh;
  capacity_ = capacity;
  shift_ = 64;
  // Leaves home() the top log2(capacity) bits: 16 slots give a shift of 60 and homes 0 to 15.
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  std::size_t const mask = capacity - 1;
  for (std::size_t k = 0; k < old_capacity; ++k) {
    Slot const& s = old[k];
    if (s.key == nullptr) continue;
    std::size_t i = home(s.key);
    while (slots_[i].key != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
  }
  release_huge_page_block(old, old_capacity * sizeof(Slot));
}

bool ActionIndex::insert(void const* key, std::uint32_t row) {
  if (key == nullptr) throw InternalError("An action index entry without an action");
  // Also makes the first block, since nothing fits a capacity of 0. It runs before the duplicate
  // check, so a repeated key can grow the table too.
  if (!fits(size_ + 1, capacity_)) reserve(size_ + 1);
  std::size_t const mask = capacity_ - 1;
  std::size_t i = home(key);
  for (; slots_[i].key != nullptr; i = (i + 1) & mask) {
    if (slots_[i].key == key) return false;
  }
  slots_[i] = Slot{key, row};
  ++size_;
  return true;
}

std::uint32_t ActionIndex::find(void const* key) const noexcept {
  // Without slots the mask would wrap around and home() would shift by 64, which is undefined.
  if (capacity_ == 0 || key == nullptr) return kNone;
  std::size_t const mask = capacity_ - 1;
  for (std::size_t i = home(key); slots_[i].key != nullptr; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].row;
  }
  return kNone;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
