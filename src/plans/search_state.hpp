#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "plans/evaluation_slots.hpp"
#include "plans/search_state_layout.hpp"
#include "plans/state_row.hpp"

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
// A search may store its states' values through a SearchStateLayout;
// without one a state keeps a pointer per slot.
class SearchState {
 public:
  using FluentIndex = std::unordered_map<Node*, unsigned long>;
  // The stored values: a pointer per slot, or the layout's codes. Two
  // states of one layout hold the same values exactly when their rows are
  // equal.
  using Row = StateRow;

  using Values = std::vector<Node*>;
  // A state's values read in place by index, as from a vector.
  class View {
   public:
    explicit View(SearchState const& state) noexcept : state_(&state) {}
    Node* operator[](std::uint64_t index) const { return state_->value(index); }
    std::uint64_t size() const noexcept { return state_->size(); }

   private:
    SearchState const* state_;
  };

  // n null values, g = 0, m slots at 0.
  SearchState(std::uint64_t n, std::uint64_t m);
  SearchState(SearchState const& other) = default;
  SearchState& operator=(SearchState const& other) = default;

  std::uint64_t size() const noexcept {
    return layout_ ? layout_->size() : row_.size() / sizeof(Node*);
  }
  // No bound check: this is the searches' inner loop.
  Node* value(std::uint64_t index) const {
    if (layout_) return layout_->value(row_.data(), index);
    Node* v;
    std::memcpy(&v, row_.data() + sizeof(Node*) * index, sizeof v);
    return v;
  }
  // Sets a slot, for callers that already know it; no bound check.
  void write(std::uint64_t index, Node* value) {
    if (layout_) {
      layout_->store(row_.data(), index, value);
    } else {
      std::memcpy(row_.data() + sizeof(Node*) * index, &value, sizeof value);
    }
  }
  // Every value, in index order (a copy: the state may hold codes).
  Values assignments() const;
  View view() const noexcept { return View(*this); }
  Row const& row() const noexcept { return row_; }
  // Null for a state that keeps a pointer per slot.
  SearchStateLayout const* layout() const noexcept { return layout_.get(); }
  // From now on the values are kept by `layout`, made for states of this
  // size. InternalError when the state has a layout already or holds a
  // value the layout cannot.
  void store_by(std::shared_ptr<SearchStateLayout const> layout);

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
  std::shared_ptr<SearchStateLayout const> layout_;
  Row row_;
  double g_;
  mutable EvaluationSlots f_;

 private:
  unsigned long index_of(FluentIndex const& map, Node* fluent) const;
};

}  // namespace ridaz
