#include "planners/tp/ftp/action_index.hpp"

#include <cstdint>

#include "core/errors.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

std::size_t ActionIndex::home(void const* key) const noexcept {
  // Addresses are aligned: their low bits are zeros, so take the high bits
  // of a product.
  std::uint64_t const k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
  return static_cast<std::size_t>((k * 0x9e3779b97f4a7c15ULL) >> shift_);
}

void ActionIndex::reserve(std::size_t count) {
  std::size_t capacity = slots_.empty() ? 16 : slots_.size();
  while (capacity < 2 * count) capacity *= 2;
  if (capacity > slots_.size()) rehash(capacity);
}

void ActionIndex::rehash(std::size_t capacity) {
  std::vector<Slot> old(capacity, Slot{nullptr, kNone});
  old.swap(slots_);
  shift_ = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  std::size_t const mask = capacity - 1;
  for (Slot const& s : old) {
    if (s.key == nullptr) continue;
    std::size_t i = home(s.key);
    while (slots_[i].key != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

bool ActionIndex::insert(void const* key, std::uint32_t row) {
  if (key == nullptr) throw InternalError("An action index entry without an action");
  if (2 * (size_ + 1) > slots_.size()) reserve(size_ + 1);
  std::size_t const mask = slots_.size() - 1;
  std::size_t i = home(key);
  for (; slots_[i].key != nullptr; i = (i + 1) & mask) {
    if (slots_[i].key == key) return false;
  }
  slots_[i] = Slot{key, row};
  ++size_;
  return true;
}

std::uint32_t ActionIndex::find(void const* key) const noexcept {
  if (slots_.empty() || key == nullptr) return kNone;
  std::size_t const mask = slots_.size() - 1;
  for (std::size_t i = home(key); slots_[i].key != nullptr; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].row;
  }
  return kNone;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
