#pragma once

#include <functional>
#include <unordered_set>

namespace ridaz {

class Environment;
class Node;

namespace model {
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
// application of its fluent. Without `with_actions` only the problem's own
// expressions (goals, timed effects) are looked at: FTP's grounding drops
// the actions that read a value never given and never written, which real
// domains with a function left undefined for some arguments rely on.
void refuse_fluents_without_initial_value(Environment& env,
                                          model::ProblemInstanceImpl const& problem,
                                          std::function<bool(Node*)> const& has_value,
                                          bool with_actions = true);

// The fluent applications the problem's initial values assign, as written
// and with their arguments simplified.
std::unordered_set<Node*> initial_value_targets(Environment& env,
                                                model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
