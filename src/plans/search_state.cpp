#include "plans/search_state.hpp"

#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "core/hash_combine.hpp"
#include "model/expression_factory.hpp"
#include "model/print_expression.hpp"

namespace ridaz {

namespace {

[[noreturn]] void fluent_error(char const* head, Node* fluent) {
  std::ostringstream text;
  text << head << print_expression{fluent};
  throw InternalError(text.str());
}

}  // namespace

SearchState::SearchState(std::uint64_t n, std::uint64_t m) : values_(n, nullptr), g_(0), f_(m, 0.0) {}

std::uint64_t SearchState::hash() const {
  std::uint64_t h = 0;
  for (Node* v : values_) hash_combine(h, v == nullptr ? 0 : v->id);
  return h;
}

bool SearchState::operator==(SearchState const& other) const { return values_ == other.values_; }

unsigned long SearchState::index_of(FluentIndex const& map, Node* fluent) const {
  auto it = map.find(fluent);
  if (it == map.end()) fluent_error("Found an unexpected fluent: ", fluent);
  return it->second;
}

Node* SearchState::value(FluentIndex const& map, Node* fluent) const {
  Node* v = values_.at(index_of(map, fluent));
  if (v == nullptr) fluent_error("Found an uninitialized fluent: ", fluent);
  return v;
}

void SearchState::set_value(FluentIndex const& map, Node* fluent, Node* value) {
  Node*& slot = values_.at(index_of(map, fluent));
  if (slot != nullptr) fluent_error("Found a double-initialization of fluent: ", fluent);
  slot = value;
}

void SearchState::override_value(FluentIndex const& map, Node* fluent, Node* value) {
  values_.at(index_of(map, fluent)) = value;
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
  Node* marker = factory.make_integer_constant(integer(k));
  conjuncts.push_back(factory.make_equals(marker, marker));
  return factory.make_and(conjuncts);
}

}  // namespace ridaz
