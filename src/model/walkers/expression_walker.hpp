#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/env_object.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/node.hpp"

// The 45 walk operations in their virtual-slot order (not kind-code order).
// X(name) is expanded once per operation; derived walkers use it to declare
// their overrides without spelling the list again.
#define RIDAZ_EXPRESSION_WALK_OPERATIONS(X) \
  X(walk_and)                               \
  X(walk_or)                                \
  X(walk_not)                               \
  X(walk_imply)                             \
  X(walk_iff)                               \
  X(walk_equals)                            \
  X(walk_lt)                                \
  X(walk_le)                                \
  X(walk_gt)                                \
  X(walk_ge)                                \
  X(walk_times)                             \
  X(walk_plus)                              \
  X(walk_div)                               \
  X(walk_minus)                             \
  X(walk_sqrt)                              \
  X(walk_in)                                \
  X(walk_subset)                            \
  X(walk_union)                             \
  X(walk_intersection)                      \
  X(walk_difference)                        \
  X(walk_assign)                            \
  X(walk_increase)                          \
  X(walk_decrease)                          \
  X(walk_in_assign)                         \
  X(walk_interval)                          \
  X(walk_temporal_expression)               \
  X(walk_start)                             \
  X(walk_end)                               \
  X(walk_duration)                          \
  X(walk_time)                              \
  X(walk_true)                              \
  X(walk_false)                             \
  X(walk_rational_constant)                 \
  X(walk_set_constant)                      \
  X(walk_integer_constant)                  \
  X(walk_dot)                               \
  X(walk_forall)                            \
  X(walk_unresolved_symbol)                 \
  X(walk_fluent_reference)                  \
  X(walk_constant_reference)                \
  X(walk_parameter_reference)               \
  X(walk_instance_reference)                \
  X(walk_label_reference)                   \
  X(walk_contains)                          \
  X(walk_action_status_is)

namespace ridaz {
namespace model {

class TypeBase;

namespace detail {

// The pending nodes of one walk, each with the flag "children already pushed".
// The first frames live inside the object, so the walks of small expressions
// allocate nothing; deeper walks add heap segments of doubling size. Frames
// never move once written, so a reference to the top frame survives pushes,
// and segments are kept until the walk ends so that a stack that oscillates
// around a segment boundary does not allocate again.
class WalkStack {
 public:
  struct Frame {
    Node* node;
    bool expanded;
  };

  WalkStack() noexcept {}
  ~WalkStack();
  WalkStack(const WalkStack&) = delete;
  WalkStack& operator=(const WalkStack&) = delete;

  bool empty() const noexcept { return size_ == 0; }
  Frame& top() noexcept { return base_[size_ - 1]; }
  void push(Node* n) {
    if (size_ == capacity_) next_segment();
    base_[size_++] = Frame{n, false};
  }
  // A heap segment that becomes empty hands the top back to the full
  // segment below it, so `size_ == 0` only ever means an empty stack.
  void pop() noexcept {
    if (--size_ == 0 && segment_ != 0) previous_segment();
  }

 private:
  static constexpr std::size_t kInlineFrames = 64;

  void next_segment();
  void previous_segment() noexcept;

  Frame* base_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineFrames;
  std::size_t segment_ = 0;  // 0 is the inline segment, i > 0 is heap_[i - 1]
  std::vector<std::pair<std::unique_ptr<Frame[]>, std::size_t>> heap_;
  Frame inline_[kInlineFrames];
};

// Kept out of the template so that every instantiation shares one copy.
[[noreturn]] void throw_unknown_node_kind();
[[noreturn]] void throw_null_expression();
[[noreturn]] void throw_unexplored_expression(Node* n);

}  // namespace detail

// Memoising, iterative post-order walk over an expression. A derived walker
// supplies one walk operation per kind; each reads its children's values with
// memoized_value. The memo is never cleared by a walk, so values are shared
// between walks of one walker; its entries never move, so references handed
// out stay valid while further walks (re-entrant ones included) add entries.
template <typename T>
class ExpressionWalker : public EnvObject {
 public:
  explicit ExpressionWalker(Environment& env) : EnvObject(env) {}
  ~ExpressionWalker() override {}

  virtual const T& operator()(Node* e) const;
  virtual void clear_memoization() const { memo.clear(); }

#define RIDAZ_DECLARE_PURE_WALK(name) virtual T name(Node* n) const = 0;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_DECLARE_PURE_WALK)
#undef RIDAZ_DECLARE_PURE_WALK

  virtual const T& memoized_value(Node* n) const;
  virtual void evaluate_and_cache_expression(Node* n) const;
  // Keeps the first value stored for a node; later ones are dropped.
  virtual void do_memoize_value(Node* n, T value) const {
    memo.try_emplace(n, std::move(value));
  }
  virtual bool is_memoized(Node* n) const { return memo.find(n) != memo.end(); }

 protected:
  mutable std::unordered_map<Node*, T> memo;
};

template <typename T>
const T& ExpressionWalker<T>::operator()(Node* root) const {
  // Children are pushed in index order, so the last child's sub-expression is
  // completed first and the parent right after child 0. The memo test comes
  // before expansion: an already valued sub-DAG is skipped untouched.
  detail::WalkStack stack;
  stack.push(root);
  while (!stack.empty()) {
    detail::WalkStack::Frame& top = stack.top();
    Node* n = top.node;
    if (n == nullptr) detail::throw_null_expression();
    if (is_memoized(n)) {
      stack.pop();
    } else if (!top.expanded && n->num_children != 0) {
      top.expanded = true;
      for (Node* child : n->children()) stack.push(child);
    } else {
      evaluate_and_cache_expression(n);
      stack.pop();
    }
  }
  return memoized_value(root);
}

template <typename T>
const T& ExpressionWalker<T>::memoized_value(Node* n) const {
  auto it = memo.find(n);
  if (it == memo.end()) detail::throw_unexplored_expression(n);
  return it->second;
}

template <typename T>
void ExpressionWalker<T>::evaluate_and_cache_expression(Node* n) const {
  switch (expression_kind(n)) {
#define RIDAZ_WALK_CASE(kind, name) \
  case kind:                        \
    do_memoize_value(n, name(n));   \
    return;
    RIDAZ_WALK_CASE(AND, walk_and)
    RIDAZ_WALK_CASE(OR, walk_or)
    RIDAZ_WALK_CASE(NOT, walk_not)
    RIDAZ_WALK_CASE(IMPLY, walk_imply)
    RIDAZ_WALK_CASE(EQUALS, walk_equals)
    RIDAZ_WALK_CASE(IFF, walk_iff)
    RIDAZ_WALK_CASE(LT, walk_lt)
    RIDAZ_WALK_CASE(LE, walk_le)
    RIDAZ_WALK_CASE(GT, walk_gt)
    RIDAZ_WALK_CASE(GE, walk_ge)
    RIDAZ_WALK_CASE(TIMES, walk_times)
    RIDAZ_WALK_CASE(PLUS, walk_plus)
    RIDAZ_WALK_CASE(DIV, walk_div)
    RIDAZ_WALK_CASE(MINUS, walk_minus)
    RIDAZ_WALK_CASE(SQRT, walk_sqrt)
    RIDAZ_WALK_CASE(ASSIGN, walk_assign)
    RIDAZ_WALK_CASE(INCREASE, walk_increase)
    RIDAZ_WALK_CASE(DECREASE, walk_decrease)
    RIDAZ_WALK_CASE(IN_ASSIGN, walk_in_assign)
    RIDAZ_WALK_CASE(INTERVAL, walk_interval)
    RIDAZ_WALK_CASE(TEMPORAL_EXPRESSION, walk_temporal_expression)
    RIDAZ_WALK_CASE(START_ANCHOR, walk_start)
    RIDAZ_WALK_CASE(END_ANCHOR, walk_end)
    RIDAZ_WALK_CASE(DURATION_ANCHOR, walk_duration)
    RIDAZ_WALK_CASE(TIME_ANCHOR, walk_time)
    RIDAZ_WALK_CASE(DOT, walk_dot)
    RIDAZ_WALK_CASE(TRUE, walk_true)
    RIDAZ_WALK_CASE(FALSE, walk_false)
    RIDAZ_WALK_CASE(RATIONAL_CONSTANT, walk_rational_constant)
    RIDAZ_WALK_CASE(INTEGER_CONSTANT, walk_integer_constant)
    RIDAZ_WALK_CASE(UNRESOLVED_SYMBOL, walk_unresolved_symbol)
    RIDAZ_WALK_CASE(FLUENT_REFERENCE, walk_fluent_reference)
    RIDAZ_WALK_CASE(CONSTANT_REFERENCE, walk_constant_reference)
    RIDAZ_WALK_CASE(PARAMETER_REFERENCE, walk_parameter_reference)
    RIDAZ_WALK_CASE(INSTANCE_REFERENCE, walk_instance_reference)
    RIDAZ_WALK_CASE(LABEL_REFERENCE, walk_label_reference)
    RIDAZ_WALK_CASE(ACTION_STATUS_IS, walk_action_status_is)
    RIDAZ_WALK_CASE(CONTAINS, walk_contains)
    RIDAZ_WALK_CASE(IN, walk_in)
    RIDAZ_WALK_CASE(SUBSET, walk_subset)
    RIDAZ_WALK_CASE(UNION, walk_union)
    RIDAZ_WALK_CASE(INTERSECTION, walk_intersection)
    RIDAZ_WALK_CASE(DIFFERENCE, walk_difference)
    RIDAZ_WALK_CASE(SET_CONSTANT, walk_set_constant)
    RIDAZ_WALK_CASE(FORALL, walk_forall)
#undef RIDAZ_WALK_CASE
  }
  // Any other code, negative ones included.
  detail::throw_unknown_node_kind();
}

// The instances of the model layer are compiled once, in expression_walker.cpp;
// walkers with result types of their own instantiate the template where used.
extern template class ExpressionWalker<bool>;
extern template class ExpressionWalker<Node*>;
extern template class ExpressionWalker<std::unordered_set<Node*>>;
extern template class ExpressionWalker<std::vector<std::unordered_set<Node*>>>;
extern template class ExpressionWalker<std::shared_ptr<TypeBase>>;

}  // namespace model
}  // namespace ridaz
