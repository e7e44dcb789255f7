#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <unordered_map>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

class ActionImpl;

enum MetricKind : std::int32_t {
  MINIMIZE_MAKESPAN = 0,
  MINIMIZE_ACTION_COST = 1,
  MINIMIZE_EXPRESSION_ON_FINAL_VALUE = 2,
  MAXIMIZE_EXPRESSION_ON_FINAL_VALUE = 3,
};

// Prints the kind's name; a value outside the enumeration prints nothing.
std::ostream& operator<<(std::ostream& os, const MetricKind& kind);

// Plain records: the holder reads `kind` and converts to the record of that kind.
struct PlanQualityMetric {
  explicit PlanQualityMetric(MetricKind kind) noexcept : kind(kind) {}
  MetricKind kind;
};

struct MinimizeMakespan : PlanQualityMetric {
  MinimizeMakespan() noexcept : PlanQualityMetric(MINIMIZE_MAKESPAN) {}
};

struct MinimizeActionCost : PlanQualityMetric {
  MinimizeActionCost() noexcept : PlanQualityMetric(MINIMIZE_ACTION_COST) {}
  // Keeps the first cost given for an action.
  void add_cost(std::shared_ptr<ActionImpl> action, Node* cost);

  std::unordered_map<std::shared_ptr<ActionImpl>, Node*> costs;
};

struct MinimizeExpressionOnFinalValue : PlanQualityMetric {
  explicit MinimizeExpressionOnFinalValue(Node* expression) noexcept
      : PlanQualityMetric(MINIMIZE_EXPRESSION_ON_FINAL_VALUE), expression(expression) {}
  Node* expression;
};

struct MaximizeExpressionOnFinalValue : PlanQualityMetric {
  explicit MaximizeExpressionOnFinalValue(Node* expression) noexcept
      : PlanQualityMetric(MAXIMIZE_EXPRESSION_ON_FINAL_VALUE), expression(expression) {}
  Node* expression;
};

// A final-value metric of the same kind over `rewrite`'s image of its
// expression; null for a metric of any other kind. Compilers rebuild their
// metrics this way.
std::shared_ptr<PlanQualityMetric> rewrite_final_value(const PlanQualityMetric& metric,
                                                       const std::function<Node*(Node*)>& rewrite);

}  // namespace model
}  // namespace ridaz
