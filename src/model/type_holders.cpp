#include "model/type_holders.hpp"

#include <unordered_set>

namespace ridaz {
namespace model {

void TypeHolders::weigh(const TypeBase* type, long owners) { weights_[type].owners = owners; }

void TypeHolders::count(const TypeBase* holder, const TypeBase* held) {
  // The holder may be weighed after it is counted: the entry is made now
  // and its owners come later.
  Weight& weight = weights_[held];
  ++weight.counted;
  if (holder != nullptr) weight.holders.push_back(holder);
}

bool TypeHolders::held_outside(const TypeBase* type) const {
  // Up from `type` through its holders: a holder with owners beyond those
  // counted holds it from outside, through every type in between.
  std::vector<const TypeBase*> pending{type};
  std::unordered_set<const TypeBase*> seen{type};
  while (!pending.empty()) {
    const TypeBase* current = pending.back();
    pending.pop_back();
    auto found = weights_.find(current);
    if (found == weights_.end()) continue;
    const Weight& weight = found->second;
    if (weight.owners > weight.counted) return true;
    for (const TypeBase* holder : weight.holders) {
      if (seen.insert(holder).second) pending.push_back(holder);
    }
  }
  return false;
}

}  // namespace model
}  // namespace ridaz
