#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

// Turns the state-dependent arguments of the actions of a flat problem into
// parameters: where an action applies a fluent or a constant to a fluent
// application (f(g(x))), and wherever the value of a boolean assignment
// reads a fluent, that fluent application becomes a new parameter "_p<n>"
// of its value type, tied to it by an equality at the same time anchor. A
// later grounding then enumerates the parameter instead of facing an
// argument that depends on the state.
class FreeVarParamsCompiler : public BasicTransformer {
 public:
  using ActionTable = model::ActionTable;

  explicit FreeVarParamsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~FreeVarParamsCompiler() override;

  // map_back of a step gives the source action with the values of its own
  // parameters only. map_forward of a plan gives each step the rewritten
  // action with the same values and duration, as long as nothing was lifted
  // from it: the added parameters would need the fluents' values at the
  // step's time, so a step of a lifted action raises InternalError. The
  // step form of map_forward raises InternalError "Not supported!".
  RIDAZ_TRANSFORMER_OVERRIDES;

  // Action of the result -> its source action (itself when nothing was
  // lifted from it).
  ActionTable new_to_input_action;
};

}  // namespace model
}  // namespace ridaz
