#include "planners/classical/novelty_table.hpp"

#include <algorithm>
#include <deque>

namespace ridaz {

namespace {

constexpr unsigned kWordBits = 64;

std::size_t words_for(std::size_t bits) { return (bits + kWordBits - 1) / kWordBits; }

void set_bit(std::vector<std::uint64_t>& bits, std::uint32_t bit) {
  std::size_t const word = bit / kWordBits;
  if (word >= bits.size()) bits.resize(word + 1, 0);
  bits[word] |= std::uint64_t{1} << (bit % kWordBits);
}

// Calls visit() on every r-subset of 0..n-1 in `combination`, in
// lexicographic order; r <= n.
template <typename Visit>
void for_each_combination(std::vector<unsigned long>& combination, unsigned long n, unsigned long r,
                          Visit visit) {
  combination.resize(r);
  for (unsigned long i = 0; i < r; ++i) combination[i] = i;
  while (true) {
    visit();
    unsigned long i = r;
    while (i > 0 && combination[i - 1] == n - r + (i - 1)) --i;
    if (i == 0) return;
    ++combination[i - 1];
    for (unsigned long j = i; j < r; ++j) combination[j] = combination[j - 1] + 1;
  }
}

}  // namespace

// The rows of one tuple size k: a bit set per sorted key of k - 1 atoms,
// found through an open-addressing table. Rows live in a deque, so a row
// stays put while others are made.
class NoveltyTable::Layer {
 public:
  explicit Layer(std::size_t key_size) : key_size_(key_size), index_(16, 0) {}

  // The row of the sorted key, made on first use with the key's own atoms
  // set: a tuple never repeats an atom, so those bits always read as known.
  std::vector<std::uint64_t>& row(Atom const* key) {
    std::size_t const mask = index_.size() - 1;
    for (std::size_t at = hash(key) & mask;; at = (at + 1) & mask) {
      std::uint32_t const entry = index_[at];
      if (entry == 0) break;
      if (same_key(key, keys_.data() + (entry - 1) * key_size_)) return rows_[entry - 1];
    }
    keys_.insert(keys_.end(), key, key + key_size_);
    rows_.emplace_back();
    for (std::size_t i = 0; i < key_size_; ++i) set_bit(rows_.back(), key[i]);
    if (2 * rows_.size() > index_.size()) {
      rehash(2 * index_.size());
    } else {
      place(rows_.size() - 1);
    }
    return rows_.back();
  }

  void clear() {
    keys_.clear();
    rows_.clear();
    std::fill(index_.begin(), index_.end(), 0);
  }

 private:
  // Keys are a few atoms long: a plain loop beats a call to memcmp.
  bool same_key(Atom const* a, Atom const* b) const {
    for (std::size_t i = 0; i < key_size_; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  std::size_t hash(Atom const* key) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < key_size_; ++i) {
      h = (h ^ key[i]) * 0xff51afd7ed558ccdULL;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
  }
  void place(std::size_t row) {
    std::size_t const mask = index_.size() - 1;
    std::size_t at = hash(keys_.data() + row * key_size_) & mask;
    while (index_[at] != 0) at = (at + 1) & mask;
    index_[at] = static_cast<std::uint32_t>(row + 1);
  }
  void rehash(std::size_t size) {
    index_.assign(size, 0);
    for (std::size_t row = 0; row < rows_.size(); ++row) place(row);
  }

  std::size_t key_size_;
  std::vector<Atom> keys_;
  std::deque<std::vector<std::uint64_t>> rows_;
  std::vector<std::uint32_t> index_;  // row + 1, 0 when free
};

NoveltyTable::NoveltyTable() = default;
NoveltyTable::~NoveltyTable() = default;

NoveltyTable::Atom NoveltyTable::atom(unsigned long slot, Node* value) {
  if (slot >= slot_atoms_.size()) {
    slot_atoms_.resize(slot + 1);
    many_atoms_.resize(slot + 1);
  }
  std::vector<std::pair<Node*, Atom>>& few = slot_atoms_[slot];
  for (auto const& entry : few) {
    if (entry.first == value) return entry.second;
  }
  if (few.size() < kFewValues) {
    few.emplace_back(value, atom_count_);
    return atom_count_++;
  }
  std::unique_ptr<std::unordered_map<Node*, Atom>>& many = many_atoms_[slot];
  if (!many) many = std::make_unique<std::unordered_map<Node*, Atom>>();
  auto inserted = many->emplace(value, atom_count_);
  if (inserted.second) ++atom_count_;
  return inserted.first->second;
}

void NoveltyTable::load_state(std::vector<Node*> const& values, unsigned long slot, Node* value) {
  atoms_.resize(values.size());
  for (unsigned long i = 0; i < values.size(); ++i) {
    atoms_[i] = atom(i, value != nullptr && i == slot ? value : values[i]);
  }
  state_bits_.assign(words_for(atom_count_), 0);
  for (Atom a : atoms_) state_bits_[a / kWordBits] |= std::uint64_t{1} << (a % kWordBits);
}

NoveltyTable::Layer& NoveltyTable::layer(unsigned long k) {
  if (k > layers_.size()) layers_.resize(k);
  std::unique_ptr<Layer>& layer = layers_[k - 1];
  if (!layer) layer = std::make_unique<Layer>(k - 1);
  return *layer;
}

namespace {

// ORs the state's bits into the row; true when the row lacked one. The new
// bits go to `fresh` when it is not null.
bool merge(std::vector<std::uint64_t>& row, std::vector<std::uint64_t> const& state,
           std::vector<std::uint32_t>* fresh) {
  if (row.size() < state.size()) row.resize(state.size(), 0);
  bool any = false;
  for (std::size_t w = 0; w < state.size(); ++w) {
    std::uint64_t added = state[w] & ~row[w];
    if (added == 0) continue;
    any = true;
    row[w] |= added;
    if (fresh == nullptr) continue;
    for (; added != 0; added &= added - 1) {
      fresh->push_back(static_cast<std::uint32_t>(w * kWordBits) +
                       static_cast<std::uint32_t>(__builtin_ctzll(added)));
    }
  }
  return any;
}

}  // namespace

bool NoveltyTable::record_through(unsigned long k, unsigned long slot) {
  unsigned long const n = atoms_.size();
  Atom const a = atoms_[slot];
  Layer& rows = layer(k);
  if (k == 1) {
    std::vector<std::uint64_t>& row = rows.row(nullptr);
    bool const known = a / kWordBits < row.size() && ((row[a / kWordBits] >> (a % kWordBits)) & 1);
    set_bit(row, a);
    return !known;
  }
  // Each tuple through `a` is {a} + B + {c}: B any k - 2 other slots, c one
  // more. Merging the state into the row of {a} + B records every c at once;
  // for each new tuple the one row without `a`, B + {c}, gets bit a. The
  // tuple's other rows contain `a` and are merged in this same walk.
  bool fresh = false;
  other_key_.resize(k - 1);
  for_each_combination(combination_, n - 1, k - 2, [&] {
    key_.clear();
    key_.push_back(a);
    for (unsigned long index : combination_)
      key_.push_back(atoms_[index >= slot ? index + 1 : index]);
    std::sort(key_.begin(), key_.end());
    added_.clear();
    if (!merge(rows.row(key_.data()), state_bits_, &added_)) return;
    fresh = true;
    for (Atom c : added_) {
      std::size_t at = 0;
      for (unsigned long index : combination_) {
        other_key_[at++] = atoms_[index >= slot ? index + 1 : index];
      }
      other_key_[at] = c;
      std::sort(other_key_.begin(), other_key_.end());
      set_bit(rows.row(other_key_.data()), a);
    }
  });
  return fresh;
}

bool NoveltyTable::record_changes(std::vector<Node*> const& values, unsigned long k,
                                  std::vector<unsigned long> const& changed) {
  if (k == 0 || k > values.size()) return false;
  load_state(values, 0, nullptr);
  bool fresh = false;
  for (unsigned long slot : changed) {
    if (record_through(k, slot)) fresh = true;
  }
  return fresh;
}

bool NoveltyTable::record_pair(std::vector<Node*> const& values, unsigned long k,
                               unsigned long slot, Node* value) {
  if (k == 0 || k > values.size() || slot >= values.size()) return false;
  load_state(values, slot, value);
  return record_through(k, slot);
}

bool NoveltyTable::record_all(std::vector<Node*> const& values, unsigned long k) {
  if (k == 0 || k > values.size()) return false;
  load_state(values, 0, nullptr);
  Layer& rows = layer(k);
  // Every tuple's rows are all merged here, so no bit needs setting alone.
  bool fresh = false;
  for_each_combination(combination_, values.size(), k - 1, [&] {
    key_.clear();
    for (unsigned long index : combination_) key_.push_back(atoms_[index]);
    std::sort(key_.begin(), key_.end());
    if (merge(rows.row(key_.data()), state_bits_, nullptr)) fresh = true;
  });
  return fresh;
}

void NoveltyTable::clear() {
  for (std::unique_ptr<Layer>& layer : layers_) {
    if (layer) layer->clear();
  }
}

}  // namespace ridaz
