// Types: makers, user-type contents, kind tests, bounds and identity.

#include <memory>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

using namespace ridaz::api;
using ridaz::integer;
using ridaz::rational;
using ridaz::model::IntegerTypeBase;
using ridaz::model::ModelFactory;
using ridaz::model::RationalTypeBase;
using ridaz::model::TypeBase;

namespace {

// The environment is unwrapped and the factory called inside the guard, so a failure in either, or
// in an argument conversion done by the caller's lambda, is handled in one place. The lambda runs
// before make_type returns, which is why callers may capture their parameters by reference.
template <typename Make>
ridaz_type make_type(ridaz_env env, Make make) {
  return guard([&] {
    ModelFactory& factory = *TO_CXX_PTR(env).model_factory;
    return make_handle<ridaz_type>(make(factory));
  });
}

// Returns 0 once the addition has gone through. The callback runs inside the guard, so unwrapping
// the second handle, which the callers do in their lambdas, is covered as well as unwrapping the
// type.
template <typename Add>
int add_to_user_type(ridaz_type type, Add add) {
  return guard([&] {
    std::shared_ptr<ridaz::model::UserTypeImpl> user_type = to_user_type(type);
    add(*user_type);
    return 0;
  });
}

// The numeric part of a type of the given kind, or null for another kind.
template <typename Numeric>
const Numeric* numeric(const TypeBase& type, TypeBase::TypeCode kind) {
  // The kind is compared first and the cast done only on a match. The cast can still give null if
  // the object does not derive from the requested base, so callers test the pointer and not the
  // kind.
  return type.kind() == kind ? dynamic_cast<const Numeric*>(&type) : nullptr;
}

// Answers 0 both for a number type without the bound and for a type that is not a number, such as
// a boolean. A caller that must tell the two apart has to ask for the kind as well.
template <typename Has>
int has_bound(ridaz_type type, Has has) {
  return guard([&] {
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    if (const auto* i = numeric<IntegerTypeBase>(*t, TypeBase::INTEGER)) return has(*i) ? 1 : 0;
    if (const auto* r = numeric<RationalTypeBase>(*t, TypeBase::RATIONAL)) return has(*r) ? 1 : 0;
    return 0;
  });
}

// Whether the bound exists is not asked here, so the matching has_lower_bound or has_upper_bound
// query belongs before this call. A result of -1 means the type is of another kind; the output is
// then left as it was.
template <typename Bound>
int integer_bound(ridaz_type type, long* out, Bound bound) {
  return guard([&] {
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    // Checked ahead of the kind, so the output pointer is examined even when the type turns out
    // not to be an integer.
    check_out(out);
    const auto* i = numeric<IntegerTypeBase>(*t, TypeBase::INTEGER);
    if (i == nullptr) {
      ridaz_set_last_error_message("The given type is not an integer!");
      return -1;
    }
    *out = static_cast<long>(bound(*i));
    return 0;
  });
}

// Works like integer_bound, but delivers the bound as a numerator and denominator pair: a bound of
// 3/2 is written as 3 and 2.
template <typename Bound>
int rational_bound(ridaz_type type, long* numerator, long* denominator, Bound bound) {
  return guard([&] {
    std::shared_ptr<TypeBase> t = TO_CXX_PTR(type);
    check_out(numerator);
    check_out(denominator);
    const auto* r = numeric<RationalTypeBase>(*t, TypeBase::RATIONAL);
    if (r == nullptr) {
      ridaz_set_last_error_message("The given type is not an rational!");
      return -1;
    }
    const rational& value = bound(*r);
    // Both parts are converted before either output is written, so an exception from a conversion
    // cannot leave the caller with a new numerator beside an old denominator.
    const long n = static_cast<long>(value.numerator());
    const long d = static_cast<long>(value.denominator());
    *numerator = n;
    *denominator = d;
    return 0;
  });
}

int kind_is(ridaz_type type, TypeBase::TypeCode kind) {
  return guard([&] { return TO_CXX_PTR(type)->kind() == kind ? 1 : 0; });
}

}  // namespace

extern "C" {

ridaz_type ridaz_boolean_type(ridaz_env env) {
  return make_type(env, [](ModelFactory& f) { return f.make_boolean_type(); });
}

ridaz_type ridaz_integer_type(ridaz_env env) {
  return make_type(env, [](ModelFactory& f) { return f.make_integer_type(); });
}

ridaz_type ridaz_integer_type_lb(ridaz_env env, int lower) {
  // The flag says which side the single value bounds: true makes it the lower bound, and the
  // upper-bound maker below passes false. With two integers as arguments the call picks the
  // overload that sets both sides.
  return make_type(env, [&](ModelFactory& f) { return f.make_integer_type(integer(lower), true); });
}

ridaz_type ridaz_integer_type_ub(ridaz_env env, int upper) {
  return make_type(env,
                   [&](ModelFactory& f) { return f.make_integer_type(integer(upper), false); });
}

ridaz_type ridaz_integer_type_lub(ridaz_env env, int lower, int upper) {
  return make_type(
      env, [&](ModelFactory& f) { return f.make_integer_type(integer(lower), integer(upper)); });
}

ridaz_type ridaz_rational_type(ridaz_env env) {
  return make_type(env, [](ModelFactory& f) { return f.make_rational_type(); });
}

// Float bounds become the rational of their exact binary value.
ridaz_type ridaz_rational_type_lb(ridaz_env env, float lower) {
  // Widening a float to double loses nothing, so the rational shows the float's own rounding: 0.5f
  // gives 1/2, while 0.1f gives 13421773/134217728 and not 1/10.
  return make_type(env, [&](ModelFactory& f) {
    return f.make_rational_type(rational(static_cast<double>(lower)), true);
  });
}

ridaz_type ridaz_rational_type_ub(ridaz_env env, float upper) {
  return make_type(env, [&](ModelFactory& f) {
    return f.make_rational_type(rational(static_cast<double>(upper)), false);
  });
}

ridaz_type ridaz_rational_type_lub(ridaz_env env, float lower, float upper) {
  return make_type(env, [&](ModelFactory& f) {
    const rational l(static_cast<double>(lower));
    const rational u(static_cast<double>(upper));
    return f.make_rational_type(l, u);
  });
}

ridaz_type ridaz_user_type_new(ridaz_env env, const char* name) {
  return make_type(env, [&](ModelFactory& f) {
    // Storing the result as a TypeBase pointer gives make_handle the same pointer type as its
    // other callers, whichever pointer type the factory returns for a user type.
    std::shared_ptr<TypeBase> type = f.make_user_type(text(name, "name"));
    return type;
  });
}

int ridaz_user_type_add_action(ridaz_type type, ridaz_action action) {
  return add_to_user_type(type,
                          [&](ridaz::model::UserTypeImpl& t) { t.add_action(TO_CXX_PTR(action)); });
}

int ridaz_user_type_add_fluent(ridaz_type type, ridaz_fluent fluent) {
  return add_to_user_type(type,
                          [&](ridaz::model::UserTypeImpl& t) { t.add_fluent(TO_CXX_PTR(fluent)); });
}

int ridaz_user_type_add_constant(ridaz_type type, ridaz_constant constant) {
  return add_to_user_type(
      type, [&](ridaz::model::UserTypeImpl& t) { t.add_constant(TO_CXX_PTR(constant)); });
}

int ridaz_user_type_add_user_type(ridaz_type type, ridaz_type nested) {
  // The nested type must itself convert to a user type, as the outer one does. A base type, in the
  // function below, is passed on as a plain type without that conversion.
  return add_to_user_type(
      type, [&](ridaz::model::UserTypeImpl& t) { t.add_user_type(to_user_type(nested)); });
}

int ridaz_user_type_add_base_type(ridaz_type type, ridaz_type base) {
  return add_to_user_type(
      type, [&](ridaz::model::UserTypeImpl& t) { t.add_base_type(TO_CXX_PTR(base)); });
}

const char* ridaz_type_get_name(ridaz_type type) {
  // The pointer refers to characters owned by the name string, so the caller must not free it.
  return guard([&] { return TO_CXX_PTR(type)->reference_name().c_str(); });
}

int ridaz_type_is_finite_domain(ridaz_type type) {
  return guard([&] { return TO_CXX_PTR(type)->is_finite_domain() ? 1 : 0; });
}

int ridaz_type_is_boolean(ridaz_type type) { return kind_is(type, TypeBase::BOOLEAN); }
int ridaz_type_is_integer(ridaz_type type) { return kind_is(type, TypeBase::INTEGER); }
int ridaz_type_is_rational(ridaz_type type) { return kind_is(type, TypeBase::RATIONAL); }
int ridaz_type_is_user(ridaz_type type) { return kind_is(type, TypeBase::USER_DEFINED); }

int ridaz_type_has_lower_bound(ridaz_type type) {
  // The lambda is generic because has_bound applies it to IntegerTypeBase in one branch and to
  // RationalTypeBase in the other.
  return has_bound(type, [](const auto& t) { return t.has_lower_bound(); });
}

int ridaz_type_has_upper_bound(ridaz_type type) {
  return has_bound(type, [](const auto& t) { return t.has_upper_bound(); });
}

int ridaz_type_get_integer_lower_bound(ridaz_type type, long* value) {
  return integer_bound(type, value, [](const IntegerTypeBase& t) { return t.lower_bound(); });
}

int ridaz_type_get_integer_upper_bound(ridaz_type type, long* value) {
  return integer_bound(type, value, [](const IntegerTypeBase& t) { return t.upper_bound(); });
}

int ridaz_type_get_rational_lower_bound(ridaz_type type, long* numerator, long* denominator) {
  // Without the written return type the lambda would return a copy of the rational; with it,
  // rational_bound reads the bound in place.
  return rational_bound(
      type, numerator, denominator,
      [](const RationalTypeBase& t) -> const rational& { return t.lower_bound(); });
}

int ridaz_type_get_rational_upper_bound(ridaz_type type, long* numerator, long* denominator) {
  return rational_bound(
      type, numerator, denominator,
      [](const RationalTypeBase& t) -> const rational& { return t.upper_bound(); });
}

unsigned int ridaz_type_get_hash(ridaz_type type) { return hash_of(type); }
int ridaz_type_equality(ridaz_type a, ridaz_type b) { return equality_of(a, b); }

}  // extern "C"
