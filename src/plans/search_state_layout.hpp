#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/expressions/node.hpp"
#include "plans/assigned_fluents.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

class SearchState;

// How the states of one search store their values. A search keeps millions
// of states that differ in few slots: the slots no action writes hold one
// value in every state and are kept here once, and the others are stored
// as codes of the fewest bits (2, 4, 8 or 16) that number every value they
// may take, null included; when that number is not known beforehand
// (numbers without small bounds, simulated effects) they stay pointers.
// A value gets its code when first stored, so a layout makes no node.
// States without a layout keep a pointer per slot. The states of one
// search share their layout; like them, it serves one thread at a time.
class SearchStateLayout {
 public:
  // `values`: a whole state's values, slot by slot; `fixed`: the slots no
  // action writes, which keep their value there; `distinct`: how many
  // values the other slots may take in all, 0 for pointers.
  SearchStateLayout(std::vector<Node*> const& values, std::vector<bool> const& fixed,
                    std::size_t distinct);

  // The layout of the states of a search of a ground problem from `initial`
  // (a state without layout whose values are all set), the slots placed by
  // `interpretation`: a slot is fixed when `assigned` (what the problem's
  // effects assign, which its caller knows) names neither its reference
  // nor its fluent; the others are coded by the values of their fluent's
  // type (booleans, the problem's instances, a small integer range), or
  // kept as pointers where a simulated effect assigns.
  static std::shared_ptr<SearchStateLayout const> for_problem(
      model::ExpressionFactory& factory, model::ProblemInstanceImpl const& problem,
      std::unordered_map<Node*, unsigned long> const& interpretation,
      SearchState const& initial, AssignedFluents const& assigned);

  std::uint64_t size() const noexcept { return slots_.size(); }
  // Bytes of a state's stored values.
  std::size_t row_bytes() const noexcept { return row_bytes_; }
  // Bits per stored value: 2, 4, 8, 16, or 64 for pointers.
  unsigned bits() const noexcept { return bits_; }
  bool is_fixed(std::uint64_t index) const { return slots_[index].fixed != nullptr; }

  Node* value(unsigned char const* row, std::uint64_t index) const {
    Slot const& slot = slots_[index];
    if (slot.fixed != nullptr) return slot.fixed;
    std::uint32_t const p = slot.position;
    switch (bits_) {
      case 2:
        return table_[(row[p >> 2] >> ((p & 3u) << 1)) & 3u];
      case 4:
        return table_[(row[p >> 1] >> ((p & 1u) << 2)) & 15u];
      case 8:
        return table_[row[p]];
      case 16: {
        std::uint16_t code;
        std::memcpy(&code, row + 2 * static_cast<std::size_t>(p), sizeof code);
        return table_[code];
      }
      default: {
        Node* pointer;
        std::memcpy(&pointer, row + sizeof(Node*) * static_cast<std::size_t>(p), sizeof pointer);
        return pointer;
      }
    }
  }
  // InternalError for a fixed slot given another value, and for a value
  // that has no code.
  void store(unsigned char* row, std::uint64_t index, Node* value) const;

 private:
  struct Slot {
    Node* fixed;             // null for a stored slot
    std::uint32_t position;  // among the stored slots
  };

  std::uint32_t code_of(std::uint64_t index, Node* value) const;

  std::vector<Slot> slots_;
  unsigned bits_ = 64;
  std::size_t row_bytes_ = 0;
  // Code -> value, code 0 standing for null, and back; a value is numbered
  // when first stored, up to the codes the bits give.
  std::size_t capacity_ = 0;
  mutable std::vector<Node*> table_;
  mutable std::unordered_map<Node*, std::uint32_t> codes_;
};

}  // namespace ridaz
