/*
 * Computes, bottom-up, the set of fluent reference nodes inside an expression. The walk inherited
 * from the base values children before their parents, so each operation here builds its set from
 * the sets already memoized for its operands. Leaves give the empty set, a fluent reference adds
 * itself, and the remaining kinds pass on or merge what their operands gave. Sets hold node
 * pointers, so one fluent applied to different arguments counts as separate entries.
 */
#include "model/walkers/free_vars.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeSet = std::unordered_set<Node*>;

}  // namespace

// Every operand must already have a value, as memoized_value throws otherwise. The sets are read
// by reference from the memo and merged into a fresh one; no operands give an empty set.
NodeSet ExpressionFreeVars::union_of(const std::vector<Node*>& operands) const {
  NodeSet result;
  for (Node* operand : operands) {
    const NodeSet& inner = memoized_value(operand);
    result.insert(inner.begin(), inner.end());
  }
  return result;
}

ExpressionFreeVars::ExpressionFreeVars(Environment& env) : ChainWalker<NodeSet>(env) {}

ExpressionFreeVars::~ExpressionFreeVars() {}

// Leaves hold no fluent; neither do the elements of a set constant or the
// arguments of an unresolved symbol, which are not searched.
#define RIDAZ_FREE_VARS_NONE(name) \
  NodeSet ExpressionFreeVars::name(Node*) const { return NodeSet(); }
// The empty set is still stored as the node's value, so a parent that asks for it finds an entry
// instead of an error.
RIDAZ_FREE_VARS_NONE(walk_start)
RIDAZ_FREE_VARS_NONE(walk_end)
RIDAZ_FREE_VARS_NONE(walk_duration)
RIDAZ_FREE_VARS_NONE(walk_time)
RIDAZ_FREE_VARS_NONE(walk_true)
RIDAZ_FREE_VARS_NONE(walk_false)
RIDAZ_FREE_VARS_NONE(walk_rational_constant)
RIDAZ_FREE_VARS_NONE(walk_integer_constant)
RIDAZ_FREE_VARS_NONE(walk_set_constant)
RIDAZ_FREE_VARS_NONE(walk_unresolved_symbol)
RIDAZ_FREE_VARS_NONE(walk_parameter_reference)
RIDAZ_FREE_VARS_NONE(walk_instance_reference)
RIDAZ_FREE_VARS_NONE(walk_label_reference)
RIDAZ_FREE_VARS_NONE(walk_action_status_is)
#undef RIDAZ_FREE_VARS_NONE

// Only the radicand of a square root, not its precision, and only the member
// of a scoping, not the scope.
NodeSet ExpressionFreeVars::walk_not(Node* n) const { return memoized_value(n->child(0)); }
NodeSet ExpressionFreeVars::walk_sqrt(Node* n) const { return memoized_value(n->child(0)); }
NodeSet ExpressionFreeVars::walk_dot(Node* n) const { return memoized_value(n->child(1)); }

// Arguments are searched too: for f(g(x)), with f and g fluents and x a parameter, the result
// holds both f(g(x)) and g(x).
NodeSet ExpressionFreeVars::walk_fluent_reference(Node* n) const {
  NodeSet result{n};
  for (Node* child : n->children()) {
    const NodeSet& inner = memoized_value(child);
    result.insert(inner.begin(), inner.end());
  }
  return result;
}

NodeSet ExpressionFreeVars::walk_and(Node* n) const { return union_of(members(n)); }
NodeSet ExpressionFreeVars::walk_or(Node* n) const { return union_of(members(n)); }

// A constant reference contributes the fluents of its arguments, not itself.
#define RIDAZ_FREE_VARS_UNION(name)                 \
  NodeSet ExpressionFreeVars::name(Node* n) const { \
    NodeSet result;                                 \
    for (Node* child : n->children()) {             \
      const NodeSet& inner = memoized_value(child); \
      result.insert(inner.begin(), inner.end());    \
    }                                               \
    return result;                                  \
  }
// Children are merged without regard to their role: an assignment reports the fluents of its
// target as well as its value, and a forall keeps fluents applied to its bound variables.
RIDAZ_FREE_VARS_UNION(walk_imply)
RIDAZ_FREE_VARS_UNION(walk_iff)
RIDAZ_FREE_VARS_UNION(walk_equals)
RIDAZ_FREE_VARS_UNION(walk_lt)
RIDAZ_FREE_VARS_UNION(walk_le)
RIDAZ_FREE_VARS_UNION(walk_gt)
RIDAZ_FREE_VARS_UNION(walk_ge)
RIDAZ_FREE_VARS_UNION(walk_times)
RIDAZ_FREE_VARS_UNION(walk_plus)
RIDAZ_FREE_VARS_UNION(walk_div)
RIDAZ_FREE_VARS_UNION(walk_minus)
RIDAZ_FREE_VARS_UNION(walk_in)
RIDAZ_FREE_VARS_UNION(walk_subset)
RIDAZ_FREE_VARS_UNION(walk_union)
RIDAZ_FREE_VARS_UNION(walk_intersection)
RIDAZ_FREE_VARS_UNION(walk_difference)
RIDAZ_FREE_VARS_UNION(walk_assign)
RIDAZ_FREE_VARS_UNION(walk_increase)
RIDAZ_FREE_VARS_UNION(walk_decrease)
RIDAZ_FREE_VARS_UNION(walk_in_assign)
RIDAZ_FREE_VARS_UNION(walk_interval)
RIDAZ_FREE_VARS_UNION(walk_temporal_expression)
RIDAZ_FREE_VARS_UNION(walk_forall)
RIDAZ_FREE_VARS_UNION(walk_constant_reference)
RIDAZ_FREE_VARS_UNION(walk_contains)
#undef RIDAZ_FREE_VARS_UNION

}  // namespace model
}  // namespace ridaz
