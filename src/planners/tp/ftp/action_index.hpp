#pragma once

// Numbers the actions of a compiled problem by address: the planner keeps
// what it works out per action in one dense table, and this finds an
// action's row. A ground problem has up to millions of actions; a flat
// table of (address, row) pairs costs one allocation for all of them where
// a node-based map costs one per action, and its probes stay in one array.

#include <cstddef>
#include <cstdint>

namespace ridaz {
namespace tp {
namespace ftp {

class ActionIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  ActionIndex() = default;
  ActionIndex(ActionIndex const&) = delete;
  ActionIndex& operator=(ActionIndex const&) = delete;
  ActionIndex(ActionIndex&& other) noexcept { take(other); }
  ActionIndex& operator=(ActionIndex&& other) noexcept;
  ~ActionIndex();

  // Room for `count` keys without growing.
  void reserve(std::size_t count);
  // Gives `key` the row, unless it has one already; false then.
  bool insert(void const* key, std::uint32_t row);
  // Asks the memory system for the slot where `key` goes: a table of
  // millions of actions misses the cache on nearly every insert, and a
  // caller can ask well before it inserts. Only a hint.
  void prefetch(void const* key) const noexcept {
    if (capacity_ != 0) __builtin_prefetch(&slots_[home(key)]);
  }
  // The key's row, or kNone.
  std::uint32_t find(void const* key) const noexcept;
  std::size_t size() const noexcept { return size_; }
  // The slots of the table: a power of two (or 0), more than the keys by a
  // third at least.
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  struct Slot {
    void const* key;  // null: empty
    std::uint32_t row;
  };

  std::size_t home(void const* key) const noexcept;
  void rehash(std::size_t capacity);
  void take(ActionIndex& other) noexcept;
  void release() noexcept;

  // Open addressing, linear probing, at most three quarters full: with a
  // table of a million actions filled once and asked seldom, the room is
  // worth more than the shorter runs of a half-full table. The slots are
  // one block, zeroed, offered for huge pages: a table this size written
  // at random faults in nearly all of its small pages.
  Slot* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
