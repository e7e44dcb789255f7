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

// The first fluent application without a value (`has_value` false) that
// the problem's own expressions (goals, timed effects) or the given actions
// read or write, or null; the targets of the initial values themselves are
// not asked. An application with parameters (a lifted action) stands for
// every ground application of its fluent. What the planners make of one is
// UnvaluedFluents' to tell: this is its first, cheap look.
Node* fluent_without_initial_value(Environment& env, model::ProblemInstanceImpl const& problem,
                                   std::function<bool(Node*)> const& has_value,
                                   std::vector<model::ActionImpl const*> const& actions);

// Refuses the application with InvalidParameterError: it has no initial
// value, and a plan could rely on none.
[[noreturn]] void refuse_fluent_without_initial_value(Node* reference);

// The fluent applications the problem's initial values assign, as written
// and with their arguments simplified.
std::unordered_set<Node*> initial_value_targets(Environment& env,
                                                model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
