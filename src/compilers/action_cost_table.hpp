#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace ridaz {

class Node;

namespace model {

class ActionImpl;
struct MinimizeActionCost;
struct PlanQualityMetric;

// The action-cost metric of a problem being compiled: the one metric of
// that kind in the source problem, and the cost table the compiler rebuilds
// for its new actions from it.
class ActionCostTable {
 public:
  using Metrics = std::vector<std::shared_ptr<PlanQualityMetric>>;

  // InternalError `multiple_message` for a second one.
  explicit ActionCostTable(const Metrics& metrics,
                           const char* multiple_message = "Multiple MINIMIZE_ACTION_COST metrics");

  // Whether the source problem has an action-cost metric.
  explicit operator bool() const noexcept { return source_ != nullptr; }
  // The metrics of the source problem of the other kinds, in their order.
  const Metrics& other_metrics() const noexcept { return others_; }

  // The source cost of a source action; InternalError "The following action
  // does not have a cost: " and its name when the table has none.
  Node* cost_of(const std::shared_ptr<ActionImpl>& action) const;
  // Records a compiled action's cost; the first record for an action stays.
  void add(const std::shared_ptr<ActionImpl>& action, Node* cost);
  // Forgets the costs recorded so far for the source table itself, for a
  // compiler that ends up keeping the source actions.
  void keep_source_costs();
  // A new metric over the costs recorded so far.
  std::shared_ptr<MinimizeActionCost> rebuilt_metric() const;

 private:
  std::shared_ptr<MinimizeActionCost> source_;
  Metrics others_;
  std::unordered_map<std::shared_ptr<ActionImpl>, Node*> costs_;
};

}  // namespace model
}  // namespace ridaz
