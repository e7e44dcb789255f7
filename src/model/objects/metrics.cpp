/*
 * Prints metric kinds, records action costs and rebuilds final-value metrics, using the `kind` tag
 * to pick the concrete record because the records have no virtual functions.
 */
#include "model/objects/metrics.hpp"

namespace ridaz {
namespace model {

std::ostream& operator<<(std::ostream& os, const MetricKind& kind) {
  switch (kind) {
    case MINIMIZE_MAKESPAN:
      return os << "MINIMIZE_MAKESPAN";
    case MINIMIZE_ACTION_COST:
      return os << "MINIMIZE_ACTION_COST";
    case MINIMIZE_EXPRESSION_ON_FINAL_VALUE:
      return os << "MINIMIZE_EXPRESSION_ON_FINAL_VALUE";
    case MAXIMIZE_EXPRESSION_ON_FINAL_VALUE:
      return os << "MAXIMIZE_EXPRESSION_ON_FINAL_VALUE";
  }
  return os;
}

void MinimizeActionCost::add_cost(std::shared_ptr<ActionImpl> action, Node* cost) {
  costs.emplace(std::move(action), cost);
}

std::shared_ptr<PlanQualityMetric> rewrite_final_value(
    const PlanQualityMetric& metric, const std::function<Node*(Node*)>& rewrite) {
  // The casts hold only while `kind` matches the record's real type, as the constructors set it;
  // changing `kind` afterwards would read the wrong record.
  switch (metric.kind) {
    case MINIMIZE_EXPRESSION_ON_FINAL_VALUE:
      return std::make_shared<MinimizeExpressionOnFinalValue>(
          rewrite(static_cast<const MinimizeExpressionOnFinalValue&>(metric).expression));
    case MAXIMIZE_EXPRESSION_ON_FINAL_VALUE:
      return std::make_shared<MaximizeExpressionOnFinalValue>(
          rewrite(static_cast<const MaximizeExpressionOnFinalValue&>(metric).expression));
    // Makespan and action-cost metrics carry no final-value expression, so callers must expect
    // null.
    default:
      return nullptr;
  }
}

}  // namespace model
}  // namespace ridaz
