/*
 * Turns a model expression into LTL terms bottom-up. Most operator methods read their operands'
 * finished terms through memoized_value, so the operands must be translated before their parent,
 * and then combine them with the LTL factory. Leaves are read from the model's expression factory
 * and rebuilt in the LTL one. A constant reference is the exception: it starts a further walk on
 * the constant's default value. Kinds without a translation end in refuse(), though a derived
 * walker can override them.
 */
#include "encoders/anml_to_smv.hpp"

#include <memory>
#include <sstream>
#include <vector>

#include "core/errors.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/ltl_expression_factory.hpp"
#include "model/objects/constant.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"

namespace ridaz {
namespace ltl {

AnmlToSmv::AnmlToSmv(Environment& env, LtlExpressionFactory& factory)
    : ExpressionWalker<Node*>(env),
      expression_factory_(env.expression_factory),
      factory_(factory) {}

AnmlToSmv::~AnmlToSmv() = default;

namespace {

// The operands' terms as a left-nested chain of two-operand nodes, so that
// every operand is kept whatever their number; `empty` stands for none.
template <typename Make>
Node* chain(const AnmlToSmv& walker, Node* n, Node* empty, Make make) {
  // The caller passes the operator's neutral element here. It is an ordinary argument, so its node
  // is requested even when there are operands.
  if (n->num_children == 0) return empty;
  // A single operand is returned as its own term, without a wrapping node. With operands a, b and
  // c the loop gives make(make(a, b), c), which keeps their order.
  Node* result = walker.memoized_value(n->child(0));
  for (std::size_t i = 1; i < n->num_children; ++i) {
    result = make(result, walker.memoized_value(n->child(i)));
  }
  return result;
}

// Kinds the problems handed to the SMV encoding never hold once compiled.
[[noreturn]] void refuse(Node* n) {
  // A named object, so that the excerpt of the offending expression can be appended before the
  // throw.
  InternalError error("The SMV encoding cannot translate ");
  error << expression_excerpt(n);
  throw error;
}

}  // namespace

Node* AnmlToSmv::walk_and(Node* n) const {
  // True is neutral for "and": a conjunction of nothing holds.
  return chain(*this, n, factory_.make_boolean_constant(true),
               [this](Node* a, Node* b) { return factory_.make_and(a, b); });
}

Node* AnmlToSmv::walk_or(Node* n) const {
  // False is neutral for "or": a disjunction of nothing fails.
  return chain(*this, n, factory_.make_boolean_constant(false),
               [this](Node* a, Node* b) { return factory_.make_or(a, b); });
}

Node* AnmlToSmv::walk_times(Node* n) const {
  // An empty product is 1; 0 here would be the sum's neutral element.
  return chain(*this, n, factory_.make_integer_constant(integer(1)),
               [this](Node* a, Node* b) { return factory_.make_times(a, b); });
}

Node* AnmlToSmv::walk_plus(Node* n) const {
  return chain(*this, n, factory_.make_integer_constant(integer(0)),
               [this](Node* a, Node* b) { return factory_.make_plus(a, b); });
}

Node* AnmlToSmv::walk_not(Node* n) const { return factory_.make_not(memoized_value(n->child(0))); }

// The two-operand kinds, each onto the LTL maker of the same shape; an
// assignment becomes the equality of its sides.
#define RIDAZ_ANML_TO_SMV_BINARY(walk, make)                                        \
  Node* AnmlToSmv::walk(Node* n) const {                                            \
    return factory_.make(memoized_value(n->child(0)), memoized_value(n->child(1))); \
  }
// Child 0 becomes the left side and child 1 the right, which matters for the kinds that are not
// symmetric: 7 - 2 becomes make_minus(7, 2). Further children are not read.
RIDAZ_ANML_TO_SMV_BINARY(walk_imply, make_imply)
RIDAZ_ANML_TO_SMV_BINARY(walk_iff, make_iff)
RIDAZ_ANML_TO_SMV_BINARY(walk_equals, make_equals)
RIDAZ_ANML_TO_SMV_BINARY(walk_assign, make_equals)
RIDAZ_ANML_TO_SMV_BINARY(walk_lt, make_lt)
RIDAZ_ANML_TO_SMV_BINARY(walk_le, make_le)
RIDAZ_ANML_TO_SMV_BINARY(walk_gt, make_gt)
RIDAZ_ANML_TO_SMV_BINARY(walk_ge, make_ge)
RIDAZ_ANML_TO_SMV_BINARY(walk_div, make_div)
RIDAZ_ANML_TO_SMV_BINARY(walk_minus, make_minus)
#undef RIDAZ_ANML_TO_SMV_BINARY

Node* AnmlToSmv::walk_true(Node*) const { return factory_.make_boolean_constant(true); }

Node* AnmlToSmv::walk_false(Node*) const { return factory_.make_boolean_constant(false); }

Node* AnmlToSmv::walk_rational_constant(Node* n) const {
  return factory_.make_rational_constant(expression_factory_.get_rational_constant(n));
}

Node* AnmlToSmv::walk_integer_constant(Node* n) const {
  return factory_.make_integer_constant(expression_factory_.get_integer_constant(n));
}

Node* AnmlToSmv::walk_fluent_reference(Node* n) const {
  std::shared_ptr<model::FluentImpl> fluent = expression_factory_.get_fluent_from_reference(n);
  // The variable takes the fluent's type along with its name.
  return factory_.make_variable_reference(factory_.make_variable(fluent->name(), fluent->type()));
}

// The problem is ground, so one value stands for every application of the
// constant: the default of its global table.
Node* AnmlToSmv::walk_constant_reference(Node* n) const {
  std::shared_ptr<model::ConstantImpl> constant =
      expression_factory_.get_constant_from_reference(n);
  std::shared_ptr<model::FunctionValueImpl> table = constant->value();
  // A constant without a table and a table without a default both leave a null value, and so share
  // the error below.
  Node* value = table ? table->default_value() : nullptr;
  if (value == nullptr) {
    LtlEncoderError error("The constant '");
    error << constant->name() << "' has no default value";
    throw error;
  }
  // The default value is not a child of n, so its term cannot be expected among the memoized
  // operands; the walker is run on it instead. A default that refers to another constant is
  // resolved the same way.
  return (*this)(value);
}

Node* AnmlToSmv::walk_instance_reference(Node* n) const {
  return factory_.make_instance_constant(
      expression_factory_.get_instance_from_reference(n)->name());
}

#define RIDAZ_ANML_TO_SMV_REFUSED(walk)             \
  Node* AnmlToSmv::walk(Node* n) const { refuse(n); }
// Since refuse() never returns, these bodies need no return statement. AnmlToLtl replaces
// walk_start, walk_end and walk_duration.
RIDAZ_ANML_TO_SMV_REFUSED(walk_sqrt)
RIDAZ_ANML_TO_SMV_REFUSED(walk_in)
RIDAZ_ANML_TO_SMV_REFUSED(walk_subset)
RIDAZ_ANML_TO_SMV_REFUSED(walk_union)
RIDAZ_ANML_TO_SMV_REFUSED(walk_intersection)
RIDAZ_ANML_TO_SMV_REFUSED(walk_difference)
RIDAZ_ANML_TO_SMV_REFUSED(walk_increase)
RIDAZ_ANML_TO_SMV_REFUSED(walk_decrease)
RIDAZ_ANML_TO_SMV_REFUSED(walk_in_assign)
RIDAZ_ANML_TO_SMV_REFUSED(walk_interval)
RIDAZ_ANML_TO_SMV_REFUSED(walk_temporal_expression)
RIDAZ_ANML_TO_SMV_REFUSED(walk_start)
RIDAZ_ANML_TO_SMV_REFUSED(walk_end)
RIDAZ_ANML_TO_SMV_REFUSED(walk_duration)
RIDAZ_ANML_TO_SMV_REFUSED(walk_time)
RIDAZ_ANML_TO_SMV_REFUSED(walk_set_constant)
RIDAZ_ANML_TO_SMV_REFUSED(walk_dot)
RIDAZ_ANML_TO_SMV_REFUSED(walk_forall)
RIDAZ_ANML_TO_SMV_REFUSED(walk_unresolved_symbol)
RIDAZ_ANML_TO_SMV_REFUSED(walk_parameter_reference)
RIDAZ_ANML_TO_SMV_REFUSED(walk_label_reference)
RIDAZ_ANML_TO_SMV_REFUSED(walk_contains)
RIDAZ_ANML_TO_SMV_REFUSED(walk_action_status_is)
#undef RIDAZ_ANML_TO_SMV_REFUSED

}  // namespace ltl
}  // namespace ridaz
