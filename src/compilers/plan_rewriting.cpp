/*
 * Adapts a compiler's separate step and post-condition mappings to the single image mapping that
 * the shared plan traversal takes, and provides a filter from which such a post-condition mapping
 * can be built.
 */
#include "compilers/plan_rewriting.hpp"

#include <vector>

#include "compilers/step_image.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

std::shared_ptr<Plan> rewrite_plan(const std::shared_ptr<Plan>& plan,
                                   const BasicTransformer::StepMapping& map_step,
                                   const PostConditionMapping& map_post_condition,
                                   const std::string& unknown_kind_message) {
  return map_plan_steps(plan, image_mapping(map_step, map_post_condition), unknown_kind_message);
}

Node* filter_post_condition(ExpressionFactory& f, Node* post_condition,
                            const std::function<bool(Node*)>& keep) {
  std::vector<Node*> kept;
  // Only the top level is split: a conjunction nested inside a member reaches `keep` whole.
  if (!f.is_and(post_condition)) {
    if (keep(post_condition)) kept.push_back(post_condition);
  } else {
    for (Node* member : post_condition->children()) {
      if (keep(member)) kept.push_back(member);
    }
  }
  return f.make_and(kept);
}

}  // namespace model
}  // namespace ridaz
