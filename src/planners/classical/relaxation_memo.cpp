#include "planners/classical/relaxation_memo.hpp"

namespace ridaz {

RelaxationMemo::Result const* RelaxationMemo::find() {
  auto found = entries_.empty() ? entries_.end() : entries_.find(key_);
  bool const hit = found != entries_.end();
  // A copy: the trial's end may drop the entries.
  if (hit) found_ = found->second;
  if (lookups_ < kTrialLookups) {
    ++lookups_;
    hits_ += hit;
    if (lookups_ == kTrialLookups && hits_ * kHitShare < lookups_) {
      off_ = true;
      clear();
    }
  }
  return hit ? &found_ : nullptr;
}

std::size_t RelaxationMemo::bytes() const {
  return key_bytes_ + entries_.bucket_count() * sizeof(void*);
}

void RelaxationMemo::insert(Result const& result) {
  if (capacity_ == 0 || off_) return;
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
