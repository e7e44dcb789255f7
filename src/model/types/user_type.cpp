/*
 * Implements user-defined types and their unresolved placeholders: base types, member tables, and
 * the references that keep alive what the members name. Base types are held twice, in a set for
 * lookup and a vector for order, and both must change together. Additions and replacements of
 * bases pass the cycle check first. Replacing a fluent, constant or action ends in
 * keep_named_types, which brings the named_ table in line with the members.
 */
#include "model/types/user_type.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/named_by_members.hpp"

namespace ridaz {
namespace model {

namespace {

// Whether `type` reaches `target` through base types, `type` itself not
// counted unless it lists itself. The search marks the user types it has
// expanded, so that a lattice with shared ancestors is walked once per type
// instead of once per path.
bool reaches(const UserTypeImpl& type, const TypeBase* target, bool transitive) {
  // Direct bases are tried first; they are the whole answer when transitive is false.
  for (const std::shared_ptr<TypeBase>& base : type.base_types())
    if (base.get() == target) return true;
  if (!transitive) return false;

  std::vector<const UserTypeImpl*> pending{&type};
  std::unordered_set<const UserTypeImpl*> expanded{&type};
  while (!pending.empty()) {
    const UserTypeImpl* current = pending.back();
    pending.pop_back();
    for (const std::shared_ptr<TypeBase>& base : current->base_types()) {
      // The target is compared before the visited check, so a type that is its own ancestor is
      // still found although it was marked at the start.
      if (base.get() == target) return true;
      const auto* user = dynamic_cast<const UserTypeImpl*>(base.get());
      if (user != nullptr && expanded.insert(user).second) pending.push_back(user);
    }
  }
  return false;
}

// Base types own each other, so a cycle would both keep its members alive
// forever and make the derivation relation meaningless; it is refused when
// it would be closed.
void refuse_cycle(const UserTypeImpl& type, const std::shared_ptr<TypeBase>& base) {
  const TypeBase* self = &type;
  const auto* user = dynamic_cast<const UserTypeImpl*>(base.get());
  // If B already derives from A, making B a base of A is refused because B reaches A. The identity
  // test is needed for a type deriving from itself, since reaches does not count its starting
  // point.
  if (base.get() == self || (user != nullptr && reaches(*user, self, true))) {
    InvalidParameterError error("");
    error << "Type '" << type.reference_name() << "' cannot derive from '"
          << base->reference_name() << "': the base types would form a cycle";
    throw error;
  }
}

}  // namespace

UserTypeImpl::UserTypeImpl(Environment& env, const std::string& name, bool unresolved)
    : EnvObject(env),
      TypeScope(env),
      TypeBase(unresolved ? UNRESOLVED : USER_DEFINED),
      model_factory(env.model_factory->get_shared_ptr()),
      name(name) {}

UserTypeImpl::~UserTypeImpl() {
  // Only a type flagged as shared is removed from the factory, and only if the factory still
  // exists.
  if (shared) {
    if (std::shared_ptr<ModelFactory> factory = model_factory.lock())
      factory->remove_user_type(this);
  }
}

const std::string& UserTypeImpl::reference_name() const { return name; }

// The values of a user type are the problem's instances of it: finitely many.
bool UserTypeImpl::is_finite_domain() const { return true; }

void UserTypeImpl::add_base_type(std::shared_ptr<TypeBase> type) {
  // The check comes before either container is touched, so a refused base leaves the type
  // unchanged. A base added twice keeps its first position.
  if (type) refuse_cycle(*this, type);
  if (base_types_.insert(type).second) ordered_base_types_.push_back(std::move(type));
}

void UserTypeImpl::resolve_base_type(std::shared_ptr<TypeBase> old_type,
                                     std::shared_ptr<TypeBase> new_type) {
  auto it = base_types_.find(old_type);
  if (it == base_types_.end()) return;
  // Must precede the erase: if it throws, the old base is still in place.
  if (new_type) refuse_cycle(*this, new_type);
  base_types_.erase(it);
  auto place = std::find(ordered_base_types_.begin(), ordered_base_types_.end(), old_type);
  // The new base takes the old one's position unless it is already listed. With bases [U, A, B],
  // resolving U to C gives [C, A, B], while resolving U to B gives [A, B].
  if (base_types_.insert(new_type).second) {
    *place = std::move(new_type);
  } else {
    ordered_base_types_.erase(place);
  }
}

bool UserTypeImpl::is_derived_from(std::shared_ptr<TypeBase> type, bool transitive) const {
  return reaches(*this, type.get(), transitive);
}

void UserTypeImpl::resolve_action(std::shared_ptr<ActionImpl> action) {
  actions.insert_or_assign(std::move(action));
  // The action table has changed, so the named references are rebuilt; fluents and constants do
  // the same.
  keep_named_types();
}

void UserTypeImpl::resolve_user_type(std::shared_ptr<UserTypeImpl> user_type) {
  refuse_nesting(user_type);
  // The name is copied before the pointer is moved away. No rebuild of named_ follows, because
  // keep_named_types reads only fluents, constants and actions.
  const std::string key = user_type->name;
  user_types[key] = std::move(user_type);
}

void UserTypeImpl::resolve_fluent(std::shared_ptr<FluentImpl> fluent) {
  const std::string key = fluent->name();
  fluents[key] = std::move(fluent);
  keep_named_types();
}

void UserTypeImpl::resolve_constant(std::shared_ptr<ConstantImpl> constant) {
  const std::string key = constant->name();
  constants[key] = std::move(constant);
  keep_named_types();
}

// Drops the shared references held in these tables, so that types owning each other through
// members or bases can be released. The type object itself stays usable, but empty.
void UserTypeImpl::clear_declarations() noexcept {
  actions.clear();
  constants.clear();
  fluents.clear();
  user_types.clear();
  set_types.clear();
  base_types_.clear();
  ordered_base_types_.clear();
  named_.clear();
}

// Repeats are left in: two fluents of type T give T twice, matching the two shared references held
// in named_. The pointers do not own their types.
std::vector<const TypeBase*> UserTypeImpl::named_types() const {
  std::vector<const TypeBase*> types;
  for (const auto& entry : named_) {
    for (const auto& type : entry.second.types) types.push_back(type.get());
  }
  return types;
}

void UserTypeImpl::keep_named_types() {
  // Built whole before it replaces the table, so that what a member that
  // stays names stays alive meanwhile; what only members that left named
  // goes with the old table.
  std::unordered_map<const void*, Named> kept;
  kept.reserve(fluents.size() + constants.size() + actions.size());
  // Entries are keyed by the member's address. One already in the table is moved over as it
  // stands, so only a member new to the table has its expressions walked.
  auto keep = [&](const void* member, auto walk) {
    auto found = named_.find(member);
    if (found != named_.end()) {
      kept.emplace(member, std::move(found->second));
      return;
    }
    NamedByMembers named(env.expression_factory, this);
    walk(named);
    kept.emplace(member, Named{std::move(named.types), std::move(named.declarations)});
  };
  for (const auto& entry : fluents) {
    keep(entry.second.get(), [&](NamedByMembers& named) { named.fluent(*entry.second); });
  }
  for (const auto& entry : constants) {
    keep(entry.second.get(), [&](NamedByMembers& named) { named.constant(*entry.second); });
  }
  for (const auto& entry : actions) {
    keep(entry.second.get(), [&](NamedByMembers& named) { named.action(*entry.second); });
  }
  // The old table is released here, after the new one is complete.
  named_ = std::move(kept);
}

// Looks at the type's own actions, then recursively at nested user types, stopping at the first
// hit. Base types are not searched, and the recursion ends only if no type is nested within
// itself.
bool UserTypeImpl::has_forall() const {
  for (const auto& entry : actions)
    if (entry.second->has_forall()) return true;
  for (const auto& entry : user_types)
    if (entry.second->has_forall()) return true;
  return false;
}

// Same search order and same condition on nesting as has_forall.
bool UserTypeImpl::has_continuous_change() const {
  for (const auto& entry : actions)
    if (entry.second->has_continuous_change()) return true;
  for (const auto& entry : user_types)
    if (entry.second->has_continuous_change()) return true;
  return false;
}

// For the name "Robot" the printed text is "unresolved<Robot>", while the name member stays
// "Robot", the key under which resolve_user_type files a type.
UnresolvedType::UnresolvedType(Environment& env, const std::string& name)
    : EnvObject(env), UserTypeImpl(env, name, true), reference_text_("unresolved<" + name + ">") {}

UnresolvedType::~UnresolvedType() = default;

const std::string& UnresolvedType::reference_name() const { return reference_text_; }

}  // namespace model
}  // namespace ridaz
