#include "compilers/grounding/static_facts.hpp"

#include <unordered_set>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/node_verdicts.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz {
namespace model {

namespace {

// The fluents some statement assigns, by any kind of assignment.
void note_assigned(ExpressionFactory& f, Node* statement,
                   std::unordered_set<const FluentImpl*>& assigned) {
  std::vector<Node*> pending{statement};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if ((f.is_assign(n) || f.is_increase(n) || f.is_decrease(n) || f.is_in_assign(n)) &&
        f.is_fluent_reference(n->child(0))) {
      assigned.insert(f.get_fluent_from_reference(n->child(0)).get());
    }
    for (Node* child : n->children()) pending.push_back(child);
  }
}

// The assignment of a start value: `f(args) := v` bare, or timed at the
// start or at time 0; null for any other statement.
Node* start_assignment(ExpressionFactory& f, Node* statement) {
  Node* assignment = statement;
  if (f.is_temporal_expression(statement)) {
    Node* interval = statement->child(0);
    if (!f.is_point_interval(interval)) return nullptr;
    Node* time = interval->child(0);
    if (!is_initial_value_time(f, time)) return nullptr;
    assignment = statement->child(1);
  }
  if (!f.is_assign(assignment) || !f.is_fluent_reference(assignment->child(0))) return nullptr;
  return assignment;
}

// The start values of the problem's statements whose application
// `is_assigned` does not hold assigned, after every other statement went to
// `note_later`; of two start values of one application the later one stands.
template <typename NoteLater, typename IsAssigned>
void take_start_values(ExpressionFactory& f, const ProblemInstanceImpl& problem,
                       NoteLater note_later, IsAssigned is_assigned,
                       std::unordered_map<Node*, Node*>& values) {
  std::vector<Node*> starts;
  for (Node* statement : problem.expressions) {
    Node* assignment = start_assignment(f, statement);
    if (assignment == nullptr) {
      note_later(statement);
    } else {
      starts.push_back(assignment);
    }
  }
  for (Node* assignment : starts) {
    Node* target = assignment->child(0);
    if (!is_assigned(target)) values[target] = assignment->child(1);
  }
}

// Calls `visit` with the left side of every assignment, increase and
// decrease in `statement`, at any depth. Called for every statement of every
// ground action, which is a small tree: the pending nodes stay on the frame,
// and spill over to the heap only past that room, in the same last-in
// first-out order (so the targets come in the same order). A leaf is no
// assignment and holds none: it is not pushed at all, which leaves the order
// of the others.
template <typename Visit>
void for_each_assigned(ExpressionFactory& f, Node* statement, const Visit& visit) {
  constexpr std::size_t kOnFrame = 64;
  Node* on_frame[kOnFrame];
  std::size_t top = 0;
  std::vector<Node*> spilled;
  auto push = [&](Node* n) {
    if (top < kOnFrame && spilled.empty()) {
      on_frame[top++] = n;
    } else {
      spilled.push_back(n);
    }
  };
  push(statement);
  while (top > 0 || !spilled.empty()) {
    Node* n;
    if (!spilled.empty()) {
      n = spilled.back();
      spilled.pop_back();
    } else {
      n = on_frame[--top];
    }
    if (f.is_assign(n) || f.is_increase(n) || f.is_decrease(n) || f.is_in_assign(n)) {
      visit(n->child(0));
    }
    for (Node* child : n->children()) {
      if (child->num_children != 0) push(child);
    }
  }
}

}  // namespace

StaticFacts::StaticFacts(ExpressionFactory& factory, const ProblemInstanceImpl& problem,
                         Conditions which)
    : f_(factory),
      which_(which),
      true_(factory.make_boolean_constant(true)),
      false_(factory.make_boolean_constant(false)) {
  std::unordered_set<const FluentImpl*> assigned;
  for (const auto& entry : problem.actions) {
    for (Node* statement : entry.second->expressions) note_assigned(f_, statement, assigned);
    for (const auto& effect : entry.second->simulated_effects()) {
      for (Node* reference : effect->fluents) {
        if (f_.is_fluent_reference(reference)) {
          assigned.insert(f_.get_fluent_from_reference(reference).get());
        }
      }
    }
  }
  take_start_values(
      f_, problem, [&](Node* statement) { note_assigned(f_, statement, assigned); },
      [&](Node* target) {
        return assigned.count(f_.get_fluent_from_reference(target).get()) != 0;
      },
      start_values_);
}

StaticFacts::StaticFacts(ExpressionFactory& factory, const ProblemInstanceImpl& problem,
                         Conditions which, const std::unordered_set<Node*>& assigned)
    : f_(factory),
      which_(which),
      true_(factory.make_boolean_constant(true)),
      false_(factory.make_boolean_constant(false)) {
  std::unordered_set<Node*> later;
  take_start_values(
      f_, problem, [&](Node* statement) { collect_assigned(f_, statement, later); },
      [&](Node* target) { return assigned.count(target) != 0 || later.count(target) != 0; },
      start_values_);
}

void StaticFacts::collect_assigned(ExpressionFactory& f, Node* statement,
                                   std::unordered_set<Node*>& targets) {
  for_each_assigned(f, statement, [&targets](Node* target) { targets.insert(target); });
}

void StaticFacts::collect_assigned(ExpressionFactory& f, Node* statement,
                                   std::vector<Node*>& targets) {
  for_each_assigned(f, statement, [&targets](Node* target) { targets.push_back(target); });
}

AssignedFluents StaticFacts::assigned_fluents(ExpressionFactory& f,
                                              const ProblemInstanceImpl& problem) {
  AssignedFluents assigned;
  auto note_target = [&](Node* target) {
    if (!f.is_fluent_reference(target)) return;
    bool ground = true;
    for (Node* argument : target->children()) {
      ground = ground && (f.is_constant(argument) || f.is_instance_reference(argument));
    }
    if (ground) {
      assigned.references.insert(target);
    } else {
      assigned.fluents.insert(f.get_fluent_from_reference(target).get());
    }
  };
  std::vector<Node*> targets;
  // Ground actions share most statements: one noted already adds nothing.
  NodeVerdicts noted;
  auto note = [&](Node* statement) {
    if (noted.get(statement) != 0) return;
    noted.set(statement, 1);
    targets.clear();
    collect_assigned(f, statement, targets);
    for (Node* target : targets) note_target(target);
  };
  for (const auto& entry : problem.actions) {
    for (Node* statement : entry.second->expressions) note(statement);
    for (const auto& effect : entry.second->simulated_effects()) {
      assigned.simulated = true;
      for (Node* reference : effect->fluents) note_target(reference);
    }
  }
  for (Node* statement : problem.expressions) {
    const TimedAssignment found = find_timed_assignment(f, statement);
    const bool initial_value =
        found.assignment != nullptr && is_initial_value_time(f, found.time);
    if (!initial_value) note(statement);
  }
  return assigned;
}

bool StaticFacts::counted(Node* interval) const {
  if (which_ == Conditions::ANY) return true;
  const bool from_start = f_.is_point_interval(interval) || f_.is_closed_interval(interval) ||
                          f_.is_right_open_interval(interval);
  return from_start && is_start_point(f_, interval->child(0));
}

bool StaticFacts::contradicts(Node* literal) const {
  const bool negated = f_.is_not(literal);
  auto found = start_values_.find(negated ? literal->child(0) : literal);
  if (found == start_values_.end()) return false;
  return found->second == (negated ? true_ : false_);
}

// The effect test walks the statement with a stack of its own: it comes
// last, as few statements have a contradicting literal at all.
bool StaticFacts::denies(Node* statement) const {
  if (start_values_.empty() || !f_.is_temporal_expression(statement)) return false;
  if (!counted(statement->child(0))) return false;
  Node* body = statement->child(1);
  bool contradicting = false;
  if (!f_.is_and(body)) {
    contradicting = contradicts(body);
  } else {
    for (Node* literal : body->children()) {
      if (contradicts(literal)) {
        contradicting = true;
        break;
      }
    }
  }
  return contradicting && !is_effect_statement(f_, statement);
}

}  // namespace model
}  // namespace ridaz
