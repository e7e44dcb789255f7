#pragma once

// The todo lists of a search state, in one block: a header, the lists, and
// the entries they read. The search keeps a state for every expansion whose
// successors wait, and a vector of vectors cost each of them an allocation
// per list and three words per list and for the outer vector; here a state
// holds one pointer, and a copy is one allocation of the exact size, from
// the state block pool when there is one. A state reused for successor
// after successor keeps its block's room.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "planners/tp/event_instance.hpp"
#include "planners/tp/ftp/todo_list.hpp"

namespace ridaz {

class TNNodePool;

namespace tp {

class Event;

namespace ftp {

class TodoLists {
 public:
  using value_type = TodoList;
  using iterator = TodoList*;
  using const_iterator = TodoList const*;

  TodoLists() noexcept = default;
  TodoLists(std::initializer_list<TodoList> lists);
  TodoLists(std::vector<std::vector<EventInstance>> const& lists);  // NOLINT: tables of lists
  TodoLists(TodoLists const& other);
  TodoLists(TodoLists&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  // Copies into the room this block has, when it is enough.
  TodoLists& operator=(TodoLists const& other);
  TodoLists& operator=(TodoLists&& other) noexcept;
  ~TodoLists() { release(); }

  // `other`'s lists without the entries of `applied`; the lists this
  // leaves empty, and the empty ones, are dropped. In this block's room
  // when it is enough. `other` must not be this.
  void assign_without(TodoLists const& other, Event* applied);

  std::size_t size() const noexcept { return block_ != nullptr ? block_->lists : 0; }
  bool empty() const noexcept { return size() == 0; }
  const_iterator begin() const noexcept { return lists(); }
  const_iterator end() const noexcept { return lists() + size(); }
  // A list changed through these gets entries of its own.
  iterator begin() noexcept { return lists(); }
  iterator end() noexcept { return lists() + size(); }
  TodoList const& front() const noexcept { return lists()[0]; }
  TodoList const& back() const noexcept { return lists()[size() - 1]; }
  TodoList const& operator[](std::size_t i) const noexcept { return lists()[i]; }

  void push_back(TodoList const& list);
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(TodoList(std::forward<Args>(args)...));
  }
  // Drops lists from the end, or adds empty ones.
  void resize(std::size_t n);
  // Keeps the room.
  void clear() noexcept;

  // The lists and entries the block holds without a new allocation.
  std::size_t list_room() const noexcept { return block_ != nullptr ? block_->list_room : 0; }
  std::size_t entry_room() const noexcept { return block_ != nullptr ? block_->entry_room : 0; }

 private:
  struct Block {
    // The pool it came from, null for malloc (see StateBlockPool).
    TNNodePool* pool;
    std::uint32_t lists;
    std::uint32_t list_room;
    // Entries written so far, and room for entries.
    std::uint32_t entries;
    std::uint32_t entry_room;
  };
  static_assert(sizeof(Block) % alignof(TodoList) == 0, "lists follow the header");
  static_assert(sizeof(TodoList) % alignof(EventInstance) == 0, "entries follow the lists");

  TodoList* lists() const noexcept {
    return block_ != nullptr ? reinterpret_cast<TodoList*>(block_ + 1) : nullptr;
  }
  EventInstance* entries() const noexcept {
    return reinterpret_cast<EventInstance*>(lists() + block_->list_room);
  }
  // An empty block of exactly that room.
  static Block* new_block(std::size_t n_lists, std::size_t n_entries);
  static std::size_t block_bytes(std::size_t n_lists, std::size_t n_entries) noexcept;
  // Gives the memory of a block whose lists are gone back.
  static void free_block(Block* block) noexcept;
  // Empties the block when it has the room, else replaces it by one with
  // that room and at least the room it had.
  void reset_to(std::size_t n_lists, std::size_t n_entries);
  // Appends a list of `n` entries from `first`; the room must be there.
  void append(EventInstance const* first, std::size_t n);
  template <class Keep>
  void append_kept(TodoList const& list, Keep keep);
  void destroy_lists() noexcept;
  void release() noexcept;

  Block* block_ = nullptr;
};

bool operator==(TodoLists const& a, TodoLists const& b);
inline bool operator!=(TodoLists const& a, TodoLists const& b) { return !(a == b); }
bool operator==(TodoLists const& a, std::vector<std::vector<EventInstance>> const& b);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
