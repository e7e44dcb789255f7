#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

class ActionImpl;
class ProblemInstanceImpl;

// A source action's result actions, each with its guard: an expression over
// the duration anchor holding exactly for the durations the variant covers
// (true for an action kept whole).
using VariantList = std::vector<std::pair<std::shared_ptr<ActionImpl>, Node*>>;

// The bookkeeping of a compiler that replaces actions by variants: which
// source action every result action stands for, and which result actions
// every source action became. Only the actions a run rewrites have entries;
// every other action of the source stands for itself, whole. A ground
// problem keeps nearly all of its actions, and an entry per action in each
// direction cost some three hundred bytes an action, twice over in the
// compilers' chain.
class ActionVariantTable {
 public:
  using ActionPtr = std::shared_ptr<ActionImpl>;

  // Forgets every entry. The actions of `source` (which must outlive the
  // table's use) then stand for themselves with the guard `always`; null
  // knows no action.
  void reset(const ProblemInstanceImpl* source, Node* always);
  // The action is rewritten: it keeps only the variants added from now on
  // (none, when none is added).
  void split(const ActionPtr& action);
  // A variant of the action, which is rewritten from then on.
  void add_variant(const ActionPtr& action, const ActionPtr& variant, Node* guard);
  // The action kept whole: one more variant of a rewritten action, itself;
  // nothing to record for any other.
  void keep(const ActionPtr& action);

  // The source action a result action stands for; null for one the table
  // does not know.
  ActionPtr source_of(const ActionPtr& action) const;
  // The result actions of a source action in the order they were made;
  // none for one the table does not know.
  std::optional<VariantList> variants_of(const ActionPtr& action) const;
  // The result actions the table knows: variants and actions kept whole.
  std::size_t size() const;

 private:
  // A source action that no run rewrote.
  bool whole(const ActionPtr& action) const;

  const ProblemInstanceImpl* source_ = nullptr;
  Node* always_ = nullptr;
  // Result action -> source action, for the variants (and rewritten actions
  // kept whole).
  std::unordered_map<ActionPtr, ActionPtr> sources_;
  // Rewritten source action -> its result actions.
  std::unordered_map<ActionPtr, VariantList> variants_;
};

}  // namespace model
}  // namespace ridaz
