// Expression construction: every maker asks the factory for the interned
// node and has the type checker type it before handing it out.

#include <memory>
#include <string>
#include <vector>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/walkers/type_checker.hpp"

using namespace ridaz::api;
using ridaz::Node;
using ridaz::rational;
using ridaz::model::ExpressionFactory;

namespace {

// Checks the environment, builds the node with `make` (which checks its own
// operands, in order) and type-checks it, inside the frame of the call
// that asks: a frame of its own would not check against the environment
// what that call read before.
template <typename Make>
ridaz_expr made_expr(ridaz_env env, Make make) {
  // A bad environment throws here, before `make` runs, so no node is asked for. Reading it first
  // also lets the frame check each operand as `make` converts it.
  ridaz::Environment& e = TO_CXX_PTR(env);
  Node* node = make(e.expression_factory);
  // Called for its effect on the node, the result being ignored. If it throws, the client gets the
  // error handle instead of the node.
  e.type_checker(node);
  return ridaz_expr{node};
}

// For makers with nothing to do before the environment is read. Those that convert arguments first
// open the guard themselves and call made_expr inside it.
template <typename Make>
ridaz_expr make_expr(ridaz_env env, Make make) {
  return guard([&] { return made_expr(env, make); });
}

}  // namespace

extern "C" {

// `operation` is a whole call with its arguments, not just a name, so make_true can stand for
// f.make_boolean_constant(true).
#define RIDAZ_API_NULLARY_MAKER(name, operation)                             \
  ridaz_expr ridaz_expr_##name(ridaz_env env) {                              \
    return make_expr(env, [](ExpressionFactory& f) { return f.operation; }); \
  }

// The operand is converted inside the lambda, hence after the environment; a bad environment is
// reported before a bad operand.
#define RIDAZ_API_UNARY_MAKER(name)                                                     \
  ridaz_expr ridaz_expr_##name(ridaz_env env, ridaz_expr a) {                           \
    return make_expr(env, [&](ExpressionFactory& f) { return f.name(TO_CXX_PTR(a)); }); \
  }

// The two locals fix the order: `a` is read, and refused if bad, before `b`. Written as arguments
// of f.name, the conversions could run in either order, and which failure gets reported would
// depend on the compiler.
#define RIDAZ_API_BINARY_MAKER(name)                                        \
  ridaz_expr ridaz_expr_##name(ridaz_env env, ridaz_expr a, ridaz_expr b) { \
    return make_expr(env, [&](ExpressionFactory& f) {                       \
      Node* x = TO_CXX_PTR(a);                                              \
      Node* y = TO_CXX_PTR(b);                                              \
      return f.name(x, y);                                                  \
    });                                                                     \
  }

// The connectives take exactly two operands here; a caller joins three by nesting, as in
// make_or(make_or(a, b), c).
RIDAZ_API_BINARY_MAKER(make_or)
RIDAZ_API_BINARY_MAKER(make_and)
RIDAZ_API_UNARY_MAKER(make_not)
RIDAZ_API_BINARY_MAKER(make_imply)
RIDAZ_API_BINARY_MAKER(make_iff)
RIDAZ_API_BINARY_MAKER(make_equals)
RIDAZ_API_BINARY_MAKER(make_lt)
RIDAZ_API_BINARY_MAKER(make_le)
RIDAZ_API_BINARY_MAKER(make_gt)
RIDAZ_API_BINARY_MAKER(make_ge)
RIDAZ_API_BINARY_MAKER(make_times)
RIDAZ_API_BINARY_MAKER(make_plus)
RIDAZ_API_BINARY_MAKER(make_div)
RIDAZ_API_BINARY_MAKER(make_minus)
RIDAZ_API_BINARY_MAKER(make_assign)
RIDAZ_API_BINARY_MAKER(make_in_assign)
RIDAZ_API_BINARY_MAKER(make_open_interval)
RIDAZ_API_BINARY_MAKER(make_closed_interval)
RIDAZ_API_BINARY_MAKER(make_left_open_interval)
RIDAZ_API_BINARY_MAKER(make_right_open_interval)
RIDAZ_API_UNARY_MAKER(make_point_interval)
RIDAZ_API_BINARY_MAKER(make_temporal_expression)
RIDAZ_API_NULLARY_MAKER(make_start_anchor, make_start_anchor())
RIDAZ_API_NULLARY_MAKER(make_end_anchor, make_end_anchor())
RIDAZ_API_NULLARY_MAKER(make_duration_anchor, make_duration_anchor())
RIDAZ_API_NULLARY_MAKER(make_true, make_boolean_constant(true))
RIDAZ_API_NULLARY_MAKER(make_false, make_boolean_constant(false))
RIDAZ_API_BINARY_MAKER(make_scoping)

#undef RIDAZ_API_NULLARY_MAKER
#undef RIDAZ_API_UNARY_MAKER
#undef RIDAZ_API_BINARY_MAKER

ridaz_expr ridaz_expr_make_integer_constant(ridaz_env env, long value) {
  return make_expr(
      env, [&](ExpressionFactory& f) { return f.make_integer_constant(ridaz::integer(value)); });
}

// The quotient comes before the environment check, so a zero denominator is
// what gets reported even with a bad environment.
ridaz_expr ridaz_expr_make_rational_constant(ridaz_env env, long numerator, long denominator) {
  // The division must run inside the guard, since it can throw, yet before made_expr reads the
  // environment; make_expr would put it too late.
  return guard([&] {
    const rational d(denominator);
    const rational n(numerator);
    // Dividing two rationals keeps the value exact, where dividing the longs would truncate: 6
    // over 4 gives 3/2, not 1.
    const rational q = n / d;
    return made_expr(env, [&](ExpressionFactory& f) { return f.make_rational_constant(q); });
  });
}

// Here the conversion happens inside the lambda, so a bad environment is reported before anything
// about the value.
ridaz_expr ridaz_expr_make_rational_constant_from_float(ridaz_env env, double value) {
  return make_expr(env,
                   [&](ExpressionFactory& f) { return f.make_rational_constant(rational(value)); });
}

ridaz_expr ridaz_expr_make_fluent_reference(ridaz_env env, ridaz_fluent fluent, ridaz_expr* args,
                                            unsigned int count) {
  return guard([&] {
    // The arguments are read before the environment, so a bad argument is reported first. The
    // frame takes the environment that made them as the call's, and `env` is then refused if it is
    // another one. With a count of 0, `args` is not looked at and may be null.
    const std::vector<Node*> arguments = deref_nodes(args, static_cast<long>(count));
    return made_expr(env, [&](ExpressionFactory& f) {
      // The fluent is converted last, after the arguments and the environment.
      return f.make_fluent_reference(TO_CXX_PTR(fluent), arguments);
    });
  });
}

// Same order as the fluent reference: arguments, environment, then the constant.
ridaz_expr ridaz_expr_make_constant_reference(ridaz_env env, ridaz_constant constant,
                                              ridaz_expr* args, unsigned int count) {
  return guard([&] {
    const std::vector<Node*> arguments = deref_nodes(args, static_cast<long>(count));
    return made_expr(env, [&](ExpressionFactory& f) {
      return f.make_constant_reference(TO_CXX_PTR(constant), arguments);
    });
  });
}

ridaz_expr ridaz_expr_make_parameter_reference(ridaz_env env, ridaz_param param) {
  return make_expr(
      env, [&](ExpressionFactory& f) { return f.make_parameter_reference(TO_CXX_PTR(param)); });
}

ridaz_expr ridaz_expr_make_instance_reference(ridaz_env env, ridaz_instance instance) {
  return make_expr(
      env, [&](ExpressionFactory& f) { return f.make_instance_reference(TO_CXX_PTR(instance)); });
}

ridaz_expr ridaz_expr_make_contains(ridaz_env env, ridaz_expr inner) {
  return make_expr(env, [&](ExpressionFactory& f) {
    // Duration and label are the optional parts, passed here as null and empty. Each of the two
    // variants below fills one of them; none of the three sets both.
    return f.make_contains(TO_CXX_PTR(inner), nullptr, std::string());
  });
}

ridaz_expr ridaz_expr_make_contains_with_label(ridaz_env env, ridaz_expr inner, const char* label) {
  return make_expr(env, [&](ExpressionFactory& f) {
    // The label is converted before the inner expression, so a null label is reported as "label is
    // NULL" even when `inner` is bad as well.
    const std::string l = text(label, "label");
    return f.make_contains(TO_CXX_PTR(inner), nullptr, l);
  });
}

ridaz_expr ridaz_expr_make_contains_with_duration(ridaz_env env, ridaz_expr inner,
                                                  ridaz_expr duration) {
  return make_expr(env, [&](ExpressionFactory& f) {
    // Locals again fix the order, `inner` before `duration`. An error handle as duration is
    // refused, not taken as no duration; for that the caller uses ridaz_expr_make_contains.
    Node* i = TO_CXX_PTR(inner);
    Node* d = TO_CXX_PTR(duration);
    return f.make_contains(i, d, std::string());
  });
}

}  // extern "C"
