/*
 * Packs state values into short rows by giving each distinct value node a small code and leaving
 * out slots whose value no action changes. for_problem() finds the fixed slots and bounds the
 * number of values from the fluents' types; the constructor turns that bound into a code width and
 * numbers the stored slots. store() then encodes values, and code_of() hands out a new code when a
 * value is first met. The code table belongs to the layout, not to a state, and grows even in
 * const calls.
 */
#include "plans/search_state_layout.hpp"

#include <unordered_set>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/type.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

// Integer ranges wider than this are not coded value by value.
constexpr long kWidestCodedRange = 1024;

// The fewest bits, of those a row is read by, that number `count` codes.
unsigned bits_for(std::size_t count) {
  // Widths are limited to those that never straddle a byte or are whole bytes: 5 values take 4
  // bits and 17 take 8. A result of 64 means a plain pointer per slot, not a code.
  if (count <= 4) return 2;
  if (count <= 16) return 4;
  if (count <= 256) return 8;
  if (count <= 65536) return 16;
  return 64;
}

}  // namespace

SearchStateLayout::SearchStateLayout(std::vector<Node*> const& values,
                                     std::vector<bool> const& fixed, std::size_t distinct) {
  // Code 0 is reserved for null, so a zeroed row has every stored slot unset.
  table_.push_back(nullptr);
  // The extra one is for null: 3 distinct values still fit in 2 bits, while 4 need 4 bits. A
  // distinct of 0 means the number is unknown, and pointers are stored.
  bits_ = distinct == 0 ? 64 : bits_for(distinct + 1);
  capacity_ = bits_ == 64 ? 0 : std::size_t{1} << bits_;
  std::uint32_t stored = 0;
  slots_.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A fixed slot still unset has no value to keep: it is stored.
    if (fixed[i] && values[i] != nullptr) {
      slots_.push_back(Slot{values[i], 0});
    } else {
      // Positions count stored slots only: if the middle one of three slots is fixed, the outer
      // two get positions 0 and 1.
      slots_.push_back(Slot{nullptr, stored++});
    }
  }
  // Rounded up to whole bytes: 5 slots of 2 bits make 10 bits and take 2 bytes.
  row_bytes_ = (static_cast<std::size_t>(stored) * bits_ + 7) / 8;
}

std::uint32_t SearchStateLayout::code_of(std::uint64_t index, Node* value) const {
  if (value == nullptr) return 0;
  // Most rows hold truth values, which come first after null.
  if (table_.size() > 1 && table_[1] == value) return 1;
  if (table_.size() > 2 && table_[2] == value) return 2;
  auto found = codes_.find(value);
  if (found != codes_.end()) return found->second;
  // The table includes null, so at 2 bits it is full with three real values and a fourth is
  // refused.
  if (table_.size() == capacity_) {
    InternalError error("Found more values than the states of the search can hold, in slot ");
    error << index << ": " << print_expression{value};
    throw error;
  }
  auto const code = static_cast<std::uint32_t>(table_.size());
  // A code is the value's index in the table, so table and map must grow together, and entries
  // must not move while rows use them.
  table_.push_back(value);
  codes_.emplace(value, code);
  return code;
}

void SearchStateLayout::store(unsigned char* row, std::uint64_t index, Node* value) const {
  Slot const& slot = slots_[index];
  // A fixed slot has no place in the row, so storing its own value is a no-op and a different one
  // is an error.
  if (slot.fixed != nullptr) {
    if (value == slot.fixed) return;
    InternalError error("Found a new value for a fluent that no action changes, in slot ");
    error << index;
    throw error;
  }
  std::uint32_t const p = slot.position;
  if (bits_ == 64) {
    std::memcpy(row + sizeof(Node*) * static_cast<std::size_t>(p), &value, sizeof value);
    return;
  }
  std::uint32_t const code = code_of(index, value);
  switch (bits_) {
    case 2: {
      // Four slots share a byte. Position 5 lies in byte 1 at shift 2; its two bits are cleared
      // before the code is put in, which leaves its neighbours alone.
      unsigned const shift = (p & 3u) << 1;
      row[p >> 2] = static_cast<unsigned char>((row[p >> 2] & ~(3u << shift)) | (code << shift));
      break;
    }
    case 4: {
      unsigned const shift = (p & 1u) << 2;
      row[p >> 1] = static_cast<unsigned char>((row[p >> 1] & ~(15u << shift)) | (code << shift));
      break;
    }
    case 8:
      row[p] = static_cast<unsigned char>(code);
      break;
    // Only 16 bits remain here, and the capacity check keeps codes within that width.
    default: {
      auto const wide = static_cast<std::uint16_t>(code);
      std::memcpy(row + 2 * static_cast<std::size_t>(p), &wide, sizeof wide);
      break;
    }
  }
}

std::shared_ptr<SearchStateLayout const> SearchStateLayout::for_problem(
    model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem,
    std::unordered_map<Node*, unsigned long> const& interpretation, SearchState const& initial,
    AssignedFluents const& assigned) {
  bool unknown_values = assigned.simulated;
  std::vector<Node*> values(interpretation.size(), nullptr);
  std::vector<bool> fixed(interpretation.size(), false);
  std::unordered_set<model::TypeBase const*> stored_types;
  for (auto const& entry : interpretation) {
    Node* reference = entry.first;
    // Positions index the vectors directly, so the map must number its fluents below its own size.
    values[entry.second] = initial.value(entry.second);
    auto fluent = f.get_fluent_from_reference(reference);
    fixed[entry.second] = assigned.references.count(reference) == 0 &&
                          assigned.fluents.count(fluent.get()) == 0;
    if (!fixed[entry.second]) stored_types.insert(fluent->type().get());
  }

  // How many values the stored slots may take, from their fluents' types.
  std::size_t distinct = 2;  // the truth values
  bool instances = false;
  for (model::TypeBase const* type : stored_types) {
    if (unknown_values || type->is_boolean()) continue;
    if (type->is_user_defined()) {
      instances = true;
      continue;
    }
    auto range = dynamic_cast<model::IntegerTypeBase const*>(type);
    // The bounds are inclusive, so 0 to 1023 is still counted as 1024 values, while 0 to 1024
    // makes the layout fall back to pointers. So does a type that is not an integer range.
    if (range == nullptr || !range->has_lower_bound() || !range->has_upper_bound() ||
        range->upper_bound() - range->lower_bound() >= integer(kWidestCodedRange)) {
      unknown_values = true;
      continue;
    }
    // Ranges are added per type even where they overlap, which can only overestimate. Booleans, a
    // range 0 to 10 and 5 instances give 2 + 11 + 5 = 18; with null that is 19 codes, hence 8
    // bits.
    distinct += static_cast<std::size_t>(
        static_cast<long>(range->upper_bound() - range->lower_bound()) + 1);
  }
  // All instances are counted once, however many user types are stored.
  if (instances) distinct += problem.all_instances().size();
  return std::make_shared<SearchStateLayout>(values, fixed, unknown_values ? 0 : distinct);
}

}  // namespace ridaz
