/*
 * Collects the user types a problem mentions without declaring them. The declared types are
 * recorded first; then instances, declarations and statements are walked, and each type met goes
 * through `name`, which stores an unknown one and walks its bases and members in turn. `declared_`
 * therefore serves both as the set of known types and as the guard that ends this mutual
 * recursion. At the end the result is sorted and names that clash are dropped.
 */
#include "model/objects/undeclared_types.hpp"

#include <algorithm>
#include <string>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/expression_scope.hpp"
#include "model/expressions/node.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/type_scope.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

UndeclaredTypes::UndeclaredTypes(const ProblemInstanceImpl& problem) {
  declared_in(problem);
  for (const auto& entry : problem.all_instances()) name(entry.second->type());
  // The problem is both kinds of scope, so the casts pick the overload; each call covers a
  // different part of it.
  walk(static_cast<const TypeScope&>(problem));
  walk(static_cast<const ExpressionScope&>(problem));
  // A name the problem gives something else cannot be declared again, nor
  // can one of two types of the same name.
  std::stable_sort(types_.begin(), types_.end(),
                   [](const auto& a, const auto& b) { return a->name < b->name; });
  std::vector<std::shared_ptr<UserTypeImpl>> kept;
  for (auto& type : types_) {
    if (problem.has_name(type->name)) continue;
    // Sorting has put equal names side by side, and its stability keeps the type that was met
    // first. The comparison uses `kept.back()` because the previous element of `types_` may have
    // been moved from and be null.
    if (!kept.empty() && kept.back()->name == type->name) continue;
    kept.push_back(std::move(type));
  }
  types_ = std::move(kept);
}

void UndeclaredTypes::declared_in(const TypeScope& scope) {
  std::vector<const TypeScope*> pending{&scope};
  while (!pending.empty()) {
    const TypeScope* current = pending.back();
    pending.pop_back();
    for (const auto& entry : current->user_types) {
      // Only a newly inserted type is descended into, so one reached twice is expanded once.
      if (declared_.insert(entry.second.get()).second) pending.push_back(entry.second.get());
    }
  }
}

void UndeclaredTypes::walk(const TypeScope& scope) {
  for (const auto& entry : scope.constants) {
    name(entry.second->type());
    name(entry.second->parameters());
  }
  for (const auto& entry : scope.fluents) {
    name(entry.second->type());
    name(entry.second->parameters());
  }
  for (const auto& entry : scope.actions) {
    name(entry.second->parameters());
    // An action converts to ExpressionScope, so this call walks its statements.
    walk(*entry.second);
  }
  for (const auto& entry : scope.user_types) walk(*entry.second);
}

void UndeclaredTypes::walk(const UserTypeImpl& type) {
  for (const auto& base : type.base_types_in_order()) name(base);
  walk(static_cast<const TypeScope&>(type));
}

void UndeclaredTypes::walk(const ExpressionScope& scope) {
  // The variables of quantifiers, at any depth of a statement.
  ExpressionFactory& f = scope.env.expression_factory;
  std::vector<Node*> pending(scope.expressions.begin(), scope.expressions.end());
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    // `seen_` lasts across all scopes, so a node shared by several statements or actions is
    // expanded once.
    if (!seen_.insert(n).second) continue;
    if (f.is_forall(n)) name(f.get_parameters_from_forall(n));
    for (Node* child : n->children()) pending.push_back(child);
  }
}

void UndeclaredTypes::name(const std::vector<std::shared_ptr<ParameterImpl>>& parameters) {
  for (const auto& p : parameters) name(p->type());
}

void UndeclaredTypes::name(const std::shared_ptr<TypeBase>& type) {
  if (!type) return;
  if (type->is_set()) {
    // Calls itself on the element type, so a set of sets is unwrapped down to its innermost
    // element.
    name(std::static_pointer_cast<SetTypeBase>(type)->type());
    return;
  }
  if (type->kind() != TypeBase::USER_DEFINED) return;
  auto user = std::dynamic_pointer_cast<UserTypeImpl>(type);
  if (!user || user->name == "object" || declared_.count(user.get()) != 0) return;
  // Must precede the walk below: two types that name each other would otherwise recurse without
  // end. The types nested in this one are marked too, since its own declaration will contain them.
  declared_.insert(user.get());
  declared_in(*user);
  types_.push_back(user);
  walk(*user);
}

}  // namespace model
}  // namespace ridaz
