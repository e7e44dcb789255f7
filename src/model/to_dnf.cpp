#include "model/to_dnf.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"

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

}  // namespace

ToDNF::ToDNF(Environment& env) : ChainWalker<Form>(env) {}

ToDNF::~ToDNF() {}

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
