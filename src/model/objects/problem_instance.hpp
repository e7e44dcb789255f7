#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/hash_combine.hpp"
#include "model/expressions/expression_scope.hpp"
#include "model/expressions/node.hpp"
#include "model/objects/interference_rule.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/type_scope.hpp"

namespace std {
// Ordered pairs of label nodes, hashed by their ids.
template <>
struct hash<std::pair<ridaz::Node*, ridaz::Node*>> {
  std::size_t operator()(const std::pair<ridaz::Node*, ridaz::Node*>& p) const noexcept {
    std::uint64_t h = p.first == nullptr ? 0 : p.first->id;
    ridaz::hash_combine(h, p.second == nullptr ? 0 : p.second->id);
    return static_cast<std::size_t>(h);
  }
};
}  // namespace std

namespace ridaz {
namespace model {

class ModelFactory;
class InstanceImpl;
class TypeBase;
class ParameterImpl;

// The planning problem: declarations (TypeScope), expressions
// (ExpressionScope), instances, labels, label orderings and metrics.
class ProblemInstanceImpl : public TypeScope,
                            public ExpressionScope,
                            public std::enable_shared_from_this<ProblemInstanceImpl> {
 public:
  explicit ProblemInstanceImpl(Environment& env,
                               InterferenceRule rule = InterferenceRule::kConditionsFirst);
  bool has_name(const std::string& name) const override;
  ~ProblemInstanceImpl() override;

  void set_shared() noexcept { shared_ = true; }
  bool has_instance(const std::string& name) const;
  bool has_label(const std::string& name) const;
  void add_instance(std::shared_ptr<InstanceImpl> instance);
  void add_label(const std::string& name, Node* node);
  void add_labels_ordering(Node* first, Node* second);
  void add_metric(std::shared_ptr<PlanQualityMetric> metric);
  void add_action_cost(std::shared_ptr<ActionImpl> action, Node* cost);

  // The instances belonging to the type (derived types included), computed at
  // the first query for that type and kept.
  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances(
      std::shared_ptr<TypeBase> type) const;
  std::unordered_set<Node*> all_ground_fluents(bool boolean_only);
  // The same fluents in the order they are enumerated (fluents by name, each
  // over its parameter domains with the first parameter turning fastest),
  // which is also the order in which any new reference nodes are made.
  std::vector<Node*> ground_fluents_in_order(bool boolean_only);

  bool has_contains() const;
  bool has_forall() const;
  bool has_continuous_change() const;

  const std::map<std::string, std::shared_ptr<InstanceImpl>>& all_instances() const noexcept {
    return instances_;
  }
  const std::map<std::string, Node*>& labels() const noexcept { return labels_; }
  const std::unordered_set<std::pair<Node*, Node*>>& labels_orderings() const noexcept {
    return labels_orderings_;
  }
  const std::vector<std::shared_ptr<PlanQualityMetric>>& metrics() const noexcept {
    return metrics_;
  }
  // Fixed when the problem is made, and part of what the factory compares.
  InterferenceRule interference_rule() const noexcept { return interference_rule_; }

  const std::vector<Node*>* print_order() const noexcept override {
    return print_order_.empty() ? nullptr : &print_order_;
  }
  // Set by the reader on a problem it has just made (see print_order).
  void set_print_order(std::vector<Node*> order) { print_order_ = std::move(order); }

 private:
  std::weak_ptr<ModelFactory> factory_;
  bool shared_ = false;
  std::map<std::string, std::shared_ptr<InstanceImpl>> instances_;
  std::map<std::string, Node*> labels_;
  std::unordered_set<std::pair<Node*, Node*>> labels_orderings_;
  mutable std::map<std::shared_ptr<TypeBase>, std::map<std::string, std::shared_ptr<InstanceImpl>>>
      instances_by_type_;
  std::vector<std::shared_ptr<PlanQualityMetric>> metrics_;
  InterferenceRule interference_rule_;
  std::vector<Node*> print_order_;
};

// The i-th value of a finite domain, made through the environment's factory.
Node* domain_item(Environment& env,
                  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances,
                  const std::shared_ptr<TypeBase>& type, unsigned long i);
Node* domain_item(Environment& env,
                  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances,
                  const std::shared_ptr<ParameterImpl>& parameter, unsigned long i);

}  // namespace model
}  // namespace ridaz
