#pragma once

// A map that keeps only its most recently used entries: a list of entries,
// most recent first, and an index from key to list position. Both a lookup
// hit and a store move one list node, whatever the size.

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace ridaz {

template <class K, class V, class Hash = std::hash<K>>
class LRUCache {
 public:
  explicit LRUCache(std::size_t capacity) : capacity_(capacity) {}

  // Stores the entry as the most recent one, replacing an entry of the same
  // key; past the capacity the least recently used entry leaves. With
  // capacity 0 nothing stays.
  void put(K const& key, V const& value) {
    entries_.emplace_front(key, value);
    auto found = index_.find(key);
    if (found != index_.end()) {
      entries_.erase(found->second);
      index_.erase(found);
    }
    index_.emplace(key, entries_.begin());
    if (index_.size() > capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
  }

  // The stored value, made the most recent entry; null on a miss. The
  // pointer is valid until the next put.
  V const* get(K const& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    if (found->second != entries_.begin()) {
      entries_.splice(entries_.begin(), entries_, found->second);
    }
    return &found->second->second;
  }

  std::size_t size() const noexcept { return index_.size(); }
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  using Entries = std::list<std::pair<K, V>>;
  Entries entries_;
  std::unordered_map<K, typename Entries::iterator, Hash> index_;
  std::size_t capacity_;
};

}  // namespace ridaz
