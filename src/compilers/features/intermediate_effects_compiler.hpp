#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"
#include "core/numbers.hpp"

namespace ridaz {
namespace model {

class FluentImpl;

// Removes the conditions and effects that an action has at time points
// other than its start and end. Such an action is cut at those points into
// a chain of pieces (A_s, A_e, A_e1, ...) whose expressions all sit at their
// own start, end or over their whole duration. Consecutive pieces are joined
// by a clip action (A_c, ...) of duration 2 * epsilon and three boolean
// chaining fluents (f_s, f_c, f_e, ...), so that the earlier piece ends and
// the later one starts within the same clip. Actions without intermediate
// expressions are copied; the rest of the problem is carried over.
//
// A plan of the result maps back to one step per occurrence of a source
// action: copies and first pieces are recorded in `source_actions` and give
// the step (its start and the source action's full duration); later pieces
// and clips are recorded in `merged_actions` and add only their precedences,
// which go to the step of their own occurrence: the step of the nearest
// earlier first piece of the same action with the same parameters.
class IntermediateEffectsCompiler : public BasicTransformer {
 public:
  IntermediateEffectsCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem,
                              rational epsilon);
  ~IntermediateEffectsCompiler() override;

  // The step operations and map_forward of a plan are not supported.
  RIDAZ_TRANSFORMER_OVERRIDES;

  // A fluent name not handed out yet: "f_" and the suffix, or the fluent's
  // own name when there is no suffix, followed on a clash by the first free
  // number from `fluent_counter` on. The reference stays valid as long as
  // the compiler.
  const std::string& get_fluent_fresh_name(const std::shared_ptr<FluentImpl>& fluent,
                                           const char* suffix);
  // The same for actions: the action's name, with "_" and the suffix.
  const std::string& get_action_fresh_name(const std::shared_ptr<ActionImpl>& action,
                                           const char* suffix);

  rational epsilon;
  int fluent_counter = 1;
  int action_counter = 1;
  std::unordered_set<std::string> used_fluent_names;
  std::unordered_set<std::string> used_action_names;
  ActionTable source_actions;
  ActionTable merged_actions;
  std::unordered_set<std::shared_ptr<FluentImpl>> generated_fluents;

 private:
  class Run;
  class PlanMapping;
};

}  // namespace model
}  // namespace ridaz
