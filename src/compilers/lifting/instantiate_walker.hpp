#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

class ConstantImpl;
class FluentImpl;
class UserTypeImpl;

using FluentMap = std::unordered_map<std::shared_ptr<FluentImpl>, std::shared_ptr<FluentImpl>>;
using ConstantMap =
    std::unordered_map<std::shared_ptr<ConstantImpl>, std::shared_ptr<ConstantImpl>>;
using FlatTypeMap = std::map<std::shared_ptr<UserTypeImpl>, std::shared_ptr<UserTypeImpl>>;

// Rewrites scoped references a.m(args) into the flat member of m applied to
// (a, args) and, inside the body of a member action, applications of a
// member of that action's own type into applications to the action's object
// parameter. The member maps belong to the flattener, which fills them
// before any body is rewritten. A quantified variable over a flattened type
// is declared again over its flat type: left on the source type, it would
// range over no instance of the flat problem and the quantifier would vanish
// when expanded.
class InstantiateWalker : public ExpressionIdentity {
 public:
  // `object_reference`: the reference to the object parameter of the flat
  // member action being rewritten; null for problem-level expressions.
  InstantiateWalker(Environment& env, const FlatTypeMap& type_map, const FluentMap& fluent_map,
                    const ConstantMap& constant_map, Node* object_reference);
  ~InstantiateWalker() override;

  // InternalError "Invalid right-hand side in scoping: " when the member is
  // neither a fluent nor a constant application, and "Unknown member in
  // scoping: " when it is not a member of a flattened user type.
  Node* walk_dot(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_constant_reference(Node* n) const override;
  Node* walk_forall(Node* n) const override;

 private:
  const FlatTypeMap& type_map_;
  const FluentMap& fluent_map_;
  const ConstantMap& constant_map_;
  Node* const object_reference_;
};

}  // namespace model
}  // namespace ridaz
