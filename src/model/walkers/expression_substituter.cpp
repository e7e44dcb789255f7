#include "model/walkers/expression_substituter.hpp"

#include "core/errors.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

ExpressionSubstituter::ExpressionSubstituter(Environment& env, const Map& substitutions,
                                             const Map& head_substitutions, bool match_input)
    : ExpressionIdentity(env),
      own_substitutions_(substitutions),
      own_head_substitutions_(head_substitutions),
      substitutions(own_substitutions_),
      head_substitutions(own_head_substitutions_),
      match_input(match_input) {}

ExpressionSubstituter::ExpressionSubstituter(Borrowed, Environment& env, const Map& substitutions,
                                             const Map& head_substitutions, bool match_input)
    : ExpressionIdentity(env),
      substitutions(substitutions),
      head_substitutions(head_substitutions),
      match_input(match_input) {}

ExpressionSubstituter::~ExpressionSubstituter() {}

// The replacement is stored as it is: it is not walked, so a replacement that
// is itself a key is not replaced again (no chaining).
void ExpressionSubstituter::do_memoize_value(Node* n, Node* value) const {
  auto it = substitutions.find(match_input ? n : value);
  ExpressionIdentity::do_memoize_value(n, it == substitutions.end() ? value : it->second);
}

// Applications are matched on their bare head (the reference without
// arguments), so one entry re-heads every application of a fluent, constant
// or symbol while its substituted arguments are kept. The bare head is built
// even when the head map is empty, so that node creation does not depend on
// the maps' contents.
namespace {

enum class HeadUse { APPLICATION, SYMBOL };

Node* apply_head(ExpressionFactory& f, Node* head, const std::vector<Node*>& args, HeadUse use) {
  switch (expression_kind(head)) {
    case UNRESOLVED_SYMBOL:
      return f.make_unresolved_symbol(f.get_name_from_unresolved_symbol(head), args);
    case FLUENT_REFERENCE:
      return f.make_fluent_reference(f.get_fluent_from_reference(head), args);
    case CONSTANT_REFERENCE:
      return f.make_constant_reference(f.get_constant_from_reference(head), args);
    case INSTANCE_REFERENCE:
      if (use == HeadUse::SYMBOL) {
        return f.make_instance_reference(f.get_instance_from_reference(head));
      }
      break;
    case PARAMETER_REFERENCE:
      if (use == HeadUse::SYMBOL) {
        return f.make_parameter_reference(f.get_parameter_from_reference(head));
      }
      break;
    default:
      break;
  }
  InternalError error("An application cannot take the head ");
  error << print_expression{head}
        << ": fluents and constants take a fluent, a constant or a name, names also an object or "
           "a parameter";
  throw error;
}

}  // namespace

Node* ExpressionSubstituter::walk_fluent_reference(Node* n) const {
  ExpressionFactory& f = factory();
  std::shared_ptr<FluentImpl> fluent = f.get_fluent_from_reference(n);
  Node* head = f.make_fluent_reference(fluent, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions.find(head);
  if (it != head_substitutions.end()) return apply_head(f, it->second, args, HeadUse::APPLICATION);
  return f.make_fluent_reference(fluent, args);
}

Node* ExpressionSubstituter::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = factory();
  std::shared_ptr<ConstantImpl> constant = f.get_constant_from_reference(n);
  Node* head = f.make_constant_reference(constant, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions.find(head);
  if (it != head_substitutions.end()) return apply_head(f, it->second, args, HeadUse::APPLICATION);
  return f.make_constant_reference(constant, args);
}

// Unlike the identity, a symbol is rebuilt over its substituted arguments.
Node* ExpressionSubstituter::walk_unresolved_symbol(Node* n) const {
  ExpressionFactory& f = factory();
  std::string name = f.get_name_from_unresolved_symbol(n);
  Node* head = f.make_unresolved_symbol(name, {});
  std::vector<Node*> args = children_values(n);
  auto it = head_substitutions.find(head);
  if (it != head_substitutions.end()) return apply_head(f, it->second, args, HeadUse::SYMBOL);
  return f.make_unresolved_symbol(name, args);
}

}  // namespace model
}  // namespace ridaz
