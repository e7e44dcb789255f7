#include "planners/classical/h_ff.hpp"

namespace ridaz {

HFF::HFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
         std::vector<ClassicalAction> const& actions)
    : HAdd(env, interpretation, goals, actions) {}

HFF::~HFF() = default;

double HFF::operator()(SearchState const& state) {
  double const h = HAdd::operator()(state, false);
  if (h == 0.0 || h == -1.0) return h;
  stack_.clear();
  visited_.clear();
  plan_.clear();
  for (Node* literal : goals_[chosen_goal_disjunct_]) stack_.push_back(literal);
  // A predicate needed by several actions is followed once: what it brings
  // to the plan is the same every time, and without the mark the walk could
  // grow exponentially with the depth of the supporters.
  while (!stack_.empty()) {
    Node* p = stack_.back();
    stack_.pop_back();
    if (!visited_.insert(p).second) continue;
    auto supporter = best_supporters_.find(p);
    if (supporter == best_supporters_.end()) continue;
    ClassicalAction const* action = supporter->second.first;
    plan_.insert(action);
    auto const& dnf = action->dnf_condition();
    if (dnf.empty()) continue;
    for (Node* literal : dnf[supporter->second.second]) stack_.push_back(literal);
  }
  double total = 0.0;
  for (ClassicalAction const* action : plan_) total += action->cost();
  return total;
}

}  // namespace ridaz
