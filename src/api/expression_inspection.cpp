// Expression inspection: kind tests, named objects, constant values, text,
// identity and structure.

#include <memory>
#include <sstream>
#include <string>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"

using namespace ridaz::api;
using ridaz::Node;
using ridaz::model::ExpressionFactory;

namespace {

// Checks the environment, then the expression, and asks the factory.
template <typename Ask>
auto inspect(ridaz_env env, ridaz_expr e, Ask ask) {
  // The lambda's result type picks the failure value: an `ask` returning int fails with -1, one
  // returning a handle fails with the error handle.
  return guard([&] {
    // The environment is read first, so the frame already knows it when the expression is read and
    // can refuse a foreign node at once. With both handles bad, the environment's failure is the
    // one reported.
    ExpressionFactory& f = TO_CXX_PTR(env).expression_factory;
    Node* n = TO_CXX_PTR(e);
    return ask(f, n);
  });
}

}  // namespace

extern "C" {

// One name serves both sides: RIDAZ_API_PREDICATE(is_or) defines ridaz_expr_is_or, which asks
// f.is_or(n). The answer is 1 or 0, and -1 when the call fails, so a caller that only tests for
// nonzero would take a failure for a yes.
#define RIDAZ_API_PREDICATE(name)                                                            \
  int ridaz_expr_##name(ridaz_env env, ridaz_expr e) {                                       \
    return inspect(env, e, [](ExpressionFactory& f, Node* n) { return f.name(n) ? 1 : 0; }); \
  }
RIDAZ_API_PREDICATE(is_or)
RIDAZ_API_PREDICATE(is_and)
RIDAZ_API_PREDICATE(is_not)
RIDAZ_API_PREDICATE(is_imply)
RIDAZ_API_PREDICATE(is_iff)
RIDAZ_API_PREDICATE(is_equals)
RIDAZ_API_PREDICATE(is_lt)
RIDAZ_API_PREDICATE(is_le)
RIDAZ_API_PREDICATE(is_gt)
RIDAZ_API_PREDICATE(is_ge)
RIDAZ_API_PREDICATE(is_times)
RIDAZ_API_PREDICATE(is_plus)
RIDAZ_API_PREDICATE(is_div)
RIDAZ_API_PREDICATE(is_minus)
RIDAZ_API_PREDICATE(is_assign)
RIDAZ_API_PREDICATE(is_in_assign)
RIDAZ_API_PREDICATE(is_open_interval)
RIDAZ_API_PREDICATE(is_closed_interval)
RIDAZ_API_PREDICATE(is_left_open_interval)
RIDAZ_API_PREDICATE(is_right_open_interval)
RIDAZ_API_PREDICATE(is_point_interval)
RIDAZ_API_PREDICATE(is_temporal_expression)
RIDAZ_API_PREDICATE(is_start_anchor)
RIDAZ_API_PREDICATE(is_end_anchor)
RIDAZ_API_PREDICATE(is_duration_anchor)
RIDAZ_API_PREDICATE(is_boolean_constant)
RIDAZ_API_PREDICATE(is_rational_constant)
RIDAZ_API_PREDICATE(is_integer_constant)
RIDAZ_API_PREDICATE(is_fluent_reference)
RIDAZ_API_PREDICATE(is_constant_reference)
RIDAZ_API_PREDICATE(is_parameter_reference)
RIDAZ_API_PREDICATE(is_instance_reference)
RIDAZ_API_PREDICATE(is_contains)
#undef RIDAZ_API_PREDICATE

#define RIDAZ_API_OBJECT_GETTER(Handle, name, getter)                                            \
  Handle ridaz_expr_##name(ridaz_env env, ridaz_expr e) {                                        \
    return inspect(                                                                              \
        env, e, [](ExpressionFactory& f, Node* n) { return make_handle<Handle>(f.getter(n)); }); \
  }
RIDAZ_API_OBJECT_GETTER(ridaz_fluent, get_fluent, get_fluent_from_reference)
RIDAZ_API_OBJECT_GETTER(ridaz_constant, get_constant, get_constant_from_reference)
RIDAZ_API_OBJECT_GETTER(ridaz_param, get_parameter, get_parameter_from_reference)
RIDAZ_API_OBJECT_GETTER(ridaz_instance, get_instance, get_instance_from_reference)
#undef RIDAZ_API_OBJECT_GETTER

int ridaz_expr_get_boolean_constant(ridaz_env env, ridaz_expr e) {
  // A false constant gives 0 and a failed call -1, so the two stay apart.
  return inspect(env, e,
                 [](ExpressionFactory& f, Node* n) { return f.get_boolean_constant(n) ? 1 : 0; });
}

// Each part is clamped to the range of long on its own.
int ridaz_expr_get_rational_constant(ridaz_env env, ridaz_expr e, long* numerator,
                                     long* denominator) {
  return inspect(env, e, [&](ExpressionFactory& f, Node* n) {
    // Both pointers are checked before the factory is asked, so a null one is reported even when
    // the expression is not a rational constant.
    check_out(numerator);
    check_out(denominator);
    const ridaz::rational& value = f.get_rational_constant(n);
    // Both parts are converted into locals before either is stored, so a failure up to here leaves
    // the caller's two variables as they were.
    const long num = static_cast<long>(value.numerator());
    const long den = static_cast<long>(value.denominator());
    *numerator = num;
    *denominator = den;
    // The return value is only the status, 0 or -1; the constant travels through the pointers, so
    // a constant of -1 cannot be mistaken for a failure.
    return 0;
  });
}

int ridaz_expr_get_integer_constant(ridaz_env env, ridaz_expr e, long* value) {
  return inspect(env, e, [&](ExpressionFactory& f, Node* n) {
    // As above, a null pointer is refused before the factory looks at the node.
    check_out(value);
    *value = static_cast<long>(f.get_integer_constant(n));
    return 0;
  });
}

// Takes no environment: the frame finds the one that made the expression. The text is a copy the
// caller must free(), or null on failure.
char* ridaz_expr_get_anml(ridaz_expr e) {
  return guard([&] {
    std::ostringstream text;
    text << ridaz::print_expression{TO_CXX_PTR(e)};
    return owned_copy(text.str());
  });
}

// Neither can fail: a handle is its node, so they only look at the pointers.
unsigned int ridaz_expr_get_hash(ridaz_expr e) { return address_hash(e.repr); }
// Compares addresses, not structure. That is enough for interned nodes, where building the same
// expression again in one environment gives the same node. Two error handles are both null and so
// compare equal.
int ridaz_expr_equality(ridaz_expr a, ridaz_expr b) { return a.repr == b.repr ? 1 : 0; }

// An expression without children gives 0; an error handle gives -1.
int ridaz_expr_get_arity(ridaz_expr e) {
  return guard([&] { return static_cast<int>(TO_CXX_PTR(e)->num_children); });
}

ridaz_expr ridaz_expr_get_child(ridaz_expr e, unsigned int index) {
  return guard([&] {
    Node* n = TO_CXX_PTR(e);
    // The index is unsigned, so a negative value passed from C arrives as a huge one and is
    // refused here too. With 2 children, 0 and 1 pass and 2 is refused; a node without children
    // refuses every index.
    if (index >= n->num_children) {
      throw ridaz::InvalidParameterError("Child index " + std::to_string(index) +
                                         " is out of range for an expression with " +
                                         std::to_string(n->num_children) + " children");
    }
    // The child's handle is just its node pointer and owns nothing, so there is nothing to
    // release.
    return ridaz_expr{n->child(index)};
  });
}

}  // extern "C"
