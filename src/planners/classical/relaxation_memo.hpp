#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridaz {

// The results of relaxation runs by their whole input, written as bytes.
// A tree search values the same seeds again and again, reached through
// other orders of the same actions; a run's result is a function of its
// input, so such a repeat is answered without running. Keys are compared
// in full on a lookup (the hash only picks the slot). Memory is bounded:
// an insertion that would take the memo past its capacity first drops
// every entry, which only costs later repeats their hits.
//
// A key is written straight into the memo's own room, after the keys it
// keeps, and an insertion only closes it there: a lookup allocates nothing.
// The table is open addressing over (hash, key's place) pairs, so that a
// probe reads one small array and compares bytes only on a full hash match.
class RelaxationMemo {
 public:
  struct Result {
    std::uint32_t disjunct = 0;
    double value = 0.0;
  };

  explicit RelaxationMemo(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}

  // Room for the key to be written, of at most `most` bytes; the key ends
  // where end_key() says. Valid until the next start_key().
  char* start_key(std::size_t most);
  void end_key(char const* end);
  // Appends v in 7-bit groups, low first, the high bit marking that more
  // follow, `out` moving past them (at most kMostBytes): small numbers take
  // one byte, and two sequences of numbers read in the same order give
  // equal bytes only when they are equal.
  static void put(char*& out, std::uint32_t v) {
    while (v >= 0x80u) {
      *out++ = static_cast<char>((v & 0x7fu) | 0x80u);
      v >>= 7;
    }
    *out++ = static_cast<char>(v);
  }
  // The most bytes put() writes for one number.
  static constexpr std::size_t kMostBytes = 5;
  // The result kept under the key written, or null. Counts the lookups
  // and hits that decide whether the memo pays; a miss that `final` says
  // will be tried again under another key (hold_key()) is not counted, and
  // such a first try drops any key held before.
  Result const* find(bool final = true);
  // Keeps the key written aside while another is written for the same
  // input: a finer key (cheap to write, equal for fewer inputs) first,
  // then a coarser one. insert() keeps the result under both, so that the
  // next repeat is found under the first.
  void hold_key();
  // Whether lookups are still worth their keys: a search that values each
  // state once (closing the states it met) finds hardly any repeat, and
  // writing keys for it costs more than the repeats save. Decided once, on
  // the first kTrialLookups lookups: off for good below one hit in
  // kHitShare.
  bool pays() const { return !off_; }
  // Keeps a result under the key held, if any, and the key written, each
  // unless it is there already (none when the capacity is 0 or the memo
  // does not pay).
  void insert(Result const& result);
  // Drops every entry and gives back the memory (when what the keys mean
  // changes).
  void clear();
  // 0 turns the memo off; entries beyond a smaller capacity are dropped.
  void set_capacity(std::size_t bytes);

  std::size_t size() const { return entries_.size(); }
  // The memory counted against the capacity: keys, entries and slots.
  std::size_t bytes() const { return bytes_for(used_, entries_.size(), slots_.size()); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    std::uint64_t hash;
    std::uint32_t offset;
    std::uint32_t length;
    Result result;
  };
  // An empty slot has entry 0; else entry - 1 is the index in entries_, and
  // tag the hash's high half, which settles most mismatches unread.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t entry;
  };
  static std::uint64_t hash(char const* bytes, std::size_t length);
  static std::size_t bytes_for(std::size_t key_bytes, std::size_t entries, std::size_t slots) {
    return key_bytes + entries * sizeof(Entry) + slots * sizeof(Slot);
  }
  // The slots for n entries: a power of two at least twice n (probes stay short).
  static std::size_t slots_for(std::size_t n);
  // A key in the room: [offset, offset + length), its hash once taken.
  struct Key {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint64_t hash = 0;
    bool hashed = false;
  };
  void take_hash(Key& key) const;
  // The slot of the key, empty or holding it.
  Slot& probe(Key const& key);
  // Keeps the result under a key after used_ (which moves to used_).
  void keep(Key& key, Result const& result);
  // Drops the entries but keeps the memory, for the entries to come.
  void drop_entries();
  void place(std::uint32_t entry);

  static constexpr unsigned long kTrialLookups = 4096;
  static constexpr unsigned long kHitShare = 4;
  unsigned long lookups_ = 0;
  unsigned long hits_ = 0;
  bool off_ = false;
  Result found_;

  // Keys kept, room_[0 .. used_); the key held, if any, follows them, then
  // the key written (before used_ once kept).
  std::vector<char> room_;
  std::size_t used_ = 0;
  Key key_;
  Key held_;
  bool holding_ = false;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::size_t capacity_;
};

}  // namespace ridaz
