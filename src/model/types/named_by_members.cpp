/*
 * Gathers the types and declarations that the members of a user type refer to. The public entry
 * points send declared types through the filter in type() and expressions through walk(), which
 * calls back into fluent() and constant() for each reference it finds. Results and visited nodes
 * accumulate in the object across calls, so several members can share one collector without
 * repeats.
 */
#include "model/types/named_by_members.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

namespace {

// The type of a declaration, or null once it is gone.
template <typename Declaration>
std::shared_ptr<TypeBase> type_of(const Declaration& d) {
  // An InternalError is read as the type being gone; the null returned for it is dropped later by
  // type(). Other exceptions pass through.
  try {
    return d.type();
  } catch (const InternalError&) {
    return nullptr;
  }
}

}  // namespace

void NamedByMembers::fluent(const FluentImpl& f) {
  type(type_of(f));
  parameters(f.parameters());
}

void NamedByMembers::constant(const ConstantImpl& c) {
  type(type_of(c));
  parameters(c.parameters());
  std::vector<Node*> values;
  for (const auto& entry : c.all_values()) {
    if (!entry.second) continue;
    // Arguments are walked as well as the assigned value, because either may name an instance or
    // another declaration.
    for (const auto& [arguments, value] : entry.second->assignments()) {
      values.insert(values.end(), arguments.begin(), arguments.end());
      values.push_back(value);
    }
  }
  walk(std::move(values));
}

void NamedByMembers::action(const ActionImpl& a) {
  parameters(a.parameters());
  walk({a.expressions.begin(), a.expressions.end()});
}

void NamedByMembers::walk(std::vector<Node*> pending) {
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    // A node is marked before what it names is followed. Since constant() walks the constant's
    // values in turn, this is what ends the recursion when those values lead back to the same
    // reference.
    if (!seen_.insert(n).second) continue;
    try {
      if (f_.is_fluent_reference(n)) {
        auto named = f_.get_fluent_from_reference(n);
        // The declaration is read first and kept second, because the move leaves named empty.
        fluent(*named);
        keep(std::move(named));
      } else if (f_.is_constant_reference(n)) {
        auto named = f_.get_constant_from_reference(n);
        constant(*named);
        keep(std::move(named));
      } else if (f_.is_instance_reference(n)) {
        auto named = f_.get_instance_from_reference(n);
        type(type_of(*named));
        keep(std::move(named));
      }
    } catch (const InternalError&) {
      // What it names is gone already.
    }
    // Reached after a failed lookup too, so the arguments of a reference whose declaration is gone
    // still count.
    for (Node* child : n->children()) pending.push_back(child);
  }
}

void NamedByMembers::type(std::shared_ptr<TypeBase> t) {
  if (!t || t.get() == self_) return;
  if (t->is_set()) {
    const auto* set = dynamic_cast<const SetTypeBase*>(t.get());
    if (set != nullptr && set->type().get() == self_) return;
  } else if (dynamic_cast<const UserTypeImpl*>(t.get()) == nullptr) {
    // Neither a set nor a user type, so a built-in one: integer stops here, while set(integer) has
    // passed the branch above.
    return;
  }
  if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(std::move(t));
}

void NamedByMembers::parameters(const std::vector<std::shared_ptr<ParameterImpl>>& ps) {
  for (const auto& p : ps) type(type_of(*p));
}

void NamedByMembers::keep(std::shared_ptr<const void> declaration) {
  // Addresses can serve as keys because the declarations list owns each object recorded, so its
  // address is not reused while the collector holds it.
  if (kept_.insert(declaration.get()).second) declarations.push_back(std::move(declaration));
}

}  // namespace model
}  // namespace ridaz
