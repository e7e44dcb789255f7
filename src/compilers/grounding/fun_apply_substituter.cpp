/*
 * Rewrites applications of lifted fluents and constants into references to their ground
 * declarations. The identity walker drives the traversal and calls the two walk methods, which
 * share split_arguments to form a lookup key from the finite-domain arguments and a list of the
 * remaining ones. The keys and that list are mutable members reused from call to call, so one
 * walker must not be used from several threads at once.
 */
#include "compilers/grounding/fun_apply_substituter.hpp"

#include "compilers/grounding/grounding_errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {
namespace model {

FunApplySubstituter::FunApplySubstituter(Environment& env, bool enabled,
                                         const FluentGroundTable* fluents,
                                         const ConstantGroundTable* constants,
                                         ExpressionSimplifier* simplifier)
    : ExpressionIdentity(env),
      enabled_(enabled),
      fluents_(fluents),
      constants_(constants),
      own_simplifier_(simplifier == nullptr ? std::make_unique<ExpressionSimplifier>(env)
                                            : nullptr),
      simplifier_(simplifier == nullptr ? own_simplifier_.get() : simplifier) {}

// Defined here, where ExpressionSimplifier is a complete type, as the unique_ptr needs in order to
// delete it.
FunApplySubstituter::~FunApplySubstituter() {}

// Disabled, the walk is skipped altogether: rebuilding through the identity
// would still reshape sums and products.
Node* const& FunApplySubstituter::operator()(Node* e) const {
  if (enabled_) return ExpressionIdentity::operator()(e);
  // The operator returns a reference, so the node is stored as its own result to give that
  // reference something lasting to point to.
  do_memoize_value(e, e);
  return memoized_value(e);
}

void FunApplySubstituter::split_arguments(
    Node* n, const std::vector<std::shared_ptr<ParameterImpl>>& parameters,
    std::vector<Node*>& values, std::vector<Node*>& rest) const {
  ExpressionFactory& f = factory();
  values.clear();
  rest.clear();
  // The factory does not check arities; reading past the arguments or the
  // parameters would be out of bounds.
  if (parameters.size() != n->num_children) {
    GroundingFailedError error("Wrong number of arguments in the application ");
    error << print_expression{n};
    throw error;
  }
  // Order is kept within both lists. For f(1 + 2, x), with a finite first parameter and an
  // infinite second one, values becomes {3} and rest becomes {x}.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    Node* argument = n->child(i);
    if (parameters[i]->type()->is_finite_domain()) {
      Node* value = (*simplifier_)(argument);
      if (!f.is_constant(value) && !f.is_instance_reference(value)) {
        throw GroundingFailedError("To ground a functional apply its parameters must be constant");
      }
      values.push_back(value);
    } else {
      rest.push_back(argument);
    }
  }
}

Node* FunApplySubstituter::walk_fluent_reference(Node* n) const {
  // An application without arguments has no values to look up. The tables are read only past this
  // test, so a disabled walker never touches them.
  if (!enabled_ || n->num_children == 0) return n;
  ExpressionFactory& f = factory();
  std::shared_ptr<FluentImpl> fluent = f.get_fluent_from_reference(n);
  split_arguments(n, fluent->parameters(), fluent_key_.second, rest_);
  fluent_key_.first = std::move(fluent);
  auto found = fluents_->find(fluent_key_);
  // Drops the shared ownership taken for the lookup, so the reused key does not keep the lifted
  // fluent alive between calls.
  fluent_key_.first.reset();
  // A fluent without a table entry keeps its application as written, for example one with no
  // finite-domain parameters, which the grounder passes on unchanged.
  if (found == fluents_->end()) return n;
  return f.make_fluent_reference(found->second, rest_);
}

Node* FunApplySubstituter::walk_constant_reference(Node* n) const {
  if (!enabled_ || n->num_children == 0) return n;
  ExpressionFactory& f = factory();
  std::shared_ptr<ConstantImpl> constant = f.get_constant_from_reference(n);
  split_arguments(n, constant->parameters(), constant_key_.second, rest_);
  constant_key_.first = std::move(constant);
  auto found = constants_->find(constant_key_);
  constant_key_.first.reset();
  // Unlike a fluent, a constant without an entry is an error. The grounder catches this type while
  // rewriting an action's expressions and drops the combination.
  if (found == constants_->end()) {
    UndefinedConstantError error("No ground constant stands for ");
    error << print_expression{n};
    throw error;
  }
  return f.make_constant_reference(found->second, rest_);
}

}  // namespace model
}  // namespace ridaz
