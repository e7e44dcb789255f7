#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compilers/basic_transformer.hpp"
#include "compilers/lifting/instantiate_walker.hpp"

namespace ridaz {
namespace model {

class TypeScope;
class UserTypeImpl;

// Removes the object-oriented structure of a problem: every user type, at
// any depth, becomes a plain enumeration "_Outer_Inner" without members or
// base types; every member fluent, constant and action becomes a
// problem-level declaration "_Outer_Inner_name" whose first parameter,
// "object", is the instance it belongs to; scoped references a.m(args)
// become applications of the flat member to (a, args). A flat name already
// taken (by a problem-level declaration, or by another flat name: type
// arm_posture and member arm.posture both read "_arm_posture") gets the
// first free suffix "_1", "_2", ...; plans go back through the tables, by
// object, so they name the problem's own declarations whatever the names.
class Flattener : public BasicTransformer {
 public:
  using TypeMap = FlatTypeMap;
  using ActionMap = std::unordered_map<std::shared_ptr<ActionImpl>, std::shared_ptr<ActionImpl>>;
  using InstanceMap = std::unordered_map<std::string, std::shared_ptr<InstanceImpl>>;
  using ReferenceMap = std::unordered_map<Node*, Node*>;

  explicit Flattener(const std::shared_ptr<ProblemInstanceImpl>& problem);
  ~Flattener() override;

  RIDAZ_TRANSFORMER_OVERRIDES;

  // Makes the flat type of every user type declared in `scope` and,
  // recursively, in those types; appends them to `types` in pre-order (a
  // type before the types nested in it, siblings by name) and records them
  // in the type map. `path` names the types enclosing `scope`'s types and
  // comes back as it was given.
  void build_types(std::vector<std::string>& path,
                   std::vector<std::shared_ptr<UserTypeImpl>>& types, const TypeScope& scope);

  // The flat name of `name` declared inside the types `path`, fresh among
  // the source problem's names and the flat names handed out so far.
  const std::string& fresh_flat_name(const std::vector<std::string>& path,
                                     const std::string& name);

  // The tables do_computation fills; problem-level declarations are in none
  // of the member tables.
  const TypeMap& type_map() const noexcept { return type_map_; }
  const FluentMap& fluent_map() const noexcept { return fluent_map_; }
  const ConstantMap& constant_map() const noexcept { return constant_map_; }
  const ActionMap& action_map() const noexcept { return action_map_; }
  const InstanceMap& instance_map() const noexcept { return instance_map_; }
  const ActionMap& inverse_action_map() const noexcept { return inverse_action_map_; }
  const FluentMap& inverse_fluent_map() const noexcept { return inverse_fluent_map_; }

 private:
  class Run;

  // A flat step as a step of the source problem: the member action
  // performed by the instance of the object argument. Instances made again
  // with a flat type are replaced by the source instances they stand for, so
  // a mapped plan names only the source problem's objects and outlives the
  // flat problem.
  Step map_step_back(const std::shared_ptr<ActionImpl>& action,
                     const std::vector<Node*>& parameters) const;
  // Equalities on flat member fluents become equalities on scoped members.
  Node* map_post_condition_back(Node* post_condition) const;
  Node* source_value(Node* value) const;
  // The flat image of a step's action: a member action's flat action, and
  // for a problem-level action (the source one, or a flat one that a plan
  // mapped back names) the result problem's action of that name and arity.
  std::shared_ptr<ActionImpl> flat_action(const std::shared_ptr<ActionImpl>& action) const;
  // The parameter values of the flat image of a step: the performer first,
  // and every source instance made again replaced by its flat instance.
  std::vector<Node*> flat_values(const std::shared_ptr<InstanceImpl>& instance,
                                 const std::vector<Node*>& parameters) const;

  TypeMap type_map_;
  FluentMap fluent_map_;
  ConstantMap constant_map_;
  ActionMap action_map_;
  InstanceMap instance_map_;
  ActionMap inverse_action_map_;
  FluentMap inverse_fluent_map_;
  // Reference of each instance made again -> reference of its source, and
  // the other way round.
  ReferenceMap source_references_;
  ReferenceMap flat_references_;
  const ReferenceMap no_heads_;
  // The source problem's names, then each flat name handed out.
  std::unordered_set<std::string> taken_names_;
};

}  // namespace model
}  // namespace ridaz
