/*
 * Keeps the undo record of one reading: types noted plainly go into one list, and types updated in
 * place are copied into snapshots. Name resolution queries the snapshots to learn which members it
 * must leave as they are. On failure both lists are worked through and then emptied.
 */
#include "parsers/declared_types.hpp"

#include <utility>

#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"
#include "parsers/redeclared_type.hpp"

namespace ridaz {

void DeclaredTypes::note(std::shared_ptr<model::UserTypeImpl> type) {
  types_.push_back(std::move(type));
}

void DeclaredTypes::note_in_place(std::shared_ptr<model::UserTypeImpl> type) {
  // Only the first call for a type takes a snapshot; a later one would record this reading's own
  // changes as the earlier state.
  if (is_in_place(*type)) return;
  Before before;
  before.set_types = type->set_types;
  before.user_types = type->user_types;
  before.fluents = type->fluents;
  before.constants = type->constants;
  before.actions = type->actions;
  before.bases = type->base_types_in_order();
  // Addresses are enough to identify members, because the tables copied above keep those objects
  // alive and so no new member can reuse an address.
  for (const auto& entry : type->fluents) before.members.insert(entry.second.get());
  for (const auto& entry : type->constants) before.members.insert(entry.second.get());
  for (const auto& entry : type->actions) before.members.insert(entry.second.get());
  before.type = std::move(type);
  in_place_.push_back(std::move(before));
}

// Matches by object identity, not by name. The result points into in_place_, so it is valid only
// until that vector grows or is cleared.
const DeclaredTypes::Before* DeclaredTypes::snapshot_of(const model::UserTypeImpl& type) const {
  for (const Before& before : in_place_) {
    if (before.type.get() == &type) return &before;
  }
  return nullptr;
}

bool DeclaredTypes::is_in_place(const model::UserTypeImpl& type) const {
  return snapshot_of(type) != nullptr;
}

bool DeclaredTypes::held_before(const model::UserTypeImpl& type, const void* member) const {
  const Before* found = snapshot_of(type);
  // A type without a snapshot gives false for every member.
  return found != nullptr && found->members.count(member) != 0;
}

void DeclaredTypes::forget_unheld(Environment& env,
                                  const model::ProblemInstanceImpl* reading) noexcept {
  try {
    for (const auto& type : types_) {
      if (!RedeclaredType::is_held(env, *type, reading)) type->clear_declarations();
    }
    for (Before& before : in_place_) {
      model::UserTypeImpl& type = *before.type;
      // Must precede the restoring below, or it would wipe what was just given back.
      type.clear_declarations();
      type.set_types = std::move(before.set_types);
      type.user_types = std::move(before.user_types);
      type.fluents = std::move(before.fluents);
      type.constants = std::move(before.constants);
      type.actions = std::move(before.actions);
      // They formed no cycle before the reading, and the types they reach
      // are given back too.
      for (auto& base : before.bases) type.add_base_type(std::move(base));
      type.keep_named_types();
    }
  } catch (...) {
    // Out of memory while looking: what is left stays, as it would without this.
  }
  // Reached after an exception too, so moved-from snapshots are never restored twice.
  clear();
}

void DeclaredTypes::clear() noexcept {
  types_.clear();
  in_place_.clear();
}

}  // namespace ridaz
