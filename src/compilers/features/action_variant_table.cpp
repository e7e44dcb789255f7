/*
 * Records which actions replaced which in a rewritten problem, and answers for untouched actions
 * from the source problem itself, so those need no entries. Lookups try the two maps first and
 * then fall back to whole(). Since reset() clears both maps, it has to come before split(),
 * add_variant() and keep().
 */
#include "compilers/features/action_variant_table.hpp"

#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"

namespace ridaz {
namespace model {

void ActionVariantTable::reset(const ProblemInstanceImpl* source, Node* always) {
  source_ = source;
  always_ = always;
  sources_.clear();
  variants_.clear();
}

void ActionVariantTable::split(const ActionPtr& action) { variants_[action].clear(); }

void ActionVariantTable::add_variant(const ActionPtr& action, const ActionPtr& variant,
                                     Node* guard) {
  sources_[variant] = action;
  variants_[action].emplace_back(variant, guard);
}

void ActionVariantTable::keep(const ActionPtr& action) {
  auto found = variants_.find(action);
  if (found == variants_.end()) return;
  sources_[action] = action;
  found->second.emplace_back(action, always_);
}

// The pointer is compared after the name lookup, so a variant that shares its source action's name
// is not mistaken for it.
bool ActionVariantTable::whole(const ActionPtr& action) const {
  if (source_ == nullptr || !action || variants_.count(action) != 0) return false;
  auto found = source_->actions.find(action->name());
  return found != source_->actions.end() && found->second == action;
}

ActionVariantTable::ActionPtr ActionVariantTable::source_of(const ActionPtr& action) const {
  auto found = sources_.find(action);
  if (found != sources_.end()) return found->second;
  return whole(action) ? action : nullptr;
}

std::optional<VariantList> ActionVariantTable::variants_of(const ActionPtr& action) const {
  auto found = variants_.find(action);
  if (found != variants_.end()) return found->second;
  if (!whole(action)) return std::nullopt;
  return VariantList{{action, always_}};
}

std::size_t ActionVariantTable::size() const {
  // A source of 10 actions with one split in 3 gives 3 + (10 - 1) = 12. The subtraction is
  // unsigned, so rewritten actions must belong to the source.
  std::size_t const kept = source_ != nullptr ? source_->actions.size() - variants_.size() : 0;
  return sources_.size() + kept;
}

}  // namespace model
}  // namespace ridaz
