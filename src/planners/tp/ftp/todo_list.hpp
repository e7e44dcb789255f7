#pragma once

// One list of pending event instances, in the order they must happen. A
// list built on its own owns its entries; the lists of a state's
// TodoLists read entries kept in the state's one block instead, and a
// copy of such a list owns its entries again. Changing a list of a block
// gives it entries of its own, so a list never writes into a block.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "planners/tp/event_instance.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class TodoList {
 public:
  using value_type = EventInstance;
  using const_iterator = EventInstance const*;
  using iterator = const_iterator;

  TodoList() noexcept = default;
  TodoList(std::initializer_list<EventInstance> entries);
  // n copies of `entry`.
  TodoList(std::size_t n, EventInstance const& entry);
  TodoList(std::vector<EventInstance> const& entries);  // NOLINT: lists convert both ways
  TodoList(TodoList const& other);
  TodoList(TodoList&& other) noexcept;
  TodoList& operator=(TodoList const& other);
  TodoList& operator=(TodoList&& other) noexcept;
  ~TodoList();

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  // The entries it can hold without a new allocation; 0 for a list of a block.
  std::size_t capacity() const noexcept { return capacity_; }
  EventInstance const* data() const noexcept { return data_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  EventInstance const& front() const noexcept { return data_[0]; }
  EventInstance const& back() const noexcept { return data_[size_ - 1]; }
  EventInstance const& operator[](std::size_t i) const noexcept { return data_[i]; }

  void push_back(EventInstance const& entry);
  void reserve(std::size_t n);
  // Keeps the room of a list that owns its entries.
  void clear() noexcept { size_ = 0; }

  operator std::vector<EventInstance>() const { return std::vector<EventInstance>(begin(), end()); }

 private:
  friend class TodoLists;
  // A list reading `n` entries that a block keeps from `first`.
  TodoList(EventInstance* first, std::size_t n) noexcept
      : data_(first), size_(static_cast<std::uint32_t>(n)) {}
  // Owned room for n entries, the present ones copied.
  void grow_to(std::size_t n);

  EventInstance* data_ = nullptr;
  std::uint32_t size_ = 0;
  // 0 when the entries belong to a block (or there are none).
  std::uint32_t capacity_ = 0;
};

bool operator==(TodoList const& a, TodoList const& b);
inline bool operator!=(TodoList const& a, TodoList const& b) { return !(a == b); }
bool operator==(TodoList const& a, std::vector<EventInstance> const& b);
inline bool operator==(std::vector<EventInstance> const& a, TodoList const& b) { return b == a; }

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
