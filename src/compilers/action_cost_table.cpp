/*
 * Sorts a problem's metrics into the single action-cost metric and the rest, then collects a
 * second cost table for the compiled actions. cost_of and keep_source_costs read through the
 * source metric, so the table must test true before either is called.
 */
#include "compilers/action_cost_table.hpp"

#include "core/errors.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"

namespace ridaz {
namespace model {

ActionCostTable::ActionCostTable(const Metrics& metrics, const char* multiple_message) {
  for (const auto& metric : metrics) {
    if (metric->kind != MINIMIZE_ACTION_COST) {
      others_.push_back(metric);
      continue;
    }
    if (source_) throw InternalError(multiple_message);
    source_ = std::static_pointer_cast<MinimizeActionCost>(metric);
  }
}

Node* ActionCostTable::cost_of(const std::shared_ptr<ActionImpl>& action) const {
  auto found = source_->costs.find(action);
  if (found == source_->costs.end()) {
    InternalError error("The following action does not have a cost: ");
    error << action->name();
    throw error;
  }
  return found->second;
}

void ActionCostTable::add(const std::shared_ptr<ActionImpl>& action, Node* cost) {
  // Adding cost 3 and then cost 5 for the same action keeps 3.
  costs_.try_emplace(action, cost);
}

void ActionCostTable::keep_source_costs() { costs_ = source_->costs; }

std::shared_ptr<MinimizeActionCost> ActionCostTable::rebuilt_metric() const {
  auto metric = std::make_shared<MinimizeActionCost>();
  // The metric receives a copy, so costs added afterwards do not reach it.
  metric->costs = costs_;
  return metric;
}

}  // namespace model
}  // namespace ridaz
