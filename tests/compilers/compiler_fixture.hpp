/*
 * Gives the compiler tests one way to build a problem and to check what a compiler made of it. A
 * test builds nodes and types through the factories of the fixture's environment, gathers them in
 * a ProblemParts, and calls make to get the problem. Results are then compared mostly as printed
 * text, since strings show a readable difference where node pointers would not. The environment
 * belongs to the fixture object, which googletest builds anew for each test, while the log
 * settings that LogCapture changes are global and must be put back.
 */
#pragma once

// Building blocks for the tests of the compilers: one environment, short
// makers for expressions and declarations, a problem assembled from lists,
// and a capture of the DEBUG log.

#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/mapped_values.hpp"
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
#include "model/types/user_type.hpp"

namespace ridaz {
namespace testing {

using model::ActionImpl;
using model::ConstantImpl;
using model::FluentImpl;
using model::FunctionValueImpl;
using model::InstanceImpl;
using model::ParameterImpl;
using model::ProblemInstanceImpl;
using model::TypeBase;
using model::UserTypeImpl;

using ParameterList = std::vector<std::shared_ptr<ParameterImpl>>;

// The what() text of the exception f throws of type E; a test failure when
// it throws nothing or something else.
template <typename E, typename F>
std::string error_of(F&& f) {
  // The handler for E has to come before the one for std::exception, or an E derived from it would
  // be reported as unexpected. Something thrown that is neither passes through to the caller.
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
    return "";
  }
  // Reached when f returns normally. ADD_FAILURE does not stop the test, so the caller goes on
  // with an empty string.
  ADD_FAILURE() << "no exception thrown";
  return "";
}

// The declarations and expressions of a problem, made into a problem by the
// model factory in its argument order.
struct ProblemParts {
  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  std::vector<std::shared_ptr<ConstantImpl>> constants;
  std::vector<std::shared_ptr<InstanceImpl>> instances;
  std::vector<std::shared_ptr<UserTypeImpl>> user_types;
  std::vector<Node*> expressions;
  std::vector<std::pair<Node*, Node*>> orderings;
  std::vector<std::shared_ptr<model::PlanQualityMetric>> metrics;

  // Reads the lists as they are at the time of the call, so a test can change a list and call make
  // again for a different problem. No interference rule is passed here; under_rule is the helper
  // that gives one.
  std::shared_ptr<ProblemInstanceImpl> make(model::ModelFactory& mf) const {
    return mf.make_problem_instance(actions, fluents, constants, instances, user_types,
                                    expressions, orderings, metrics);
  }
};

// Routes DEBUG lines into a string for the lifetime of the object.
class LogCapture {
 public:
  // The old settings are saved in the initializer list, before the body overwrites them. Log keeps
  // a plain pointer to out_, so the object must stay where it is; the stream member already rules
  // out copying.
  LogCapture() : level_(Log::reporting_level_), stream_(Log::stream_) {
    Log::reporting_level_ = LogLevel::DEBUG;
    Log::stream_ = &out_;
  }
  // Runs before out_ is destroyed, so Log does not keep a pointer to a dead stream. Captures that
  // overlap must end in reverse order of their creation, or an outer one's settings are restored
  // too early.
  ~LogCapture() {
    Log::reporting_level_ = level_;
    Log::stream_ = stream_;
  }
  // The messages, without the time-stamped prefixes.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    std::istringstream in(out_.str());
    const std::string marker = "DEBUG: ";
    for (std::string line; std::getline(in, line);) {
      // Cuts after the first marker: in "x DEBUG: hello" it is found at 2 and is 7 long, so the
      // text from 9 on, "hello", is kept. A line without a marker, such as the second line of a
      // message with a line break, is kept whole.
      auto at = line.find(marker);
      result.push_back(at == std::string::npos ? line : line.substr(at + marker.size()));
    }
    return result;
  }

 private:
  int level_;
  std::ostream* stream_;
  std::ostringstream out_;
};

class CompilerTest : public ::testing::Test {
 protected:
  // First, so that it is built before the references into it.
  Environment env;
  model::ExpressionFactory& f = env.expression_factory;
  model::ModelFactory& mf = *env.model_factory;

  std::shared_ptr<TypeBase> boolean() { return mf.make_boolean_type(); }
  std::shared_ptr<TypeBase> integer_type(long lower, long upper) {
    return mf.make_integer_type(integer(lower), integer(upper));
  }
  std::shared_ptr<TypeBase> rational_type() { return mf.make_rational_type(); }
  // Both bounds are the same, which leaves a rational type with a single value.
  std::shared_ptr<TypeBase> point_type(long value) {
    return mf.make_rational_type(rational(value), rational(value));
  }

  // Makes a new object at each call, so two parameters with the same name and type are still
  // different pointers. Keep the returned pointer to refer to the same parameter again.
  static std::shared_ptr<ParameterImpl> param(const std::string& name,
                                              std::shared_ptr<TypeBase> type) {
    return std::make_shared<ParameterImpl>(name, std::move(type));
  }

  // The same problem made again under the given interference rule.
  std::shared_ptr<ProblemInstanceImpl> under_rule(const ProblemInstanceImpl& p,
                                                  model::InterferenceRule rule) {
    // The factory takes its lists as vectors, so the problem's own containers are copied into that
    // form first.
    const std::vector<std::pair<Node*, Node*>> orderings(p.labels_orderings().begin(),
                                                         p.labels_orderings().end());
    return mf.make_problem_instance(
        model::mapped_values(p.actions), model::mapped_values(p.fluents),
        model::mapped_values(p.constants), model::mapped_values(p.all_instances()),
        model::mapped_values(p.user_types),
        std::vector<Node*>(p.expressions.begin(), p.expressions.end()), orderings, p.metrics(),
        rule);
  }

  Node* num(long v) { return f.make_integer_constant(integer(v)); }
  Node* truth(bool v) { return f.make_boolean_constant(v); }
  Node* ref(const std::shared_ptr<ParameterImpl>& p) { return f.make_parameter_reference(p); }
  Node* ref(const std::shared_ptr<InstanceImpl>& i) { return f.make_instance_reference(i); }
  Node* app(const std::shared_ptr<FluentImpl>& fl, std::vector<Node*> args = {}) {
    return f.make_fluent_reference(fl, args);
  }
  Node* app(const std::shared_ptr<ConstantImpl>& c, std::vector<Node*> args = {}) {
    return f.make_constant_reference(c, args);
  }
  Node* at_start(Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_start_anchor()), e);
  }
  Node* at_end(Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_end_anchor()), e);
  }
  // The interval is closed, so e is also required at the start and at the end themselves.
  Node* over_all(Node* e) {
    return f.make_temporal_expression(
        f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()), e);
  }

  static std::string text(Node* n) {
    std::ostringstream os;
    os << print_expression{n};
    return os.str();
  }
  static std::vector<std::string> texts(const std::vector<Node*>& nodes) {
    std::vector<std::string> result;
    for (Node* n : nodes) result.push_back(text(n));
    return result;
  }
  // The action's body in its scope order, printed.
  static std::vector<std::string> body(const ActionImpl& action) {
    std::vector<std::string> result;
    for (Node* n : action.expressions) result.push_back(text(n));
    return result;
  }
  // Keeps the iteration order of the map, so a comparison with a fixed list relies on that order
  // being the expected one.
  template <typename Map>
  static std::vector<std::string> names(const Map& declarations) {
    std::vector<std::string> result;
    for (const auto& entry : declarations) result.push_back(entry.first);
    return result;
  }
  // Joins name and type, so a parameter t of user type Truck gives "t:Truck".
  static std::vector<std::string> parameter_names(const ParameterList& parameters) {
    std::vector<std::string> result;
    for (const auto& p : parameters) result.push_back(p->name() + ":" + p->type()->reference_name());
    return result;
  }

  // Each entry is an argument list with its value, added in the order given; a value without
  // arguments takes an empty list.
  std::shared_ptr<FunctionValueImpl> table(
      std::vector<std::pair<std::vector<Node*>, Node*>> entries) {
    auto t = std::make_shared<FunctionValueImpl>();
    for (const auto& entry : entries) t->add_assignment(entry.first, entry.second);
    return t;
  }
};

}  // namespace testing
}  // namespace ridaz
