#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"
#include "model/objects/function_value.hpp"

namespace ridaz {
namespace model {

class ActionImpl;
class ConstantImpl;
class FluentImpl;

// A lifted declaration with the values of its finite-domain parameters.
template <typename T>
using GroundKey = std::pair<std::shared_ptr<T>, std::vector<Node*>>;

// The object by address, the values by node identifier and in order. The
// identifiers of the values of one table are small and dense, and the
// shared combination step maps many tuples of them onto few hashes; each
// step here multiplies, so that every digit reaches the high bits.
struct GroundKeyHash {
  template <typename T>
  std::size_t operator()(const GroundKey<T>& key) const noexcept {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.first.get()) * kMultiplier;
    for (const Node* n : key.second) {
      h = (h ^ (n == nullptr ? 0 : n->id)) * kMultiplier;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
  }
};

template <typename T, typename Value = std::shared_ptr<T>>
using GroundTable = std::unordered_map<GroundKey<T>, Value, GroundKeyHash>;

// (lifted fluent, values) -> ground fluent; the same for constants.
using FluentGroundTable = GroundTable<FluentImpl>;
using ConstantGroundTable = GroundTable<ConstantImpl>;
// (lifted action, values) -> ground action.
using ActionForwardTable = GroundTable<ActionImpl>;
// Ground action -> (lifted action, values).
using ActionBackTable =
    std::unordered_map<std::shared_ptr<ActionImpl>, GroundKey<ActionImpl>>;

}  // namespace model
}  // namespace ridaz
