/*
 * Builds expression nodes from a payload, which says what the node is, and a list of children.
 * Operators and time anchors use payloads that are members of the factory, while numbers, names,
 * model references and quantifiers take theirs from interning maps, so equal requests share one
 * payload. The makers hand payload and children to manager_, the kind tests read the payload back,
 * and the getters check the kind before casting. Nodes point at payloads the factory owns, so they
 * must not be used after it is gone.
 */
#include "model/expressions/expression_factory.hpp"

#include <algorithm>
#include <functional>
#include <sstream>

#include "core/errors.hpp"
#include "core/hash_combine.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {
namespace model {

namespace {

// Built on the first call and shared afterwards, so that is_zero does not construct a number for
// each comparison.
const integer& integer_zero() {
  static const integer zero;
  return zero;
}

const rational& rational_zero() {
  static const rational zero;
  return zero;
}

template <typename P>
const P* payload_of(Node* n) {
  // Unchecked: the caller must have tested the node's kind first, since a cast to the wrong
  // payload class is undefined behaviour.
  return static_cast<const P*>(n->payload);
}

// Finds the payload of `key` in an interning map, making it on first request.
// The payload is made before the insertion, so a failure leaves the map as it was.
template <typename Map, typename Key, typename Make>
auto* intern(Map& map, const Key& key, Make make) {
  auto it = map.find(key);
  if (it == map.end()) it = map.emplace(key, make()).first;
  // The payload sits on the heap and the map holds just the owning pointer, so later insertions do
  // not move it and nodes can keep this raw address.
  return it->second.get();
}

}  // namespace

// Orders by instance, then action, then status. The pointers are compared by ownership, not by
// address, so a key keeps its place in the map after the object it refers to has been destroyed.
// Keys without an instance are equivalent in that part and go on to the action.
bool ActionStatusIsLess::operator()(const ActionStatusIsKey& a,
                                    const ActionStatusIsKey& b) const noexcept {
  if (a.instance.owner_before(b.instance)) return true;
  if (b.instance.owner_before(a.instance)) return false;
  if (a.action.owner_before(b.action)) return true;
  if (b.action.owner_before(a.action)) return false;
  return a.status < b.status;
}

// Compares the lists position by position by parameter identity, so two distinct parameters with
// the same name differ, and a list sorts before any longer one that it begins.
bool ForallParametersLess::operator()(
    const std::vector<std::shared_ptr<ParameterImpl>>& a,
    const std::vector<std::shared_ptr<ParameterImpl>>& b) const noexcept {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const std::shared_ptr<ParameterImpl>& x, const std::shared_ptr<ParameterImpl>& y) {
        // std::less gives a total order even for pointers to unrelated objects, which the plain <
        // operator does not promise.
        return std::less<const ParameterImpl*>()(x.get(), y.get());
      });
}

ExpressionFactory::ExpressionFactory(Environment& env) : EnvObject(env) {}

ExpressionFactory::~ExpressionFactory() = default;

// Operators -----------------------------------------------------------------

Node* ExpressionFactory::make_nary(ExpressionPayload* payload, const std::vector<Node*>& args) {
  // The number of children is not checked here: an empty or one-element list is passed on as it
  // is, so callers that want a lone operand unwrapped must do so themselves.
  return manager_.make_node(payload, args.data(), args.size());
}

// One payload object per operator serves each node of that kind; the nodes differ in their
// children.
Node* ExpressionFactory::make_and(Node* a, Node* b) { return manager_.make_node(&and_payload_, a, b); }
Node* ExpressionFactory::make_and(const std::vector<Node*>& args) {
  return make_nary(&and_payload_, args);
}
Node* ExpressionFactory::make_or(Node* a, Node* b) { return manager_.make_node(&or_payload_, a, b); }
Node* ExpressionFactory::make_or(const std::vector<Node*>& args) {
  return make_nary(&or_payload_, args);
}
Node* ExpressionFactory::make_plus(Node* a, Node* b) {
  return manager_.make_node(&plus_payload_, a, b);
}
Node* ExpressionFactory::make_plus(const std::vector<Node*>& args) {
  return make_nary(&plus_payload_, args);
}
Node* ExpressionFactory::make_times(Node* a, Node* b) {
  return manager_.make_node(&times_payload_, a, b);
}
Node* ExpressionFactory::make_times(const std::vector<Node*>& args) {
  return make_nary(&times_payload_, args);
}
// Elements are passed on in the order given; nothing is sorted or dropped at this point.
Node* ExpressionFactory::make_set_constant(const std::vector<Node*>& elements) {
  return make_nary(&set_constant_payload_, elements);
}
Node* ExpressionFactory::make_not(Node* a) { return manager_.make_node(&not_payload_, a); }

// Stamps out the makers that take exactly two operands. The payload argument names a factory
// member, whose address stays fixed for the life of the factory; operand types are not checked.
#define RIDAZ_BINARY_MAKER(name, payload)                 \
  Node* ExpressionFactory::name(Node* a, Node* b) {       \
    return manager_.make_node(&payload, a, b);            \
  }
RIDAZ_BINARY_MAKER(make_imply, imply_payload_)
RIDAZ_BINARY_MAKER(make_iff, iff_payload_)
RIDAZ_BINARY_MAKER(make_equals, equals_payload_)
RIDAZ_BINARY_MAKER(make_lt, lt_payload_)
RIDAZ_BINARY_MAKER(make_le, le_payload_)
RIDAZ_BINARY_MAKER(make_gt, gt_payload_)
RIDAZ_BINARY_MAKER(make_ge, ge_payload_)
RIDAZ_BINARY_MAKER(make_div, div_payload_)
RIDAZ_BINARY_MAKER(make_minus, minus_payload_)
RIDAZ_BINARY_MAKER(make_sqrt, sqrt_payload_)
RIDAZ_BINARY_MAKER(make_in, in_payload_)
RIDAZ_BINARY_MAKER(make_subset, subset_payload_)
RIDAZ_BINARY_MAKER(make_union, union_payload_)
RIDAZ_BINARY_MAKER(make_intersection, intersection_payload_)
RIDAZ_BINARY_MAKER(make_difference, difference_payload_)
RIDAZ_BINARY_MAKER(make_assign, assign_payload_)
RIDAZ_BINARY_MAKER(make_increase, increase_payload_)
RIDAZ_BINARY_MAKER(make_decrease, decrease_payload_)
RIDAZ_BINARY_MAKER(make_scoping, dot_payload_)
RIDAZ_BINARY_MAKER(make_temporal_expression, temporal_expression_payload_)
RIDAZ_BINARY_MAKER(make_open_interval, open_interval_payload_)
RIDAZ_BINARY_MAKER(make_closed_interval, closed_interval_payload_)
RIDAZ_BINARY_MAKER(make_left_open_interval, left_open_interval_payload_)
RIDAZ_BINARY_MAKER(make_right_open_interval, right_open_interval_payload_)
#undef RIDAZ_BINARY_MAKER

// Time ------------------------------------------------------------------------

Node* ExpressionFactory::make_point_interval(Node* t) {
  // Shares the closed interval's payload and differs in having one child instead of two, which is
  // what is_point_interval looks for.
  return manager_.make_node(&closed_interval_payload_, t);
}
Node* ExpressionFactory::make_start_anchor() { return manager_.make_node(&start_payload_); }
Node* ExpressionFactory::make_end_anchor() { return manager_.make_node(&end_payload_); }
Node* ExpressionFactory::make_duration_anchor() { return manager_.make_node(&duration_payload_); }
Node* ExpressionFactory::make_time_anchor() { return manager_.make_node(&time_payload_); }

Node* ExpressionFactory::make_in_assign(Node* lhs, Node* rhs) {
  // Checked before the node is made, so a refused pair leaves nothing behind. A point interval
  // passes as well, because it carries the closed interval's payload.
  if (!is_duration_anchor(lhs) || !is_closed_interval(rhs)) {
    InternalError error("Found an :in assign having ");
    error << "non-compatible operands: " << print_expression{rhs};
    throw error;
  }
  return manager_.make_node(&in_assign_payload_, lhs, rhs);
}

// Constants -------------------------------------------------------------------

Node* ExpressionFactory::make_boolean_constant(bool value) {
  return manager_.make_node(value ? &true_payload_ : &false_payload_);
}

// Interned by value, in a map separate from the integers: the rational 3 and the integer 3 give
// nodes of different kinds.
Node* ExpressionFactory::make_rational_constant(const rational& value) {
  return manager_.make_node(intern(rational_payloads_, value, [&] {
    return std::make_unique<RationalPayload>(value);
  }));
}

Node* ExpressionFactory::make_integer_constant(const integer& value) {
  return manager_.make_node(intern(integer_payloads_, value, [&] {
    return std::make_unique<IntegerPayload>(value);
  }));
}

// Negation has no kind of its own and is written as a product with -1. Nothing is folded: negating
// the constant 5 yields the product of 5 and -1, not the constant -5.
Node* ExpressionFactory::make_unary_minus(Node* x) {
  return make_times(x, make_integer_constant(integer(-1)));
}

// Names, labels and model references ------------------------------------------

IdentifierPayload* ExpressionFactory::identifier_payload(
    std::unordered_map<std::string, std::unique_ptr<IdentifierPayload>>& map, ExpressionKind kind,
    const std::string& name) {
  // The kind is used just when the name is new to the map, so each map must be paired with one
  // kind. With a shared map, a label and a symbol of the same name would get the same payload.
  return intern(map, name, [&] { return std::make_unique<IdentifierPayload>(kind, name); });
}

// The arguments are children and not part of the payload, so f(x) and f(y) share the payload
// interned for f.
Node* ExpressionFactory::make_unresolved_symbol(const std::string& name,
                                                const std::vector<Node*>& args) {
  return make_nary(identifier_payload(unresolved_symbol_payloads_, UNRESOLVED_SYMBOL, name), args);
}

Node* ExpressionFactory::make_label_reference(const std::string& label) {
  return manager_.make_node(identifier_payload(label_reference_payloads_, LABEL_REFERENCE, label));
}

Node* ExpressionFactory::make_contains(Node* e, Node* duration, const std::string& label) {
  IdentifierPayload* payload = identifier_payload(contains_payloads_, CONTAINS, label);
  // A missing duration gives a node with one child, not a null second child, so readers must look
  // at the number of children before asking for the duration.
  if (duration == nullptr) return manager_.make_node(payload, e);
  return manager_.make_node(payload, e, duration);
}

Node* ExpressionFactory::make_fluent_reference(std::shared_ptr<FluentImpl> fluent,
                                               const std::vector<Node*>& args) {
  // The weak pointer serves as both map key and payload content, so interning a fluent does not
  // prolong its life.
  const std::weak_ptr<FluentImpl> key(fluent);
  return make_nary(
      intern(fluent_payloads_, key, [&] { return std::make_unique<FluentPayload>(key); }), args);
}

Node* ExpressionFactory::make_constant_reference(std::shared_ptr<ConstantImpl> constant,
                                                 const std::vector<Node*>& args) {
  const std::weak_ptr<ConstantImpl> key(constant);
  return make_nary(
      intern(constant_payloads_, key, [&] { return std::make_unique<ConstantPayload>(key); }),
      args);
}

Node* ExpressionFactory::make_parameter_reference(std::shared_ptr<ParameterImpl> parameter) {
  const std::weak_ptr<ParameterImpl> key(parameter);
  return manager_.make_node(
      intern(parameter_payloads_, key, [&] { return std::make_unique<ParameterPayload>(key); }));
}

Node* ExpressionFactory::make_instance_reference(std::shared_ptr<InstanceImpl> instance) {
  const std::weak_ptr<InstanceImpl> key(instance);
  return manager_.make_node(
      intern(instance_payloads_, key, [&] { return std::make_unique<InstancePayload>(key); }));
}

Node* ExpressionFactory::make_action_status_is(std::shared_ptr<InstanceImpl> instance,
                                               std::shared_ptr<ActionImpl> action,
                                               const std::string& status) {
  // Recorded while the strong pointer is at hand, because the weak one made from it cannot later
  // tell a missing instance from a destroyed one.
  const bool has_instance = instance != nullptr;
  ActionStatusIsKey key{instance, action, status};
  return manager_.make_node(intern(action_status_payloads_, key, [&] {
    // The pointers are copied and not moved out of the key, since intern stores the key in the map
    // after this payload has been made.
    return std::make_unique<ActionStatusIsPayload>(key.instance, key.action, status,
                                                   has_instance);
  }));
}

Node* ExpressionFactory::make_action_status_is(std::shared_ptr<ActionImpl> action,
                                               const std::string& status) {
  return make_action_status_is(nullptr, std::move(action), status);
}

// The parameters go into the payload and the body expressions become the children. Asking again
// with the same parameters in the same order reuses the payload, even for another body.
Node* ExpressionFactory::make_forall(const std::vector<std::shared_ptr<ParameterImpl>>& params,
                                     const std::vector<Node*>& body) {
  return make_nary(
      intern(forall_payloads_, params, [&] { return std::make_unique<ForallPayload>(params); }),
      body);
}

// Kind tests --------------------------------------------------------------------

bool ExpressionFactory::is_constant(Node* n) const noexcept {
  // Looks at the node's own kind alone: a set constant counts whatever its elements are, and a
  // reference to a model constant does not.
  switch (expression_kind(n)) {
    case TRUE:
    case FALSE:
    case RATIONAL_CONSTANT:
    case INTEGER_CONSTANT:
    case SET_CONSTANT:
      return true;
    default:
      return false;
  }
}

bool ExpressionFactory::is_open_interval(Node* n) const noexcept {
  // The interval forms have the same kind, so they are told apart by the address of the payload.
  // This holds for nodes made by this factory; another factory's interval would match none of
  // them.
  return n->payload == &open_interval_payload_;
}
bool ExpressionFactory::is_closed_interval(Node* n) const noexcept {
  return n->payload == &closed_interval_payload_;
}
bool ExpressionFactory::is_left_open_interval(Node* n) const noexcept {
  return n->payload == &left_open_interval_payload_;
}
bool ExpressionFactory::is_right_open_interval(Node* n) const noexcept {
  return n->payload == &right_open_interval_payload_;
}
// A point interval also passes is_closed_interval, so code that treats the two differently must
// test for the point first.
bool ExpressionFactory::is_point_interval(Node* n) const noexcept {
  return is_closed_interval(n) && n->num_children == 1;
}

// Recognises literal zeros and evaluates nothing: the product of 0 and x is not reported as zero.
bool ExpressionFactory::is_zero(Node* n) const {
  switch (expression_kind(n)) {
    case INTEGER_CONSTANT:
      return payload_of<IntegerPayload>(n)->value == integer_zero();
    case RATIONAL_CONSTANT:
      return payload_of<RationalPayload>(n)->value == rational_zero();
    default:
      return false;
  }
}

// Getters ---------------------------------------------------------------------

namespace {

void expect(bool ok, const char* message) {
  if (!ok) throw InvalidParameterError(message);
}

}  // namespace

// The kind check comes first because it is what makes the cast valid; the other getters follow the
// same order. The caller receives a strong pointer, which keeps the object alive for as long as it
// is held.
std::shared_ptr<FluentImpl> ExpressionFactory::get_fluent_from_reference(Node* n) const {
  expect(is_fluent_reference(n), "A fluent reference was expected");
  return lock_weak(payload_of<FluentPayload>(n)->fluent);
}

std::shared_ptr<ConstantImpl> ExpressionFactory::get_constant_from_reference(Node* n) const {
  expect(is_constant_reference(n), "A constant reference was expected");
  return lock_weak(payload_of<ConstantPayload>(n)->constant);
}

std::shared_ptr<ParameterImpl> ExpressionFactory::get_parameter_from_reference(Node* n) const {
  expect(is_parameter_reference(n), "A parameter reference was expected");
  return lock_weak(payload_of<ParameterPayload>(n)->parameter);
}

std::shared_ptr<InstanceImpl> ExpressionFactory::get_instance_from_reference(Node* n) const {
  expect(is_instance_reference(n), "An instance reference was expected");
  return lock_weak(payload_of<InstancePayload>(n)->instance);
}

bool ExpressionFactory::get_boolean_constant(Node* n) const {
  expect(is_boolean_constant(n), "A boolean constant was expected");
  // After the check only TRUE and FALSE remain, so one comparison gives the value.
  return expression_kind(n) == TRUE;
}

// The reference points into the interned payload and stays valid as long as the factory does.
const integer& ExpressionFactory::get_integer_constant(Node* n) const {
  expect(is_integer_constant(n), "An integer constant was expected");
  return payload_of<IntegerPayload>(n)->value;
}

const rational& ExpressionFactory::get_rational_constant(Node* n) const {
  // Written out instead of using expect so that the offending expression is printed into the
  // message, and just when the check fails.
  if (!is_rational_constant(n)) {
    InvalidParameterError error("A rational constant was expected, got ");
    error << print_expression{n};
    throw error;
  }
  return payload_of<RationalPayload>(n)->value;
}

const std::string& ExpressionFactory::get_name_from_label_reference(Node* n) const {
  expect(is_label_reference(n), "A label reference node was expected");
  // Labels, contains nodes and unresolved symbols use the same payload class, so the kind check
  // above is all that keeps one getter from returning another's name.
  return payload_of<IdentifierPayload>(n)->name;
}

const std::string& ExpressionFactory::get_label_from_contains(Node* n) const {
  expect(is_contains(n), "A contains node was expected");
  return payload_of<IdentifierPayload>(n)->name;
}

std::shared_ptr<InstanceImpl> ExpressionFactory::get_instance_from_action_status_is(
    Node* n) const {
  expect(is_action_status_is(n), "An 'action status is' node was expected");
  const ActionStatusIsPayload* payload = payload_of<ActionStatusIsPayload>(n);
  // Null here means that the expression was made without an instance, and lock_weak is not asked
  // about the empty pointer.
  if (!payload->has_instance) return nullptr;
  return lock_weak(payload->instance);
}

std::shared_ptr<ActionImpl> ExpressionFactory::get_action_from_action_status_is(Node* n) const {
  expect(is_action_status_is(n), "An 'action status is' node was expected");
  return lock_weak(payload_of<ActionStatusIsPayload>(n)->action);
}

const std::string& ExpressionFactory::get_status_from_action_status_is(Node* n) const {
  expect(is_action_status_is(n), "An 'action status is' node was expected");
  return payload_of<ActionStatusIsPayload>(n)->status;
}

const std::vector<std::shared_ptr<ParameterImpl>>& ExpressionFactory::get_parameters_from_forall(
    Node* n) const {
  expect(is_forall(n), "A 'forall' node was expected");
  return payload_of<ForallPayload>(n)->parameters;
}

// Returns a copy, unlike the label getters, so the result does not depend on the factory's
// lifetime.
std::string ExpressionFactory::get_name_from_unresolved_symbol(Node* n) const {
  expect(is_unresolved_symbol(n), "An unresolved symbol was expected");
  return payload_of<IdentifierPayload>(n)->name;
}

}  // namespace model
}  // namespace ridaz
