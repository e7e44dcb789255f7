#pragma once

// What the searches of ZOvezud, IW and FTP do not model, refused by each in
// the same words and in the user's terms before a compiler or a walker deep
// inside the search trips over it with a text about itself: effects that
// increase or decrease a number, metrics to optimise, and (ZOvezud and IW)
// durations given by conditions at a time point. The SMT planner refuses
// increments in the same words; metrics it optimises.

#include <string>

#include "model/expressions/node.hpp"

namespace ridaz {

class Environment;

namespace model {
class ActionImpl;
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

// Whether the statement, bare or timed, increases or decreases a fluent.
bool is_increment(model::ExpressionFactory& f, Node* statement);

// InternalError "Increase and decrease effects are not supported: in action
// <name> effect <statement>".
[[noreturn]] void refuse_increment(model::ActionImpl const& action, Node* statement);
// The same for a statement of the problem itself (an initial or timed one).
[[noreturn]] void refuse_problem_increment(Node* statement);

// Refuses the first increment of the problem as the user wrote it: among
// its own statements first, then in its actions in name order, then in
// those of its user types; a quantified block is searched through. A
// problem with processes is left to the planners' refusal of those. Checked
// before any compiler, the action and the effect are named as written.
void refuse_increments(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem);

// Refuses a problem with a metric, naming the planner and the problem's
// first metric: InternalError "<planner> does not support metrics: the
// problem asks to minimize the makespan". The searches find a plan, not a
// best one, so a plan they returned would not answer what was asked.
void refuse_metrics(std::string const& planner, model::ProblemInstanceImpl const& problem);

// Refuses the first action, as the user wrote it (actions in name order,
// then those of its user types), that constrains its duration at a time
// point ([start] duration >= 1): InvalidParameterError "<planner> does not
// support durations given by conditions: action wait: its duration is given
// only by a condition ([start] (duration >= 1)); ...". The instantaneous
// view of ZOvezud and IW takes an action's duration from its untimed
// duration constraints alone, so such an action has no duration it could
// schedule. Checked before any compiler, whatever the heuristic and whether
// or not the action could be part of a plan.
void refuse_durations_given_by_conditions(std::string const& planner, model::ExpressionFactory& f,
                                          model::ProblemInstanceImpl const& problem);

// Refuses the first action, as the user wrote it (as above), with a time
// point that names no anchor ([3] p, [3, 5] p, [3] x := 1, [3, 4] contains
// p inside an action, written at its top or inside a quantified block):
// InvalidParameterError "<planner> does not support a bare time in an
// action: action a0, [3] p: 3 is a time of the plan, not a time after the
// action's start" (an action of a user type is named with its path, T.a0).
// Such a time is the time it names, which a step of the one-step view has no
// place for; the searches honour it only through the replay of their plans,
// and refuse it so when no plan passes. FTP, which lays an action's events
// out by their offsets from its start, refuses it always.
void refuse_bare_times_in_actions(std::string const& planner, Environment& env,
                                  model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
