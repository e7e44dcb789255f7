#include "compilers/grounding/drop_patterns.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/errors.hpp"

namespace ridaz {
namespace model {

namespace {

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

}  // namespace

DropPatterns::DropPatterns(std::vector<unsigned long> sizes) : sizes_(std::move(sizes)) {
  std::uint64_t stride = 1;
  for (unsigned long size : sizes_) {
    strides_.push_back(stride);
    stride *= size;
  }
  strides_.push_back(stride);
}

void DropPatterns::add(const std::vector<std::size_t>& positions, std::uint64_t code) {
  auto found = group_of_.find(positions);
  if (found == group_of_.end()) {
    found = group_of_.emplace(positions, groups_.size()).first;
    groups_.emplace_back();
    groups_.back().positions = positions;
    groups_.back().by_level.resize(sizes_.size() + 1);
    groups_.back().indexed.assign(sizes_.size() + 1, false);
  }
  Group& group = groups_[found->second];
  if (std::find(group.indexed.begin(), group.indexed.end(), true) != group.indexed.end()) {
    throw InternalError("A pattern came after the patterns were counted");
  }
  // Two expressions may give one pattern; the union counts it once.
  if (!group.seen.insert(code).second) return;
  group.codes.push_back(code);
  ++size_;
}

std::uint64_t DropPatterns::product_below(std::size_t level, const std::vector<bool>& except) const {
  std::uint64_t product = 1;
  for (std::size_t p = 0; p < level; ++p) {
    if (!except[p]) product *= sizes_[p];
  }
  return product;
}

// The patterns that agree with the block are those whose digits from the
// level up are the block's. Those of one group fix distinct digits below
// the level, so they match disjoint sets of the block's combinations; the
// matches of several groups may overlap, and are then listed over the
// positions below the level that some of them fix, each counted once.
bool DropPatterns::count(std::size_t level, const Digits& digits, std::uint64_t budget,
                         std::uint64_t& matched) {
  matches_.clear();
  for (Group& group : groups_) {
    auto& index = group.by_level[level];
    if (!group.indexed[level]) {
      for (std::size_t i = 0; i < group.codes.size(); ++i) {
        const std::uint64_t code = group.codes[i];
        index[code - code % strides_[level]].push_back(static_cast<std::uint32_t>(i));
      }
      group.indexed[level] = true;
    }
    std::uint64_t key = 0;
    for (std::size_t p : group.positions) {
      if (p >= level) key += digits[p] * strides_[p];
    }
    auto found = index.find(key);
    if (found == index.end()) continue;
    if (group.positions.empty() || group.positions.front() >= level) {
      matched = strides_[level];  // every combination of the block
      return true;
    }
    matches_.push_back(Match{&group, &found->second, key});
  }
  std::vector<bool> fixed(level, false);
  if (matches_.size() <= 1) {
    if (matches_.empty()) {
      matched = 0;
      return true;
    }
    for (std::size_t p : matches_.front().group->positions) {
      if (p < level) fixed[p] = true;
    }
    matched = matches_.front().patterns->size() * product_below(level, fixed);
    return true;
  }

  for (const Match& match : matches_) {
    for (std::size_t p : match.group->positions) {
      if (p < level) fixed[p] = true;
    }
  }
  std::uint64_t cost = 0;
  for (std::size_t m = 0; m < matches_.size(); ++m) {
    const Match& match = matches_[m];
    std::uint64_t spread = match.patterns->size() * (m + 1);
    for (std::size_t p = 0; p < level; ++p) {
      const auto& own = match.group->positions;
      if (fixed[p] && !std::binary_search(own.begin(), own.end(), p)) {
        spread = saturating_product(spread, sizes_[p]);
      }
    }
    cost = std::min(cost + spread, std::numeric_limits<std::uint64_t>::max() / 2);
  }
  if (cost > budget) return false;

  // Each combination is counted by the first group that matches it: the
  // others look it up among their patterns.
  std::uint64_t distinct = 0;
  std::vector<std::size_t> spread_over;
  Digits spread_digits;
  for (std::size_t m = 0; m < matches_.size(); ++m) {
    const Match& match = matches_[m];
    const auto& own = match.group->positions;
    spread_over.clear();
    for (std::size_t p = 0; p < level; ++p) {
      if (fixed[p] && !std::binary_search(own.begin(), own.end(), p)) spread_over.push_back(p);
    }
    for (std::uint32_t i : *match.patterns) {
      const std::uint64_t below = match.group->codes[i] % strides_[level];
      spread_digits.assign(spread_over.size(), 0);
      for (;;) {
        std::uint64_t point = below;
        for (std::size_t t = 0; t < spread_over.size(); ++t) {
          point += spread_digits[t] * strides_[spread_over[t]];
        }
        bool earlier = false;
        for (std::size_t e = 0; e < m && !earlier; ++e) {
          std::uint64_t code = matches_[e].key;
          for (std::size_t p : matches_[e].group->positions) {
            if (p < level) code += (point / strides_[p] % sizes_[p]) * strides_[p];
          }
          earlier = matches_[e].group->seen.count(code) != 0;
        }
        if (!earlier) ++distinct;
        std::size_t t = 0;
        for (; t < spread_over.size(); ++t) {
          if (++spread_digits[t] < sizes_[spread_over[t]]) break;
          spread_digits[t] = 0;
        }
        if (t == spread_over.size()) break;
      }
    }
  }
  matched = distinct * product_below(level, fixed);
  return true;
}

}  // namespace model
}  // namespace ridaz
