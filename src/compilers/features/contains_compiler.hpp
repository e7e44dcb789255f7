#pragma once

#include <memory>
#include <unordered_set>

#include "compilers/basic_transformer.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// Removes the problem's contains statements ([a, b] contains e: at some
// moment between a and b, e holds). Statement N becomes two boolean fluents,
// "__contains_active_N" (true from a until b) and "__contains_goal_N", an
// action "__contains_action_N" of duration 1 that may start only while the
// first is true, the second false and e holds, and sets the second, and the
// goal that the second is true at the end. Intervals bounded by a label and
// the label orderings are rewritten onto the goal fluents.
class ContainsCompiler : public BasicTransformer {
 public:
  explicit ContainsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~ContainsCompiler() override;

  // map_back of a plan drops the steps of the generated actions, with the
  // precedences through them, and the post-condition members about the
  // generated fluents. The step operations are not implemented. map_forward
  // of a plan keeps its steps, whose actions the result shares, and refuses
  // with InternalError when statements were compiled, since the plan has no
  // steps for their actions. do_computation refuses, with
  // InternalError, a contains over a point interval and a label reference
  // or label ordering that names no contains statement.
  RIDAZ_TRANSFORMER_OVERRIDES;

  std::unordered_set<std::shared_ptr<ActionImpl>> generated_actions;
  // The argument-less references of the generated fluents.
  std::unordered_set<Node*> generated_fluent_refs;
  // The generated actions of the windows open at their left end. Such a
  // window is met only after what happens at that end: where the end is the
  // problem's start, whose flag is an initial value rather than an effect a
  // planner orders the action after, the planner keeps the action off the
  // start itself.
  std::unordered_set<std::shared_ptr<ActionImpl>> left_open_actions;

 private:
  class Run;

  Node* map_post_condition_back(Node* post_condition) const;
};

}  // namespace model
}  // namespace ridaz
