#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/walkers/expression_identity.hpp"

namespace ridaz {
namespace model {

class InstanceImpl;
class TypeBase;

// Rewrites expressions over object-valued fluents onto their boolean
// replacements F'(args, ut): F(args) := o becomes F'(args, o) := true and
// F'(args, x) := false for every other object x of F's value type, and
// F(args) == o (or o == F(args)) the conjunction of the matching equalities
// with true and false. Every fluent argument must be a constant.
class UserTypeFluentsSubstituter : public ExpressionIdentity {
 public:
  using Map = std::unordered_map<Node*, Node*>;

  // `fluent_refs` maps the argument-less reference of each replaced fluent
  // to that of its replacement; `instances` are the problem's objects in
  // name order.
  UserTypeFluentsSubstituter(Environment& env, Map fluent_refs,
                             std::vector<std::shared_ptr<InstanceImpl>> instances);
  ~UserTypeFluentsSubstituter() override;

  Node* walk_equals(Node* n) const override;
  Node* walk_assign(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;

  Map fluent_refs;
  std::vector<std::shared_ptr<InstanceImpl>> instances;

 private:
  // The objects a fluent of `type` may hold (the type's own and those of
  // its subtypes), in name order. One value is true and the others false,
  // so a fluent never holds two objects.
  const std::vector<std::shared_ptr<InstanceImpl>>& values_of(
      const std::shared_ptr<TypeBase>& type) const;
  // The conjunction `make(F'(args, x), x is o)` over the values of F's type,
  // where `application` is F(args) before rewriting and `object` names o.
  template <typename Make>
  Node* expand(Node* application, Node* object, Make make) const;

  mutable std::unordered_map<TypeBase*, std::vector<std::shared_ptr<InstanceImpl>>> values_;
};

}  // namespace model
}  // namespace ridaz
