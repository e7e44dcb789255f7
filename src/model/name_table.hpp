#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ridaz {
namespace model {

// Objects by name, walked in byte-wise name order: a sorted vector with the
// reading interface of std::map. A ground problem tables a million actions,
// which a tree held at two allocations' worth of bytes each (node and
// header) and walked by pointer chasing; here an entry is the name and the
// reference side by side. Tables are filled in name order (an append), or
// from few names; an insertion elsewhere shifts the later entries, and like
// every insertion it moves the entries, so no reference into the table
// outlives one.
template <typename V>
class NameTable {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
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
  // The entry of `name`, made with an empty value when missing.
  V& operator[](const std::string& name) { return emplace(name, V()).first->second; }

  // Adds the entry unless the name is tabled already (second: false, the
  // table unchanged).
  template <typename Name, typename Value>
  std::pair<iterator, bool> emplace(Name&& name, Value&& value) {
    const std::size_t at = position(name);
    if (holds(at, name)) return {entries_.begin() + at, false};
    auto made = entries_.emplace(entries_.begin() + at, std::forward<Name>(name),
                                 std::forward<Value>(value));
    return {made, true};
  }
  // As emplace; a name past the last one with `hint` at the end is
  // appended without a search.
  template <typename Name, typename Value>
  iterator emplace_hint(const_iterator hint, Name&& name, Value&& value) {
    if (hint == entries_.cend() && (entries_.empty() || entries_.back().first < name)) {
      entries_.emplace_back(std::forward<Name>(name), std::forward<Value>(value));
      return entries_.end() - 1;
    }
    return emplace(std::forward<Name>(name), std::forward<Value>(value)).first;
  }

  friend bool operator==(const NameTable& a, const NameTable& b) {
    return a.entries_ == b.entries_;
  }
  friend bool operator!=(const NameTable& a, const NameTable& b) { return !(a == b); }

 private:
  std::size_t position(const std::string& name) const {
    auto at = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const value_type& entry, const std::string& key) { return entry.first < key; });
    return static_cast<std::size_t>(at - entries_.begin());
  }
  bool holds(std::size_t at, const std::string& name) const {
    return at < entries_.size() && entries_[at].first == name;
  }

  std::vector<value_type> entries_;
};

}  // namespace model
}  // namespace ridaz
