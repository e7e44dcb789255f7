#include "planners/classical/relaxation_memo.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ridaz {

namespace {

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
// Keys are placed by 32-bit offsets.
constexpr std::size_t kMostRoom = std::numeric_limits<std::uint32_t>::max();

}  // namespace

char* RelaxationMemo::start_key(std::size_t most) {
  std::size_t const offset = used_ + (holding_ ? held_.length : 0);
  if (room_.size() < offset + most) {
    // Doubling, but not far beyond what the capacity lets the keys take.
    std::size_t const doubled = std::min(2 * room_.size(), capacity_ + most);
    room_.resize(std::max(offset + most, doubled));
  }
  key_ = Key{offset, 0, 0, false};
  return room_.data() + offset;
}

void RelaxationMemo::end_key(char const* end) {
  key_.length = static_cast<std::size_t>(end - (room_.data() + key_.offset));
  key_.hashed = false;
}

void RelaxationMemo::hold_key() {
  if (key_.offset != used_) {
    std::memmove(room_.data() + used_, room_.data() + key_.offset, key_.length);
    key_.offset = used_;
  }
  take_hash(key_);
  held_ = key_;
  holding_ = true;
}

std::uint64_t RelaxationMemo::hash(char const* bytes, std::size_t length) {
  // Eight bytes a step, each mixed in by a multiplication whose high bits
  // are folded back down; the last step's bytes are padded with zeros, and
  // the length is mixed in first, so that padding tells no key apart wrongly.
  std::uint64_t h = (length + 1) * kMultiplier;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
    bytes += 8;
    length -= 8;
  }
  if (length != 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, length);
    h = (h ^ word) * kMultiplier;
  }
  h ^= h >> 32;
  h *= kMultiplier;
  h ^= h >> 29;
  return h;
}

std::size_t RelaxationMemo::slots_for(std::size_t n) {
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  return slots;
}

void RelaxationMemo::take_hash(Key& key) const {
  if (key.hashed) return;
  key.hash = hash(room_.data() + key.offset, key.length);
  key.hashed = true;
}

RelaxationMemo::Slot& RelaxationMemo::probe(Key const& key) {
  std::size_t const mask = slots_.size() - 1;
  auto const tag = static_cast<std::uint32_t>(key.hash >> 32);
  char const* const bytes = room_.data() + key.offset;
  for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.entry == 0) return slot;
    if (slot.tag != tag) continue;
    Entry const& entry = entries_[slot.entry - 1];
    if (entry.hash == key.hash && entry.length == key.length &&
        std::memcmp(room_.data() + entry.offset, bytes, key.length) == 0) {
      return slot;
    }
  }
}

RelaxationMemo::Result const* RelaxationMemo::find(bool final) {
  // A first try starts another input: a key still held from one left
  // without insert() (a run that threw) is not this input's.
  if (!final) holding_ = false;
  take_hash(key_);
  bool hit = false;
  if (!entries_.empty()) {
    Slot const& slot = probe(key_);
    if (slot.entry != 0) {
      hit = true;
      // A copy: the trial's end may drop the entries.
      found_ = entries_[slot.entry - 1].result;
    }
  }
  if (lookups_ < kTrialLookups && (hit || final)) {
    ++lookups_;
    hits_ += hit;
    if (lookups_ == kTrialLookups && hits_ * kHitShare < lookups_) {
      off_ = true;
      clear();
    }
  }
  return hit ? &found_ : nullptr;
}

void RelaxationMemo::place(std::uint32_t index) {
  Entry const& entry = entries_[index];
  std::size_t const mask = slots_.size() - 1;
  std::size_t i = entry.hash & mask;
  while (slots_[i].entry != 0) i = (i + 1) & mask;
  slots_[i] = {static_cast<std::uint32_t>(entry.hash >> 32), index + 1};
}

void RelaxationMemo::insert(Result const& result) {
  bool const holding = holding_;
  holding_ = false;
  if (capacity_ == 0 || off_) return;
  // The held key lies before the one written: kept first, it moves only
  // towards the front, never over the other.
  if (holding) keep(held_, result);
  keep(key_, result);
}

void RelaxationMemo::keep(Key& key, Result const& result) {
  take_hash(key);
  if (!entries_.empty() && probe(key).entry != 0) return;
  std::size_t const n = entries_.size() + 1;
  if (bytes_for(used_ + key.length, n, slots_for(n)) > capacity_ ||
      used_ + key.length > kMostRoom) {
    drop_entries();
  }
  // A key too large for the capacity alone is not kept.
  if (bytes_for(key.length, 1, slots_for(1)) > capacity_ || key.length > kMostRoom) return;
  if (key.offset != used_) {
    std::memmove(room_.data() + used_, room_.data() + key.offset, key.length);
    key.offset = used_;
  }
  if (slots_for(entries_.size() + 1) > slots_.size()) {
    slots_.assign(slots_for(entries_.size() + 1), Slot{0, 0});
    for (std::uint32_t i = 0; i < entries_.size(); ++i) place(i);
  }
  entries_.push_back({key.hash, static_cast<std::uint32_t>(key.offset),
                      static_cast<std::uint32_t>(key.length), result});
  place(static_cast<std::uint32_t>(entries_.size() - 1));
  // The key stays where it is, now kept; the next is written after it.
  used_ += key.length;
}

void RelaxationMemo::drop_entries() {
  // The memory stays, already touched, for the entries to come.
  used_ = 0;
  entries_.clear();
  slots_.clear();
}

void RelaxationMemo::clear() {
  std::vector<char>().swap(room_);
  std::vector<Entry>().swap(entries_);
  std::vector<Slot>().swap(slots_);
  used_ = 0;
  key_ = Key{};
  holding_ = false;
}

void RelaxationMemo::set_capacity(std::size_t bytes) {
  capacity_ = bytes;
  if (this->bytes() > capacity_) clear();
}

}  // namespace ridaz
