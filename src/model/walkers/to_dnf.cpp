#include "model/walkers/to_dnf.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

namespace {

using Conjunction = std::unordered_set<Node*>;
using Form = std::vector<Conjunction>;

Form literal(Node* n) {
  Form form;
  form.emplace_back(Conjunction{n});
  return form;
}

// Whether the walk of `n` makes no node, refuses nothing and leaves n its
// own literal: no connective, effect or time below or at n, and no equality
// (which may be turned round) below it. A literal too large for a small
// stack is left to the walk.
bool is_plain_literal(Node* n) {
  constexpr std::size_t kStack = 16;
  Node* pending[kStack];
  std::size_t size = 0;
  pending[size++] = n;
  while (size != 0) {
    Node* at = pending[--size];
    switch (expression_kind(at)) {
      case EQUALS:
        if (at != n) return false;
        break;
      case AND:
      case OR:
      case IMPLY:
      case IFF:
      case ASSIGN:
      case INCREASE:
      case DECREASE:
      case IN_ASSIGN:
      case INTERVAL:
      case TEMPORAL_EXPRESSION:
      case FORALL:
      case CONTAINS:
        return false;
      default:
        break;
    }
    for (Node* child : at->children()) {
      if (size == kStack) return false;
      pending[size++] = child;
    }
  }
  return true;
}

}  // namespace

ToDNF::ToDNF(Environment& env) : ChainWalker<Form>(env) {}

ToDNF::~ToDNF() {}

bool ToDNF::flat_literals(Node* root, std::vector<Node*>& literals) const {
  if (expression_kind(root) != AND || root->num_children == 0) return false;
  // As members(): an and below is read through unless its form was made.
  std::vector<Node*> pending(root->children().begin(), root->children().end());
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    Node* member = pending.back();
    pending.pop_back();
    if (expression_kind(member) == AND) {
      if (member->num_children == 0 || memo.find(member) != memo.end()) return false;
      for (std::size_t i = member->num_children; i-- > 0;) pending.push_back(member->child(i));
    } else if (is_plain_literal(member)) {
      literals.push_back(member);
    } else {
      return false;
    }
  }
  return true;
}

const Form& ToDNF::operator()(Node* root) const {
  if (root == nullptr || memo.find(root) != memo.end()) return ChainWalker<Form>::operator()(root);
  std::vector<Node*> literals;
  literals.reserve(root->num_children);
  if (!flat_literals(root, literals)) return ChainWalker<Form>::operator()(root);
  // The walk completes the last operand first: equalities are turned round
  // in that order, so that new nodes come in the walk's order.
  ExpressionFactory& f = env.expression_factory;
  for (std::size_t i = literals.size(); i-- > 0;) {
    Node* n = literals[i];
    if (expression_kind(n) != EQUALS) continue;
    Node* a = n->child(0);
    Node* b = n->child(1);
    if (f.is_instance_reference(a) && f.is_fluent_reference(b)) literals[i] = f.make_equals(b, a);
  }
  // walk_and's product with one conjunction per operand: the first
  // operand's set, then each next literal inserted in order.
  Form form;
  form.emplace_back(Conjunction{literals.front()});
  Conjunction& conjunction = form.front();
  for (std::size_t i = 1; i < literals.size(); ++i) conjunction.insert(literals[i]);
  return memo.try_emplace(root, std::move(form)).first->second;
}

Form ToDNF::walk_or(Node* n) const {
  Form result;
  for (Node* member : members(n)) {
    const Form& form = memoized_value(member);
    result.insert(result.end(), form.begin(), form.end());
  }
  return result;
}

// The product of the operands' forms, in order: each conjunction of the
// list so far, extended by each conjunction of the next operand. An operand
// of one conjunction extends the list in place, so a long conjunction is
// built once rather than copied at every operand. An and without operands is
// true, kept as a literal like every other constant.
Form ToDNF::walk_and(Node* n) const {
  if (n->num_children == 0) return literal(env.expression_factory.make_boolean_constant(true));
  const std::vector<Node*> operands = members(n);
  Form result = memoized_value(operands.front());
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const Form& next = memoized_value(operands[i]);
    if (next.size() == 1) {
      for (Conjunction& r : result) r.insert(next.front().begin(), next.front().end());
      continue;
    }
    Form product;
    product.reserve(result.size() * next.size());
    for (const Conjunction& r : result) {
      for (const Conjunction& s : next) {
        product.push_back(r);
        product.back().insert(s.begin(), s.end());
      }
    }
    result = std::move(product);
  }
  return result;
}

// An object compared with a fluent is turned round, fluent first, the shape
// the planners look for in their preconditions.
Form ToDNF::walk_equals(Node* n) const {
  ExpressionFactory& f = env.expression_factory;
  Node* a = n->child(0);
  Node* b = n->child(1);
  if (f.is_instance_reference(a) && f.is_fluent_reference(b)) return literal(f.make_equals(b, a));
  return literal(n);
}

// Atoms, and negations as a whole: the input is in negation normal form.
#define RIDAZ_DNF_LITERAL(name) \
  Form ToDNF::name(Node* n) const { return literal(n); }
RIDAZ_DNF_LITERAL(walk_not)
RIDAZ_DNF_LITERAL(walk_lt)
RIDAZ_DNF_LITERAL(walk_le)
RIDAZ_DNF_LITERAL(walk_gt)
RIDAZ_DNF_LITERAL(walk_ge)
RIDAZ_DNF_LITERAL(walk_plus)
RIDAZ_DNF_LITERAL(walk_times)
RIDAZ_DNF_LITERAL(walk_minus)
RIDAZ_DNF_LITERAL(walk_div)
RIDAZ_DNF_LITERAL(walk_sqrt)
RIDAZ_DNF_LITERAL(walk_in)
RIDAZ_DNF_LITERAL(walk_subset)
RIDAZ_DNF_LITERAL(walk_union)
RIDAZ_DNF_LITERAL(walk_intersection)
RIDAZ_DNF_LITERAL(walk_difference)
RIDAZ_DNF_LITERAL(walk_start)
RIDAZ_DNF_LITERAL(walk_end)
RIDAZ_DNF_LITERAL(walk_duration)
RIDAZ_DNF_LITERAL(walk_time)
RIDAZ_DNF_LITERAL(walk_true)
RIDAZ_DNF_LITERAL(walk_false)
RIDAZ_DNF_LITERAL(walk_integer_constant)
RIDAZ_DNF_LITERAL(walk_rational_constant)
RIDAZ_DNF_LITERAL(walk_set_constant)
RIDAZ_DNF_LITERAL(walk_dot)
RIDAZ_DNF_LITERAL(walk_unresolved_symbol)
RIDAZ_DNF_LITERAL(walk_fluent_reference)
RIDAZ_DNF_LITERAL(walk_constant_reference)
RIDAZ_DNF_LITERAL(walk_parameter_reference)
RIDAZ_DNF_LITERAL(walk_instance_reference)
RIDAZ_DNF_LITERAL(walk_label_reference)
RIDAZ_DNF_LITERAL(walk_action_status_is)
#undef RIDAZ_DNF_LITERAL

// Implications and equivalences must have been removed first (negation
// normal form); effects, time and quantifiers have no disjunctive form.
#define RIDAZ_DNF_REFUSED(name) \
  Form ToDNF::name(Node*) const { throw InternalError("Not supported!"); }
RIDAZ_DNF_REFUSED(walk_imply)
RIDAZ_DNF_REFUSED(walk_iff)
RIDAZ_DNF_REFUSED(walk_assign)
RIDAZ_DNF_REFUSED(walk_increase)
RIDAZ_DNF_REFUSED(walk_decrease)
RIDAZ_DNF_REFUSED(walk_in_assign)
RIDAZ_DNF_REFUSED(walk_interval)
RIDAZ_DNF_REFUSED(walk_temporal_expression)
RIDAZ_DNF_REFUSED(walk_forall)
RIDAZ_DNF_REFUSED(walk_contains)
#undef RIDAZ_DNF_REFUSED

}  // namespace model
}  // namespace ridaz
