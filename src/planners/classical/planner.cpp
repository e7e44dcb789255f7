/*
 * Keeps the current problem and the chain of compilers in step: each compiler applied replaces the
 * problem, and a plan found for the last one walks the chain backwards.
 */
#include "planners/classical/planner.hpp"

#include <utility>

#include "compilers/basic_transformer.hpp"
#include "model/objects/problem_instance.hpp"
#include "plans/plan.hpp"

namespace ridaz {

Planner::Planner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem) noexcept
    : EnvObject(env), problem(std::move(problem)) {}

Planner::~Planner() {
  // The loop fixes the order of release, which clear() alone would leave to the library.
  for (auto& transformer : transformers) transformer.reset();
  transformers.clear();
  problem.reset();
}

void Planner::apply_transformer(std::shared_ptr<model::BasicTransformer> const& transformer) {
  if (!transformer->result_problem) transformer->do_computation();
  // Growing the list first lets a failed allocation throw before the problem is replaced; the
  // push_back below then needs no memory.
  transformers.reserve(transformers.size() + 1);
  problem = transformer->result_problem;
  transformers.push_back(transformer);
}

std::shared_ptr<Plan> Planner::map_back(std::shared_ptr<Plan> plan) const {
  for (auto it = transformers.rbegin(); it != transformers.rend(); ++it) {
    plan = (*it)->map_back(plan);
  }
  return plan;
}

}  // namespace ridaz
