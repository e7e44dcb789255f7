#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"
#include "compilers/grounding/finite_domains.hpp"

namespace ridaz {
namespace model {

// Replaces every universal quantifier that stands at the top of an
// expression of a flat problem, alone or directly under an interval, by its
// instances: one copy of each quantified body per combination of values of
// the quantified variables. Quantifiers deeper in an expression stay.
class ForallCompiler : public BasicTransformer {
 public:
  using ActionTable = model::ActionTable;

  explicit ForallCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~ForallCompiler() override;

  // Step mapping is not offered: map_back and map_forward of a step raise
  // InternalError "Not implemented yet!".
  RIDAZ_TRANSFORMER_OVERRIDES;

  // The expressions that stand for `e` in the result: its instances when it
  // is a top-level quantifier (none for an empty domain), else `e` alone.
  std::vector<Node*> expand_forall(Node* e);

  // Action of the result -> the source action it was made from, and back.
  ActionTable new_to_input_action;
  ActionTable input_to_new_action;

 private:
  // The domains of the source problem, made at the first quantifier: the
  // instance lists of each user type are then gathered once for all the
  // quantifiers of the problem.
  std::unique_ptr<FiniteDomains> domains_;
};

}  // namespace model
}  // namespace ridaz
