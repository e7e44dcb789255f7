#pragma once

// The evaluation slots of a search state (its f values, one per heuristic
// or queue). Searches use one or two, and they keep a state for every
// expansion whose successors wait: the values sit in the object itself
// rather than in a heap block of their own, and more than two take one.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace ridaz {

class EvaluationSlots {
 public:
  // n slots at 0.
  explicit EvaluationSlots(std::size_t n) : size_(n) {
    if (n > kInPlace) {
      data_.out = new double[n];
      for (std::size_t i = 0; i < n; ++i) data_.out[i] = 0.0;
    }
  }
  EvaluationSlots(EvaluationSlots const& other) : EvaluationSlots(other.size_) { copy(other); }
  EvaluationSlots& operator=(EvaluationSlots const& other) {
    if (this == &other) return *this;
    if (size_ != other.size_) {
      EvaluationSlots fresh(other.size_);
      swap(fresh);
    }
    copy(other);
    return *this;
  }
  ~EvaluationSlots() {
    if (size_ > kInPlace) delete[] data_.out;
  }

  std::size_t size() const noexcept { return size_; }
  double* data() noexcept { return size_ > kInPlace ? data_.out : data_.in; }
  double const* data() const noexcept { return size_ > kInPlace ? data_.out : data_.in; }
  double& operator[](std::size_t i) noexcept { return data()[i]; }
  double operator[](std::size_t i) const noexcept { return data()[i]; }
  // std::out_of_range for an index beyond the slots.
  double& at(std::size_t i) {
    check(i);
    return data()[i];
  }
  double at(std::size_t i) const {
    check(i);
    return data()[i];
  }

 private:
  static constexpr std::size_t kInPlace = 2;

  void check(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("EvaluationSlots: index out of range");
  }
  void copy(EvaluationSlots const& other) noexcept {
    for (std::size_t i = 0; i < size_; ++i) data()[i] = other[i];
  }
  void swap(EvaluationSlots& other) noexcept {
    std::size_t const size = size_;
    Data const data = data_;
    size_ = other.size_;
    data_ = other.data_;
    other.size_ = size;
    other.data_ = data;
  }

  union Data {
    double in[kInPlace];
    double* out;
  };
  std::size_t size_;
  Data data_ = {{0.0, 0.0}};
};

}  // namespace ridaz
