#include "compilers/plan_rewriting.hpp"

#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

std::shared_ptr<Plan> rewrite_plan(const std::shared_ptr<Plan>& plan,
                                   const BasicTransformer::StepMapping& map_step,
                                   const PostConditionMapping& map_post_condition,
                                   const std::string& unknown_kind_message) {
  return map_plan_steps(plan, image_mapping(map_step, map_post_condition), unknown_kind_message);
}

}  // namespace model
}  // namespace ridaz
