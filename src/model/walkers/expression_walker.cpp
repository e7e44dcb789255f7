#include "model/walkers/expression_walker.hpp"

#include <sstream>

#include "core/errors.hpp"
#include "model/expressions/print_expression.hpp"

namespace ridaz {
namespace model {
namespace detail {

WalkStack::~WalkStack() {}

void WalkStack::next_segment() {
  const std::size_t next = segment_ + 1;
  if (heap_.size() < next) {
    const std::size_t capacity = heap_.empty() ? 4 * kInlineFrames : 2 * heap_.back().second;
    heap_.emplace_back(std::unique_ptr<Frame[]>(new Frame[capacity]), capacity);
  }
  base_ = heap_[next - 1].first.get();
  capacity_ = heap_[next - 1].second;
  size_ = 0;
  segment_ = next;
}

void WalkStack::previous_segment() noexcept {
  --segment_;
  if (segment_ == 0) {
    base_ = inline_;
    capacity_ = kInlineFrames;
  } else {
    base_ = heap_[segment_ - 1].first.get();
    capacity_ = heap_[segment_ - 1].second;
  }
  // A segment is left only once it is full, so the one below is full.
  size_ = capacity_;
}

void throw_unknown_node_kind() {
  throw InternalError(
      "Unknown node type encountered in walking (bug in expression_walker.template)");
}

// Null is no expression; without this check a stray null root or child would
// be dereferenced.
void throw_null_expression() {
  throw InvalidParameterError("A null expression cannot be walked");
}

void throw_unexplored_expression(Node* n) {
  std::ostringstream text;
  text << "Unexplored expression queried to 'memoized_value': " << print_expression{n};
  throw InternalError(text.str());
}

}  // namespace detail

template class ExpressionWalker<bool>;
template class ExpressionWalker<Node*>;
template class ExpressionWalker<std::unordered_set<Node*>>;
template class ExpressionWalker<std::vector<std::unordered_set<Node*>>>;
template class ExpressionWalker<std::shared_ptr<TypeBase>>;

}  // namespace model
}  // namespace ridaz
