/*
 * Rewrites assignments and comparisons of object-valued fluents by spreading each over the objects
 * the fluent may hold. walk_fluent_reference only swaps the fluent and leaves the object argument
 * out; walk_assign and walk_equals then hand the application to expand, which reads that swapped
 * reference from the memoized results and completes it once per object. The reference must
 * therefore have been walked before its parent. Unsupported forms raise InternalError.
 */
#include "compilers/features/usertype_fluents_substituter.hpp"

#include <utility>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

UserTypeFluentsSubstituter::UserTypeFluentsSubstituter(
    Environment& env, Map fluent_refs, std::vector<std::shared_ptr<InstanceImpl>> instances)
    : ExpressionIdentity(env),
      fluent_refs(std::move(fluent_refs)),
      instances(std::move(instances)) {}

UserTypeFluentsSubstituter::~UserTypeFluentsSubstituter() = default;

const std::vector<std::shared_ptr<InstanceImpl>>& UserTypeFluentsSubstituter::values_of(
    const std::shared_ptr<TypeBase>& type) const {
  auto found = values_.find(type.get());
  if (found != values_.end()) return found->second;
  // The entry is filled in place and returned by reference, which stays valid when other types are
  // added because unordered_map does not move its elements. A list once built is reused, so later
  // changes to instances do not reach it.
  std::vector<std::shared_ptr<InstanceImpl>>& values = values_[type.get()];
  for (const auto& instance : instances) {
    std::shared_ptr<UserTypeImpl> own = instance->type();
    if (own == type || own->is_derived_from(type, true)) values.push_back(instance);
  }
  return values;
}

template <typename Make>
Node* UserTypeFluentsSubstituter::expand(Node* application, Node* object, Make make) const {
  // The source fluent gives the value type to enumerate, while the memoized rewrite of the same
  // node gives the fluent to apply. With objects l1, l2 and l3, at(r1) := l2 yields at(r1, l1) :=
  // false, at(r1, l2) := true and at(r1, l3) := false.
  ExpressionFactory& f = factory();
  std::shared_ptr<FluentImpl> source = f.get_fluent_from_reference(application);
  std::shared_ptr<FluentImpl> replacement =
      f.get_fluent_from_reference(memoized_value(application));
  std::shared_ptr<InstanceImpl> held = f.get_instance_from_reference(object);
  std::vector<Node*> arguments = children_values(application);
  // Reserves the slot for the object, which each pass of the loop overwrites before the reference
  // is built.
  arguments.push_back(nullptr);
  std::vector<Node*> members;
  bool found = false;
  for (const auto& x : values_of(source->type())) {
    arguments.back() = f.make_instance_reference(x);
    found = found || x == held;
    members.push_back(make(f.make_fluent_reference(replacement, arguments), x == held));
  }
  // Without this check, an object outside the value type would make every member false, leaving
  // the fluent with no object at all.
  if (!found) {
    InternalError error("The object is not a value of the fluent's type: ");
    error << held->name() << " for " << source->name();
    throw error;
  }
  return f.make_and(members);
}

Node* UserTypeFluentsSubstituter::walk_fluent_reference(Node* n) const {
  ExpressionFactory& f = factory();
  for (Node* argument : n->children()) {
    if (!f.is_constant(argument) && !f.is_constant_reference(argument) &&
        !f.is_instance_reference(argument)) {
      throw InternalError(
          "The UserTypeFluentsSubstituter works only with fluents with constant parameters!");
    }
  }
  // For a replaced fluent the result is one argument short of what the replacement takes; it
  // serves expand as an intermediate value. A fluent missing from the map keeps its identity.
  std::shared_ptr<FluentImpl> fluent = f.get_fluent_from_reference(n);
  auto found = fluent_refs.find(f.make_fluent_reference(fluent, {}));
  if (found != fluent_refs.end()) fluent = f.get_fluent_from_reference(found->second);
  return f.make_fluent_reference(fluent, children_values(n));
}

Node* UserTypeFluentsSubstituter::walk_assign(Node* n) const {
  ExpressionFactory& f = factory();
  Node* target = n->child(0);
  if (!f.is_fluent_reference(target) ||
      !f.get_fluent_from_reference(target)->type()->is_user_defined()) {
    return ExpressionIdentity::walk_assign(n);
  }
  // The object must be known here to decide which member is true, so another fluent or a constant
  // reference on the right is refused.
  if (!f.is_instance_reference(n->child(1))) {
    throw InternalError(
        "The UserTypeFluentsSubstituter supports only constant value as right-value "
        "assignment!");
  }
  return expand(target, n->child(1), [&f](Node* application, bool held) {
    return f.make_assign(application, f.make_boolean_constant(held));
  });
}

Node* UserTypeFluentsSubstituter::walk_equals(Node* n) const {
  ExpressionFactory& f = factory();
  Node* a = n->child(0);
  Node* b = n->child(1);
  auto object_valued = [&f](Node* side) {
    return f.is_fluent_reference(side) &&
           f.get_fluent_from_reference(side)->type()->is_user_defined();
  };
  // Puts the object-valued fluent in a, so both operand orders share one path. If both sides are
  // such fluents, b still holds one after the swap and is rejected below.
  if (object_valued(b)) std::swap(a, b);
  if (!object_valued(a)) return ExpressionIdentity::walk_equals(n);
  // Another fluent, a constant or a parameter would be compared with the
  // replacement, which has one argument more.
  if (!f.is_instance_reference(b)) {
    InternalError error(
        "The UserTypeFluentsSubstituter compares object fluents only with objects: ");
    error << print_expression{n};
    throw error;
  }
  return expand(a, b, [&f](Node* application, bool held) {
    return f.make_equals(application, f.make_boolean_constant(held));
  });
}

}  // namespace model
}  // namespace ridaz
