#include "parsers/name_resolver_expression_substituter.hpp"

#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/user_type.hpp"
#include "parsers/unresolved_symbol_error.hpp"

namespace ridaz {

namespace {

std::vector<Node*> children_of(Node* e) {
  return std::vector<Node*>(e->children().begin(), e->children().end());
}

[[noreturn]] void invalid_scoping(Node* dot, const char* why) {
  InvalidParameterError err("Invalid expression: ");
  err << print_expression{dot} << why;
  throw err;
}

[[noreturn]] void unresolved_in(const std::string& name, Node* dot) {
  UnresolvedSymbolError err(name);
  err << " in expression " << print_expression{dot};
  throw err;
}

}  // namespace

NameResolverExpressionSubstituter::NameResolverExpressionSubstituter(Environment& env,
                                                                     const NameMap& names,
                                                                     const TypeTable& types)
    : model::ExpressionSubstituter(env, {}, {}, false),
      own_names_(names),
      names_(own_names_),
      types_(types) {}

NameResolverExpressionSubstituter::NameResolverExpressionSubstituter(Environment& env, SharedNames,
                                                                     const NameMap& names,
                                                                     const TypeTable& types)
    : model::ExpressionSubstituter(env, {}, {}, false), names_(names), types_(types) {}

NameResolverExpressionSubstituter::~NameResolverExpressionSubstituter() = default;

// The name map plays the part of the base's head map; it is looked up here
// rather than handed to the base so that it can be read in place. Every node
// is made from the payload of a node at hand (the symbol's own, or that of
// the bare reference it is bound to), which names the same symbol, fluent,
// constant or object as the specific makers would, without their lookups.
Node* NameResolverExpressionSubstituter::walk_unresolved_symbol(Node* e) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::vector<Node*> args;
  args.reserve(e->num_children);
  for (Node* c : e->children()) args.push_back(memoized_value(c));
  // A symbol without arguments is its own bare name.
  Node* head = e->num_children == 0 ? e : f.make_with_children(e, nullptr, 0);
  auto it = names_.find(head);
  if (it == names_.end()) return f.make_with_children(e, args.data(), args.size());
  Node* m = it->second;
  switch (model::expression_kind(m)) {
    case model::UNRESOLVED_SYMBOL:
    case model::FLUENT_REFERENCE:
    case model::CONSTANT_REFERENCE:
      return f.make_with_children(m, args.data(), args.size());
    case model::INSTANCE_REFERENCE:
    case model::PARAMETER_REFERENCE:
      return f.make_with_children(m, nullptr, 0);
    default: {
      InternalError error("A name cannot be bound to ");
      error << print_expression{m}
            << ": only to a name, a fluent, a constant, an object or a parameter";
      throw error;
    }
  }
}

Node* NameResolverExpressionSubstituter::walk_dot(Node* d) const {
  model::ExpressionFactory& f = env.expression_factory;
  Node* left = memoized_value(d->child(0));
  Node* right = memoized_value(d->child(1));

  // In a.b.c the member c is looked up through b.
  Node* subject = f.is_scoping(left) ? left->child(1) : left;
  if (f.is_unresolved_symbol(subject)) unresolved_in(f.get_name_from_unresolved_symbol(subject), d);

  std::shared_ptr<model::TypeBase> type;
  switch (model::expression_kind(subject)) {
    case model::FLUENT_REFERENCE:
      type = f.get_fluent_from_reference(subject)->type();
      break;
    case model::CONSTANT_REFERENCE:
      type = f.get_constant_from_reference(subject)->type();
      break;
    case model::INSTANCE_REFERENCE:
      type = f.get_instance_from_reference(subject)->type();
      break;
    case model::PARAMETER_REFERENCE:
      type = f.get_parameter_from_reference(subject)->type();
      break;
    default:
      invalid_scoping(d, ". Invalid left-hand side of scoping");
  }

  std::string member;
  switch (model::expression_kind(right)) {
    case model::UNRESOLVED_SYMBOL:
      member = f.get_name_from_unresolved_symbol(right);
      break;
    case model::FLUENT_REFERENCE:
      member = f.get_fluent_from_reference(right)->name();
      break;
    case model::CONSTANT_REFERENCE:
      member = f.get_constant_from_reference(right)->name();
      break;
    default:
      invalid_scoping(d, ". Invalid right-hand side of scoping");
  }

  if (type->kind() != model::TypeBase::USER_DEFINED)
    invalid_scoping(d, ". Invalid type of left-hand side");
  auto user_type = std::dynamic_pointer_cast<model::UserTypeImpl>(type);
  if (!user_type) invalid_scoping(d, ". Invalid type of left-hand side");

  // Only the type's own declarations are members; base and nested types are
  // not searched.
  std::vector<Node*> args = children_of(right);
  Node* resolved = nullptr;
  auto fluent = user_type->fluents.find(member);
  if (fluent != user_type->fluents.end()) {
    resolved = f.make_fluent_reference(fluent->second, args);
  } else {
    auto constant = user_type->constants.find(member);
    if (constant == user_type->constants.end()) unresolved_in(member, d);
    resolved = f.make_constant_reference(constant->second, args);
  }
  return f.make_scoping(left, resolved);
}

// The bodies arrive already rewritten with the outer names, so a variable is
// bound only where its name was still open: an outer binding of the same
// name wins inside the body.
Node* NameResolverExpressionSubstituter::walk_forall(Node* q) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::unordered_map<Node*, Node*> local;
  std::vector<std::shared_ptr<model::ParameterImpl>> parameters;
  for (const auto& p : f.get_parameters_from_forall(q)) {
    std::shared_ptr<model::TypeBase> type = p->type();
    if (type->kind() != model::TypeBase::UNRESOLVED) {
      parameters.push_back(p);
      continue;
    }
    auto* placeholder = dynamic_cast<model::UserTypeImpl*>(type.get());
    if (placeholder == nullptr)
      throw InternalError("A type placeholder was expected, got " + type->reference_name());
    const std::string& type_name = placeholder->name;
    auto bound = types_.find(type_name);
    if (bound == types_.end()) {
      UnresolvedSymbolError err(type_name);
      err << ": type unknown";
      throw err;
    }
    auto parameter = std::make_shared<model::ParameterImpl>(p->name(), bound->second);
    parameters.push_back(parameter);
    local[f.make_unresolved_symbol(p->name(), {})] = f.make_parameter_reference(parameter);
  }

  model::ExpressionSubstituter inner(env, local, {}, false);
  std::vector<Node*> body;
  body.reserve(q->num_children);
  for (Node* c : q->children()) body.push_back(inner(memoized_value(c)));
  return f.make_forall(parameters, body);
}

}  // namespace ridaz
