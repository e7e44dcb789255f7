#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ridaz {

class Node;

namespace model {
class ActionImpl;
class ExpressionFactory;
class FluentImpl;
}  // namespace model

// One assignment of an action body (or of a problem): when it happens, the
// fluent application it assigns and the value. Nodes are not owned.
struct Effect {
  Node* time;
  std::shared_ptr<model::FluentImpl> fluent;
  Node* value;
  std::shared_ptr<model::ActionImpl> action;  // may be empty
  std::vector<Node*> arguments;               // of the assigned application
  std::string tag;                            // always made empty
};

// The assignment an expression performs at one time point, without the
// record: `assignment` is the `:=` node (its child 0 is the assigned fluent
// application), null when the expression assigns nothing.
struct TimedAssignment {
  Node* time;
  Node* assignment;
};

// Shared by get_effect and by callers that only need the assigned
// application (the grounder tests every expression of every combination, so
// it must not allocate a record each time). Same tests and errors as
// get_effect.
TimedAssignment find_timed_assignment(model::ExpressionFactory& factory, Node* expression);

// The effect record of an assignment `f(args) := v`, bare (timed at the start
// anchor) or inside a temporal expression over a point interval (timed at the
// point); empty for any other expression, increase, decrease and assignments
// to the duration included. InternalError for an assignment over an interval
// that is not a point, and for a target that is not a fluent application.
std::shared_ptr<Effect> get_effect(model::ExpressionFactory& factory, Node* expression,
                                   std::shared_ptr<model::ActionImpl> action);

// Whether a statement is an effect rather than a condition or a duration
// constraint: the first assignment met depth first (last operand first)
// decides, and it must set something other than the duration.
bool is_effect_statement(model::ExpressionFactory& factory, Node* statement);

}  // namespace ridaz
