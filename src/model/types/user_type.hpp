#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/objects/type_scope.hpp"
#include "model/types/type.hpp"

namespace ridaz {
namespace model {

class ModelFactory;

// A named object type, which is also a scope of declarations.
class UserTypeImpl : public TypeScope, public TypeBase {
 public:
  UserTypeImpl(Environment& env, const std::string& name, bool unresolved);
  ~UserTypeImpl() override;
  const std::string& reference_name() const override;
  bool is_finite_domain() const override;

  const std::unordered_set<std::shared_ptr<TypeBase>>& base_types() const { return base_types_; }
  // The same base types in the order they were first added, for texts that
  // must not change from run to run.
  const std::vector<std::shared_ptr<TypeBase>>& base_types_in_order() const {
    return ordered_base_types_;
  }
  void add_base_type(std::shared_ptr<TypeBase> type);
  void resolve_base_type(std::shared_ptr<TypeBase> old_type, std::shared_ptr<TypeBase> new_type);
  bool is_derived_from(std::shared_ptr<TypeBase> type, bool transitive) const;

  void resolve_action(std::shared_ptr<ActionImpl> action);
  void resolve_user_type(std::shared_ptr<UserTypeImpl> user_type);
  void resolve_fluent(std::shared_ptr<FluentImpl> fluent);
  void resolve_constant(std::shared_ptr<ConstantImpl> constant);
  // Forgets every member, nested type, set type and base type, for a
  // reader that declares the type afresh once nothing holds what an earlier
  // declaration gave it (the type itself may outlive that: every node typed
  // by it keeps it).
  void clear_declarations() noexcept;

  // The types this type's members name (a fluent's or constant's value and
  // parameter types, an action's parameter types, the types of what its
  // actions' statements and its constants' values name), the type itself
  // left out, once for each reference the type holds to them: a count of
  // their owners counts these. A declaration holds its types, and a
  // statement what it names, weakly, so the type holds them, and the
  // fluents, constants and instances that its actions and constants name:
  // while it lives, what its members name does, also once the problems that
  // declared them are gone.
  std::vector<const TypeBase*> named_types() const;
  // Takes what the members name again, after a change to the tables.
  void keep_named_types();
  // Lets go of it, for a factory that goes: two types whose members name
  // each other would otherwise keep each other.
  void forget_named_types() noexcept { named_.clear(); }

  bool has_forall() const;
  bool has_continuous_change() const;

  std::weak_ptr<ModelFactory> model_factory;
  // Set by the model factory once it has registered the type by name.
  bool shared = false;
  const std::string name;

 protected:
  void members_changed() override { keep_named_types(); }

 private:
  std::unordered_set<std::shared_ptr<TypeBase>> base_types_;
  std::vector<std::shared_ptr<TypeBase>> ordered_base_types_;
  // What one member names.
  struct Named {
    std::vector<std::shared_ptr<TypeBase>> types;
    std::vector<std::shared_ptr<const void>> declarations;
  };
  // By member: each member is walked once, when it comes.
  std::unordered_map<const void*, Named> named_;
};

// Placeholder for a type name used before its declaration is known.
class UnresolvedType : public UserTypeImpl {
 public:
  UnresolvedType(Environment& env, const std::string& name);
  ~UnresolvedType() override;
  const std::string& reference_name() const override;

 private:
  const std::string reference_text_;
};

}  // namespace model
}  // namespace ridaz
