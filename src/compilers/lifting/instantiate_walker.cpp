/*
 * Rewrites expressions node by node into flat form, where a member of a user type becomes a fluent
 * or constant that takes its object as first argument. Each walk method builds its result from the
 * memoised values of the node's children, so those must have been walked before. Bare members get
 * the object reference given at construction, scoped ones get their rewritten scope, and
 * quantified variables move to flat types. The three maps are held by reference, so they must
 * outlive the walker.
 */
#include "compilers/lifting/instantiate_walker.hpp"

#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

namespace {

// `first` followed by the memoised values of n's children.
template <typename Walker>
std::vector<Node*> prefixed_values(const Walker& walker, Node* first, Node* n) {
  // The object goes first because the flat member takes it as its first parameter: object a and
  // children (x, y) give (a, x', y'), the primed ones being the rewritten children.
  std::vector<Node*> values;
  values.reserve(n->num_children + 1);
  values.push_back(first);
  for (Node* child : n->children()) values.push_back(walker.memoized_value(child));
  return values;
}

// Being noreturn, it can close the last path of walk_dot, which then needs no return value.
[[noreturn]] void throw_scoping_error(const char* text, Node* scoping) {
  InternalError error(text);
  error << print_expression{scoping};
  throw error;
}

}  // namespace

InstantiateWalker::InstantiateWalker(Environment& env, const FlatTypeMap& type_map,
                                     const FluentMap& fluent_map,
                                     const ConstantMap& constant_map, Node* object_reference)
    : ExpressionIdentity(env),
      type_map_(type_map),
      fluent_map_(fluent_map),
      constant_map_(constant_map),
      object_reference_(object_reference) {}

InstantiateWalker::~InstantiateWalker() {}

Node* InstantiateWalker::walk_fluent_reference(Node* n) const {
  // Without an object reference there is nothing to put in front, so a bare application keeps its
  // fluent. A fluent that is absent from the map keeps its own as well.
  if (object_reference_ != nullptr) {
    auto found = fluent_map_.find(factory().get_fluent_from_reference(n));
    if (found != fluent_map_.end()) {
      return factory().make_fluent_reference(found->second,
                                             prefixed_values(*this, object_reference_, n));
    }
  }
  return ExpressionIdentity::walk_fluent_reference(n);
}

Node* InstantiateWalker::walk_constant_reference(Node* n) const {
  if (object_reference_ != nullptr) {
    auto found = constant_map_.find(factory().get_constant_from_reference(n));
    if (found != constant_map_.end()) {
      return factory().make_constant_reference(found->second,
                                               prefixed_values(*this, object_reference_, n));
    }
  }
  return ExpressionIdentity::walk_constant_reference(n);
}

// The member is read from the source expression: its own rewritten form
// would already carry the enclosing action's object. Its arguments are taken
// rewritten, and the rewritten scope goes first.
Node* InstantiateWalker::walk_dot(Node* n) const {
  ExpressionFactory& f = factory();
  Node* scope = memoized_value(n->child(0));
  Node* member = n->child(1);
  if (f.is_fluent_reference(member)) {
    auto found = fluent_map_.find(f.get_fluent_from_reference(member));
    // Unlike a bare application, a scoped one has no fallback: without a flat member there is no
    // place for the scope to go.
    if (found == fluent_map_.end()) throw_scoping_error("Unknown member in scoping: ", n);
    return f.make_fluent_reference(found->second, prefixed_values(*this, scope, member));
  }
  if (f.is_constant_reference(member)) {
    auto found = constant_map_.find(f.get_constant_from_reference(member));
    if (found == constant_map_.end()) throw_scoping_error("Unknown member in scoping: ", n);
    return f.make_constant_reference(found->second, prefixed_values(*this, scope, member));
  }
  throw_scoping_error("Invalid right-hand side in scoping: ", n);
}

// The body comes rewritten; its references to the re-declared variables are
// then moved onto the new ones. Variables over other types are kept.
Node* InstantiateWalker::walk_forall(Node* n) const {
  ExpressionFactory& f = factory();
  const std::vector<std::shared_ptr<ParameterImpl>>& variables = f.get_parameters_from_forall(n);
  std::vector<std::shared_ptr<ParameterImpl>> flat_variables;
  std::unordered_map<Node*, Node*> renamed;
  flat_variables.reserve(variables.size());
  for (const auto& variable : variables) {
    auto user_type = std::dynamic_pointer_cast<UserTypeImpl>(variable->type());
    // A variable whose type is not a user type skips the lookup and takes the same path as one
    // whose type was not flattened.
    auto flat = user_type ? type_map_.find(user_type) : type_map_.end();
    if (flat == type_map_.end()) {
      flat_variables.push_back(variable);
      continue;
    }
    flat_variables.push_back(std::make_shared<ParameterImpl>(variable->name(), flat->second));
    renamed[f.make_parameter_reference(variable)] =
        f.make_parameter_reference(flat_variables.back());
  }
  if (renamed.empty()) return ExpressionIdentity::walk_forall(n);
  // The walker itself renames no parameter references, so the memoised bodies still name the old
  // variables. Without this step they would refer to variables that the new quantifier does not
  // declare.
  ExpressionSubstituter rename(env, renamed, {}, false);
  std::vector<Node*> bodies;
  bodies.reserve(n->num_children);
  for (Node* child : n->children()) bodies.push_back(rename(memoized_value(child)));
  return f.make_forall(flat_variables, bodies);
}

}  // namespace model
}  // namespace ridaz
