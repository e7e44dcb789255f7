/*
 * Tells which statements of a problem give fluents their initial values, and finds a fluent
 * application that lacks one. initial_assignment() picks out the assignments made at an initial
 * time; the three walks over the problem's expressions all rest on it, so they agree on what
 * counts as an initial value. Whether an application has a value is asked of the caller's
 * has_value, not worked out here.
 */
#include "planners/classical/initial_values.hpp"

#include <unordered_map>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

namespace {

// The assignment node of an initial value, or null.
Node* initial_assignment(model::ExpressionFactory& f, Node* statement) {
  TimedAssignment const found = find_timed_assignment(f, statement);
  if (found.assignment == nullptr) return nullptr;
  if (!model::is_initial_value_time(f, found.time)) return nullptr;
  return found.assignment;
}

// An application without arguments is ground. One with a nested fluent or any other compound
// argument is not, even when it holds no parameter, because the application it stands for is not
// fixed by its text.
bool is_ground_reference(model::ExpressionFactory& f, Node* reference) {
  for (Node* argument : reference->children()) {
    if (!f.is_constant(argument) && !f.is_instance_reference(argument)) return false;
  }
  return true;
}

}  // namespace

std::unordered_set<Node*> replaced_initial_values(Environment& env,
                                                  model::ProblemInstanceImpl const& problem) {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplify(env);
  std::unordered_map<Node*, Node*> latest;  // application -> its last initial value so far
  std::unordered_set<Node*> replaced;
  for (Node* statement : problem.expressions) {
    Node* assignment = initial_assignment(f, statement);
    if (assignment == nullptr) continue;
    // The simplified target is the key, so that two spellings of one application, such as f(1 + 1)
    // and f(2), meet in the same entry.
    auto const inserted = latest.emplace(simplify(assignment->child(0)), statement);
    if (inserted.second) continue;
    // The set holds whole statements, not their assignment nodes. For s1, s2 and s3 on one target,
    // s2 pushes out s1 and s3 pushes out s2, which leaves s3 standing.
    replaced.insert(inserted.first->second);
    inserted.first->second = statement;
  }
  return replaced;
}

std::unordered_set<Node*> initial_value_targets(Environment& env,
                                                model::ProblemInstanceImpl const& problem) {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionSimplifier simplify(env);
  std::unordered_set<Node*> targets;
  for (Node* statement : problem.expressions) {
    Node* assignment = initial_assignment(f, statement);
    if (assignment == nullptr) continue;
    targets.insert(assignment->child(0));
    targets.insert(simplify(assignment->child(0)));
  }
  return targets;
}

Node* fluent_without_initial_value(Environment& env, model::ProblemInstanceImpl const& problem,
                                   std::function<bool(Node*)> const& has_value,
                                   std::vector<model::ActionImpl const*> const& actions) {
  model::ExpressionFactory& f = env.expression_factory;
  // Ground problems hold millions of nodes, shared between statements: each
  // is looked at once, marked by its dense id.
  std::vector<char> seen(f.nodes().size(), 0);
  std::vector<Node*> stack;
  std::unordered_set<void const*> lifted;  // fluents read or written with parameters
  auto visit = [&](Node* root) -> Node* {
    stack.push_back(root);
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // A node made after `seen` was sized has an id past its end. It cannot be marked and is
      // walked again whenever it is met, which costs time but does not change the answer.
      if (n->id < seen.size()) {
        if (seen[n->id]) continue;
        seen[n->id] = 1;
      }
      if (f.is_fluent_reference(n)) {
        if (!is_ground_reference(f, n)) {
          // The payload identifies the fluent whatever its arguments. The walk still goes on into
          // the arguments, where ground applications may be nested.
          lifted.insert(n->payload);
        } else if (!has_value(n)) {
          stack.clear();
          return n;
        }
      }
      for (Node* child : n->children()) stack.push_back(child);
    }
    return nullptr;
  };
  for (Node* statement : problem.expressions) {
    Node* assignment = initial_assignment(f, statement);
    if (assignment == nullptr) {
      if (Node* missing = visit(statement)) return missing;
      continue;
    }
    // The target is where the value comes from; its arguments and the value
    // are read.
    for (Node* argument : assignment->child(0)->children()) {
      if (Node* missing = visit(argument)) return missing;
    }
    if (Node* missing = visit(assignment->child(1))) return missing;
  }
  for (model::ActionImpl const* action : actions) {
    for (Node* e : action->expressions) {
      if (Node* missing = visit(e)) return missing;
    }
  }
  // Listing the ground fluents is left to the end, and is needed only if some application was
  // lifted. If at(r) was met with a parameter r, then at(r1) and at(r2) are both asked for a value
  // here.
  if (lifted.empty()) return nullptr;
  for (Node* reference : const_cast<model::ProblemInstanceImpl&>(problem).all_ground_fluents(false)) {
    if (lifted.count(reference->payload) != 0 && !has_value(reference)) return reference;
  }
  return nullptr;
}

void refuse_fluent_without_initial_value(Node* reference) {
  InvalidParameterError error("Fluent ");
  error << print_expression{reference}
        << " has no initial value; the planners need one for every fluent they read or write";
  throw error;
}

}  // namespace ridaz
