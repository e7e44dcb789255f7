#pragma once

#include <unordered_map>

#include "model/env_object.hpp"
#include "model/expression.hpp"
#include "model/node.hpp"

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

// Memoising, iterative post-order walk over an expression. A derived walker
// supplies one walk operation per kind; each reads its children's values with
// memoized_value. The memo is never cleared by a walk.
template <typename T>
class ExpressionWalker : public EnvObject {
 public:
  explicit ExpressionWalker(Environment& env);
  ~ExpressionWalker() override;

  virtual const T& operator()(Node* e) const;
  virtual void clear_memoization() const;

#define RIDAZ_DECLARE_PURE_WALK(name) virtual T name(Node* n) const = 0;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_DECLARE_PURE_WALK)
#undef RIDAZ_DECLARE_PURE_WALK

  virtual const T& memoized_value(Node* n) const;
  virtual void evaluate_and_cache_expression(Node* n) const;
  virtual void do_memoize_value(Node* n, T value) const;
  virtual bool is_memoized(Node* n) const;

 protected:
  mutable std::unordered_map<Node*, T> memo;
};

}  // namespace model
}  // namespace ridaz

