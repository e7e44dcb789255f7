/*
 * Builds the formula nodes of the SMT layer and owns the payloads and function types they point
 * to. A node is a payload plus its children: operators use one fixed payload per kind, while
 * constants, symbols and function applications look theirs up in a table and create it on first
 * use. The getters at the end go the other way, checking a node's kind before they read its
 * payload. Nodes and types are handed out as plain pointers that are valid only while the factory
 * lives.
 */
#include "planners/smt/smt_factory.hpp"

#include "core/errors.hpp"
#include "model/objects/parameter.hpp"
#include "planners/smt/msat_solver.hpp"

namespace ridaz {
namespace smt {

namespace {

// Used for error messages. A function type carries the kind of its result, so a function to
// integers is reported as "integer".
char const* sort_name(SmtTypeKind kind) {
  switch (kind) {
    case BOOLEAN: return "boolean";
    case INTEGER: return "integer";
    default: return "real";
  }
}

}  // namespace

SmtFactory::SmtFactory(Environment& env)
    : EnvObject(env),
      boolean_type_(BOOLEAN, {}),
      integer_type_(INTEGER, {}),
      real_type_(REAL, {}) {
  // Operators carry no data beyond their kind, so one payload each is enough, indexed by the kind
  // itself. The loop relies on the enumeration running without gaps from AND to SMT_FALSE; a new
  // operator must be placed inside that range to get a payload.
  for (int k = AND; k <= SMT_FALSE; ++k)
    fixed_[k] = new FormulaPayload(static_cast<FormulaOperatorKind>(k));
}

SmtFactory::~SmtFactory() {
  for (auto& e : symbols_) delete e.second;
  for (auto& e : rationals_) delete e.second;
  for (auto& e : integers_) delete e.second;
  for (auto& e : applications_) delete e.second;
  for (FormulaPayload* p : fixed_) delete p;
  for (SmtType* t : function_types_) delete t;
  // The node manager, a member, frees the nodes last; they are not read.
}

// The solver keeps a reference to this factory and creates nodes through it, so the factory must
// outlive the solver although the pointer is shared.
std::shared_ptr<SmtSolver> SmtFactory::make_smt_solver(bool optimization) {
  return std::make_shared<MSatSolver>(env, *this, optimization);
}

// Each call creates a new type, even for equal arguments. make_variable compares types by address,
// so a caller that asks for the same function name again must pass the same type pointer.
SmtType* SmtFactory::function_type(std::vector<SmtType*> const& args, SmtType* result) {
  auto* type = new SmtType(result->kind, args);
  function_types_.insert(type);
  return type;
}

// An empty list is allowed and gives an operator without children, which the converter reads as
// the neutral element: true for AND, false for OR, 0 for PLUS.
Node* SmtFactory::make(FormulaOperatorKind kind, std::vector<Node*> const& args) {
  return nodes_.make_node(fixed_[kind], args.data(), args.size());
}

Node* SmtFactory::make(FormulaOperatorKind kind, Node* a, Node* b) {
  return nodes_.make_node(fixed_[kind], a, b);
}

Node* SmtFactory::make_and(Node* a, Node* b) { return make(AND, a, b); }
// Three operands become the children of one AND node, not two nested ones.
Node* SmtFactory::make_and(Node* a, Node* b, Node* c) { return nodes_.make_node(fixed_[AND], a, b, c); }
Node* SmtFactory::make_and(Node* a, Node* b, Node* c, Node* d) {
  return nodes_.make_node(fixed_[AND], a, b, c, d);
}
Node* SmtFactory::make_and(std::vector<Node*> const& args) { return make(AND, args); }
Node* SmtFactory::make_or(Node* a, Node* b) { return make(OR, a, b); }
Node* SmtFactory::make_or(Node* a, Node* b, Node* c) { return nodes_.make_node(fixed_[OR], a, b, c); }
Node* SmtFactory::make_or(Node* a, Node* b, Node* c, Node* d) {
  return nodes_.make_node(fixed_[OR], a, b, c, d);
}
Node* SmtFactory::make_or(std::vector<Node*> const& args) { return make(OR, args); }
Node* SmtFactory::make_not(Node* a) { return nodes_.make_node(fixed_[NOT], a); }
Node* SmtFactory::make_imply(Node* a, Node* b) { return make(IMPLY, a, b); }
Node* SmtFactory::make_iff(Node* a, Node* b) { return make(IFF, a, b); }
Node* SmtFactory::make_equals(Node* a, Node* b) { return make(EQUALS, a, b); }
// The truth values are operator kinds without children, so they need no table of constants.
Node* SmtFactory::make_boolean_constant(bool value) {
  return nodes_.make_node(fixed_[value ? SMT_TRUE : SMT_FALSE]);
}
Node* SmtFactory::make_ite(Node* c, Node* t, Node* e) { return nodes_.make_node(fixed_[ITE], c, t, e); }

Node* SmtFactory::make_lt(Node* a, Node* b) { return make(LT, a, b); }
Node* SmtFactory::make_le(Node* a, Node* b) { return make(LE, a, b); }
Node* SmtFactory::make_gt(Node* a, Node* b) { return make(GT, a, b); }
Node* SmtFactory::make_ge(Node* a, Node* b) { return make(GE, a, b); }
Node* SmtFactory::make_times(Node* a, Node* b) { return make(TIMES, a, b); }
Node* SmtFactory::make_plus(Node* a, Node* b) { return make(PLUS, a, b); }
Node* SmtFactory::make_plus(std::vector<Node*> const& args) { return make(PLUS, args); }
Node* SmtFactory::make_div(Node* a, Node* b) { return make(DIV, a, b); }
Node* SmtFactory::make_minus(Node* a, Node* b) { return make(MINUS, a, b); }
// There is no operator kind for negation of numbers: -a is stored as the product a * -1.
Node* SmtFactory::make_unary_minus(Node* a) { return make_times(a, make_integer_constant(-1)); }

Node* SmtFactory::make_rational_constant(rational const& v) {
  auto it = rationals_.find(v);
  // The payload is allocated only after the lookup has failed. Creating it unconditionally would
  // leak it whenever the value was already in the table, since emplace would then drop the
  // pointer.
  if (it == rationals_.end()) it = rationals_.emplace(v, new RationalPayload(v)).first;
  return nodes_.make_node(it->second);
}

// Integers have their own table and payload, so the integer 1 and the rational 1 are different
// nodes.
Node* SmtFactory::make_integer_constant(integer const& v) {
  auto it = integers_.find(v);
  if (it == integers_.end()) it = integers_.emplace(v, new IntegerPayload(v)).first;
  return nodes_.make_node(it->second);
}

// The name alone identifies a symbol. Asking again with the same type gives the same symbol, while
// another type for a known name throws instead of creating a second symbol.
Node* SmtFactory::make_variable(std::string const& name, SmtType* type) {
  auto it = symbols_.find(name);
  if (it != symbols_.end()) {
    if (it->second->type != type) {
      RedefinitionError error("Variable '");
      error << name << "' already defined as " << sort_name(it->second->type->kind);
      throw error;
    }
  } else {
    it = symbols_.emplace(name, new SymbolPayload(name, type)).first;
  }
  return nodes_.make_node(it->second);
}

// The counter is shared by all prefixes and moves on with every attempt. If it stands at 3 and
// "__fv_3" is taken, "__fv_4" is tried next and the counter ends at 5. Only names already in the
// table are avoided, so a later make_variable with the same name and type returns this very
// symbol.
Node* SmtFactory::make_fresh_variable(SmtType* type, char const* prefix) {
  std::string const base = prefix == nullptr ? "__fv_" : prefix;
  std::string candidate;
  do {
    candidate = base + std::to_string(fresh_counter_++);
  } while (symbols_.count(candidate) != 0);
  return make_variable(candidate, type);
}

// The applied function is kept in the payload, one per function node, so the children are the
// arguments alone. Their number is not compared with the function's type here; the converter does
// that.
Node* SmtFactory::make_function_application(Node* f, std::vector<Node*> const& args) {
  auto it = applications_.find(f);
  if (it == applications_.end()) it = applications_.emplace(f, new FunctionApplicationPayload(f)).first;
  return nodes_.make_node(it->second, args.data(), args.size());
}

// The kind is checked before the static cast, which would otherwise read a payload of another
// class. The reference points into the payload and lives as long as the factory.
std::string const& SmtFactory::get_variable_name(Node* n) const {
  if (!is_variable(n)) throw InvalidParameterError("A variable was expected");
  return static_cast<SymbolPayload*>(n->payload)->name;
}

SmtType* SmtFactory::get_variable_type(Node* n) const {
  if (!is_variable(n)) throw InvalidParameterError("A variable was expected");
  return static_cast<SymbolPayload*>(n->payload)->type;
}

// This is the getter for numeric model values, since the solver returns them as rational
// constants.
rational const& SmtFactory::get_rational_constant(Node* n) const {
  if (!is_rational_constant(n)) throw InvalidParameterError("A rational constant was expected");
  return static_cast<RationalPayload*>(n->payload)->value;
}

integer const& SmtFactory::get_integer_constant(Node* n) const {
  if (!is_integer_constant(n)) throw InvalidParameterError("An integer constant was expected");
  return static_cast<IntegerPayload*>(n->payload)->value;
}

// Gives the function's own node, from which its name and type can be read with the variable
// getters.
Node* SmtFactory::get_applied_function(Node* n) const {
  if (!is_function_application(n)) throw InvalidParameterError("A function application was expected");
  return static_cast<FunctionApplicationPayload*>(n->payload)->function;
}

}  // namespace smt
}  // namespace ridaz
