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

class ExpressionFactory;

// The conjunction of the members of a post-condition that `keep` accepts,
// in their order; an empty conjunction when none is kept. A post-condition
// that is not a conjunction (only hand-made plans carry one) counts as its
// one member.
Node* filter_post_condition(ExpressionFactory& f, Node* post_condition,
                            const std::function<bool(Node*)>& keep);

}  // namespace model
}  // namespace ridaz
