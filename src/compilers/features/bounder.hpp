#pragma once

#include <memory>
#include <set>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

// Declares in a flat problem every object of a second, bounding problem.
// An object is active when the source problem has one of its name. Each
// user type T gets the boolean constant "_is_active_T" over its objects;
// every action parameter of a user type must be active at the action's
// start, and every ground fluent with an inactive argument gets a fixed
// value at the start, so that plans of the result use active objects only.
class Bounder : public BasicTransformer {
 public:
  Bounder(const std::shared_ptr<ProblemInstanceImpl>& problem,
          std::shared_ptr<ProblemInstanceImpl> bounding);
  ~Bounder() override;

  // map_back of a plan gives the source actions and drops the
  // post-condition members about fluents of inactive objects. The step
  // operations and map_forward of a plan are not supported.
  RIDAZ_TRANSFORMER_OVERRIDES;

  std::shared_ptr<ProblemInstanceImpl> bounding_problem;
  // Result action -> the source action it was made from.
  ActionTable action_map;
  std::set<std::shared_ptr<InstanceImpl>> inactive_instances;

 private:
  class Run;

  Node* map_post_condition_back(Node* post_condition) const;
};

}  // namespace model
}  // namespace ridaz
