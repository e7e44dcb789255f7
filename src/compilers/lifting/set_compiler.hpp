#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

class FluentImpl;

// Replaces set-valued fluents and constants by boolean element fluents and
// constants of the same name with one more parameter, the element (last for
// a fluent, "_st"; first for a constant, "st"), and rewrites every set
// operation into boolean formulas over them. Mapping a plan back turns the
// element atoms of the steps' post-conditions into set values again.
class SetCompiler : public BasicTransformer {
 public:
  using ActionTable = model::ActionTable;
  using FluentTable = std::unordered_map<std::shared_ptr<FluentImpl>, std::shared_ptr<FluentImpl>>;

  explicit SetCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~SetCompiler() override;

  // map_forward of a step gives one candidate: the compiled action of
  // `action`, or an empty action when `action` was not compiled here.
  RIDAZ_TRANSFORMER_OVERRIDES;

  ActionTable new_to_input_action;
  ActionTable input_to_new_action;
  // Element fluent -> the set fluent it stands for.
  FluentTable new_to_input_fluent;

 private:
  class Run;

  const std::shared_ptr<ActionImpl>& input_action(const std::shared_ptr<ActionImpl>& action) const;
  // Element atoms that are true become set values of their set fluents;
  // false ones are dropped; other members stay.
  Node* map_post_condition_back(Node* post_condition) const;
};

}  // namespace model
}  // namespace ridaz
