#pragma once

#include <map>
#include <memory>

namespace ridaz {

// A prefix tree over key sequences: the novelty table of the width-based
// search, where tuples of (slot, value) pairs share their common prefixes.
// A node marks whether a recorded sequence ends at it.
template <typename K>
struct Trie {
  std::map<K, std::shared_ptr<Trie<K>>> children;
  bool end = false;

  // Records the sequence [first, last) and tells whether it was new.
  template <typename It>
  bool insert(It first, It last) {
    Trie* node = this;
    for (; first != last; ++first) {
      std::shared_ptr<Trie>& child = node->children[*first];
      if (!child) child = std::make_shared<Trie>();
      node = child.get();
    }
    bool const fresh = !node->end;
    node->end = true;
    return fresh;
  }
};

}  // namespace ridaz
