/*
 * Builds LTL nodes by handing the node manager a payload address and the operands. Operators use
 * the fixed payload members of the factory, while constants, instance names and variable
 * references first go through intern, which finds or creates the payload for their value. The
 * getters at the end go the other way: they check a node's kind, then read the value out of its
 * payload. Nodes point at payloads held by this factory, so they must not be used after it is
 * destroyed.
 */
#include "encoders/ltl_expression_factory.hpp"

#include "core/errors.hpp"
#include "encoders/variable.hpp"
#include "model/types/type.hpp"

namespace ridaz {
namespace ltl {

// Defined here rather than in the header because destroying the owned variables needs the complete
// Variable type, which only this file includes.
LtlExpressionFactory::LtlExpressionFactory() = default;

LtlExpressionFactory::~LtlExpressionFactory() = default;

Node* LtlExpressionFactory::make_list(LtlExpressionPayload* payload,
                                      const std::vector<Node*>& args) {
  // An empty list makes a node without children, which prints as nothing rather than as TRUE or
  // FALSE; a caller for whom an empty list has a meaning must supply that constant itself.
  return manager_.make_node(payload, args.data(), args.size());
}

Node* LtlExpressionFactory::make_and(Node* a, Node* b) {
  return manager_.make_node(&and_payload_, a, b);
}
Node* LtlExpressionFactory::make_and(const std::vector<Node*>& args) {
  // The same payload as in the two-operand form, so both forms give the same kind of node.
  return make_list(&and_payload_, args);
}
Node* LtlExpressionFactory::make_or(Node* a, Node* b) {
  return manager_.make_node(&or_payload_, a, b);
}
Node* LtlExpressionFactory::make_or(const std::vector<Node*>& args) {
  return make_list(&or_payload_, args);
}
Node* LtlExpressionFactory::make_times(Node* a, Node* b) {
  return manager_.make_node(&times_payload_, a, b);
}
Node* LtlExpressionFactory::make_times(const std::vector<Node*>& args) {
  return make_list(&times_payload_, args);
}
Node* LtlExpressionFactory::make_plus(Node* a, Node* b) {
  return manager_.make_node(&plus_payload_, a, b);
}
Node* LtlExpressionFactory::make_plus(const std::vector<Node*>& args) {
  return make_list(&plus_payload_, args);
}
Node* LtlExpressionFactory::make_imply(Node* a, Node* b) {
  return manager_.make_node(&imply_payload_, a, b);
}
// A payload of its own keeps this distinct from make_equals, although both print as =.
Node* LtlExpressionFactory::make_iff(Node* a, Node* b) {
  return manager_.make_node(&iff_payload_, a, b);
}
Node* LtlExpressionFactory::make_equals(Node* a, Node* b) {
  return manager_.make_node(&equals_payload_, a, b);
}
Node* LtlExpressionFactory::make_lt(Node* a, Node* b) {
  return manager_.make_node(&lt_payload_, a, b);
}
Node* LtlExpressionFactory::make_le(Node* a, Node* b) {
  return manager_.make_node(&le_payload_, a, b);
}
Node* LtlExpressionFactory::make_gt(Node* a, Node* b) {
  return manager_.make_node(&gt_payload_, a, b);
}
Node* LtlExpressionFactory::make_ge(Node* a, Node* b) {
  return manager_.make_node(&ge_payload_, a, b);
}
Node* LtlExpressionFactory::make_div(Node* a, Node* b) {
  return manager_.make_node(&div_payload_, a, b);
}
Node* LtlExpressionFactory::make_minus(Node* a, Node* b) {
  return manager_.make_node(&minus_payload_, a, b);
}
Node* LtlExpressionFactory::make_u(Node* a, Node* b) {
  return manager_.make_node(&u_payload_, a, b);
}
Node* LtlExpressionFactory::make_not(Node* a) { return manager_.make_node(&not_payload_, a); }
Node* LtlExpressionFactory::make_next(Node* a) { return manager_.make_node(&next_payload_, a); }
Node* LtlExpressionFactory::make_x(Node* a) { return manager_.make_node(&x_payload_, a); }
Node* LtlExpressionFactory::make_g(Node* a) { return manager_.make_node(&g_payload_, a); }
Node* LtlExpressionFactory::make_f(Node* a) { return manager_.make_node(&f_payload_, a); }

Node* LtlExpressionFactory::make_unary_minus(Node* a) {
  // The language has no negation kind for numbers, so the result is an ordinary product: is_times
  // holds for it, and the negation of x prints as (x * -1). A constant operand is not folded.
  return make_times(a, make_integer_constant(integer(-1)));
}

Node* LtlExpressionFactory::make_boolean_constant(bool value) {
  return manager_.make_node(value ? &true_payload_ : &false_payload_);
}

namespace {

// The payload registered under `key`, made from `value` on first use.
template <typename Map, typename Key, typename Value>
typename Map::mapped_type::element_type* intern(Map& map, const Key& key, const Value& value) {
  // Asking for the integer 7 twice finds the first payload the second time, and the equal address
  // is what lets the manager return the same node.
  auto it = map.find(key);
  if (it == map.end()) {
    using P = typename Map::mapped_type::element_type;
    // The payload type comes from the map's own value type, which lets one template serve all four
    // tables.
    it = map.emplace(key, std::make_unique<P>(value)).first;
  }
  // The map keeps ownership; the caller gets a plain pointer.
  return it->second.get();
}

}  // namespace

Node* LtlExpressionFactory::make_rational_constant(const rational& value) {
  return manager_.make_node(intern(rational_payloads_, value, value));
}

Node* LtlExpressionFactory::make_integer_constant(const integer& value) {
  // Integers and rationals have separate tables and kinds, so the integer 1 and the rational 1 are
  // different nodes, printed as 1 and f'1/1.
  return manager_.make_node(intern(integer_payloads_, value, value));
}

Node* LtlExpressionFactory::make_instance_constant(const std::string& name) {
  return manager_.make_node(intern(instance_payloads_, name, name));
}

Variable* LtlExpressionFactory::make_variable(const std::string& name,
                                              std::shared_ptr<model::TypeBase> type) {
  auto variable = std::make_unique<Variable>(name, std::move(type));
  // Taken before the move below, which leaves the unique pointer null.
  Variable* result = variable.get();
  variables_.insert(std::move(variable));
  return result;
}

Node* LtlExpressionFactory::make_variable_reference(Variable* variable) {
  // Keyed by the variable's address, not its name: two variables with one name get two different
  // reference nodes.
  return manager_.make_node(intern(variable_payloads_, variable, variable));
}

bool LtlExpressionFactory::is_zero(Node* n) const {
  // Only the node itself is examined and nothing is evaluated, so a sum of two zeros is not
  // reported as zero.
  if (is_integer_constant(n)) return get_integer_constant(n) == integer(0);
  if (is_rational_constant(n)) return get_rational_constant(n) == rational(0);
  return false;
}

Variable* LtlExpressionFactory::get_variable_from_reference(Node* n) const {
  // The check must come before the cast, which would otherwise read another payload type as a
  // VariablePayload.
  if (!is_variable_reference(n)) throw InvalidParameterError("A variable reference was expected");
  return static_cast<const VariablePayload*>(n->payload)->variable;
}

bool LtlExpressionFactory::get_boolean_constant(Node* n) const {
  // Without this check, a node of any other kind would be read as false.
  if (!is_boolean_constant(n)) throw InvalidParameterError("A boolean constant was expected");
  return ltl_kind(n) == LtlExpressionKind::TRUE_CONSTANT;
}

const rational& LtlExpressionFactory::get_rational_constant(Node* n) const {
  // There is no conversion between number kinds: an integer constant is refused here even when its
  // value is whole and would fit.
  if (!is_rational_constant(n)) throw InvalidParameterError("A rational constant was expected");
  return static_cast<const RationalPayload*>(n->payload)->value;
}

const integer& LtlExpressionFactory::get_integer_constant(Node* n) const {
  if (!is_integer_constant(n)) throw InvalidParameterError("An integer constant was expected");
  return static_cast<const IntegerPayload*>(n->payload)->value;
}

const std::string& LtlExpressionFactory::get_instance_constant(Node* n) const {
  if (!is_instance_constant(n)) throw InvalidParameterError("An instance constant was expected");
  return static_cast<const InstancePayload*>(n->payload)->name;
}

}  // namespace ltl
}  // namespace ridaz
