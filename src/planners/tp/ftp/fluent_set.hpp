#pragma once

// The fluent references an event reads or writes, as the search keeps them
// once worked out: the set, and a one-word summary of it. Whether two
// events interfere is asked for nearly every pair of an opened action and
// a pending instance, and mostly the answer is no; two sets whose summaries
// share no bit share no reference, so most answers cost one AND instead of
// a walk over two trees. The set is still the ordered set every other
// reader walks, and it must not change once the summary is made.

#include <cstdint>
#include <set>
#include <utility>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class FluentSet : public std::set<Node*> {
 public:
  explicit FluentSet(std::set<Node*> nodes) : std::set<Node*>(std::move(nodes)) {
    for (Node* n : *this) summary_ |= bit(n);
  }

  // One bit per reference, chosen by its address.
  std::uint64_t summary() const noexcept { return summary_; }

  // Whether the two sets have a reference in common.
  bool shares_a_node(FluentSet const& other) const {
    if ((summary_ & other.summary_) == 0) return false;
    // Summaries can meet by chance: one walk over the two address-ordered
    // sets settles it.
    auto i = begin();
    auto j = other.begin();
    while (i != end() && j != other.end()) {
      if (*i < *j) {
        ++i;
      } else if (*j < *i) {
        ++j;
      } else {
        return true;
      }
    }
    return false;
  }

  static std::uint64_t bit(Node const* n) noexcept {
    // Nodes are aligned, so their low address bits are alike: the
    // multiplication spreads the rest before the top six pick the bit.
    auto const x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(n));
    return std::uint64_t{1} << ((x * 0x9e3779b97f4a7c15ULL) >> 58);
  }

 private:
  std::uint64_t summary_ = 0;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
