#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace ridaz {

// The results of relaxation runs by their whole input, written as bytes.
// A tree search values the same seeds again and again, reached through
// other orders of the same actions; a run's result is a function of its
// input, so such a repeat is answered without running. Keys are compared
// in full on a lookup (the hash only picks the bucket). Memory is bounded:
// an insertion that would take the memo past its capacity first drops
// every entry, which only costs later repeats their hits.
class RelaxationMemo {
 public:
  struct Result {
    std::uint32_t disjunct = 0;
    double value = 0.0;
  };

  explicit RelaxationMemo(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}

  // The key being written, emptied first.
  std::string& start_key() {
    key_.clear();
    return key_;
  }
  // Appends v in 7-bit groups, low first, the high bit marking that more
  // follow: small numbers take one byte, and two sequences of numbers
  // read in the same order give equal bytes only when they are equal.
  static void put(std::string& key, std::uint32_t v) {
    char bytes[kMostBytes];
    char* end = bytes;
    put(end, v);
    key.append(bytes, end);
  }
  // The same into a buffer with room for kMostBytes more, `out` moving
  // past them: a key of many numbers is written without a check per byte.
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
  // and hits that decide whether the memo pays.
  Result const* find();
  // Whether lookups are still worth their keys: a search that values each
  // state once (closing the states it met) finds hardly any repeat, and
  // writing keys for it costs more than the repeats save. Decided once, on
  // the first kTrialLookups lookups: off for good below one hit in
  // kHitShare.
  bool pays() const { return !off_; }
  // Keeps a result under the key written (none when the capacity is 0 or
  // the memo does not pay).
  void insert(Result const& result);
  // Drops every entry (when what the keys mean changes).
  void clear();
  // 0 turns the memo off; entries beyond a smaller capacity are dropped.
  void set_capacity(std::size_t bytes);

  std::size_t size() const { return entries_.size(); }
  // The memory counted against the capacity: keys, entries and buckets.
  std::size_t bytes() const;
  std::size_t capacity() const { return capacity_; }

 private:
  // What an entry takes beyond its key's bytes: the node, the string and
  // the result (an estimate; the heap's own overhead included).
  static constexpr std::size_t kEntryBytes = 96;
  std::size_t entry_bytes(std::string const& key) const { return kEntryBytes + key.size(); }

  static constexpr unsigned long kTrialLookups = 4096;
  static constexpr unsigned long kHitShare = 4;
  unsigned long lookups_ = 0;
  unsigned long hits_ = 0;
  bool off_ = false;
  Result found_;

  std::unordered_map<std::string, Result> entries_;
  std::string key_;
  std::size_t key_bytes_ = 0;
  std::size_t capacity_;
};

}  // namespace ridaz
