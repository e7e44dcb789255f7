/*
 * Recognises assignments in expressions and turns them into effect records. find_timed_assignment
 * does the matching without building a record; get_effect calls it and adds the fluent, value,
 * arguments and action. is_effect_statement works separately: it searches a whole statement tree
 * instead of matching only its top.
 */
#include "compilers/grounding/effect.hpp"

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/fluent.hpp"

namespace ridaz {

TimedAssignment find_timed_assignment(model::ExpressionFactory& f, Node* e) {
  Node* time;
  Node* assignment;
  // The body is tested before the interval: an increase over an interval
  // with two bounds is simply no assignment, not a malformed one.
  if (f.is_temporal_expression(e)) {
    Node* interval = e->child(0);
    Node* body = e->child(1);
    if (!f.is_assign(body) || f.is_duration_anchor(body->child(0))) return {nullptr, nullptr};
    if (!f.is_point_interval(interval)) {
      throw InternalError("Found an effect over a non-punctual interval");
    }
    time = interval->child(0);
    assignment = body;
  } else {
    if (!f.is_assign(e) || f.is_duration_anchor(e->child(0))) return {nullptr, nullptr};
    time = f.make_start_anchor();
    assignment = e;
  }
  // Tested last, so expressions that assign nothing have already returned the null pair and only
  // an actual assignment can throw here.
  if (!f.is_fluent_reference(assignment->child(0))) {
    InternalError error("Found an unknown effect kind: ");
    error << print_expression{e};
    throw error;
  }
  return {time, assignment};
}

std::shared_ptr<Effect> get_effect(model::ExpressionFactory& f, Node* e,
                                   std::shared_ptr<model::ActionImpl> action) {
  const TimedAssignment found = find_timed_assignment(f, e);
  if (found.assignment == nullptr) return nullptr;
  Node* target = found.assignment->child(0);
  // For f(a, b) := 3 the record holds the fluent f, the value 3 and a copy of the arguments {a,
  // b}.
  return std::make_shared<Effect>(Effect{found.time, f.get_fluent_from_reference(target),
                                         found.assignment->child(1), std::move(action),
                                         target->children().to_vector(), std::string()});
}

bool is_effect_statement(model::ExpressionFactory& factory, Node* statement) {
  std::vector<Node*> stack{statement};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (factory.is_assign(n)) return !factory.is_duration_anchor(n->child(0));
    // Children go on left to right and come off the back, which is what makes the last operand
    // decide first.
    for (Node* child : n->children()) stack.push_back(child);
  }
  return false;
}

}  // namespace ridaz
