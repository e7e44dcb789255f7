/*
 * Rewrites expressions over sets into expressions over per-element conditions. The walk is
 * bottom-up, and each node's value is either a plain expression or a table from possible elements
 * to the condition under which each is a member; a null expression marks the table form. Mapped
 * set fluents and constants open such tables, set operators combine them, and membership, subset,
 * equality and assignment turn them back into plain expressions. Methods read their children's
 * memoized values, so children must be valued before their parent.
 */
#include "compilers/lifting/expression_set_compiler.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"

namespace ridaz {
namespace model {

// Instantiates the walker for this result type, so the base class's template definitions must be
// visible here.
template class ExpressionWalker<ExpressionForSet>;

namespace {

// Since this never returns, code after a call may rely on the checked condition, and walk_forall
// needs no return value.
[[noreturn]] void refuse(Node* n) {
  InternalError error("Set compiler is not able to handle");
  error << " this expression: " << print_expression{n};
  throw error;
}

}  // namespace

Node* ElementConditions::find(Node* element) const {
  // Null means the element has no entry, which differs from an entry whose condition is the false
  // constant; walk_equals tests for both.
  auto found = index_.find(element);
  return found == index_.end() ? nullptr : entries_[found->second].second;
}

void ElementConditions::set(Node* element, Node* condition) {
  // The offered index is the size before appending, so the third distinct element gets index 2. If
  // the element is already present, emplace changes nothing and returns the existing slot.
  auto inserted = index_.emplace(element, entries_.size());
  if (inserted.second) {
    entries_.emplace_back(element, condition);
  } else {
    // Overwriting in place keeps the element's first position, so the order of the conjuncts built
    // from a table does not depend on later updates.
    entries_[inserted.first->second].second = condition;
  }
}

ExpressionSetCompiler::ExpressionSetCompiler(Environment& env, const FluentMap& set_fluents,
                                             const ConstantMap& set_constants,
                                             const InstanceTable& problem_instances)
    : ExpressionWalker<ExpressionForSet>(env),
      simplifier(env),
      set_fluents(set_fluents),
      set_constants(set_constants),
      problem_instances(problem_instances),
      domains_(env, problem_instances) {}

ExpressionSetCompiler::~ExpressionSetCompiler() = default;

Node* ExpressionSetCompiler::operand(Node* n, std::size_t i) const {
  // A null expression means the child is a set where a plain operand is needed. The error prints
  // the parent, which shows the operator that cannot take it.
  Node* x = memoized_value(n->child(i)).expression;
  if (x == nullptr) refuse(n);
  return x;
}

std::vector<Node*> ExpressionSetCompiler::operands(Node* n) const {
  std::vector<Node*> result;
  result.reserve(n->num_children);
  // Child order is kept, which matters for the arguments of fluents and constants; one set-valued
  // child is enough to refuse the whole node.
  for (std::size_t i = 0; i < n->num_children; ++i) result.push_back(operand(n, i));
  return result;
}

Node* ExpressionSetCompiler::condition(const ExpressionForSet& set, Node* element) const {
  // An element missing from the table is not a member under any condition, so callers can combine
  // tables with different elements without testing for null.
  Node* found = set.elements.find(element);
  return found != nullptr ? found : env.expression_factory.make_boolean_constant(false);
}

ExpressionForSet ExpressionSetCompiler::value(Node* expression) const {
  ExpressionForSet result;
  // The element table stays empty; the non-null expression is what tells a plain value from an
  // empty set.
  result.expression = expression;
  return result;
}

// Leaves stand for themselves; a set-typed action parameter is one of them
// and so has no elements.
#define RIDAZ_SET_COMPILER_SELF(name) \
  ExpressionForSet ExpressionSetCompiler::name(Node* n) const { return value(n); }
RIDAZ_SET_COMPILER_SELF(walk_true)
RIDAZ_SET_COMPILER_SELF(walk_false)
RIDAZ_SET_COMPILER_SELF(walk_integer_constant)
RIDAZ_SET_COMPILER_SELF(walk_rational_constant)
RIDAZ_SET_COMPILER_SELF(walk_parameter_reference)
RIDAZ_SET_COMPILER_SELF(walk_instance_reference)
RIDAZ_SET_COMPILER_SELF(walk_label_reference)
RIDAZ_SET_COMPILER_SELF(walk_action_status_is)
RIDAZ_SET_COMPILER_SELF(walk_unresolved_symbol)
RIDAZ_SET_COMPILER_SELF(walk_start)
RIDAZ_SET_COMPILER_SELF(walk_end)
RIDAZ_SET_COMPILER_SELF(walk_duration)
RIDAZ_SET_COMPILER_SELF(walk_time)
#undef RIDAZ_SET_COMPILER_SELF

ExpressionForSet ExpressionSetCompiler::walk_and(Node* n) const {
  return value(env.expression_factory.make_and(operands(n)));
}

ExpressionForSet ExpressionSetCompiler::walk_or(Node* n) const {
  return value(env.expression_factory.make_or(operands(n)));
}

ExpressionForSet ExpressionSetCompiler::walk_not(Node* n) const {
  return value(env.expression_factory.make_not(operand(n, 0)));
}

// Both operands go through operand(), so a set on either side is refused. The two calls just read
// memoized values, so their evaluation order does not matter.
#define RIDAZ_SET_COMPILER_BINARY(name, make)                                         \
  ExpressionForSet ExpressionSetCompiler::name(Node* n) const {                        \
    return value(env.expression_factory.make(operand(n, 0), operand(n, 1)));           \
  }
RIDAZ_SET_COMPILER_BINARY(walk_imply, make_imply)
RIDAZ_SET_COMPILER_BINARY(walk_iff, make_iff)
RIDAZ_SET_COMPILER_BINARY(walk_lt, make_lt)
RIDAZ_SET_COMPILER_BINARY(walk_le, make_le)
RIDAZ_SET_COMPILER_BINARY(walk_gt, make_gt)
RIDAZ_SET_COMPILER_BINARY(walk_ge, make_ge)
RIDAZ_SET_COMPILER_BINARY(walk_minus, make_minus)
RIDAZ_SET_COMPILER_BINARY(walk_div, make_div)
RIDAZ_SET_COMPILER_BINARY(walk_sqrt, make_sqrt)
RIDAZ_SET_COMPILER_BINARY(walk_in_assign, make_in_assign)
RIDAZ_SET_COMPILER_BINARY(walk_temporal_expression, make_temporal_expression)
RIDAZ_SET_COMPILER_BINARY(walk_dot, make_scoping)
#undef RIDAZ_SET_COMPILER_BINARY

// Sums and products become left-nested chains of two operands.
#define RIDAZ_SET_COMPILER_CHAIN(name, make)                    \
  ExpressionForSet ExpressionSetCompiler::name(Node* n) const { \
    Node* result = operand(n, 0);                               \
    for (std::size_t i = 1; i < n->num_children; ++i) {         \
      result = env.expression_factory.make(result, operand(n, i)); \
    }                                                           \
    return value(result);                                       \
  }
RIDAZ_SET_COMPILER_CHAIN(walk_plus, make_plus)
RIDAZ_SET_COMPILER_CHAIN(walk_times, make_times)
#undef RIDAZ_SET_COMPILER_CHAIN

ExpressionForSet ExpressionSetCompiler::walk_interval(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  // A point interval has a single child, so it must be handled before the second operand is read.
  if (n->num_children == 1) return value(f.make_point_interval(operand(n, 0)));
  Node* a = operand(n, 0);
  Node* b = operand(n, 1);
  if (f.is_open_interval(n)) return value(f.make_open_interval(a, b));
  if (f.is_left_open_interval(n)) return value(f.make_left_open_interval(a, b));
  if (f.is_right_open_interval(n)) return value(f.make_right_open_interval(a, b));
  // Closed is what remains once the three other two-ended forms are ruled out.
  return value(f.make_closed_interval(a, b));
}

ExpressionForSet ExpressionSetCompiler::walk_contains(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  // The second child is optional and passed as null when absent. The label is not a child, so it
  // has to be copied from the old node.
  return value(f.make_contains(operand(n, 0), n->num_children > 1 ? operand(n, 1) : nullptr,
                               f.get_label_from_contains(n)));
}

// Builds the table of a set-valued application by applying the element fluent or constant to each
// value of the element parameter's domain. With arguments (r), slot 1 and domain a, b, the list
// becomes (r, null), then (r, a) and (r, b), giving one condition each for a and b. An empty
// domain gives an empty table.
ExpressionForSet ExpressionSetCompiler::elements_of(
    const std::shared_ptr<ParameterImpl>& element_parameter, std::vector<Node*> arguments,
    std::size_t slot, const std::function<Node*(const std::vector<Node*>&)>& apply) const {
  const std::shared_ptr<TypeBase> type = element_parameter->type();
  const unsigned long count = domains_.size(type, element_parameter->name());
  // Opens a gap at the slot, moving later arguments up; a slot equal to the size appends. The loop
  // overwrites the gap on each turn, so apply must use the list before it returns.
  arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(slot), nullptr);
  ExpressionForSet result;
  for (unsigned long i = 0; i < count; ++i) {
    Node* element = domains_.value(type, i);
    arguments[slot] = element;
    result.elements.set(element, apply(arguments));
  }
  return result;
}

ExpressionForSet ExpressionSetCompiler::walk_fluent_reference(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<FluentImpl> fluent = f.get_fluent_from_reference(n);
  auto found = set_fluents.find(fluent);
  // Even an unmapped fluent is rebuilt, because its arguments may have been compiled into
  // different nodes.
  if (found == set_fluents.end()) return value(f.make_fluent_reference(fluent, operands(n)));
  const std::shared_ptr<FluentImpl>& element_fluent = found->second;
  // For fluents the element is the last parameter, so the slot is the old argument count: f(r)
  // yields applications (r, element). The choice of back() and the slot must agree.
  return elements_of(element_fluent->parameters().back(), operands(n), n->num_children,
                     [&](const std::vector<Node*>& arguments) {
                       return f.make_fluent_reference(element_fluent, arguments);
                     });
}

ExpressionForSet ExpressionSetCompiler::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<ConstantImpl> constant = f.get_constant_from_reference(n);
  auto found = set_constants.find(constant);
  if (found == set_constants.end()) return value(f.make_constant_reference(constant, operands(n)));
  const std::shared_ptr<ConstantImpl>& element_constant = found->second;
  // Constants take the element first, unlike fluents: front() goes with slot 0, and the old
  // arguments follow it.
  return elements_of(element_constant->parameters().front(), operands(n), 0,
                     [&](const std::vector<Node*>& arguments) {
                       return f.make_constant_reference(element_constant, arguments);
                     });
}

ExpressionForSet ExpressionSetCompiler::walk_set_constant(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  ExpressionForSet result;
  for (Node* member : n->children()) {
    // Members must be values, because tables are keyed by node and a member such as a parameter
    // would not match the domain value it stands for.
    if (!f.is_constant(member) && !f.is_instance_reference(member)) refuse(n);
    // A repeated member sets the same entry again, so duplicates collapse.
    result.elements.set(member, f.make_boolean_constant(true));
  }
  return result;
}

ExpressionForSet ExpressionSetCompiler::walk_in(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  Node* x = memoized_value(n->child(0)).expression;
  // The element must already be a value, since its condition is looked up by node; an element not
  // in the table yields false.
  if (x == nullptr || (!f.is_constant(x) && !f.is_instance_reference(x))) refuse(n);
  return value(condition(memoized_value(n->child(1)), x));
}

ExpressionForSet ExpressionSetCompiler::walk_union(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& a = memoized_value(n->child(0));
  const ExpressionForSet& b = memoized_value(n->child(1));
  ExpressionForSet result;
  // Elements found just in the left set keep their condition from this copy. With a = {x: p} and b
  // = {x: q, y: r}, the loop sets x to "q or p" and y to "r or false", which leaves simplify to
  // reduce the latter to r.
  result.elements = a.elements;
  for (const auto& entry : b.elements) {
    result.elements.set(entry.first, simplify(f.make_or(entry.second, condition(a, entry.first))));
  }
  return result;
}

ExpressionForSet ExpressionSetCompiler::walk_intersection(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& a = memoized_value(n->child(0));
  const ExpressionForSet& b = memoized_value(n->child(1));
  ExpressionForSet result;
  // Walking the left table is enough, as an element absent there cannot be in the result. One
  // absent from the right is kept with a false condition, not dropped, so tables can hold explicit
  // false entries.
  for (const auto& entry : a.elements) {
    result.elements.set(entry.first,
                        simplify(f.make_and(entry.second, condition(b, entry.first))));
  }
  return result;
}

ExpressionForSet ExpressionSetCompiler::walk_difference(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& a = memoized_value(n->child(0));
  const ExpressionForSet& b = memoized_value(n->child(1));
  ExpressionForSet result;
  // Elements found just in the right set cannot appear in a difference. For one missing there,
  // condition() gives false, so the term becomes "p and not false".
  for (const auto& entry : a.elements) {
    result.elements.set(
        entry.first, simplify(f.make_and(entry.second, f.make_not(condition(b, entry.first)))));
  }
  return result;
}

ExpressionForSet ExpressionSetCompiler::walk_subset(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& a = memoized_value(n->child(0));
  const ExpressionForSet& b = memoized_value(n->child(1));
  std::vector<Node*> implications;
  implications.reserve(a.elements.size());
  // Elements held by the right set alone put no demand on a subset, so they are not visited. An
  // empty left table leaves a conjunction without terms.
  for (const auto& entry : a.elements) {
    implications.push_back(simplify(f.make_imply(entry.second, condition(b, entry.first))));
  }
  return value(f.make_and(implications));
}

ExpressionForSet ExpressionSetCompiler::walk_equals(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& a = memoized_value(n->child(0));
  const ExpressionForSet& b = memoized_value(n->child(1));
  if (a.expression != nullptr && b.expression != nullptr) {
    return value(f.make_equals(a.expression, b.expression));
  }
  // Sets, or a set and a set-typed parameter (which has no elements): equal
  // when they agree on every possible element of either.
  Node* no = f.make_boolean_constant(false);
  std::vector<Node*> agreements;
  agreements.reserve(a.elements.size() + b.elements.size());
  // Covers the left table's elements, including those missing on the right, whose condition is
  // then compared with false.
  for (const auto& entry : a.elements) {
    agreements.push_back(simplify(f.make_iff(entry.second, condition(b, entry.first))));
  }
  for (const auto& entry : b.elements) {
    Node* in_a = a.elements.find(entry.first);
    // What the left set lacks must be absent from the right set too. With a = {x: p} and b = {x:
    // q, y: r}, the result is "p iff q" and "not r". Comparing with the false node by pointer
    // relies on the factory interning nodes.
    if (in_a == nullptr || in_a == no) agreements.push_back(f.make_not(entry.second));
  }
  return value(f.make_and(agreements));
}

ExpressionForSet ExpressionSetCompiler::walk_assign(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionForSet& target = memoized_value(n->child(0));
  if (target.expression != nullptr) return value(f.make_assign(target.expression, operand(n, 1)));
  // The conditions in a fluent's table are applications of its element fluent, which can be
  // assigned; those of a union or a set constant are not such targets.
  if (!f.is_fluent_reference(n->child(0))) refuse(n);
  const ExpressionForSet& assigned = memoized_value(n->child(1));
  // One assignment per element; an element whose new condition is its own
  // element fluent keeps its value and needs none.
  std::vector<Node*> assignments;
  assignments.reserve(target.elements.size());
  for (const auto& entry : target.elements) {
    // Elements missing from the assigned set get false, which removes them. For s := s union {a}
    // over domain a, b, the condition of a simplifies to true and is assigned, while b still has
    // its own element fluent and is skipped.
    Node* member = condition(assigned, entry.first);
    if (member != entry.second) assignments.push_back(f.make_assign(entry.second, member));
  }
  return value(f.make_and(assignments));
}

// An increase or a decrease of a set has no meaning.
#define RIDAZ_SET_COMPILER_UPDATE(name, make)                                \
  ExpressionForSet ExpressionSetCompiler::name(Node* n) const {               \
    if (memoized_value(n->child(0)).expression == nullptr) refuse(n);         \
    return value(env.expression_factory.make(operand(n, 0), operand(n, 1)));  \
  }
// The target is checked explicitly; a set as the amount is refused by operand().
RIDAZ_SET_COMPILER_UPDATE(walk_increase, make_increase)
RIDAZ_SET_COMPILER_UPDATE(walk_decrease, make_decrease)
#undef RIDAZ_SET_COMPILER_UPDATE

// Quantifiers are expanded before sets are compiled.
ExpressionForSet ExpressionSetCompiler::walk_forall(Node* n) const { refuse(n); }

}  // namespace model
}  // namespace ridaz
