/*
 * Provides the construction and inspection interface for LTL formulas, together with the storage
 * behind it. A caller makes leaves first, from constants or variable references, then combines
 * them with the operator functions and finally streams the root through print_ltl_expression. The
 * is_ functions tell which kind a node has, and the get_ functions then extract a leaf's value.
 * Payload addresses serve as the identity of operators and values, so the tables and payload
 * members below must keep them fixed for the life of the factory.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/numbers.hpp"
#include "encoders/ltl_expression.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {
// Named here only inside a shared_ptr parameter, so a declaration is enough.
class TypeBase;
}

namespace ltl {

class Variable;

// Makes, interns and owns the LTL nodes, payloads and variables of one
// encoding. One payload per operator kind, constant value, instance name and
// variable, so hash-consing by payload address makes terms built alike one
// node. Nothing is simplified, flattened or checked: any node may be an
// operand of any kind, and a list of zero or one element stays a node.
class LtlExpressionFactory {
 public:
  LtlExpressionFactory();
  virtual ~LtlExpressionFactory();
  // Nodes point at payloads that are members of this object, so a copy would have payloads at
  // other addresses than its nodes use. Deleting the copy operations also rules out implicit
  // moves, which would break the same addresses.
  LtlExpressionFactory(const LtlExpressionFactory&) = delete;
  LtlExpressionFactory& operator=(const LtlExpressionFactory&) = delete;

  // Nesting is kept: joining a and b and then c prints ((a & b) & c), while the list of all three
  // prints (a & b & c), and the two are different nodes.
  Node* make_and(Node* a, Node* b);
  Node* make_and(const std::vector<Node*>& args);
  Node* make_or(Node* a, Node* b);
  Node* make_or(const std::vector<Node*>& args);
  Node* make_times(Node* a, Node* b);
  Node* make_times(const std::vector<Node*>& args);
  Node* make_plus(Node* a, Node* b);
  Node* make_plus(const std::vector<Node*>& args);
  // From here to make_u a node has exactly two operands, and their order is kept: the first is the
  // left side in print.
  Node* make_imply(Node* a, Node* b);
  Node* make_iff(Node* a, Node* b);
  Node* make_equals(Node* a, Node* b);
  Node* make_lt(Node* a, Node* b);
  Node* make_le(Node* a, Node* b);
  Node* make_gt(Node* a, Node* b);
  Node* make_ge(Node* a, Node* b);
  Node* make_div(Node* a, Node* b);
  Node* make_minus(Node* a, Node* b);
  // The first operand must hold until the second does, and the second must eventually hold.
  Node* make_u(Node* a, Node* b);
  Node* make_not(Node* a);
  // For values inside a formula, as in next(x) = y; make_x shifts a whole formula by one step.
  Node* make_next(Node* a);
  Node* make_x(Node* a);
  // G requires its operand in the current state and all later ones; F requires it in at least one
  // of them.
  Node* make_g(Node* a);
  Node* make_f(Node* a);
  // `a` times the integer -1.
  Node* make_unary_minus(Node* a);

  Node* make_boolean_constant(bool value);
  Node* make_rational_constant(const rational& value);
  Node* make_integer_constant(const integer& value);
  Node* make_instance_constant(const std::string& name);

  // Always a new variable, even under a name already given.
  Variable* make_variable(const std::string& name, std::shared_ptr<model::TypeBase> type);
  // The node keeps the bare pointer, so the variable must live as long as the node does; one from
  // make_variable does, because this factory owns it.
  Node* make_variable_reference(Variable* variable);

  // These tests look at the root's kind alone, so a NOT around an AND is not an AND. A list node
  // with one element still counts as its list kind, even though it prints as the bare element.
  bool is_and(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::AND; }
  bool is_or(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::OR; }
  bool is_not(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::NOT; }
  bool is_imply(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::IMPLY; }
  bool is_equals(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::EQUALS; }
  // Does not accept EQUALS, so code that treats both equalities alike must ask both questions.
  bool is_iff(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::IFF; }
  bool is_lt(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::LT; }
  bool is_le(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::LE; }
  bool is_gt(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::GT; }
  bool is_ge(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::GE; }
  bool is_times(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::TIMES; }
  bool is_plus(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::PLUS; }
  bool is_div(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::DIV; }
  bool is_minus(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::MINUS; }
  bool is_boolean_constant(Node* n) const noexcept {
    const LtlExpressionKind k = ltl_kind(n);
    return k == LtlExpressionKind::TRUE_CONSTANT || k == LtlExpressionKind::FALSE_CONSTANT;
  }
  bool is_rational_constant(Node* n) const noexcept {
    return ltl_kind(n) == LtlExpressionKind::RATIONAL_CONSTANT;
  }
  bool is_integer_constant(Node* n) const noexcept {
    return ltl_kind(n) == LtlExpressionKind::INTEGER_CONSTANT;
  }
  bool is_instance_constant(Node* n) const noexcept {
    return ltl_kind(n) == LtlExpressionKind::INSTANCE_CONSTANT;
  }
  bool is_constant(Node* n) const noexcept {
    const auto k = static_cast<std::int32_t>(ltl_kind(n));
    // Relies on the numbering of LtlExpressionKind: the constants hold the unbroken range 14 to
    // 18, with MINUS at 13 and VARIABLE_REFERENCE at 19 just outside. A kind inserted into or
    // moved across that range changes the answer here.
    return k >= static_cast<std::int32_t>(LtlExpressionKind::TRUE_CONSTANT) &&
           k <= static_cast<std::int32_t>(LtlExpressionKind::INSTANCE_CONSTANT);
  }
  bool is_variable_reference(Node* n) const noexcept {
    return ltl_kind(n) == LtlExpressionKind::VARIABLE_REFERENCE;
  }
  bool is_next(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::NEXT; }
  bool is_x(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::X; }
  bool is_g(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::G; }
  bool is_f(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::F; }
  bool is_u(Node* n) const noexcept { return ltl_kind(n) == LtlExpressionKind::U; }
  // The integer or rational constant 0; false for anything else.
  bool is_zero(Node* n) const;

  // A node of another kind is refused with InvalidParameterError.
  Variable* get_variable_from_reference(Node* n) const;
  bool get_boolean_constant(Node* n) const;
  // This reference and the two below point into the payload, so they last no longer than the
  // factory; copy the value to keep it longer.
  const rational& get_rational_constant(Node* n) const;
  const integer& get_integer_constant(Node* n) const;
  const std::string& get_instance_constant(Node* n) const;

 private:
  Node* make_list(LtlExpressionPayload* payload, const std::vector<Node*>& args);

  // Declared first so that it is destroyed last, after every payload.
  NodeManager manager_;

  // Payloads are held through pointers so that their addresses stay put when a table grows and
  // rehashes.
  std::unordered_map<rational, std::unique_ptr<RationalPayload>, RationalKeyHash>
      rational_payloads_;
  std::unordered_map<integer, std::unique_ptr<IntegerPayload>> integer_payloads_;
  std::unordered_map<std::string, std::unique_ptr<InstancePayload>> instance_payloads_;
  // Here the keys are not owners; the variables themselves belong to the set below. That set is
  // destroyed first, which leaves these pointers dangling for a moment, but the payload destructor
  // does not follow them.
  std::unordered_map<Variable*, std::unique_ptr<VariablePayload>> variable_payloads_;
  // Compared by pointer, so variables with equal names sit side by side; nothing is removed before
  // the factory goes.
  std::unordered_set<std::unique_ptr<Variable>> variables_;

  // One payload for each operator, shared by its nodes. A new operator needs an enumerator, a
  // payload here, a make function and a case in the printer.
  LtlExpressionPayload and_payload_{LtlExpressionKind::AND};
  LtlExpressionPayload or_payload_{LtlExpressionKind::OR};
  LtlExpressionPayload not_payload_{LtlExpressionKind::NOT};
  LtlExpressionPayload imply_payload_{LtlExpressionKind::IMPLY};
  LtlExpressionPayload iff_payload_{LtlExpressionKind::IFF};
  LtlExpressionPayload equals_payload_{LtlExpressionKind::EQUALS};
  LtlExpressionPayload lt_payload_{LtlExpressionKind::LT};
  LtlExpressionPayload le_payload_{LtlExpressionKind::LE};
  LtlExpressionPayload gt_payload_{LtlExpressionKind::GT};
  LtlExpressionPayload ge_payload_{LtlExpressionKind::GE};
  LtlExpressionPayload times_payload_{LtlExpressionKind::TIMES};
  LtlExpressionPayload plus_payload_{LtlExpressionKind::PLUS};
  LtlExpressionPayload div_payload_{LtlExpressionKind::DIV};
  LtlExpressionPayload minus_payload_{LtlExpressionKind::MINUS};
  // Truth values need no table: there are just two, each with its own kind and no stored value.
  LtlExpressionPayload true_payload_{LtlExpressionKind::TRUE_CONSTANT};
  LtlExpressionPayload false_payload_{LtlExpressionKind::FALSE_CONSTANT};
  LtlExpressionPayload next_payload_{LtlExpressionKind::NEXT};
  LtlExpressionPayload x_payload_{LtlExpressionKind::X};
  LtlExpressionPayload g_payload_{LtlExpressionKind::G};
  LtlExpressionPayload f_payload_{LtlExpressionKind::F};
  LtlExpressionPayload u_payload_{LtlExpressionKind::U};
};

}  // namespace ltl
}  // namespace ridaz
