#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/hash_combine.hpp"
#include "model/function_value.hpp"
#include "model/node.hpp"

namespace ridaz {
namespace model {

class ActionImpl;
class ConstantImpl;
class FluentImpl;

// A lifted declaration with the values of its finite-domain parameters.
template <typename T>
using GroundKey = std::pair<std::shared_ptr<T>, std::vector<Node*>>;

// The object by address, the values by node identifier and in order.
struct GroundKeyHash {
  template <typename T>
  std::size_t operator()(const GroundKey<T>& key) const noexcept {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.first.get());
    hash_combine(h, std::hash<std::vector<Node*>>()(key.second));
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
