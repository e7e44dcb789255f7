/*
 * Manages the memory of a list of event instances that either owns a malloc'd array or reads
 * entries kept elsewhere; a zero capacity marks the second case. Every allocation goes through
 * grow_to(), which copies the present entries into an array the list owns and frees the old one
 * only if it was owned. A copy therefore gets entries of its own, while a move hands over the
 * pointer together with its ownership.
 */
#include "planners/tp/ftp/todo_list.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "core/errors.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

TodoList::TodoList(std::initializer_list<EventInstance> entries) {
  grow_to(entries.size());
  std::uninitialized_copy(entries.begin(), entries.end(), data_);
  size_ = static_cast<std::uint32_t>(entries.size());
}

TodoList::TodoList(std::size_t n, EventInstance const& entry) {
  grow_to(n);
  std::uninitialized_fill_n(data_, n, entry);
  size_ = static_cast<std::uint32_t>(n);
}

TodoList::TodoList(std::vector<EventInstance> const& entries) {
  grow_to(entries.size());
  std::uninitialized_copy(entries.begin(), entries.end(), data_);
  size_ = static_cast<std::uint32_t>(entries.size());
}

TodoList::TodoList(TodoList const& other) {
  grow_to(other.size_);
  std::uninitialized_copy(other.begin(), other.end(), data_);
  size_ = other.size_;
}

TodoList::TodoList(TodoList&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  // With capacity 0 the source's destructor frees nothing, so the array keeps a single owner.
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

TodoList& TodoList::operator=(TodoList const& other) {
  if (this == &other) return *this;
  // A list reading a block has capacity 0, so a non-empty source sends it through grow_to() and
  // the block is not written. Clearing first leaves grow_to() no old entries to copy.
  if (capacity_ < other.size_) {
    clear();
    grow_to(other.size_);
  }
  std::uninitialized_copy(other.begin(), other.end(), data_);
  size_ = other.size_;
  return *this;
}

TodoList& TodoList::operator=(TodoList&& other) noexcept {
  // The taken list leaves with this one's former entries.
  TodoList taken(std::move(other));
  std::swap(data_, taken.data_);
  std::swap(size_, taken.size_);
  std::swap(capacity_, taken.capacity_);
  return *this;
}

TodoList::~TodoList() {
  if (capacity_ != 0) std::free(data_);
}

void TodoList::push_back(EventInstance const& entry) {
  // A list of a block (no capacity) takes entries of its own first.
  if (size_ >= capacity_) {
    // The entry may be one of this list's own.
    EventInstance const copy = entry;
    // Room grows 4, 8, 16 from an empty list; a list reading 5 entries of a block gets 10 places
    // of its own.
    grow_to(std::max<std::size_t>(4, 2 * std::size_t(size_)));
    ::new (static_cast<void*>(data_ + size_)) EventInstance(copy);
  } else {
    ::new (static_cast<void*>(data_ + size_)) EventInstance(entry);
  }
  ++size_;
}

void TodoList::reserve(std::size_t n) {
  // For a list reading 5 entries, reserve(2) still allocates, and the maximum makes that 5 places,
  // as many as grow_to() copies.
  if (n > capacity_) grow_to(std::max<std::size_t>(n, size_));
}

void TodoList::grow_to(std::size_t n) {
  if (n == 0) return;
  if (n > UINT32_MAX) {
    InternalError error("A todo list longer than it can count: ");
    error << n;
    throw error;
  }
  void* memory = std::malloc(n * sizeof(EventInstance));
  if (memory == nullptr) throw std::bad_alloc();
  auto* fresh = static_cast<EventInstance*>(memory);
  std::uninitialized_copy(begin(), end(), fresh);
  // The old array is the source of the copy, so it goes last; a failed allocation above leaves the
  // list unchanged.
  if (capacity_ != 0) std::free(data_);
  data_ = fresh;
  capacity_ = static_cast<std::uint32_t>(n);
}

bool operator==(TodoList const& a, TodoList const& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(TodoList const& a, std::vector<EventInstance> const& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
