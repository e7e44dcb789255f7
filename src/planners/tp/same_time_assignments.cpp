#include "planners/tp/same_time_assignments.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compilers/lifting/forall_compiler.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/type_scope.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {

namespace {

// The plain assignment a statement makes at a point, as (time, target);
// nulls for any other statement. An assignment without a time is at the
// start.
std::pair<Node*, Node*> timed_target(model::ExpressionFactory& f, Node* statement) {
  if (!f.is_temporal_expression(statement)) {
    if (!f.is_assign(statement) || !f.is_fluent_reference(statement->child(0))) {
      return {nullptr, nullptr};
    }
    return {f.make_start_anchor(), statement->child(0)};
  }
  Node* interval = statement->child(0);
  Node* body = statement->child(1);
  if (!f.is_point_interval(interval) || !f.is_assign(body)) return {nullptr, nullptr};
  Node* target = body->child(0);
  if (!f.is_fluent_reference(target)) return {nullptr, nullptr};
  // start + 0 is the start: it clashes with an assignment at the start.
  Node* anchor = model::time_point_anchor(f, interval->child(0));
  return {anchor != nullptr ? anchor : interval->child(0), target};
}

// Two statements of the list that assign one target at one time, as
// printed text for the refusal; empty when there are none. One statement
// met twice (a quantified block whose body does not use its variable) is
// one assignment. Bodies assign few fluents, so a scan does.
std::string first_clash(model::ExpressionFactory& f, std::vector<Node*> const& statements) {
  std::vector<std::pair<std::pair<Node*, Node*>, Node*>> seen;
  for (Node* statement : statements) {
    std::pair<Node*, Node*> const key = timed_target(f, statement);
    if (key.first == nullptr) continue;
    for (auto const& earlier : seen) {
      if (earlier.first != key || earlier.second == statement) continue;
      std::ostringstream text;
      text << print_expression{key.second} << " twice at one time: "
           << print_expression{earlier.second} << "; " << print_expression{statement};
      return text.str();
    }
    seen.emplace_back(key, statement);
  }
  return "";
}

// The statements as the planner will read them: a quantified block, at
// any depth, as its instances (the forall compiler's own expansion, so
// that a pair hidden in a block is found as the same pair written out).
class ReadStatements {
 public:
  explicit ReadStatements(std::shared_ptr<model::ProblemInstanceImpl> const& problem) {
    if (problem->has_forall()) expander_ = std::make_unique<model::ForallCompiler>(problem);
  }

  template <class Statements>
  std::vector<Node*> operator()(Statements const& statements) const {
    std::vector<Node*> read;
    for (Node* statement : statements) {
      if (!expander_) {
        read.push_back(statement);
        continue;
      }
      std::vector<Node*> const instances = expander_->expand_forall(statement);
      read.insert(read.end(), instances.begin(), instances.end());
    }
    return read;
  }

 private:
  std::unique_ptr<model::ForallCompiler> expander_;
};

void refuse_in_scope(model::ExpressionFactory& f, ReadStatements const& read,
                     model::TypeScope const& scope) {
  for (auto const& entry : scope.actions) {
    model::ActionImpl const& action = *entry.second;
    std::string const clash = first_clash(f, read(action.expressions));
    if (clash.empty()) continue;
    InvalidParameterError error("Action ");
    for (std::string const& part : action.path()) error << part << ".";
    error << action.name() << " assigns " << clash;
    throw error;
  }
  for (auto const& entry : scope.user_types) refuse_in_scope(f, read, *entry.second);
}

}  // namespace

void refuse_same_time_assignments(Environment& env,
                                  std::shared_ptr<model::ProblemInstanceImpl> const& problem) {
  model::ExpressionFactory& f = env.expression_factory;
  ReadStatements const read(problem);
  // Initial values (at the start or at time 0) have a check of their own.
  std::vector<Node*> timed_effects;
  for (Node* statement : read(problem->expressions)) {
    Node* time = timed_target(f, statement).first;
    if (time == nullptr || model::is_initial_value_time(f, time)) continue;
    timed_effects.push_back(statement);
  }
  std::string const clash = first_clash(f, timed_effects);
  if (!clash.empty()) {
    InvalidParameterError error("The timed effects assign ");
    error << clash;
    throw error;
  }
  refuse_in_scope(f, read, *problem);
}

}  // namespace ridaz
