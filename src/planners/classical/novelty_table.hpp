#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

// The novelty table of the width-based search: the sets of k-tuples of
// (slot, value) pairs met so far, one set per tuple size. A tuple never holds
// two pairs of one slot; tuples of different sizes are unrelated.
//
// A search records, for every successor, all tuples through each pair it
// changed: with n slots that is C(n - 1, k - 1) tuples per pair, almost all
// of them already known. So every (slot, value) pair gets a dense number (an
// atom), and a k-tuple {x1..xk} is stored as bit xi in the row of the other
// k - 1 atoms, for each i. The state's atoms form one bit set too, and
// recording every tuple through a row's atoms with the state is one pass of
// word operations over the row: bits the row lacks are the new tuples. The
// price is memory, a bit per atom in every row met; since each row met holds
// a whole state's worth of bits, that stays well below a node per tuple.
class NoveltyTable {
 public:
  NoveltyTable();
  ~NoveltyTable();
  NoveltyTable(NoveltyTable const&) = delete;
  NoveltyTable& operator=(NoveltyTable const&) = delete;

  // Records every k-tuple of the state's pairs through each slot of
  // `changed`, taken with its value in the state; true when one of them was
  // not recorded before. All are recorded, even after one proved new. None
  // when k is 0 or wider than the state.
  bool record_changes(std::vector<Node*> const& values, unsigned long k,
                      std::vector<unsigned long> const& changed);
  // As record_changes for one slot, with `value` standing in place of the
  // state's value there. None when the slot lies outside the state.
  bool record_pair(std::vector<Node*> const& values, unsigned long k, unsigned long slot,
                   Node* value);
  // Records every k-tuple of the state's pairs; true when one was new.
  bool record_all(std::vector<Node*> const& values, unsigned long k);
  // Forgets every tuple (the numbering of the pairs stays).
  void clear();

 private:
  class Layer;

  using Atom = std::uint32_t;
  // The atom of the pair, numbered on first sight.
  Atom atom(unsigned long slot, Node* value);
  // The atoms of the state into atoms_ and state_bits_, with `value` at
  // `slot` when `value` is not null.
  void load_state(std::vector<Node*> const& values, unsigned long slot, Node* value);
  Layer& layer(unsigned long k);

  // Records the tuples through the atom of `slot` in the loaded state.
  bool record_through(unsigned long k, unsigned long slot);

  // Small per-slot lists, scanned: the domains of classical problems are a
  // few values wide. A slot with more values spills into a hash map.
  static constexpr std::size_t kFewValues = 8;
  std::vector<std::vector<std::pair<Node*, Atom>>> slot_atoms_;
  std::vector<std::unique_ptr<std::unordered_map<Node*, Atom>>> many_atoms_;
  Atom atom_count_ = 0;

  // The loaded state: its atom per slot and their bit set.
  std::vector<Atom> atoms_;
  std::vector<std::uint64_t> state_bits_;
  // Layer k - 1 holds the k-tuples, made on first use.
  std::vector<std::unique_ptr<Layer>> layers_;
  // Scratch of the combination walks.
  std::vector<unsigned long> combination_;
  std::vector<Atom> key_;
  std::vector<Atom> other_key_;
  std::vector<Atom> added_;
};

}  // namespace ridaz
