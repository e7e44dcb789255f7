/*
 * Builds the expression nodes of one environment and answers questions about them. A make method
 * picks a payload, which is either a fixed member or an entry in one of the maps, and hands it
 * with the child nodes to the node manager, which returns the node. Because a node is identified
 * by its payload's address together with its children, equal heads have to share one payload
 * object. The kind tests and getters work the other way and read kind and contents back from a
 * node. Nodes point at payloads the factory owns, so they are usable only while it lives.
 */
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "model/env_object.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/node.hpp"
#include "model/expressions/print_expression.hpp"

namespace ridaz {
namespace model {

// Key of the action-status payloads: (instance, action, status).
struct ActionStatusIsKey {
  // Both references are weak, so an entry in the payload map does not keep the instance or the
  // action alive.
  std::weak_ptr<InstanceImpl> instance;
  std::weak_ptr<ActionImpl> action;
  std::string status;
};

// Owner order on the instance, then on the action, then the status text.
struct ActionStatusIsLess {
  bool operator()(const ActionStatusIsKey& a, const ActionStatusIsKey& b) const noexcept;
};

// Lexicographic order of quantifier parameter lists by parameter address.
struct ForallParametersLess {
  // The order of the parameters counts: a list (p, q) and a list (q, p) are different keys and get
  // different payloads. Comparing addresses is sound only while the parameters in a stored key
  // stay alive, since a freed address could be taken by a new parameter.
  bool operator()(const std::vector<std::shared_ptr<ParameterImpl>>& a,
                  const std::vector<std::shared_ptr<ParameterImpl>>& b) const noexcept;
};

// The only maker of expressions of an environment: every node is interned
// (equal expressions are one node) and every payload is interned so that
// hash-consing by payload address gives structural sharing. Nothing is
// simplified, reordered or type-checked here.
class ExpressionFactory : public EnvObject {
 public:
  explicit ExpressionFactory(Environment& env);
  ~ExpressionFactory() override;
  // A copy would have nodes pointing at payloads owned by the source, and its own fixed payloads
  // would sit at other addresses, so equal expressions would no longer be one node. With copying
  // deleted there is no implicit move either, so the factory stays where it was built.
  ExpressionFactory(const ExpressionFactory&) = delete;
  ExpressionFactory& operator=(const ExpressionFactory&) = delete;

  // Operators.
  Node* make_and(Node* a, Node* b);
  Node* make_and(const std::vector<Node*>& args);
  Node* make_or(Node* a, Node* b);
  Node* make_or(const std::vector<Node*>& args);
  Node* make_plus(Node* a, Node* b);
  Node* make_plus(const std::vector<Node*>& args);
  Node* make_times(Node* a, Node* b);
  Node* make_times(const std::vector<Node*>& args);
  Node* make_set_constant(const std::vector<Node*>& elements);
  Node* make_not(Node* a);
  Node* make_imply(Node* a, Node* b);
  Node* make_iff(Node* a, Node* b);
  Node* make_equals(Node* a, Node* b);
  Node* make_lt(Node* a, Node* b);
  Node* make_le(Node* a, Node* b);
  Node* make_gt(Node* a, Node* b);
  Node* make_ge(Node* a, Node* b);
  Node* make_div(Node* a, Node* b);
  Node* make_minus(Node* a, Node* b);
  Node* make_sqrt(Node* radicand, Node* digits);
  Node* make_in(Node* a, Node* b);
  Node* make_subset(Node* a, Node* b);
  Node* make_union(Node* a, Node* b);
  Node* make_intersection(Node* a, Node* b);
  Node* make_difference(Node* a, Node* b);
  Node* make_assign(Node* target, Node* value);
  Node* make_increase(Node* target, Node* value);
  Node* make_decrease(Node* target, Node* value);
  Node* make_scoping(Node* scope, Node* member);
  Node* make_temporal_expression(Node* interval, Node* expression);

  // Time and intervals.
  Node* make_open_interval(Node* a, Node* b);
  Node* make_closed_interval(Node* a, Node* b);
  Node* make_left_open_interval(Node* a, Node* b);
  Node* make_right_open_interval(Node* a, Node* b);
  Node* make_point_interval(Node* t);
  Node* make_start_anchor();
  Node* make_end_anchor();
  Node* make_duration_anchor();
  Node* make_time_anchor();
  Node* make_in_assign(Node* lhs, Node* rhs);

  // Constants.
  Node* make_boolean_constant(bool value);
  Node* make_rational_constant(const rational& value);
  Node* make_integer_constant(const integer& value);
  Node* make_unary_minus(Node* x);

  // Names, labels and model references.
  Node* make_unresolved_symbol(const std::string& name, const std::vector<Node*>& args);
  Node* make_label_reference(const std::string& label);
  Node* make_contains(Node* e, Node* duration, const std::string& label);
  // The payload is found by the fluent alone, and the arguments become the children. So f(a) and
  // f(b) share one payload and differ only in their child nodes.
  Node* make_fluent_reference(std::shared_ptr<FluentImpl> fluent, const std::vector<Node*>& args);
  Node* make_constant_reference(std::shared_ptr<ConstantImpl> constant,
                                const std::vector<Node*>& args);
  Node* make_parameter_reference(std::shared_ptr<ParameterImpl> parameter);
  Node* make_instance_reference(std::shared_ptr<InstanceImpl> instance);
  Node* make_action_status_is(std::shared_ptr<InstanceImpl> instance,
                              std::shared_ptr<ActionImpl> action, const std::string& status);
  Node* make_action_status_is(std::shared_ptr<ActionImpl> action, const std::string& status);
  Node* make_forall(const std::vector<std::shared_ptr<ParameterImpl>>& params,
                    const std::vector<Node*>& body);

  // The node with the payload of `like` (its kind, and its name, value or
  // referenced object) over other children: for callers that make many nodes
  // of one head, without the payload lookup of the specific maker.
  Node* make_with_children(Node* like, Node* const* children, std::size_t count) {
    // Only the payload of `like` is read, and its own children are ignored: with `like` being f(a)
    // and the single child b, the result is f(b). `like` must not be null and must come from this
    // factory, because a payload of another one has a different address and would not match equal
    // nodes here. The count is passed on without being checked against the kind.
    return manager_.make_node(like->payload, children, count);
  }
  // A node of `payload` the caller knows to be new, its table slot written
  // later (see NodeManager::make_unindexed and index_pending).
  Node* make_unindexed(Payload* payload, Node* const* children, std::size_t count) {
    // The promise that the node is new is the caller's to keep. If an equal node already existed,
    // there would be two nodes for one expression, and code that compares expressions by pointer
    // would take them for different ones.
    return manager_.make_unindexed(payload, children, count);
  }
  // Completes a run of make_unindexed calls. Call it before anything looks those nodes up or makes
  // equal ones through the other makers, since until then the table may not lead to them.
  void index_pending_nodes() noexcept { manager_.index_pending(); }
  // Room for `more` new nodes before they are made (see NodeManager::reserve).
  void reserve_nodes(std::uint64_t more) { manager_.reserve(more); }
  // The node table, for look-ups that make nothing.
  const NodeManager& nodes() const noexcept { return manager_; }

  // Kind tests.
  bool is_and(Node* n) const noexcept { return expression_kind(n) == AND; }
  // These tests look at the kind of the top node only, not at its children: for an AND node with
  // an OR child, is_or gives false.
  bool is_or(Node* n) const noexcept { return expression_kind(n) == OR; }
  bool is_not(Node* n) const noexcept { return expression_kind(n) == NOT; }
  bool is_imply(Node* n) const noexcept { return expression_kind(n) == IMPLY; }
  bool is_iff(Node* n) const noexcept { return expression_kind(n) == IFF; }
  bool is_equals(Node* n) const noexcept { return expression_kind(n) == EQUALS; }
  bool is_lt(Node* n) const noexcept { return expression_kind(n) == LT; }
  bool is_le(Node* n) const noexcept { return expression_kind(n) == LE; }
  bool is_gt(Node* n) const noexcept { return expression_kind(n) == GT; }
  bool is_ge(Node* n) const noexcept { return expression_kind(n) == GE; }
  bool is_times(Node* n) const noexcept { return expression_kind(n) == TIMES; }
  bool is_plus(Node* n) const noexcept { return expression_kind(n) == PLUS; }
  bool is_div(Node* n) const noexcept { return expression_kind(n) == DIV; }
  bool is_minus(Node* n) const noexcept { return expression_kind(n) == MINUS; }
  bool is_sqrt(Node* n) const noexcept { return expression_kind(n) == SQRT; }
  bool is_in(Node* n) const noexcept { return expression_kind(n) == IN; }
  bool is_subset(Node* n) const noexcept { return expression_kind(n) == SUBSET; }
  bool is_union(Node* n) const noexcept { return expression_kind(n) == UNION; }
  bool is_intersection(Node* n) const noexcept { return expression_kind(n) == INTERSECTION; }
  bool is_difference(Node* n) const noexcept { return expression_kind(n) == DIFFERENCE; }
  bool is_assign(Node* n) const noexcept { return expression_kind(n) == ASSIGN; }
  bool is_increase(Node* n) const noexcept { return expression_kind(n) == INCREASE; }
  bool is_decrease(Node* n) const noexcept { return expression_kind(n) == DECREASE; }
  bool is_in_assign(Node* n) const noexcept { return expression_kind(n) == IN_ASSIGN; }
  bool is_temporal_expression(Node* n) const noexcept {
    return expression_kind(n) == TEMPORAL_EXPRESSION;
  }
  bool is_start_anchor(Node* n) const noexcept { return expression_kind(n) == START_ANCHOR; }
  bool is_end_anchor(Node* n) const noexcept { return expression_kind(n) == END_ANCHOR; }
  bool is_duration_anchor(Node* n) const noexcept {
    return expression_kind(n) == DURATION_ANCHOR;
  }
  bool is_time_anchor(Node* n) const noexcept { return expression_kind(n) == TIME_ANCHOR; }
  bool is_rational_constant(Node* n) const noexcept {
    return expression_kind(n) == RATIONAL_CONSTANT;
  }
  // Integer and rational constants are separate kinds, so code that accepts any number has to test
  // for both.
  bool is_integer_constant(Node* n) const noexcept {
    return expression_kind(n) == INTEGER_CONSTANT;
  }
  bool is_set_constant(Node* n) const noexcept { return expression_kind(n) == SET_CONSTANT; }
  // Nodes from make_scoping carry the kind DOT; there is no kind with the name of the maker.
  bool is_scoping(Node* n) const noexcept { return expression_kind(n) == DOT; }
  bool is_forall(Node* n) const noexcept { return expression_kind(n) == FORALL; }
  bool is_unresolved_symbol(Node* n) const noexcept {
    return expression_kind(n) == UNRESOLVED_SYMBOL;
  }
  bool is_fluent_reference(Node* n) const noexcept {
    return expression_kind(n) == FLUENT_REFERENCE;
  }
  bool is_constant_reference(Node* n) const noexcept {
    return expression_kind(n) == CONSTANT_REFERENCE;
  }
  bool is_parameter_reference(Node* n) const noexcept {
    return expression_kind(n) == PARAMETER_REFERENCE;
  }
  bool is_instance_reference(Node* n) const noexcept {
    return expression_kind(n) == INSTANCE_REFERENCE;
  }
  bool is_label_reference(Node* n) const noexcept {
    return expression_kind(n) == LABEL_REFERENCE;
  }
  bool is_contains(Node* n) const noexcept { return expression_kind(n) == CONTAINS; }
  bool is_action_status_is(Node* n) const noexcept {
    return expression_kind(n) == ACTION_STATUS_IS;
  }
  bool is_boolean_constant(Node* n) const noexcept {
    // True and false are two kinds rather than one kind with a value, so the kind is read once and
    // compared with both.
    const ExpressionKind k = expression_kind(n);
    return k == TRUE || k == FALSE;
  }
  bool is_constant(Node* n) const noexcept;
  bool is_open_interval(Node* n) const noexcept;
  bool is_closed_interval(Node* n) const noexcept;
  bool is_left_open_interval(Node* n) const noexcept;
  bool is_right_open_interval(Node* n) const noexcept;
  bool is_point_interval(Node* n) const noexcept;
  // Unlike the other tests, this one is not declared noexcept, so a caller that must not throw
  // cannot rely on it.
  bool is_zero(Node* n) const;

  // Getters: a node of another kind is refused with InvalidParameterError.
  std::shared_ptr<FluentImpl> get_fluent_from_reference(Node* n) const;
  std::shared_ptr<ConstantImpl> get_constant_from_reference(Node* n) const;
  std::shared_ptr<ParameterImpl> get_parameter_from_reference(Node* n) const;
  std::shared_ptr<InstanceImpl> get_instance_from_reference(Node* n) const;
  bool get_boolean_constant(Node* n) const;
  // The result is a reference, not a copy. Copy the value if it has to outlive the factory, which
  // owns the payloads.
  const integer& get_integer_constant(Node* n) const;
  const rational& get_rational_constant(Node* n) const;
  const std::string& get_name_from_label_reference(Node* n) const;
  const std::string& get_label_from_contains(Node* n) const;
  std::shared_ptr<InstanceImpl> get_instance_from_action_status_is(Node* n) const;
  std::shared_ptr<ActionImpl> get_action_from_action_status_is(Node* n) const;
  const std::string& get_status_from_action_status_is(Node* n) const;
  const std::vector<std::shared_ptr<ParameterImpl>>& get_parameters_from_forall(Node* n) const;
  // Returned by value, unlike the label getters, so the string stays valid independently of the
  // node.
  std::string get_name_from_unresolved_symbol(Node* n) const;

 private:
  Node* make_nary(ExpressionPayload* payload, const std::vector<Node*>& args);
  // The map is keyed by name alone, so each map must be used with one kind only; otherwise a name
  // already stored under another kind would yield a payload of the wrong kind. Separate maps also
  // let a label and a symbol with the same text have different payloads.
  IdentifierPayload* identifier_payload(
      std::unordered_map<std::string, std::unique_ptr<IdentifierPayload>>& map,
      ExpressionKind kind, const std::string& name);

  // Declared first so that it is destroyed last, after every payload.
  NodeManager manager_;

  // Nodes hold raw payload pointers. Each payload sits behind a unique_ptr, so its address does
  // not change as the map grows, but an entry must not be erased while a node still uses it.
  std::unordered_map<std::string, std::unique_ptr<IdentifierPayload>> unresolved_symbol_payloads_;
  // Values that compare equal must also hash equal under RationalKeyHash, or one number would get
  // two payloads. An integer 2 and a rational 2 live in different maps and so give different
  // nodes.
  std::unordered_map<rational, std::unique_ptr<RationalPayload>, RationalKeyHash>
      rational_payloads_;
  std::unordered_map<integer, std::unique_ptr<IntegerPayload>> integer_payloads_;
  // Owner order compares control blocks, not the objects, so a key keeps its place in the map
  // after its fluent is gone. The weak key also holds on to the control block, so a fluent created
  // later cannot be mistaken for the expired one.
  std::map<std::weak_ptr<FluentImpl>, std::unique_ptr<FluentPayload>,
           std::owner_less<std::weak_ptr<FluentImpl>>>
      fluent_payloads_;
  std::map<std::weak_ptr<ConstantImpl>, std::unique_ptr<ConstantPayload>,
           std::owner_less<std::weak_ptr<ConstantImpl>>>
      constant_payloads_;
  std::map<std::weak_ptr<ParameterImpl>, std::unique_ptr<ParameterPayload>,
           std::owner_less<std::weak_ptr<ParameterImpl>>>
      parameter_payloads_;
  std::map<std::weak_ptr<InstanceImpl>, std::unique_ptr<InstancePayload>,
           std::owner_less<std::weak_ptr<InstanceImpl>>>
      instance_payloads_;
  // The keys here are shared pointers, unlike the weak keys of the other maps, so the bound
  // parameters live as long as the entry. The address order of ForallParametersLess depends on
  // this.
  std::map<std::vector<std::shared_ptr<ParameterImpl>>, std::unique_ptr<ForallPayload>,
           ForallParametersLess>
      forall_payloads_;
  std::unordered_map<std::string, std::unique_ptr<IdentifierPayload>> contains_payloads_;
  std::unordered_map<std::string, std::unique_ptr<IdentifierPayload>> label_reference_payloads_;
  std::map<ActionStatusIsKey, std::unique_ptr<ActionStatusIsPayload>, ActionStatusIsLess>
      action_status_payloads_;

  // The fixed payloads, one per operator kind and end combination; held by
  // value since they live exactly as long as the factory.
  TemporalAnchorPayload start_payload_{START_ANCHOR};
  // Members are destroyed in reverse order, so these fixed payloads go first, then the maps, and
  // the node manager last. Its teardown must therefore not read a node's payload.
  TemporalAnchorPayload end_payload_{END_ANCHOR};
  TemporalAnchorPayload duration_payload_{DURATION_ANCHOR};
  TemporalAnchorPayload time_payload_{TIME_ANCHOR};
  // The address of this object stands for the operator in every AND node. A second payload of the
  // same kind would split equal expressions into separate nodes.
  ExpressionPayload and_payload_{AND};
  ExpressionPayload or_payload_{OR};
  ExpressionPayload not_payload_{NOT};
  ExpressionPayload imply_payload_{IMPLY};
  ExpressionPayload iff_payload_{IFF};
  ExpressionPayload equals_payload_{EQUALS};
  ExpressionPayload lt_payload_{LT};
  ExpressionPayload le_payload_{LE};
  ExpressionPayload gt_payload_{GT};
  ExpressionPayload ge_payload_{GE};
  ExpressionPayload times_payload_{TIMES};
  ExpressionPayload plus_payload_{PLUS};
  ExpressionPayload div_payload_{DIV};
  ExpressionPayload minus_payload_{MINUS};
  ExpressionPayload sqrt_payload_{SQRT};
  ExpressionPayload in_payload_{IN};
  ExpressionPayload subset_payload_{SUBSET};
  ExpressionPayload union_payload_{UNION};
  ExpressionPayload intersection_payload_{INTERSECTION};
  ExpressionPayload difference_payload_{DIFFERENCE};
  ExpressionPayload assign_payload_{ASSIGN};
  ExpressionPayload increase_payload_{INCREASE};
  ExpressionPayload decrease_payload_{DECREASE};
  ExpressionPayload in_assign_payload_{IN_ASSIGN};
  // The first flag says whether the left end belongs to the interval, the second whether the right
  // end does. The left-open interval (a, b] is thus {false, true}, and the right-open [a, b) is
  // {true, false}.
  IntervalPayload open_interval_payload_{false, false};
  IntervalPayload closed_interval_payload_{true, true};
  IntervalPayload left_open_interval_payload_{false, true};
  IntervalPayload right_open_interval_payload_{true, false};
  ExpressionPayload temporal_expression_payload_{TEMPORAL_EXPRESSION};
  ExpressionPayload dot_payload_{DOT};
  ExpressionPayload true_payload_{TRUE};
  ExpressionPayload false_payload_{FALSE};
  // One payload serves set constants of any size, since the elements are children: {a} and {a, b}
  // differ in their children alone.
  ExpressionPayload set_constant_payload_{SET_CONSTANT};
};

}  // namespace model
}  // namespace ridaz
