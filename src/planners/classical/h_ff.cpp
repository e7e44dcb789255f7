#include "planners/classical/h_ff.hpp"

#include <utility>

namespace ridaz {

HFF::HFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
         std::vector<ClassicalAction> actions)
    : HAdd(env, interpretation, goals, std::move(actions)) {}

HFF::~HFF() = default;

double HFF::operator()(SearchState const& state) {
  double const h = HAdd::operator()(state, false);
  if (h == 0.0 || h == -1.0) return h;
  // The marks are walk numbers, so that no walk has to clear them; they
  // follow the tables when restrict_to_reachable() renumbers them.
  if (visited_.size() != supporter_action_.size() || in_plan_.size() != costed_.size()) {
    visited_.assign(supporter_action_.size(), 0);
    in_plan_.assign(costed_.size(), 0);
  }
  ++walk_;
  stack_.clear();
  std::uint32_t const goal =
      goal_first_disjunct_ + static_cast<std::uint32_t>(chosen_goal_disjunct_);
  for (std::uint32_t i = disjuncts_[goal]; i < disjuncts_[goal + 1]; ++i) {
    stack_.push_back(literals_[i]);
  }
  // A predicate needed by several actions is followed once: what it brings
  // to the plan is the same every time, and without the mark the walk could
  // grow exponentially with the depth of the supporters.
  double total = 0.0;
  while (!stack_.empty()) {
    std::uint32_t const p = stack_.back();
    stack_.pop_back();
    if (visited_[p] == walk_) continue;
    visited_[p] = walk_;
    std::uint32_t const k = supporter_action_[p];
    if (k == kNone) continue;
    CostedAction const& supporter = costed_[k];
    if (in_plan_[k] != walk_) {
      in_plan_[k] = walk_;
      total += actions_[supporter.action].cost();
    }
    if (supporter.first_disjunct == supporter.end_disjunct) continue;
    std::uint32_t const d = supporter.first_disjunct + supporter_disjunct_[p];
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      stack_.push_back(literals_[i]);
    }
  }
  return total;
}

}  // namespace ridaz
