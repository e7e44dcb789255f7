/*
 * Rewrites an expression bottom-up: each operation takes the memoised values of the node's
 * children and either returns the node itself or has the environment's factory make one of the
 * same kind over the new values. What a node holds beside its children, such as a label, bound
 * parameters or the closedness of an interval, is read from the old node and handed on. The walker
 * keeps no state of its own; parent and child operations meet only in the base walker's memo, so
 * children must be walked before their parent.
 */
#include "model/walkers/expression_identity.hpp"

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

ExpressionIdentity::ExpressionIdentity(Environment& env) : ExpressionWalker<Node*>(env) {}

ExpressionIdentity::~ExpressionIdentity() {}

ExpressionFactory& ExpressionIdentity::factory() const { return env.expression_factory; }

// Values keep the children's positions, and a child that occurs twice gives two entries. Callers
// index the result by position, as walk_contains does.
std::vector<Node*> ExpressionIdentity::children_values(Node* n) const {
  std::vector<Node*> values;
  values.reserve(n->num_children);
  for (Node* child : n->children()) values.push_back(memoized_value(child));
  return values;
}

// Leaves, and unresolved symbols together with their arguments, are their own
// value: name resolution, not the identity, rebuilds a symbol.
#define RIDAZ_IDENTITY_SELF(name) \
  Node* ExpressionIdentity::name(Node* n) const { return n; }
RIDAZ_IDENTITY_SELF(walk_start)
RIDAZ_IDENTITY_SELF(walk_end)
RIDAZ_IDENTITY_SELF(walk_duration)
RIDAZ_IDENTITY_SELF(walk_time)
RIDAZ_IDENTITY_SELF(walk_true)
RIDAZ_IDENTITY_SELF(walk_false)
RIDAZ_IDENTITY_SELF(walk_rational_constant)
RIDAZ_IDENTITY_SELF(walk_integer_constant)
RIDAZ_IDENTITY_SELF(walk_parameter_reference)
RIDAZ_IDENTITY_SELF(walk_instance_reference)
RIDAZ_IDENTITY_SELF(walk_label_reference)
RIDAZ_IDENTITY_SELF(walk_action_status_is)
RIDAZ_IDENTITY_SELF(walk_unresolved_symbol)
#undef RIDAZ_IDENTITY_SELF

bool ExpressionIdentity::same_children(Node* n, const std::vector<Node*>& values) noexcept {
  // The size test comes first because the loop indexes n's children by the positions in values.
  // The lists may differ in length: the simplifier drops units, so and(true, x, y) is compared
  // with the two values x and y and gives false.
  if (values.size() != n->num_children) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing pointers is enough, since the factory interns nodes.
    if (values[i] != n->child(i)) return false;
  }
  return true;
}

Node* ExpressionIdentity::walk_not(Node* n) const {
  Node* x = memoized_value(n->child(0));
  return x == n->child(0) ? n : factory().make_not(x);
}

// Both operands are rewritten alike, and one changed operand is enough for a new node: a < b with
// a rewritten to c becomes make_lt(c, b). The node must have two children.
#define RIDAZ_IDENTITY_BINARY(name, make)               \
  Node* ExpressionIdentity::name(Node* n) const {       \
    Node* a = memoized_value(n->child(0));              \
    Node* b = memoized_value(n->child(1));              \
    if (a == n->child(0) && b == n->child(1)) return n; \
    return factory().make(a, b);                        \
  }
RIDAZ_IDENTITY_BINARY(walk_imply, make_imply)
RIDAZ_IDENTITY_BINARY(walk_iff, make_iff)
RIDAZ_IDENTITY_BINARY(walk_equals, make_equals)
RIDAZ_IDENTITY_BINARY(walk_lt, make_lt)
RIDAZ_IDENTITY_BINARY(walk_le, make_le)
RIDAZ_IDENTITY_BINARY(walk_gt, make_gt)
RIDAZ_IDENTITY_BINARY(walk_ge, make_ge)
RIDAZ_IDENTITY_BINARY(walk_div, make_div)
RIDAZ_IDENTITY_BINARY(walk_minus, make_minus)
RIDAZ_IDENTITY_BINARY(walk_sqrt, make_sqrt)
RIDAZ_IDENTITY_BINARY(walk_in, make_in)
RIDAZ_IDENTITY_BINARY(walk_subset, make_subset)
RIDAZ_IDENTITY_BINARY(walk_union, make_union)
RIDAZ_IDENTITY_BINARY(walk_intersection, make_intersection)
RIDAZ_IDENTITY_BINARY(walk_difference, make_difference)
RIDAZ_IDENTITY_BINARY(walk_assign, make_assign)
RIDAZ_IDENTITY_BINARY(walk_increase, make_increase)
RIDAZ_IDENTITY_BINARY(walk_decrease, make_decrease)
RIDAZ_IDENTITY_BINARY(walk_in_assign, make_in_assign)
RIDAZ_IDENTITY_BINARY(walk_temporal_expression, make_temporal_expression)
RIDAZ_IDENTITY_BINARY(walk_dot, make_scoping)
#undef RIDAZ_IDENTITY_BINARY

#define RIDAZ_IDENTITY_NARY(name, make)             \
  Node* ExpressionIdentity::name(Node* n) const {   \
    std::vector<Node*> values = children_values(n); \
    if (same_children(n, values)) return n;         \
    return factory().make(values);                  \
  }
RIDAZ_IDENTITY_NARY(walk_and, make_and)
RIDAZ_IDENTITY_NARY(walk_or, make_or)
RIDAZ_IDENTITY_NARY(walk_set_constant, make_set_constant)
#undef RIDAZ_IDENTITY_NARY

// Sums and products are rebuilt as left-nested binary chains: the later
// stages expect two operands. A sum or product without operands has no first
// operand to start the chain from; it is its neutral element.
Node* ExpressionIdentity::walk_times(Node* n) const {
  ExpressionFactory& f = factory();
  if (n->num_children == 0) return f.make_integer_constant(integer(1));
  // The chain grows from the left: operands a, b, c give times(a, b) first and then times(times(a,
  // b), c). With a single operand the loop does not run and the product gives way to that
  // operand's value. There is no early return for unchanged children, because a product of three
  // operands must be split even then.
  Node* result = memoized_value(n->child(0));
  for (std::size_t i = 1; i < n->num_children; ++i) {
    result = f.make_times(result, memoized_value(n->child(i)));
  }
  return result;
}

// Works as walk_times does, with 0 as the neutral element: a sum of a, b, c becomes plus(plus(a,
// b), c).
Node* ExpressionIdentity::walk_plus(Node* n) const {
  ExpressionFactory& f = factory();
  if (n->num_children == 0) return f.make_integer_constant(integer(0));
  Node* result = memoized_value(n->child(0));
  for (std::size_t i = 1; i < n->num_children; ++i) {
    result = f.make_plus(result, memoized_value(n->child(i)));
  }
  return result;
}

Node* ExpressionIdentity::walk_interval(Node* n) const {
  ExpressionFactory& f = factory();
  Node* lower = memoized_value(n->child(0));
  // A point interval has one child only, so it must be dealt with before child(1) is read.
  if (n->num_children == 1) return lower == n->child(0) ? n : f.make_point_interval(lower);
  Node* upper = memoized_value(n->child(1));
  if (lower == n->child(0) && upper == n->child(1)) return n;
  // The children give only the bounds; which ends belong to the interval stands in the payload. A
  // left-closed, right-open interval from 0 to 5 whose lower bound is rewritten to 1 thus stays
  // right-open, from 1 to 5.
  const auto* ends = static_cast<const IntervalPayload*>(n->payload);
  if (ends->left_closed) {
    return ends->right_closed ? f.make_closed_interval(lower, upper)
                              : f.make_right_open_interval(lower, upper);
  }
  return ends->right_closed ? f.make_left_open_interval(lower, upper)
                            : f.make_open_interval(lower, upper);
}

Node* ExpressionIdentity::walk_contains(Node* n) const {
  std::vector<Node*> values = children_values(n);
  if (same_children(n, values)) return n;
  ExpressionFactory& f = factory();
  // The duration is an optional second child, and null tells the factory that there is none. The
  // label is no child, so it comes from n.
  Node* duration = values.size() > 1 ? values[1] : nullptr;
  return f.make_contains(values[0], duration, f.get_label_from_contains(n));
}

Node* ExpressionIdentity::walk_forall(Node* n) const {
  ExpressionFactory& f = factory();
  std::vector<Node*> values = children_values(n);
  if (same_children(n, values)) return n;
  // Only the children are rewritten; the parameters pass over as they are. A derived walker that
  // replaces parameters has to override this operation.
  return f.make_forall(f.get_parameters_from_forall(n), values);
}

Node* ExpressionIdentity::walk_fluent_reference(Node* n) const {
  ExpressionFactory& f = factory();
  // The arguments are rewritten, the fluent stays the same. There is no test for unchanged
  // arguments: interning gives n back in that case.
  return f.make_fluent_reference(f.get_fluent_from_reference(n), children_values(n));
}

Node* ExpressionIdentity::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = factory();
  // The reference stays a reference here, even if the constant has a value; ExpressionSimplifier
  // overrides this operation to put the value in its place.
  return f.make_constant_reference(f.get_constant_from_reference(n), children_values(n));
}

}  // namespace model
}  // namespace ridaz
