#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/name_ref.hpp"

namespace ridaz {
namespace model {

// Objects by name, walked in byte-wise name order: a sorted vector with the
// reading interface of std::map. A ground problem tables a million actions,
// which a tree held at two allocations' worth of bytes each (node and
// header) and walked by pointer chasing; here an entry is a reference to
// the name the object holds itself and the object's reference, side by
// side: a copy of every name took a table as much memory again as its
// entries, and an allocation each (ground names are past the inline
// length), for every problem a compiler made. Values are references to
// objects with a name(), which an entry's name is; the name given to an
// insertion only places it. Tables are filled in name order (an append),
// or from few names; an insertion elsewhere shifts the later entries, and
// like every insertion it moves the entries, so no reference into the
// table outlives one.
template <typename V>
class NameTable {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<NameRef, V>;
  using size_type = std::size_t;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  // The last entry by name; the table must not be empty.
  const value_type& back() const { return entries_.back(); }

  size_type size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  void clear() noexcept { entries_.clear(); }
  // Room for `n` entries, so that filling the table moves none of them.
  void reserve(size_type n) { entries_.reserve(n); }

  // The first entry whose name is not below `name`.
  iterator lower_bound(const std::string& name) { return entries_.begin() + position(name); }
  const_iterator lower_bound(const std::string& name) const {
    return entries_.begin() + position(name);
  }
  iterator find(const std::string& name) {
    const std::size_t at = position(name);
    return holds(at, name) ? entries_.begin() + at : entries_.end();
  }
  const_iterator find(const std::string& name) const {
    const std::size_t at = position(name);
    return holds(at, name) ? entries_.begin() + at : entries_.end();
  }
  size_type count(const std::string& name) const { return holds(position(name), name) ? 1 : 0; }
  V& at(const std::string& name) {
    const std::size_t at = position(name);
    if (!holds(at, name)) throw std::out_of_range("NameTable::at");
    return entries_[at].second;
  }
  const V& at(const std::string& name) const {
    const std::size_t at = position(name);
    if (!holds(at, name)) throw std::out_of_range("NameTable::at");
    return entries_[at].second;
  }
  // Tables `value` under its name, in place of the entry of that name if
  // any (whose name it then refers to).
  void insert_or_assign(V value) {
    const std::string& name = value->name();
    const std::size_t at = position(name);
    if (holds(at, name)) {
      entries_[at] = value_type(NameRef(value->name()), std::move(value));
      return;
    }
    entries_.emplace(entries_.begin() + at, NameRef(name), std::move(value));
  }

  // Adds the entry unless the name is tabled already (second: false, the
  // table unchanged). `name` is the value's name.
  std::pair<iterator, bool> emplace(const std::string& name, V value) {
    const std::size_t at = position(name);
    if (holds(at, name)) return {entries_.begin() + at, false};
    auto made = entries_.emplace(entries_.begin() + at, NameRef(value->name()), std::move(value));
    return {made, true};
  }
  // As emplace; a name past the last one with `hint` at the end is
  // appended without a search.
  iterator emplace_hint(const_iterator hint, const std::string& name, V value) {
    if (hint == entries_.cend() && (entries_.empty() || entries_.back().first.get() < name)) {
      entries_.emplace_back(NameRef(value->name()), std::move(value));
      return entries_.end() - 1;
    }
    return emplace(name, std::move(value)).first;
  }

  friend bool operator==(const NameTable& a, const NameTable& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const value_type& x, const value_type& y) {
             return x.first.get() == y.first.get() && x.second == y.second;
           });
  }
  friend bool operator!=(const NameTable& a, const NameTable& b) { return !(a == b); }

 private:
  std::size_t position(const std::string& name) const {
    auto at = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const value_type& entry, const std::string& key) { return entry.first.get() < key; });
    return static_cast<std::size_t>(at - entries_.begin());
  }
  bool holds(std::size_t at, const std::string& name) const {
    return at < entries_.size() && entries_[at].first.get() == name;
  }

  std::vector<value_type> entries_;
};

}  // namespace model
}  // namespace ridaz
