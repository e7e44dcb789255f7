/*
 * Fills the tables of declared names and answers yes-or-no questions about a scope and the types
 * nested in it. Each adder does its checks before it touches a table, so a refused declaration
 * leaves the scope as it was. The questions go through `any_scope` and `any_entry`, which stop at
 * the first match; their recursion ends because `refuse_nesting` keeps the nesting of user types
 * free of cycles.
 */
#include "model/objects/type_scope.hpp"

#include <vector>

#include "core/errors.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

namespace {

[[noreturn]] void throw_name_taken(const std::string& name) {
  RedefinitionError error("");
  error << "Name '" << name << "' already defined in this scope";
  throw error;
}

// True when `query` holds for the scope itself or for any user type nested
// in it, at any depth. The scope's own declarations are asked first, then the
// nested types in name order.
template <typename Query>
bool any_scope(const TypeScope& scope, Query query) {
  if (query(scope)) return true;
  for (const auto& entry : scope.user_types)
    if (any_scope(*entry.second, query)) return true;
  return false;
}

// False for an empty table. Entries are dereferenced without a test, so a null pointer must not be
// stored in a table.
template <typename Table, typename Test>
bool any_entry(const Table& table, Test test) {
  for (const auto& entry : table)
    if (test(*entry.second)) return true;
  return false;
}

}  // namespace

TypeScope::TypeScope(Environment& env) : EnvObject(env) {}

TypeScope::~TypeScope() = default;

bool TypeScope::has_action(const std::string& name) const { return actions.count(name) != 0; }
bool TypeScope::has_user_type(const std::string& name) const {
  return user_types.count(name) != 0;
}
bool TypeScope::has_fluent(const std::string& name) const { return fluents.count(name) != 0; }
bool TypeScope::has_constant(const std::string& name) const {
  return constants.count(name) != 0;
}
// Compares addresses, not names: two user types that share a name are different keys here.
bool TypeScope::has_set_type(std::shared_ptr<UserTypeImpl> user_type) const {
  return set_types.count(user_type) != 0;
}

// Set types are left out, so they take no name. The adders call this virtual method, so an
// override also decides what they refuse.
bool TypeScope::has_name(const std::string& name) const {
  return has_action(name) || has_user_type(name) || has_fluent(name) || has_constant(name);
}

void TypeScope::add_action(std::shared_ptr<ActionImpl> action) {
  const std::string& name = action->name();
  if (has_name(name)) throw_name_taken(name);
  actions.emplace(name, std::move(action));
  // Called after the insertion, so an override already finds the new entry in the table.
  members_changed();
}

void TypeScope::add_user_type(std::shared_ptr<UserTypeImpl> user_type) {
  const std::string& name = user_type->name;
  if (has_name(name)) throw_name_taken(name);
  refuse_nesting(user_type);
  // `name` refers to a string inside the user type, not inside the pointer, so it stays valid
  // while the pointer is moved into the table.
  user_types.emplace(name, std::move(user_type));
}

void TypeScope::add_fluent(std::shared_ptr<FluentImpl> fluent) {
  const std::string& name = fluent->name();
  if (has_name(name)) throw_name_taken(name);
  fluents.emplace(name, std::move(fluent));
  members_changed();
}

void TypeScope::add_constant(std::shared_ptr<ConstantImpl> constant) {
  const std::string& name = constant->name();
  if (has_name(name)) throw_name_taken(name);
  constants.emplace(name, std::move(constant));
  members_changed();
}

void TypeScope::add_set_type(std::shared_ptr<SetTypeBase> set_type) {
  // The table is keyed by the user type's own address, not by its TypeBase
  // part: the cast keeps every lookup on one consistent key.
  std::shared_ptr<UserTypeImpl> key = std::dynamic_pointer_cast<UserTypeImpl>(set_type->type());
  if (!key) {
    InvalidParameterError error("");
    error << "Set type '" << set_type->reference_name() << "' is not a set of a user type";
    throw error;
  }
  if (has_set_type(key)) {
    RedefinitionError error("");
    error << "Set type '" << set_type->reference_name() << "' already defined in this scope";
    throw error;
  }
  set_types.emplace(std::move(key), std::move(set_type));
}

// Walks down from the new type through everything nested in it, looking for this scope. That is
// enough because the tables had no cycle before, so a new one must pass through the link about to
// be made. For example, if B already holds A, then adding B to A visits B, then A, which is this
// scope, and throws.
void TypeScope::refuse_nesting(const std::shared_ptr<UserTypeImpl>& user_type) const {
  std::vector<const UserTypeImpl*> pending{user_type.get()};
  while (!pending.empty()) {
    const UserTypeImpl* current = pending.back();
    pending.pop_back();
    if (static_cast<const TypeScope*>(current) == this) {
      InvalidParameterError error("");
      error << "User type '" << user_type->name << "' cannot be declared inside itself";
      throw error;
    }
    for (const auto& entry : current->user_types) pending.push_back(entry.second.get());
  }
}

bool TypeScope::has_temporal_uncertainty() const {
  return any_scope(*this, [](const TypeScope& s) {
    return any_entry(s.actions, [](const ActionImpl& a) { return a.is_temporally_uncertain(false); });
  });
}

bool TypeScope::has_intermediate_effects() const {
  return any_scope(*this, [](const TypeScope& s) {
    return any_entry(s.actions, [](const ActionImpl& a) { return a.has_intermediate_effects(); });
  });
}

bool TypeScope::has_processes() const {
  return any_scope(*this, [](const TypeScope& s) {
    return any_entry(s.actions, [](const ActionImpl& a) { return a.is_process(); });
  });
}

// Looks at the value types of fluents and constants; the types of their parameters and the
// `set_types` table play no part.
bool TypeScope::has_sets() const {
  return any_scope(*this, [](const TypeScope& s) {
    return any_entry(s.fluents, [](const FluentImpl& f) { return f.type()->is_set(); }) ||
           any_entry(s.constants, [](const ConstantImpl& c) { return c.type()->is_set(); });
  });
}

// Searches for a declaration with parameters and negates the result, so an empty scope is ground.
// With one parameterised fluent and no parameterised action, the answer is true for `actions_only`
// and false otherwise.
bool TypeScope::is_ground(bool actions_only) const {
  return !any_scope(*this, [actions_only](const TypeScope& s) {
    if (any_entry(s.actions, [](const ActionImpl& a) { return a.has_parameters(); })) return true;
    if (actions_only) return false;
    return any_entry(s.fluents, [](const FluentImpl& f) { return f.has_parameters(); }) ||
           any_entry(s.constants, [](const ConstantImpl& c) { return c.has_parameters(); });
  });
}

}  // namespace model
}  // namespace ridaz
