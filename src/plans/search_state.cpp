/*
 * Keeps a state's values as raw bytes, either one pointer per slot or the codes of a shared
 * layout, and reaches them by position or by fluent. Access by fluent first goes through
 * index_of(), which does the checking that the inline accessors leave out. Hashing and comparison
 * across layouts work on the value nodes, so the way a state is stored does not affect them.
 */
#include "plans/search_state.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "core/hash_combine.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"

namespace ridaz {

namespace {

[[noreturn]] void fluent_error(char const* head, Node* fluent) {
  std::ostringstream text;
  text << head << print_expression{fluent};
  throw InternalError(text.str());
}

}  // namespace

SearchState::SearchState(std::uint64_t n, std::uint64_t m) : g_(0), f_(m) {
  // Dividing the limit instead of multiplying n keeps the test itself from overflowing.
  if (n > row_.max_size() / sizeof(Node*)) throw std::length_error("SearchState: too many values");
  row_ = Row(n * sizeof(Node*), 0);
}

void SearchState::store_by(std::shared_ptr<SearchStateLayout const> layout) {
  if (layout_ || !layout || layout->size() != size()) {
    throw InternalError("A state layout serves states of its size that have none yet");
  }
  // The new row is filled aside while value() still reads the old one. If the layout refuses a
  // value, the exception leaves this state's row and layout as they were.
  Row row(layout->row_bytes(), 0);
  for (std::uint64_t i = 0; i < size(); ++i) layout->store(row.data(), i, value(i));
  row_.swap(row);
  layout_ = std::move(layout);
}

SearchState::Values SearchState::assignments() const {
  Values values(size());
  for (std::uint64_t i = 0; i < values.size(); ++i) values[i] = value(i);
  return values;
}

std::uint64_t SearchState::hash() const {
  std::uint64_t h = 0;
  for (std::uint64_t i = 0; i < size(); ++i) {
    Node* v = value(i);
    // Node ids are hashed rather than codes, so a state hashes alike with or without a layout;
    // null counts as 0.
    hash_combine(h, v == nullptr ? 0 : v->id);
  }
  return h;
}

bool SearchState::operator==(SearchState const& other) const {
  // Codes can be compared byte by byte only under one layout; otherwise each value is decoded and
  // compared by node address.
  if (layout_ == other.layout_) return row_ == other.row_;
  if (size() != other.size()) return false;
  for (std::uint64_t i = 0; i < size(); ++i) {
    if (value(i) != other.value(i)) return false;
  }
  return true;
}

unsigned long SearchState::index_of(FluentIndex const& map, Node* fluent) const {
  auto it = map.find(fluent);
  if (it == map.end()) fluent_error("Found an unexpected fluent: ", fluent);
  if (it->second >= size()) throw std::out_of_range("SearchState: index out of range");
  return it->second;
}

Node* SearchState::value(FluentIndex const& map, Node* fluent) const {
  Node* v = value(index_of(map, fluent));
  if (v == nullptr) fluent_error("Found an uninitialized fluent: ", fluent);
  return v;
}

void SearchState::set_value(FluentIndex const& map, Node* fluent, Node* value) {
  unsigned long const index = index_of(map, fluent);
  // Null is what marks a slot as unset. The parameter hides the member function, hence the
  // explicit this.
  if (this->value(index) != nullptr) fluent_error("Found a double-initialization of fluent: ", fluent);
  write(index, value);
}

void SearchState::override_value(FluentIndex const& map, Node* fluent, Node* value) {
  write(index_of(map, fluent), value);
}

Node* SearchState::as_expression(FluentIndex const& map, model::ExpressionFactory& factory,
                                 int k) const {
  std::vector<Node*> conjuncts;
  conjuncts.reserve(map.size() + 1);
  for (auto const& entry : map) {
    // An unset value would leave a null child in the graph for every later
    // walk to trip on; report it here instead.
    conjuncts.push_back(factory.make_equals(entry.first, value(map, entry.first)));
  }
  // This conjunct holds whatever the values are, so it carries k without changing the meaning. Two
  // fluents and k = 3 give three conjuncts, the last being 3 == 3.
  Node* marker = factory.make_integer_constant(integer(k));
  conjuncts.push_back(factory.make_equals(marker, marker));
  return factory.make_and(conjuncts);
}

}  // namespace ridaz
