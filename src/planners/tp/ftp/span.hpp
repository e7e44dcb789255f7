#pragma once

// A read-only run of entries held elsewhere: the planner keeps the lists it
// works out per action in a few shared arrays, and an action's row names its
// part of them. Valid while the owner of the entries keeps them.

#include <cstddef>
#include <vector>

namespace ridaz {
namespace tp {
namespace ftp {

template <class T>
class Span {
 public:
  Span() noexcept = default;
  Span(T const* first, std::size_t count) noexcept : first_(first), count_(count) {}

  T const* begin() const noexcept { return first_; }
  T const* end() const noexcept { return first_ + count_; }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  T const& operator[](std::size_t i) const noexcept { return first_[i]; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

 private:
  T const* first_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
