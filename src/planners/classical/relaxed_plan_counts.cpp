/*
 * Sizes and zeroes the tables behind the incremental plan counts; the template code in the header
 * fills them.
 */
#include "planners/classical/relaxed_plan_counts.hpp"

#include <utility>

namespace ridaz {

void RelaxedPlanCounts::prepare(std::vector<double> cost, std::size_t predicates) {
  cost_ = std::move(cost);
  counted_ = false;
  total_ = 0.0;
  needed_.assign(predicates, 0);
  through_.assign(predicates, kNone);
  // Sized from the member, since the parameter has been moved from.
  uses_.assign(cost_.size(), 0);
  raise_.clear();
  lower_.clear();
  listed_ = true;
  needed_list_.clear();
  used_list_.clear();
  touched_.clear();
  touched_mark_.assign(predicates, 0);
}

void RelaxedPlanCounts::clear_counts() {
  if (listed_) {
    for (std::uint32_t const p : needed_list_) {
      needed_[p] = 0;
      through_[p] = kNone;
    }
    for (std::uint32_t const k : used_list_) uses_[k] = 0;
  } else {
    needed_.assign(needed_.size(), 0);
    through_.assign(through_.size(), kNone);
    uses_.assign(uses_.size(), 0);
  }
  needed_list_.clear();
  used_list_.clear();
  // With every count back at 0, empty lists are complete again, even after an overflow had turned
  // listing off.
  listed_ = true;
}

void RelaxedPlanCounts::clear_touched() {
  for (std::uint32_t const p : touched_) touched_mark_[p] = 0;
  touched_.clear();
}

}  // namespace ridaz
