#pragma once

#include <string>

namespace ridaz {

class Environment;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// A time in an action that names no anchor (`[3] p`, `[3, 5] p`, `[3] x :=
// 1`) is the time it names, a time of the plan. The search lays an action's
// events out by their offsets from its start, which such a time has none
// of, so the problem is refused as written (InvalidParameterError), naming
// the action and the statement, rather than planned as if it said
// `start + 3`. `planner`: the name the refusal gives.
void refuse_bare_action_times(std::string const& planner, Environment& env,
                              model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
