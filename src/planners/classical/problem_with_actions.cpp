/*
 * Rebuilds a problem through the model factory with either its actions or its statements
 * exchanged. The two entry points only assemble the lists that vary, and one helper gathers the
 * rest from the source problem, which is read and never changed.
 */
#include "planners/classical/problem_with_actions.hpp"

#include <utility>

#include "model/model_factory.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz {

namespace {

// Takes the actions and statements as they come, checking neither against the problem. The other
// parts are handed on as the same shared pointers, not clones, so both problems refer to the same
// objects.
std::shared_ptr<model::ProblemInstanceImpl> problem_with(
    model::ModelFactory& mf, model::ProblemInstanceImpl const& problem,
    std::vector<std::shared_ptr<model::ActionImpl>> actions,
    std::vector<Node*> const& expressions) {
  std::vector<std::shared_ptr<model::FluentImpl>> fluents;
  for (auto const& entry : problem.fluents) fluents.push_back(entry.second);
  std::vector<std::shared_ptr<model::ConstantImpl>> constants;
  for (auto const& entry : problem.constants) constants.push_back(entry.second);
  std::vector<std::shared_ptr<model::InstanceImpl>> instances;
  for (auto const& entry : problem.all_instances()) instances.push_back(entry.second);
  std::vector<std::shared_ptr<model::UserTypeImpl>> user_types;
  for (auto const& entry : problem.user_types) user_types.push_back(entry.second);
  std::vector<std::pair<Node*, Node*>> const orderings(problem.labels_orderings().begin(),
                                                       problem.labels_orderings().end());
  return mf.make_problem_instance(std::move(actions), fluents, constants, instances, user_types,
                                  expressions, orderings, {}, problem.interference_rule());
}

}  // namespace

std::shared_ptr<model::ProblemInstanceImpl> problem_with_actions(
    model::ModelFactory& mf, model::ProblemInstanceImpl const& problem,
    std::vector<std::shared_ptr<model::ActionImpl>> const& actions,
    std::vector<Node*> const& extra) {
  // The problem's own statements come first, then the extra ones; an extra that repeats one of
  // them is not filtered out here.
  std::vector<Node*> expressions(problem.expressions.begin(), problem.expressions.end());
  expressions.insert(expressions.end(), extra.begin(), extra.end());
  return problem_with(mf, problem, actions, expressions);
}

std::shared_ptr<model::ProblemInstanceImpl> problem_with_statements(
    model::ModelFactory& mf, model::ProblemInstanceImpl const& problem,
    std::vector<Node*> const& statements) {
  // The problem's own statements are not read here: with a, b and c in the problem and a and c
  // given, b is gone from the result, and an empty list passes on none.
  std::vector<std::shared_ptr<model::ActionImpl>> actions;
  actions.reserve(problem.actions.size());
  for (auto const& entry : problem.actions) actions.push_back(entry.second);
  return problem_with(mf, problem, std::move(actions), statements);
}

}  // namespace ridaz
