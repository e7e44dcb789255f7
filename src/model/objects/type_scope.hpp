#pragma once

#include <map>
#include <memory>
#include <string>

#include "model/env_object.hpp"
#include "model/name_table.hpp"

namespace ridaz {
namespace model {

class UserTypeImpl;
class SetTypeBase;
class FluentImpl;
class ConstantImpl;
class ActionImpl;

// A place where names are declared (the problem and every user type). One
// name is declared at most once among user types, fluents, constants and
// actions; tables are walked in byte-wise name order.
class TypeScope : public virtual EnvObject {
 public:
  explicit TypeScope(Environment& env);

  virtual void add_action(std::shared_ptr<ActionImpl> action);
  virtual bool has_name(const std::string& name) const;
  ~TypeScope() override;

  bool has_action(const std::string& name) const;
  bool has_user_type(const std::string& name) const;
  bool has_fluent(const std::string& name) const;
  bool has_constant(const std::string& name) const;
  bool has_set_type(std::shared_ptr<UserTypeImpl> user_type) const;

  void add_user_type(std::shared_ptr<UserTypeImpl> user_type);
  void add_fluent(std::shared_ptr<FluentImpl> fluent);
  void add_constant(std::shared_ptr<ConstantImpl> constant);
  void add_set_type(std::shared_ptr<SetTypeBase> set_type);

  bool has_temporal_uncertainty() const;
  bool has_intermediate_effects() const;
  bool has_processes() const;
  bool is_ground(bool actions_only) const;
  bool has_sets() const;

  std::map<std::shared_ptr<UserTypeImpl>, std::shared_ptr<SetTypeBase>> set_types;
  std::map<std::string, std::shared_ptr<UserTypeImpl>> user_types;
  std::map<std::string, std::shared_ptr<FluentImpl>> fluents;
  std::map<std::string, std::shared_ptr<ConstantImpl>> constants;
  // A ground problem holds a million actions: a flat table (see NameTable).
  NameTable<std::shared_ptr<ActionImpl>> actions;

 protected:
  // Scopes own their nested user types, so a user type declared inside
  // itself (directly or through its nested types) would never be freed and
  // would send every recursive query into an endless descent; it is refused.
  void refuse_nesting(const std::shared_ptr<UserTypeImpl>& user_type) const;
  // A fluent, constant or action was added.
  virtual void members_changed() {}
};

}  // namespace model
}  // namespace ridaz
