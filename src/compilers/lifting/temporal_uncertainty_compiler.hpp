#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"

namespace ridaz {
namespace model {

class FluentImpl;

// Makes the temporally uncertain actions of a flat problem (duration :in
// [l, u] with two different bounds) controllable. Such an action gets the
// fixed duration u; each fluent it assigns at a time defined from its end
// gets a "sigma" copy, which receives the assignment at the early end
// start + l and must keep the value until the late end, where the fluent
// itself is assigned. Every other expression of the problem is replaced by
// its variants over the fluents and their sigma copies: conditions are
// required of both, effects write both.
class TemporalUncertaintyCompiler : public BasicTransformer {
 public:
  using ActionTable = model::ActionTable;
  // Compiled action -> (input action, whether it was temporally uncertain).
  using ActionOriginTable =
      std::unordered_map<std::shared_ptr<ActionImpl>, std::pair<std::shared_ptr<ActionImpl>, bool>>;
  using FluentTable = std::unordered_map<std::shared_ptr<FluentImpl>, std::shared_ptr<FluentImpl>>;

  explicit TemporalUncertaintyCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~TemporalUncertaintyCompiler() override;

  // map_forward of a step gives one candidate: the compiled action of
  // `action`, or an empty action when `action` is not an input action.
  RIDAZ_TRANSFORMER_OVERRIDES;

  // A fluent name not used so far: the fluent's name (with "_sigma" when
  // `sigma`), or that name followed by the first free number counting from
  // `name_counter`. The name is reserved; the reference stays valid as long
  // as the compiler.
  const std::string& get_fluent_fresh_name(const std::shared_ptr<FluentImpl>& fluent, bool sigma);

  int name_counter = 1;
  std::unordered_set<std::string> used_names;
  FluentTable fluent_to_sigma;
  ActionTable input_to_new_action;
  ActionOriginTable new_to_input_action;
  std::unordered_set<std::shared_ptr<FluentImpl>> sigma_fluents;

 private:
  class Run;

  const std::pair<std::shared_ptr<ActionImpl>, bool>& origin_of(
      const std::shared_ptr<ActionImpl>& action) const;
  // The step's post-condition without its members about sigma fluents.
  Node* map_post_condition_back(Node* post_condition) const;
};

}  // namespace model
}  // namespace ridaz
