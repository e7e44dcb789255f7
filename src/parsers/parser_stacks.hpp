#ifndef RIDAZ_PARSERS_PARSER_STACKS_HPP
#define RIDAZ_PARSERS_PARSER_STACKS_HPP

// The stacks of a generated parser once they outgrow the parser's own local
// arrays. The grammars keep every statement of a text on the stacks until the
// end of the input, so the depth grows with the length of the text; the
// generator's default bound (10,000 entries) would refuse long files. Here
// the stacks double without a fixed bound, and they live in the driver, so
// they are freed even when an action throws out of the parser.

#include <cstddef>
#include <cstring>
#include <memory>

namespace ridaz {

class ParserStacks {
 public:
  // Doubles `capacity` (in entries) and moves the `used` bytes of each stack
  // to new storage, updating the three pointers. Returns false when the
  // storage cannot be had; the pointers are then unchanged.
  template <class State, class Value, class Location>
  bool grow(State** states, std::size_t states_used, Value** values, std::size_t values_used,
            Location** locations, std::size_t locations_used, long* capacity) noexcept {
    if (*capacity <= 0 || *capacity > max_entries / 2) return false;
    const std::size_t entries = static_cast<std::size_t>(*capacity) * 2;
    Block new_states = allocate(entries * sizeof(State));
    Block new_values = allocate(entries * sizeof(Value));
    Block new_locations = allocate(entries * sizeof(Location));
    if (!new_states || !new_values || !new_locations) return false;
    std::memcpy(new_states.get(), *states, states_used);
    std::memcpy(new_values.get(), *values, values_used);
    std::memcpy(new_locations.get(), *locations, locations_used);
    states_ = std::move(new_states);
    values_ = std::move(new_values);
    locations_ = std::move(new_locations);
    *states = reinterpret_cast<State*>(states_.get());
    *values = reinterpret_cast<Value*>(values_.get());
    *locations = reinterpret_cast<Location*>(locations_.get());
    *capacity = static_cast<long>(entries);
    return true;
  }

  // Frees the storage; the parser using it must have finished.
  void clear() noexcept;

 private:
  // Far beyond any text that fits in memory; it only keeps the byte counts
  // from overflowing.
  static constexpr long max_entries = 1L << 40;

  using Block = std::unique_ptr<std::max_align_t[]>;
  static Block allocate(std::size_t bytes) noexcept;

  Block states_;
  Block values_;
  Block locations_;
};

}  // namespace ridaz

#endif
