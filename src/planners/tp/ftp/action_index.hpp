#pragma once

// Numbers the actions of a compiled problem by address: the planner keeps
// what it works out per action in one dense table, and this finds an
// action's row. A ground problem has up to millions of actions; a flat
// table of (address, row) pairs costs one allocation for all of them where
// a node-based map costs one per action, and its probes stay in one array.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridaz {
namespace tp {
namespace ftp {

class ActionIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Room for `count` keys without growing.
  void reserve(std::size_t count);
  // Gives `key` the row, unless it has one already; false then.
  bool insert(void const* key, std::uint32_t row);
  // The key's row, or kNone.
  std::uint32_t find(void const* key) const noexcept;
  std::size_t size() const noexcept { return size_; }

 private:
  struct Slot {
    void const* key;  // null: empty
    std::uint32_t row;
  };

  std::size_t home(void const* key) const noexcept;
  void rehash(std::size_t capacity);

  // Open addressing, linear probing, at most half full; the capacity is a
  // power of two (or 0).
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
