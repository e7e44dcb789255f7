/*
 * Answers whether an expression holds a node of the wanted kind, bottom-up. The walk_ operations
 * for leaves compare only the node's own kind; the others go through walk_expression, which also
 * combines the answers memoised for the children. The children must therefore have their answers
 * before the parent is walked. The memo holds answers for one kind only, the one given to the
 * constructor.
 */
#include "model/walkers/contains.hpp"

namespace ridaz {
namespace model {

CheckContainsWalker::CheckContainsWalker(Environment& env, ExpressionKind kind)
    : ExpressionWalker<bool>(env), kind(kind) {}

CheckContainsWalker::~CheckContainsWalker() {}

bool CheckContainsWalker::walk_expression(Node* n) const {
  // The node itself counts: a search for AND in and(x, y) is true here, without a look at x or y.
  if (expression_kind(n) == kind) return true;
  for (Node* child : n->children()) {
    // The child's answer is read through the virtual accessor, so a derived walker with a memo of
    // its own, such as DenseContainsWalker, works with this loop unchanged. One child that holds
    // the kind settles it; a node of another kind without children gives false.
    if (memoized_value(child)) return true;
  }
  return false;
}

// Leaves answer by their own kind; the arguments of an unresolved symbol are
// not searched, although the walk has visited them.
#define RIDAZ_CONTAINS_SELF(name) \
  bool CheckContainsWalker::name(Node* n) const { return expression_kind(n) == kind; }
// For example, a search for parameter references gives false for an unresolved symbol whose
// argument is one, while the argument's own memo entry says true.
RIDAZ_CONTAINS_SELF(walk_start)
RIDAZ_CONTAINS_SELF(walk_end)
RIDAZ_CONTAINS_SELF(walk_duration)
RIDAZ_CONTAINS_SELF(walk_time)
RIDAZ_CONTAINS_SELF(walk_true)
RIDAZ_CONTAINS_SELF(walk_false)
RIDAZ_CONTAINS_SELF(walk_rational_constant)
RIDAZ_CONTAINS_SELF(walk_integer_constant)
RIDAZ_CONTAINS_SELF(walk_unresolved_symbol)
RIDAZ_CONTAINS_SELF(walk_parameter_reference)
RIDAZ_CONTAINS_SELF(walk_instance_reference)
RIDAZ_CONTAINS_SELF(walk_label_reference)
RIDAZ_CONTAINS_SELF(walk_action_status_is)
#undef RIDAZ_CONTAINS_SELF

#define RIDAZ_CONTAINS_CHILDREN(name) \
  bool CheckContainsWalker::name(Node* n) const { return walk_expression(n); }
RIDAZ_CONTAINS_CHILDREN(walk_and)
RIDAZ_CONTAINS_CHILDREN(walk_or)
RIDAZ_CONTAINS_CHILDREN(walk_not)
RIDAZ_CONTAINS_CHILDREN(walk_imply)
RIDAZ_CONTAINS_CHILDREN(walk_iff)
RIDAZ_CONTAINS_CHILDREN(walk_equals)
RIDAZ_CONTAINS_CHILDREN(walk_lt)
RIDAZ_CONTAINS_CHILDREN(walk_le)
RIDAZ_CONTAINS_CHILDREN(walk_gt)
RIDAZ_CONTAINS_CHILDREN(walk_ge)
RIDAZ_CONTAINS_CHILDREN(walk_times)
RIDAZ_CONTAINS_CHILDREN(walk_plus)
RIDAZ_CONTAINS_CHILDREN(walk_div)
RIDAZ_CONTAINS_CHILDREN(walk_minus)
RIDAZ_CONTAINS_CHILDREN(walk_sqrt)
RIDAZ_CONTAINS_CHILDREN(walk_in)
RIDAZ_CONTAINS_CHILDREN(walk_subset)
RIDAZ_CONTAINS_CHILDREN(walk_union)
RIDAZ_CONTAINS_CHILDREN(walk_intersection)
RIDAZ_CONTAINS_CHILDREN(walk_difference)
RIDAZ_CONTAINS_CHILDREN(walk_assign)
RIDAZ_CONTAINS_CHILDREN(walk_increase)
RIDAZ_CONTAINS_CHILDREN(walk_decrease)
RIDAZ_CONTAINS_CHILDREN(walk_in_assign)
RIDAZ_CONTAINS_CHILDREN(walk_interval)
RIDAZ_CONTAINS_CHILDREN(walk_temporal_expression)
RIDAZ_CONTAINS_CHILDREN(walk_set_constant)
RIDAZ_CONTAINS_CHILDREN(walk_dot)
RIDAZ_CONTAINS_CHILDREN(walk_forall)
RIDAZ_CONTAINS_CHILDREN(walk_fluent_reference)
RIDAZ_CONTAINS_CHILDREN(walk_constant_reference)
RIDAZ_CONTAINS_CHILDREN(walk_contains)
#undef RIDAZ_CONTAINS_CHILDREN

}  // namespace model
}  // namespace ridaz
