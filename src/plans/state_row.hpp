#pragma once

// The stored values of a search state: a row of bytes. A search keeps a
// state for every expansion whose successors wait, and with a layout most
// rows are a few bytes; a heap block each cost the smallest chunk malloc
// has (32 bytes) besides the three words of a vector, and a malloc and a
// free per state made. Rows of up to kInPlace bytes sit in the row itself,
// in the room those words take; longer ones are kept in the state value
// arena as before.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "plans/state_value_allocator.hpp"

namespace ridaz {

class StateRow {
 public:
  using value_type = unsigned char;
  using size_type = std::size_t;
  using iterator = unsigned char*;
  using const_iterator = unsigned char const*;

  // The longest row kept in place: what three words hold besides the size.
  static constexpr std::size_t kInPlace = 20;

  StateRow() noexcept = default;
  // n bytes of `value`.
  StateRow(std::size_t n, unsigned char value) {
    resize_for(n);
    if (n != 0) std::memset(data(), value, n);
  }
  StateRow(StateRow const& other) : StateRow() { assign(other); }
  StateRow(StateRow&& other) noexcept : StateRow() { swap(other); }
  // Copies into the block this row has, when it is large enough.
  StateRow& operator=(StateRow const& other) {
    if (this != &other) assign(other);
    return *this;
  }
  StateRow& operator=(StateRow&& other) noexcept {
    swap(other);
    return *this;
  }
  ~StateRow() { release(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The bytes the row holds without a new block.
  std::size_t capacity() const noexcept { return outside() ? block_capacity() : kInPlace; }
  // The longest row the size's word counts.
  static constexpr std::size_t max_size() noexcept { return UINT32_MAX; }

  unsigned char* data() noexcept { return outside() ? block() : in_; }
  unsigned char const* data() const noexcept { return outside() ? block() : in_; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size_; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  unsigned char& operator[](std::size_t i) noexcept { return data()[i]; }
  unsigned char operator[](std::size_t i) const noexcept { return data()[i]; }

  void swap(StateRow& other) noexcept {
    unsigned char in[kInPlace];
    std::memcpy(in, in_, kInPlace);
    std::memcpy(in_, other.in_, kInPlace);
    std::memcpy(other.in_, in, kInPlace);
    std::uint32_t const size = size_;
    size_ = other.size_;
    other.size_ = size;
  }

  friend bool operator==(StateRow const& a, StateRow const& b) noexcept {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }
  friend bool operator!=(StateRow const& a, StateRow const& b) noexcept { return !(a == b); }

 private:
  using Allocator = StateValueAllocator<unsigned char>;

  // A longer row keeps its block's address and byte count where a short
  // one keeps its bytes; its size tells which.
  bool outside() const noexcept { return size_ > kInPlace; }
  unsigned char* block() const noexcept {
    unsigned char* bytes;
    std::memcpy(&bytes, in_, sizeof bytes);
    return bytes;
  }
  std::uint32_t block_capacity() const noexcept {
    std::uint32_t capacity;
    std::memcpy(&capacity, in_ + sizeof(unsigned char*), sizeof capacity);
    return capacity;
  }

  // Room for n bytes, whatever they held; the size becomes n. A block
  // large enough is kept; a short row lets it go.
  void resize_for(std::size_t n) {
    if (n > max_size()) throw std::length_error("StateRow: too many bytes");
    if (n <= kInPlace) {
      release();
    } else if (!outside() || block_capacity() < n) {
      unsigned char* const bytes = Allocator().allocate(n);
      release();
      std::uint32_t const capacity = static_cast<std::uint32_t>(n);
      std::memcpy(in_, &bytes, sizeof bytes);
      std::memcpy(in_ + sizeof bytes, &capacity, sizeof capacity);
    }
    size_ = static_cast<std::uint32_t>(n);
  }
  void assign(StateRow const& other) {
    resize_for(other.size_);
    if (size_ != 0) std::memcpy(data(), other.data(), size_);
  }
  void release() noexcept {
    if (outside()) Allocator().deallocate(block(), block_capacity());
    size_ = 0;
  }

  alignas(sizeof(unsigned char*)) unsigned char in_[kInPlace] = {};
  std::uint32_t size_ = 0;
};

static_assert(sizeof(StateRow) == 3 * sizeof(void*), "a row takes the room of a vector");

}  // namespace ridaz
