#pragma once

#include <memory>
#include <unordered_map>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

class FluentImpl;

// Replaces each fluent F whose value is an object by the boolean fluent
// F(args, ut) of the same name, true exactly for the object F(args) holds
// (UserTypeFluentsSubstituter rewrites the expressions). The problem must
// have ground actions without simulated effects and constant fluent
// arguments.
class UserTypeFluentsCompiler : public BasicTransformer {
 public:
  using FluentTable = std::unordered_map<std::shared_ptr<FluentImpl>, std::shared_ptr<FluentImpl>>;

  explicit UserTypeFluentsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~UserTypeFluentsCompiler() override;

  // map_back of a plan gives the source actions (without parameters) and
  // the post-conditions' object values back. The step operations and
  // map_forward of a plan are not supported.
  RIDAZ_TRANSFORMER_OVERRIDES;

  // Result action -> source action.
  ActionTable source_actions;
  // Replacement fluent -> the object-valued fluent it replaces.
  FluentTable source_fluents;

 private:
  class Run;

  Node* map_post_condition_back(Node* post_condition) const;
};

}  // namespace model
}  // namespace ridaz
