#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ridaz {
namespace model {

// A set of combinations of parameter values (digits, the first the least
// significant) given as a union of patterns: a pattern fixes the digits at
// some positions and matches every combination that has them. The grounder
// describes the combinations its plain walk drops this way (a false form
// fixes the digits its expression reads, two assignments to one application
// at one time those their two expressions read), so that counting them in a
// block of combinations costs about the number of patterns that agree with
// the block, not the size of the block.
class DropPatterns {
 public:
  using Digits = std::vector<unsigned long>;

  // `sizes`: the domain size of each position; none is 0 and their product
  // fits in 64 bits.
  explicit DropPatterns(std::vector<unsigned long> sizes);

  // The code of a combination: its digits in the mixed radix of the sizes.
  // That of a pattern counts its fixed digits only.
  std::uint64_t stride(std::size_t position) const noexcept { return strides_[position]; }
  unsigned long digit(std::uint64_t code, std::size_t position) const noexcept {
    return static_cast<unsigned long>(code / strides_[position] % sizes_[position]);
  }

  // Adds the pattern fixing the digits of `code` at `positions` (increasing).
  void add(const std::vector<std::size_t>& positions, std::uint64_t code);
  std::size_t size() const noexcept { return size_; }

  // How many combinations of the block whose digits from `level` up are
  // those of `digits` some pattern matches, into `matched`; false, with
  // nothing counted, when that would take more than `budget` steps.
  bool count(std::size_t level, const Digits& digits, std::uint64_t budget,
             std::uint64_t& matched);

 private:
  // The patterns that fix one set of positions.
  struct Group {
    std::vector<std::size_t> positions;
    std::vector<std::uint64_t> codes;
    std::unordered_set<std::uint64_t> seen;
    // Per level, built when first asked: the patterns by their digits from
    // that level up (their code less the digits below it).
    std::vector<std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>> by_level;
    std::vector<bool> indexed;
  };
  struct Match {
    const Group* group;
    const std::vector<std::uint32_t>* patterns;
    std::uint64_t key;  // the block's digits at the group's positions
  };

  std::uint64_t product_below(std::size_t level, const std::vector<bool>& except) const;

  const std::vector<unsigned long> sizes_;
  std::vector<std::uint64_t> strides_;  // one more than the sizes: the last the product
  std::vector<Group> groups_;
  std::map<std::vector<std::size_t>, std::size_t> group_of_;
  std::size_t size_ = 0;
  std::vector<Match> matches_;  // count()'s, kept for its capacity
};

}  // namespace model
}  // namespace ridaz
