/*
 * Rewrites a formula, node by node, into terms of one MathSAT environment. Each walk method reads
 * its children's terms from the memo of the base walker, joins them with a library call and passes
 * the result through a check that turns error marks into SmtSolverError. Operators are reduced to
 * a small set: comparisons to "at most" and negation, subtraction and division to products and
 * sums. Symbols go through a table of declarations, which variables and function applications
 * share.
 */
#include "planners/smt/msat_converter.hpp"

#include <vector>

#include "planners/smt/smt_solver.hpp"

namespace ridaz {
namespace smt {

MSatConverter::MSatConverter(Environment& env, SmtFactory& factory, msat_env environment)
    : FormulaWalker<msat_term>(env), factory_(factory), msat_env_(environment) {}

MSatConverter::~MSatConverter() {}

// The library reports failure by returning an error mark instead of a term. Checking at once keeps
// the message of the call that failed, since the environment holds only the last one.
msat_term MSatConverter::guarded(msat_term t) const {
  if (MSAT_IS_ERROR(t)) throw SmtSolverError(msat_last_error_message(msat_env_));
  return t;
}

// Builds an n-ary operator from the library's binary one, nesting to the left: and(a, b, c)
// becomes and(and(a, b), c). A single child is returned as it is, and a node without children
// gives the operator's neutral element.
template <class Make>
msat_term MSatConverter::fold(Node* n, msat_term empty, Make make) {
  if (n->num_children == 0) return guarded(empty);
  msat_term acc = child(n, 0);
  for (std::size_t i = 1; i < n->num_children; ++i) acc = guarded(make(msat_env_, acc, child(n, i)));
  return acc;
}

msat_term MSatConverter::walk_and(Node* n) { return fold(n, msat_make_true(msat_env_), msat_make_and); }
msat_term MSatConverter::walk_or(Node* n) { return fold(n, msat_make_false(msat_env_), msat_make_or); }
msat_term MSatConverter::walk_plus(Node* n) {
  return fold(n, msat_make_number(msat_env_, "0"), msat_make_plus);
}
// The neutral element here is 1, so an empty product leaves a value unchanged, as 0 does for an
// empty sum.
msat_term MSatConverter::walk_times(Node* n) {
  return fold(n, msat_make_number(msat_env_, "1"), msat_make_times);
}

msat_term MSatConverter::walk_not(Node* n) { return guarded(msat_make_not(msat_env_, child(n, 0))); }

msat_term MSatConverter::walk_imply(Node* n) {
  return guarded(msat_make_or(msat_env_, msat_make_not(msat_env_, child(n, 0)), child(n, 1)));
}

msat_term MSatConverter::walk_iff(Node* n) {
  return guarded(msat_make_iff(msat_env_, child(n, 0), child(n, 1)));
}

// Equality is tried first. If the library refuses it, the same children are joined as an
// equivalence, which serves Boolean operands; only when that fails too does an error leave.
msat_term MSatConverter::walk_equals(Node* n) {
  msat_term t = msat_make_equal(msat_env_, child(n, 0), child(n, 1));
  return MSAT_IS_ERROR(t) ? walk_iff(n) : t;
}

msat_term MSatConverter::walk_le(Node* n) { return guarded(msat_make_leq(msat_env_, child(n, 0), child(n, 1))); }
msat_term MSatConverter::walk_ge(Node* n) { return guarded(msat_make_leq(msat_env_, child(n, 1), child(n, 0))); }

// a < b is written as not (b <= a). For 3 < 3 the inner 3 <= 3 holds, so the negation is false, as
// a strict order needs.
msat_term MSatConverter::walk_lt(Node* n) {
  return guarded(msat_make_not(msat_env_, guarded(msat_make_leq(msat_env_, child(n, 1), child(n, 0)))));
}

msat_term MSatConverter::walk_gt(Node* n) {
  return guarded(msat_make_not(msat_env_, guarded(msat_make_leq(msat_env_, child(n, 0), child(n, 1)))));
}

// a - b becomes a + b * -1, so 7 - 2 is built as 7 + (2 * -1).
msat_term MSatConverter::walk_minus(Node* n) {
  msat_term m = guarded(msat_make_number(msat_env_, "-1"));
  msat_term p = guarded(msat_make_times(msat_env_, child(n, 1), m));
  return guarded(msat_make_plus(msat_env_, child(n, 0), p));
}

msat_term MSatConverter::walk_div(Node* n) {
  // Only a division by a rational constant is linear; it becomes a product
  // with the exact inverse.
  Node* divisor = n->child(1);
  // The test looks at the node, not at its value: a divisor written as a sum of constants is
  // refused as well.
  if (!factory_.is_rational_constant(divisor)) throw SmtSolverError("Non-Linear division found!");
  rational inverse = rational(1) / factory_.get_rational_constant(divisor);
  // The number is passed as text, so the inverse stays exact: x / 4 becomes x times 1/4, with no
  // rounding through a floating-point value.
  msat_term k = guarded(msat_make_number(msat_env_, inverse.str().c_str()));
  return guarded(msat_make_times(msat_env_, child(n, 0), k));
}

// The library's if-then-else is tried first. When it gives an error mark, as for Boolean branches,
// the choice is spelled out as (not c or t) and (c or e): with c true the second part holds and t
// decides, with c false e does.
msat_term MSatConverter::walk_ite(Node* n) {
  msat_term c = child(n, 0), t = child(n, 1), e = child(n, 2);
  msat_term term = msat_make_term_ite(msat_env_, c, t, e);
  if (!MSAT_IS_ERROR(term)) return term;
  return guarded(msat_make_and(msat_env_, msat_make_or(msat_env_, msat_make_not(msat_env_, c), t),
                               msat_make_or(msat_env_, c, e)));
}

msat_term MSatConverter::walk_true(Node*) { return guarded(msat_make_true(msat_env_)); }
msat_term MSatConverter::walk_false(Node*) { return guarded(msat_make_false(msat_env_)); }

msat_term MSatConverter::walk_rational_constant(Node* n) {
  return guarded(msat_make_number(msat_env_, factory_.get_rational_constant(n).str().c_str()));
}

msat_term MSatConverter::walk_integer_constant(Node* n) {
  return guarded(msat_make_number(msat_env_, factory_.get_integer_constant(n).str().c_str()));
}

// The kind of a function type is the kind of its result, so the base type found first serves both
// as the type of a plain variable and as the result type of a function.
msat_type MSatConverter::get_msat_type(SmtType* type) {
  msat_type base;
  switch (type->kind) {
    case BOOLEAN: base = msat_get_bool_type(msat_env_); break;
    case REAL: base = msat_get_rational_type(msat_env_); break;
    case INTEGER: base = msat_get_integer_type(msat_env_); break;
    default: throw SmtSolverError("Unknown type found in conversion to MathSAT");
  }
  if (type->args.empty()) return base;
  std::vector<msat_type> params;
  for (SmtType* a : type->args) params.push_back(get_msat_type(a));
  msat_type f = msat_get_function_type(msat_env_, params.data(), params.size(), base);
  if (MSAT_IS_ERROR(f)) throw SmtSolverError(msat_last_error_message(msat_env_));
  return f;
}

// Looks the symbol up by its node and declares it in the environment on first use. It is stored
// only after the library has accepted it, so a failed declaration leaves no entry behind.
msat_decl MSatConverter::declaration(Node* variable) {
  auto it = declarations_.find(variable);
  if (it != declarations_.end()) return it->second;
  msat_decl d = msat_declare_function(msat_env_, factory_.get_variable_name(variable).c_str(),
                                      get_msat_type(factory_.get_variable_type(variable)));
  if (MSAT_IS_ERROR(d)) throw SmtSolverError(msat_last_error_message(msat_env_));
  declarations_.emplace(variable, d);
  return d;
}

msat_term MSatConverter::walk_variable(Node* n) {
  return guarded(msat_make_constant(msat_env_, declaration(n)));
}

// The function is held in the node's payload and not among its children, so it is declared here,
// while the children are exactly the arguments.
msat_term MSatConverter::walk_function_application(Node* n) {
  Node* f = factory_.get_applied_function(n);
  // The library reads as many arguments as the function has parameters.
  if (factory_.get_variable_type(f)->args.size() != n->num_children) {
    SmtSolverError error("Wrong number of arguments applied to ");
    error << factory_.get_variable_name(f);
    throw error;
  }
  msat_decl d = declaration(f);
  std::vector<msat_term> args;
  for (Node* c : n->children()) args.push_back(memoized_value(c));
  return guarded(msat_make_uf(msat_env_, d, args.data()));
}

}  // namespace smt
}  // namespace ridaz
