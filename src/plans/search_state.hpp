#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plans/state_value_allocator.hpp"

namespace ridaz {

class Node;

namespace model {
class ExpressionFactory;
}

// One state of the heuristic searches: a value node per state variable, the
// cost of the path that reached it and a row of evaluation slots. Fluents are
// placed by a fluent-index map that the caller owns; the state knows only
// positions. Hash and equality look at the values alone, so states reached
// by different paths or evaluated differently meet in one hash-set entry.
class SearchState {
 public:
  using FluentIndex = std::unordered_map<Node*, unsigned long>;
  using Values = std::vector<Node*, StateValueAllocator<Node*>>;

  // n null values, g = 0, m slots at 0.
  SearchState(std::uint64_t n, std::uint64_t m);
  SearchState(SearchState const& other) = default;
  SearchState& operator=(SearchState const& other) = default;

  // No bound check: this is the searches' inner loop.
  Node* value(std::uint64_t index) const { return values_[index]; }
  Values const& assignments() const { return values_; }

  double g() const { return g_; }
  void set_g(double g) { g_ = g; }

  double f(std::uint64_t index) const { return f_.at(index); }
  void set_f(double value, std::uint64_t index) { f_.at(index) = value; }
  // Heuristics fill slots of states that already sit in a search's sets.
  void override_f(double value, std::uint64_t index) const { f_.at(index) = value; }

  std::uint64_t hash() const;
  bool operator==(SearchState const& other) const;

  // The value of a ground fluent reference; InternalError when the map lacks
  // the fluent or its value is still unset.
  Node* value(FluentIndex const& map, Node* fluent) const;
  // Gives a fluent its first value; InternalError when it already has one.
  void set_value(FluentIndex const& map, Node* fluent, Node* value);
  // Replaces a fluent's value, set or not.
  void override_value(FluentIndex const& map, Node* fluent, Node* value);

  // The conjunction of fluent == value over the map, in the map's order,
  // closed by the conjunct k == k.
  Node* as_expression(FluentIndex const& map, model::ExpressionFactory& factory, int k) const;

 protected:
  Values values_;
  double g_;
  mutable std::vector<double> f_;

 private:
  unsigned long index_of(FluentIndex const& map, Node* fluent) const;
};

}  // namespace ridaz
