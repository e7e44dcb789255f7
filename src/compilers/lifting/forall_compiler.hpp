#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/step_image.hpp"
#include "compilers/grounding/finite_domains.hpp"

namespace ridaz {
namespace model {

// Replaces every universal quantifier of a flat problem by its instances:
// one copy of each quantified body per combination of values of the
// quantified variables. A quantified block of statements (at the top of an
// expression, directly under an interval, or inside another such block,
// however deep) gives its statements, each under the interval above it; a
// quantifier inside a condition (`p or forall (T x) { q(x); }`) gives the
// conjunction of its instances. What the later stages see is what the user
// would have written with every block spelt out by hand.
class ForallCompiler : public BasicTransformer {
 public:
  using ActionTable = model::ActionTable;

  explicit ForallCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~ForallCompiler() override;

  // Step mapping is not offered: map_back and map_forward of a step raise
  // InternalError "Not implemented yet!".
  RIDAZ_TRANSFORMER_OVERRIDES;

  // The expressions that stand for `e` in the result: its instances when it
  // is a quantified block (none for an empty domain), else `e` alone; in
  // either, every quantifier inside a condition made a conjunction.
  std::vector<Node*> expand_forall(Node* e);

  // Action of the result -> the source action it was made from, and back.
  ActionTable new_to_input_action;
  ActionTable input_to_new_action;

 private:
  // The domains of the source problem, made at the first quantifier: the
  // instance lists of each user type are then gathered once for all the
  // quantifiers of the problem.
  std::unique_ptr<FiniteDomains> domains_;

  // The bodies of the quantifier, once per combination of its variables'
  // values (the first variable fastest), with the variables replaced.
  std::vector<Node*> instances(Node* forall);
  // Appends the statements that stand for `statement`, read under
  // `interval` (null for none), to `out`.
  void expand_statement(Node* statement, Node* interval, std::vector<Node*>& out);
  // `statement` with every quantifier inside its expressions made a
  // conjunction; the same node when it holds none.
  Node* conjoin_quantified_conditions(Node* statement);

  class QuantifiedConditions;
  std::unique_ptr<QuantifiedConditions> conditions_;
};

}  // namespace model
}  // namespace ridaz
