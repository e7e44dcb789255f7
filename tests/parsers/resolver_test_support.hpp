/*
 * Provides the fixture and the error helper for tests of NameResolver. A test declares types,
 * fluents, constants, actions and instances through the short builders, adds expressions, and then
 * calls resolve() on the raw problem they share. The ref() overloads build the references a test
 * can expect in the result. Everything comes from the factories of one environment, and
 * declarations have to be in place before resolve() runs.
 */
#ifndef RIDAZ_TESTS_PARSERS_RESOLVER_TEST_SUPPORT_HPP
#define RIDAZ_TESTS_PARSERS_RESOLVER_TEST_SUPPORT_HPP

// Builds raw problems by hand, as a front end leaves them: types named by
// placeholder, names in expressions as unresolved symbols.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/type_checker.hpp"
#include "parsers/name_resolver.hpp"

namespace ridaz {
namespace test {

// GoogleTest constructs a new fixture for each test, so the environment and the raw problem start
// out fresh and names can be reused between tests.
class ResolverTest : public ::testing::Test {
 protected:
  using TypePtr = std::shared_ptr<model::TypeBase>;
  using Params = std::vector<std::shared_ptr<model::ParameterImpl>>;

  // Has to stay the first data member: members are initialised in declaration order, and the two
  // factory references and the raw problem below are all built from it.
  Environment env;
  model::ExpressionFactory& f = env.expression_factory;
  model::ModelFactory& mf = *env.model_factory;
  // The problem that instance() and add() fill directly and that resolve() hands to the resolver.
  // It is also a scope that can be passed to the declaration builders.
  std::shared_ptr<model::ProblemInstanceImpl> raw =
      std::make_shared<model::ProblemInstanceImpl>(env);

  Node* sym(const std::string& name, const std::vector<Node*>& args = {}) {
    return f.make_unresolved_symbol(name, args);
  }
  Node* num(int v) { return f.make_integer_constant(integer(v)); }
  // Both numbers become rationals before the division, so ratio(1, 2) is one half and not the 0 of
  // an integer division. The denominator must not be zero.
  Node* ratio(int n, int d) { return f.make_rational_constant(rational(n) / rational(d)); }
  Node* dot(Node* a, Node* b) { return f.make_scoping(a, b); }
  Node* assign(Node* a, Node* b) { return f.make_assign(a, b); }
  // Wraps the time point in an interval holding just that point, so the expression is tied to one
  // instant.
  Node* at(Node* point, Node* e) {
    return f.make_temporal_expression(f.make_point_interval(point), e);
  }
  Node* at_start(Node* e) { return at(f.make_start_anchor(), e); }

  TypePtr boolean() { return mf.make_boolean_type(); }
  TypePtr integer_type() { return mf.make_integer_type(); }
  TypePtr integer_range(int l, int u) { return mf.make_integer_type(integer(l), integer(u)); }
  TypePtr rational_type() { return mf.make_rational_type(); }
  // Stands for a type known only by its name; finding the declaration behind it is left to the
  // resolver.
  TypePtr placeholder(const std::string& name) { return mf.make_unresolved_type(name); }

  // The parameter is not added to any scope. It takes effect when passed in the parameter list of
  // a fluent, constant or action.
  std::shared_ptr<model::ParameterImpl> param(const std::string& name, TypePtr type) {
    return std::make_shared<model::ParameterImpl>(name, type);
  }

  // Declarations, added to a scope: the raw problem or a user type.
  std::shared_ptr<model::UserTypeImpl> user_type(model::TypeScope& scope, const std::string& name,
                                                 const std::vector<TypePtr>& bases = {}) {
    // The base types are attached before the type enters its scope, so the scope receives it
    // complete. The bases may be placeholders, since they are plain type pointers.
    auto u = mf.make_user_type(name);
    for (const auto& b : bases) u->add_base_type(b);
    scope.add_user_type(u);
    return u;
  }
  std::shared_ptr<model::FluentImpl> fluent(model::TypeScope& scope, const std::string& name,
                                            TypePtr type, const Params& params = {}) {
    auto fl = mf.make_fluent(name, type, {}, params);
    scope.add_fluent(fl);
    return fl;
  }
  std::shared_ptr<model::ConstantImpl> constant(model::TypeScope& scope, const std::string& name,
                                                TypePtr type, const Params& params = {}) {
    auto c = mf.make_constant(name, type, {}, params, {});
    scope.add_constant(c);
    return c;
  }
  std::shared_ptr<model::ActionImpl> action(model::TypeScope& scope, const std::string& name,
                                            const Params& params, const std::vector<Node*>& body) {
    auto a = mf.make_action(name, {}, false, params, body, {});
    scope.add_action(a);
    return a;
  }
  std::shared_ptr<model::InstanceImpl> instance(const std::string& name,
                                                std::shared_ptr<model::UserTypeImpl> type) {
    // Instances go straight into the raw problem, unlike the declarations above, which take the
    // scope as an argument.
    auto i = mf.make_instance(name, type);
    raw->add_instance(i);
    return i;
  }
  void add(Node* e) { raw->add_expression(e); }

  // Each call uses a new resolver, so no resolver state carries over from one call to the next.
  std::shared_ptr<model::ProblemInstanceImpl> resolve() { return NameResolver(env)(raw); }

  // References in a resolved problem.
  Node* ref(const std::shared_ptr<model::FluentImpl>& fl, const std::vector<Node*>& args = {}) {
    return f.make_fluent_reference(fl, args);
  }
  Node* ref(const std::shared_ptr<model::ConstantImpl>& c, const std::vector<Node*>& args = {}) {
    return f.make_constant_reference(c, args);
  }
  Node* ref(const std::shared_ptr<model::InstanceImpl>& i) { return f.make_instance_reference(i); }
  Node* ref(const std::shared_ptr<model::ParameterImpl>& p) {
    return f.make_parameter_reference(p);
  }

  // Copies the expressions in the scope's own order into a vector, which can be compared with a
  // list of expected nodes.
  static std::vector<Node*> expressions_of(const model::ExpressionScope& scope) {
    return std::vector<Node*>(scope.expressions.begin(), scope.expressions.end());
  }
};

// The what() text of the error of type E that `run` throws; a failure when it
// throws nothing or something else.
template <class E, class F>
std::string error_of(F&& run) {
  // The handler for E comes first, because the general one would otherwise also catch an E derived
  // from std::exception.
  try {
    run();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    // ADD_FAILURE records the failure and carries on. FAIL and the ASSERT macros return without a
    // value, which a function returning a string does not allow.
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return "";
  }
  ADD_FAILURE() << "no exception";
  return "";
}

}  // namespace test
}  // namespace ridaz

#endif
