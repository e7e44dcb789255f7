#pragma once

#include <cstddef>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// A small value per expression node, 0 when none is recorded, held in a byte
// indexed by the node's id. A pass over a ground problem's actions meets
// each statement node many times (actions share their conditions and
// effects); what it learnt of a node the first time is then read back
// without hashing, where a hash map would miss the cache once or twice per
// lookup. Node ids are dense, so the table holds a byte per node made.
class NodeVerdicts {
 public:
  unsigned char get(const Node* node) const noexcept {
    const std::size_t id = static_cast<std::size_t>(node->id);
    return id < values_.size() ? values_[id] : 0;
  }

  void set(const Node* node, unsigned char value) {
    const std::size_t id = static_cast<std::size_t>(node->id);
    if (id >= values_.size()) values_.resize(grown_size(id), 0);
    values_[id] = value;
  }

 private:
  // Doubling, so that nodes made ever later resize the table rarely.
  std::size_t grown_size(std::size_t id) const noexcept {
    std::size_t size = values_.size() < 64 ? 64 : values_.size();
    while (size <= id) size *= 2;
    return size;
  }

  std::vector<unsigned char> values_;
};

}  // namespace model
}  // namespace ridaz
