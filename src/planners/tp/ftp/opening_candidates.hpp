#pragma once

// Which of the actions an expansion tries to open can pass their start
// tests in a state, without running each test. Most actions of a large
// problem fail at once on a literal (a value slot that must hold one node),
// yet an expansion that runs every test reads each action's test from its
// own place in memory. Here each action is filed under one literal of its
// test, the one the fewest actions share; an expansion reads every slot the
// literals name once, and keeps the actions filed under the value it finds.
// An action the state rules out this way would have failed its test on a
// literal before doing anything else, so the actions kept, in their own
// order, make the same successors. When a slot some literal reads is unset,
// the test would report it, so every action is kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class OpeningCandidates {
 public:
  using Literal = std::pair<unsigned long, Node*>;  // (value slot, value)

  // `literals[k]`: the literals of action k's start test (every one must
  // hold for the test to pass); `never[k]`: its test can never pass.
  OpeningCandidates(std::vector<std::vector<Literal> const*> const& literals,
                    std::vector<char> const& never);

  std::size_t size() const noexcept { return n_; }

  // Into `out` (cleared first), in increasing order, the indices of the
  // actions whose tests may pass where slot s holds value_of(s).
  template <class ValueOf>
  void collect(ValueOf const& value_of, std::vector<std::uint32_t>& out) const {
    out.clear();
    std::fill(marks_.begin(), marks_.end(), 0);
    for (Slot const& slot : slots_) {
      Node* const value = value_of(slot.slot);
      if (value == nullptr) {
        collect_all(out);
        return;
      }
      for (std::uint32_t b = slot.first_bucket; b < slot.end_bucket; ++b) {
        if (buckets_[b].value != value) continue;
        for (std::uint32_t i = buckets_[b].first; i < buckets_[b].end; ++i) mark(filed_[i]);
        break;
      }
    }
    for (std::uint32_t k : always_) mark(k);
    for (std::size_t w = 0; w < marks_.size(); ++w) {
      std::uint64_t word = marks_[w];
      while (word != 0) {
        out.push_back(static_cast<std::uint32_t>(w * 64 + count_trailing_zeros(word)));
        word &= word - 1;
      }
    }
  }

 private:
  // The actions filed under one value of a slot: filed_[first, end).
  struct Bucket {
    Node* value;
    std::uint32_t first;
    std::uint32_t end;
  };
  // A slot some literal reads: its buckets are buckets_[first, end), none
  // when no action is filed under it.
  struct Slot {
    unsigned long slot;
    std::uint32_t first_bucket;
    std::uint32_t end_bucket;
  };

  void mark(std::uint32_t k) const { marks_[k / 64] |= std::uint64_t{1} << (k % 64); }
  // Every action that can ever pass.
  void collect_all(std::vector<std::uint32_t>& out) const { out = possible_; }
  static unsigned count_trailing_zeros(std::uint64_t word) {
    return static_cast<unsigned>(__builtin_ctzll(word));
  }

  std::size_t n_ = 0;
  std::vector<Slot> slots_;  // by slot number
  std::vector<Bucket> buckets_;
  std::vector<std::uint32_t> filed_;
  std::vector<std::uint32_t> always_;    // actions with no literal
  std::vector<std::uint32_t> possible_;  // every action but the never ones
  mutable std::vector<std::uint64_t> marks_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
