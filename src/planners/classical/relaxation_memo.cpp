#include "planners/classical/relaxation_memo.hpp"

namespace ridaz {

RelaxationMemo::Result const* RelaxationMemo::find() const {
  if (entries_.empty()) return nullptr;
  auto found = entries_.find(key_);
  return found == entries_.end() ? nullptr : &found->second;
}

std::size_t RelaxationMemo::bytes() const {
  return key_bytes_ + entries_.bucket_count() * sizeof(void*);
}

void RelaxationMemo::insert(Result const& result) {
  if (capacity_ == 0) return;
  // The buckets may double with this entry.
  std::size_t const added = entry_bytes(key_) + 2 * entries_.bucket_count() * sizeof(void*);
  if (bytes() + added > capacity_) clear();
  // A key too large for the capacity alone is not kept.
  if (bytes() + entry_bytes(key_) > capacity_) return;
  if (entries_.emplace(key_, result).second) key_bytes_ += entry_bytes(key_);
}

void RelaxationMemo::clear() {
  // A fresh table, so that the buckets are given back too.
  std::unordered_map<std::string, Result>().swap(entries_);
  key_bytes_ = 0;
}

void RelaxationMemo::set_capacity(std::size_t bytes) {
  capacity_ = bytes;
  if (this->bytes() > capacity_) clear();
}

}  // namespace ridaz
