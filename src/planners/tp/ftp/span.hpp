#pragma once

// A read-only run of entries held elsewhere: the planner keeps the lists it
// works out per action in a few shared arrays, and an action's row names its
// part of them. Valid while the owner of the entries keeps them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errors.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class Span {
 public:
  // The longest run a span names. An action's lists are a handful of
  // entries: the length rides in the 16 bits above the address, which
  // user-space addresses of the platforms served leave free, and a row of
  // millions of actions keeps one word per span rather than two.
  static constexpr std::size_t kLongest = 0xffff;

  Span() noexcept = default;
  // InternalError for a run longer than kLongest or an address that does
  // not fit below the length.
  Span(T const* first, std::size_t count)
      : word_(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(first))) {
    check_length(count);
    if ((word_ & ~kAddress) != 0) throw InternalError("Span out of range: address");
    word_ |= static_cast<std::uint64_t>(count) << kHigh;
  }

  // InternalError for a run longer than kLongest.
  static void check_length(std::size_t count) {
    if (count <= kLongest) return;
    InternalError error("Span out of range: ");
    error << count << " entries";
    throw error;
  }

  T const* begin() const noexcept {
    return reinterpret_cast<T const*>(static_cast<std::uintptr_t>(word_ & kAddress));
  }
  T const* end() const noexcept { return begin() + size(); }
  std::size_t size() const noexcept { return static_cast<std::size_t>(word_ >> kHigh); }
  bool empty() const noexcept { return size() == 0; }
  T const& operator[](std::size_t i) const noexcept { return begin()[i]; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

 private:
  static constexpr unsigned kHigh = 48;
  static constexpr std::uint64_t kAddress = (std::uint64_t(1) << kHigh) - 1;

  std::uint64_t word_ = 0;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
