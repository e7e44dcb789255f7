#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

namespace ridaz {

class Environment;
class Node;

namespace model {
class ActionImpl;
class ProblemInstanceImpl;
}  // namespace model

// The rules every planner follows for the initial values of a problem: the
// assignments of its own expressions at the start or at time 0.

// Of two initial values of one fluent application the later one in the
// problem's order stands, as if they were made one after the other. The
// earlier ones, which a planner must skip (or overwrite), are returned.
std::unordered_set<Node*> replaced_initial_values(Environment& env,
                                                  model::ProblemInstanceImpl const& problem);

// A planner's state has a value for every fluent application it reads or
// writes, taken from the initial values: one without an initial value has
// no value to begin with, and no meaning a plan could rely on. Refuses with
// InvalidParameterError, naming the application, a problem whose actions or
// own expressions read or write a ground application for which `has_value`
// is false (the targets of the initial values themselves are not asked).
// An application with parameters (a lifted action) stands for every ground
// application of its fluent.
void refuse_fluents_without_initial_value(Environment& env,
                                          model::ProblemInstanceImpl const& problem,
                                          std::function<bool(Node*)> const& has_value);

// The same question over the problem's own expressions (goals, timed
// effects) and the given actions only, for a planner that can tell the
// actions it may ever apply: the first application without a value met,
// or null.
Node* fluent_without_initial_value(Environment& env, model::ProblemInstanceImpl const& problem,
                                   std::function<bool(Node*)> const& has_value,
                                   std::vector<model::ActionImpl const*> const& actions);

// Throws the refusal above for the application.
[[noreturn]] void refuse_fluent_without_initial_value(Node* reference);

// The fluent applications the problem's initial values assign, as written
// and with their arguments simplified.
std::unordered_set<Node*> initial_value_targets(Environment& env,
                                                model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
