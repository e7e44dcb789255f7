#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

namespace ridaz {
namespace model {

// Interning table of objects owned elsewhere: entries are found by structure
// (Hash, Equality over the object) and hold only weak references.
//
// An object leaves the table from its own destructor, when it may already
// differ from what was hashed at insertion and must not be hashed again.
// Each entry therefore keeps the hash computed at insertion, and a second
// index from address to that hash finds the entry in constant time. The
// price is one more small table per registry; the gain is that destroying a
// grounded problem with many objects stays linear instead of quadratic.
template <typename T, typename Hash, typename Equality>
class WeakRegistry {
 public:
  // A new owner of the live registered object equal to `candidate`, or null.
  std::shared_ptr<T> find(const T* candidate, std::size_t hash) const {
    auto range = by_hash_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
      // Entries leave with their objects, so a dead entry is only met when an
      // object died without reaching the factory; it is then no match, and
      // it is not looked into.
      std::shared_ptr<T> live = it->second.reference.lock();
      if (live && Equality()(live.get(), candidate)) return live;
    }
    return nullptr;
  }

  // Registers `object`, owned by `owner`, under the hash computed for it.
  void insert(std::size_t hash, const std::shared_ptr<T>& owner) {
    T* object = owner.get();
    // An address can only be known already if its former object died
    // without reaching the table; that stale entry must not shadow this one.
    remove(object);
    auto at = by_hash_.emplace(hash, Entry{object, owner});
    try {
      hash_of_.emplace(object, hash);
    } catch (...) {
      by_hash_.erase(at);
      throw;
    }
  }

  // Removes the entry of that very object; an unknown address changes nothing.
  void remove(const T* object) noexcept {
    auto known = hash_of_.find(object);
    if (known == hash_of_.end()) return;
    auto range = by_hash_.equal_range(known->second);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.object == object) {
        by_hash_.erase(it);
        break;
      }
    }
    hash_of_.erase(known);
  }

  std::size_t size() const noexcept { return hash_of_.size(); }
  bool contains(const T* object) const noexcept { return hash_of_.count(object) != 0; }

 private:
  struct Entry {
    T* object;
    std::weak_ptr<T> reference;
  };
  // The codes are the interning hashes themselves; the bucket count (a
  // prime) spreads them, so they are used as they are.
  struct StoredHash {
    std::size_t operator()(std::size_t h) const noexcept { return h; }
  };

  std::unordered_multimap<std::size_t, Entry, StoredHash> by_hash_;
  std::unordered_map<const T*, std::size_t> hash_of_;
};

}  // namespace model
}  // namespace ridaz
