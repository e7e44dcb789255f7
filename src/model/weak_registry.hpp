#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "model/slot_array.hpp"

namespace ridaz {
namespace model {

// Interning table of objects owned elsewhere: entries are found by structure
// (Hash, Equality over the object) and hold only weak references.
//
// An object leaves the table from its own destructor, when it may already
// differ from what was hashed at insertion and must not be hashed again.
// Each entry therefore keeps the hash computed at insertion, and a second
// index from address to that hash finds the entry in constant time, so that
// destroying a grounded problem with many objects stays linear.
//
// Both indexes are flat arrays with linear probing (at most half full), and
// a removal shifts the following entries back instead of leaving markers:
// grounding registers an object per ground action, and a node-based hash
// table paid two allocations and their cache misses for each.
//
// Objects that keep the hash they were registered under themselves
// (kByAddress false) leave by that hash, without the address index: one
// table to fill, grow and search instead of two, for the kind of object
// made by the hundred thousand. Such an object is registered once only, and
// it finds its owners itself (std::enable_shared_from_this), so that an
// entry is a hash and an address: half the bytes of one with a weak
// reference, in a table that is touched at random once per object. The
// object must therefore leave the table before its memory goes, which its
// destructor does.
template <typename T, typename Hash, typename Equality, bool kByAddress = true>
class WeakRegistry {
 public:
  // A new owner of the live registered object equal to `candidate`, or null.
  std::shared_ptr<T> find(const T* candidate, std::size_t hash) const {
    if (entries_.empty()) return nullptr;
    for (std::size_t i = slot_of(hash); entries_[i].object != nullptr; i = next(i)) {
      const Entry& entry = entries_[i];
      if (entry.hash != hash) continue;
      // Entries leave with their objects, so a dead entry is only met when an
      // object died without reaching the factory (with a weak reference), or
      // while an object that knows its owners is being destroyed; it is then
      // no match, and it is not looked into.
      std::shared_ptr<T> live = owner_of(entry);
      if (live && Equality()(live.get(), candidate)) return live;
    }
    return nullptr;
  }

  // Starts fetching the slot a lookup by `hash` begins at, for a caller
  // with other work to do before it looks up: in a table of millions that
  // slot is seldom in the cache.
  void prefetch(std::size_t hash) const noexcept {
    if (!entries_.empty()) __builtin_prefetch(&entries_[slot_of(hash)]);
  }

  // Registers `object`, owned by `owner`, under the hash computed for it.
  void insert(std::size_t hash, const std::shared_ptr<T>& owner) {
    T* object = owner.get();
    // An address can only be known already if its former object died
    // without reaching the table; that stale entry must not shadow this one.
    if constexpr (kByAddress) remove(object);
    // Growing is the only step that can throw; the table is unchanged then.
    if ((size_ + 1) * 2 > entries_.size()) grow();
    place(entries_, make_entry(hash, owner), hash);
    if constexpr (kByAddress) place(homes_, Home{object, hash}, address_hash(object));
    ++size_;
  }

  // Removes the entry of that very object; an unknown address changes nothing.
  void remove(const T* object) noexcept {
    static_assert(kByAddress, "objects that keep their hash leave by it");
    if (homes_.empty()) return;
    std::size_t at = slot_of(address_hash(object));
    while (homes_[at].object != nullptr && homes_[at].object != object) at = next(at);
    if (homes_[at].object == nullptr) return;
    const std::size_t hash = homes_[at].hash;
    erase(homes_, at, [](const Home& home) { return address_hash(home.object); });
    remove_entry(object, hash);
    --size_;
  }

  // Removes the entry of that very object, registered under `hash`; an
  // object not registered under it changes nothing.
  void remove(const T* object, std::size_t hash) noexcept {
    static_assert(!kByAddress, "the address index finds the hash");
    if (remove_entry(object, hash)) --size_;
  }

  // Room for `count` entries in all, so that inserting up to that many
  // moves no entry again. A grounder that knows how many objects it is about
  // to register asks for it: growing step by step fills fresh tables of
  // every size on the way, which costs as much again as the last one.
  void reserve(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / 4) {
      throw std::length_error("interning table too large");
    }
    std::size_t capacity = entries_.empty() ? 16 : entries_.size();
    while (count * 2 > capacity) capacity *= 2;
    if (capacity != entries_.size()) rehash(capacity);
  }

  std::size_t size() const noexcept { return size_; }
  // The number of slots: entries fit while at most half of them are taken.
  std::size_t capacity() const noexcept { return entries_.size(); }
  bool contains(const T* object) const noexcept {
    static_assert(kByAddress, "objects that keep their hash are found by it");
    if (homes_.empty()) return false;
    for (std::size_t i = slot_of(address_hash(object)); homes_[i].object != nullptr; i = next(i)) {
      if (homes_[i].object == object) return true;
    }
    return false;
  }
  bool contains(const T* object, std::size_t hash) const noexcept {
    if (entries_.empty()) return false;
    for (std::size_t i = slot_of(hash); entries_[i].object != nullptr; i = next(i)) {
      if (entries_[i].object == object) return true;
    }
    return false;
  }
  // Calls `visit` with a new owner of each live registered object, in no
  // particular order. `visit` must not register or remove objects.
  template <typename Visit>
  void for_each(Visit visit) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].object == nullptr) continue;
      if (std::shared_ptr<T> live = owner_of(entries_[i])) visit(live);
    }
  }

 private:
  struct ReferenceEntry {
    std::size_t hash = 0;
    T* object = nullptr;  // null: empty slot
    std::weak_ptr<T> reference;
  };
  // The entry of an object that knows its owners: it is alive, or dying
  // (no owner then), while it is registered.
  struct AddressEntry {
    std::size_t hash = 0;
    T* object = nullptr;  // null: empty slot
  };
  using Entry = std::conditional_t<kByAddress, ReferenceEntry, AddressEntry>;

  static Entry make_entry(std::size_t hash, const std::shared_ptr<T>& owner) {
    if constexpr (kByAddress) {
      return Entry{hash, owner.get(), owner};
    } else {
      static_assert(std::is_base_of<std::enable_shared_from_this<T>, T>::value,
                    "objects that keep their hash find their owners themselves");
      return Entry{hash, owner.get()};
    }
  }
  static std::shared_ptr<T> owner_of(const Entry& entry) {
    if constexpr (kByAddress) {
      return entry.reference.lock();
    } else {
      return entry.object->weak_from_this().lock();
    }
  }
  struct Home {
    const T* object = nullptr;  // null: empty slot
    std::size_t hash = 0;
  };

  static std::size_t address_hash(const T* object) noexcept {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(object));
  }
  // Fibonacci hashing: addresses end in alignment zeros and the interning
  // hashes mix their low bits weakly, so the high bits of a product are used.
  std::size_t slot_of(std::size_t hash) const noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9e3779b97f4a7c15ULL) >>
                                    shift_);
  }
  std::size_t next(std::size_t i) const noexcept { return (i + 1) & (entries_.size() - 1); }

  // Erases the entry of `object` along the probe run of `hash`; false when
  // there is none.
  bool remove_entry(const T* object, std::size_t hash) noexcept {
    if (entries_.empty()) return false;
    std::size_t at = slot_of(hash);
    while (entries_[at].object != nullptr && entries_[at].object != object) at = next(at);
    if (entries_[at].object == nullptr) return false;
    erase(entries_, at, [](const Entry& entry) { return entry.hash; });
    return true;
  }

  template <typename Slot>
  void place(SlotArray<Slot>& slots, Slot slot, std::size_t hash) noexcept {
    std::size_t i = slot_of(hash);
    while (slots[i].object != nullptr) i = next(i);
    slots[i] = std::move(slot);
  }

  // Empties slot `hole` and moves back every later entry of the run whose
  // probe path crosses the hole, so that no lookup stops short of it.
  template <typename Slot, typename KeyHash>
  void erase(SlotArray<Slot>& slots, std::size_t hole, KeyHash key_hash) noexcept {
    for (std::size_t j = next(hole); slots[j].object != nullptr; j = next(j)) {
      const std::size_t home = slot_of(key_hash(slots[j]));
      const bool reachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (reachable) continue;
      slots[hole] = std::move(slots[j]);
      hole = j;
    }
    slots[hole] = Slot();
  }

  void grow() { rehash(entries_.empty() ? 16 : entries_.size() * 2); }

  // `capacity` is a power of two, at least twice the entries.
  void rehash(std::size_t capacity) {
    SlotArray<Entry> entries(capacity);
    SlotArray<Home> homes(kByAddress ? capacity : 0);
    unsigned shift = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift;
    entries.swap(entries_);
    homes.swap(homes_);
    shift_ = shift;
    for (Entry& entry : entries) {
      if (entry.object == nullptr) continue;
      const std::size_t hash = entry.hash;
      place(entries_, std::move(entry), hash);
    }
    if constexpr (kByAddress) {
      for (Home& home : homes) {
        if (home.object != nullptr) place(homes_, home, address_hash(home.object));
      }
    }
  }

  SlotArray<Entry> entries_;
  SlotArray<Home> homes_;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace model
}  // namespace ridaz
