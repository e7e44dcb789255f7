#pragma once

#include <memory>
#include <vector>

namespace ridaz {

class Node;

namespace model {
class ActionImpl;
class ModelFactory;
class ProblemInstanceImpl;
}  // namespace model

// The problem with only the given actions and with `extra` statements
// beside its own; fluents, constants, instances, user types, orderings and
// the interference rule are shared. A planner narrows its own compiled
// problem this way: the actions kept are the very same objects, so its
// plans map back through its compilers as before.
std::shared_ptr<model::ProblemInstanceImpl> problem_with_actions(
    model::ModelFactory& mf, model::ProblemInstanceImpl const& problem,
    std::vector<std::shared_ptr<model::ActionImpl>> const& actions,
    std::vector<Node*> const& extra = {});

// The problem with its own actions and only the given statements in place
// of its own; the rest is shared as above. A plan of the problem is a plan
// of this one, for a validator to judge against fewer conditions.
std::shared_ptr<model::ProblemInstanceImpl> problem_with_statements(
    model::ModelFactory& mf, model::ProblemInstanceImpl const& problem,
    std::vector<Node*> const& statements);

}  // namespace ridaz
