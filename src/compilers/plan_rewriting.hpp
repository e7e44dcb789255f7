#pragma once

#include <functional>
#include <memory>
#include <string>

#include "compilers/basic_transformer.hpp"

namespace ridaz {
namespace model {

// A compiler's image of a step's post-condition (called only for one that
// is set).
using PostConditionMapping = std::function<Node*(Node*)>;

// The plan mapping of BasicTransformer for compilers that also rewrite the
// post-conditions of the steps: a new plan of the same kind on the plan's
// environment, each step replaced by `map_step`'s image (called first) with
// its post-condition mapped, delays, start times, durations, precedences and
// the order of simultaneous steps kept. Any other kind of plan, or none,
// raises InternalError with `unknown_kind_message`.
std::shared_ptr<Plan> rewrite_plan(const std::shared_ptr<Plan>& plan,
                                   const BasicTransformer::StepMapping& map_step,
                                   const PostConditionMapping& map_post_condition,
                                   const std::string& unknown_kind_message);

}  // namespace model
}  // namespace ridaz
