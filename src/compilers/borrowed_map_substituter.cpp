/*
 * Rewrites expressions through two maps, one for whole nodes and one for the heads of
 * applications. The walkers for fluents, constants and unresolved symbols follow one path: make
 * the bare head, collect the rewritten arguments, then build the application on the mapped head or
 * on the old one. Rebuilt values are matched against the node map as they are memoised, so its
 * keys must describe nodes as they look after their children were rewritten.
 */
#include "compilers/borrowed_map_substituter.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"

namespace ridaz {
namespace model {

namespace {

// A mapped head applied to the rewritten arguments; a symbol may also be
// mapped to an instance or a parameter, which drop the arguments.
Node* apply_head(ExpressionFactory& f, Node* head, const std::vector<Node*>& args,
                 bool from_symbol) {
  // Only the name or the declaration is taken from the mapped head; the arguments come from the
  // application being rewritten. Mapping the symbol at to a fluent pos thus turns at(x) into
  // pos(x).
  switch (expression_kind(head)) {
    case UNRESOLVED_SYMBOL:
      return f.make_unresolved_symbol(f.get_name_from_unresolved_symbol(head), args);
    case FLUENT_REFERENCE:
      return f.make_fluent_reference(f.get_fluent_from_reference(head), args);
    case CONSTANT_REFERENCE:
      return f.make_constant_reference(f.get_constant_from_reference(head), args);
    // A fluent or constant head mapped to an instance or a parameter leaves the switch and ends in
    // the throw.
    case INSTANCE_REFERENCE:
      if (from_symbol) return f.make_instance_reference(f.get_instance_from_reference(head));
      break;
    case PARAMETER_REFERENCE:
      if (from_symbol) return f.make_parameter_reference(f.get_parameter_from_reference(head));
      break;
    default:
      break;
  }
  throw InternalError("");
}

}  // namespace

BorrowedMapSubstituter::BorrowedMapSubstituter(Environment& env, const Map& substitutions,
                                               const Map& head_substitutions)
    : ExpressionIdentity(env),
      substitutions_(substitutions),
      head_substitutions_(head_substitutions) {}

BorrowedMapSubstituter::~BorrowedMapSubstituter() {}

void BorrowedMapSubstituter::do_memoize_value(Node* n, Node* value) const {
  // The replacement is not looked up again, so with x mapped to y and y mapped to z, x becomes y
  // and not z. This also lets a map swap two nodes.
  auto it = substitutions_.find(value);
  ExpressionIdentity::do_memoize_value(n, it == substitutions_.end() ? value : it->second);
}

// The bare head is made even when the head map is empty, as the copying
// substituter does, so that both create the same nodes in the same order.
Node* BorrowedMapSubstituter::walk_fluent_reference(Node* n) const {
  ExpressionFactory& f = factory();
  std::shared_ptr<FluentImpl> fluent = f.get_fluent_from_reference(n);
  // Keys of the head map are applications without arguments, so the lookup needs this bare node
  // and not the node being walked. Keys are compared as pointers, which relies on the factory
  // returning the same node for the same head.
  Node* head = f.make_fluent_reference(fluent, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions_.find(head);
  if (it != head_substitutions_.end()) return apply_head(f, it->second, args, false);
  return f.make_fluent_reference(fluent, args);
}

Node* BorrowedMapSubstituter::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = factory();
  std::shared_ptr<ConstantImpl> constant = f.get_constant_from_reference(n);
  Node* head = f.make_constant_reference(constant, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions_.find(head);
  if (it != head_substitutions_.end()) return apply_head(f, it->second, args, false);
  return f.make_constant_reference(constant, args);
}

Node* BorrowedMapSubstituter::walk_unresolved_symbol(Node* n) const {
  ExpressionFactory& f = factory();
  std::string name = f.get_name_from_unresolved_symbol(n);
  Node* head = f.make_unresolved_symbol(name, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions_.find(head);
  // The last argument marks the head as a symbol, which allows an instance or a parameter as its
  // replacement.
  if (it != head_substitutions_.end()) return apply_head(f, it->second, args, true);
  return f.make_unresolved_symbol(name, args);
}

}  // namespace model
}  // namespace ridaz
