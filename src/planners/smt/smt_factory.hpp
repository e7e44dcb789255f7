#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/numbers.hpp"
#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "planners/smt/formula.hpp"

namespace ridaz {
namespace smt {

class SmtSolver;

// Makes and interns every formula of the SMT planner. Payloads are interned
// per kind, name, value and applied function, and nodes by the node manager,
// so structurally equal formulas are one pointer. Makers build exactly the
// node asked for: no sort checks, folding, flattening or reordering; sort
// errors surface when a solver converts the formula. Formulas, sorts and
// solvers must not outlive the factory.
class SmtFactory : public EnvObject {
 public:
  explicit SmtFactory(Environment& env);
  ~SmtFactory() override;
  SmtFactory(SmtFactory const&) = delete;
  SmtFactory& operator=(SmtFactory const&) = delete;

  // A new, independent solver on its own SMT environment; always an
  // SmtOptimizer, which callers that optimise reach by a static cast.
  std::shared_ptr<SmtSolver> make_smt_solver(bool optimization);

  SmtType* boolean_type() { return &boolean_type_; }
  SmtType* real_type() { return &real_type_; }
  SmtType* integer_type() { return &integer_type_; }
  // A new sort at every call; equal signatures are not shared.
  SmtType* function_type(std::vector<SmtType*> const& args, SmtType* result);

  Node* make_and(Node* a, Node* b);
  Node* make_and(Node* a, Node* b, Node* c);
  Node* make_and(Node* a, Node* b, Node* c, Node* d);
  Node* make_and(std::vector<Node*> const& args);
  Node* make_or(Node* a, Node* b);
  Node* make_or(Node* a, Node* b, Node* c);
  Node* make_or(Node* a, Node* b, Node* c, Node* d);
  Node* make_or(std::vector<Node*> const& args);
  Node* make_not(Node* a);
  Node* make_imply(Node* a, Node* b);
  Node* make_iff(Node* a, Node* b);
  Node* make_equals(Node* a, Node* b);
  Node* make_boolean_constant(bool value);
  Node* make_ite(Node* c, Node* t, Node* e);

  Node* make_lt(Node* a, Node* b);
  Node* make_le(Node* a, Node* b);
  Node* make_gt(Node* a, Node* b);
  Node* make_ge(Node* a, Node* b);
  Node* make_times(Node* a, Node* b);
  Node* make_plus(Node* a, Node* b);
  Node* make_plus(std::vector<Node*> const& args);
  Node* make_div(Node* a, Node* b);
  Node* make_minus(Node* a, Node* b);
  // a * -1 with the integer constant -1, whatever the sort of a.
  Node* make_unary_minus(Node* a);

  Node* make_rational_constant(rational const& v);
  Node* make_integer_constant(integer const& v);

  // A name keeps the sort it was first made with; another sort is a
  // RedefinitionError.
  Node* make_variable(std::string const& name, SmtType* type);
  // prefix (default "__fv_") followed by the counter, skipping names in use;
  // the counter advances once per candidate.
  Node* make_fresh_variable(SmtType* type, char const* prefix = nullptr);
  Node* make_function_application(Node* f, std::vector<Node*> const& args);

  bool is_and(Node* n) const { return is(n, AND); }
  bool is_or(Node* n) const { return is(n, OR); }
  bool is_not(Node* n) const { return is(n, NOT); }
  bool is_imply(Node* n) const { return is(n, IMPLY); }
  bool is_iff(Node* n) const { return is(n, IFF); }
  bool is_equals(Node* n) const { return is(n, EQUALS); }
  bool is_lt(Node* n) const { return is(n, LT); }
  bool is_le(Node* n) const { return is(n, LE); }
  bool is_gt(Node* n) const { return is(n, GT); }
  bool is_ge(Node* n) const { return is(n, GE); }
  bool is_times(Node* n) const { return is(n, TIMES); }
  bool is_plus(Node* n) const { return is(n, PLUS); }
  bool is_div(Node* n) const { return is(n, DIV); }
  bool is_minus(Node* n) const { return is(n, MINUS); }
  bool is_ite(Node* n) const { return is(n, ITE); }
  bool is_true(Node* n) const { return is(n, SMT_TRUE); }
  bool is_false(Node* n) const { return is(n, SMT_FALSE); }
  bool is_boolean_constant(Node* n) const { return is_true(n) || is_false(n); }
  bool is_rational_constant(Node* n) const { return is(n, RATIONAL_CONSTANT); }
  bool is_integer_constant(Node* n) const { return is(n, INTEGER_CONSTANT); }
  bool is_constant(Node* n) const {
    return is_boolean_constant(n) || is_rational_constant(n) || is_integer_constant(n);
  }
  bool is_variable(Node* n) const { return is(n, VARIABLE); }
  bool is_function_application(Node* n) const { return is(n, FUNCTION_APPLICATION); }

  std::string const& get_variable_name(Node* n) const;
  SmtType* get_variable_type(Node* n) const;
  rational const& get_rational_constant(Node* n) const;
  integer const& get_integer_constant(Node* n) const;
  Node* get_applied_function(Node* n) const;

 private:
  static bool is(Node* n, FormulaOperatorKind kind) {
    return n != nullptr && formula_kind(n) == kind;
  }
  Node* make(FormulaOperatorKind kind, std::vector<Node*> const& args);
  Node* make(FormulaOperatorKind kind, Node* a, Node* b);

  NodeManager nodes_;
  std::uint64_t fresh_counter_ = 0;
  std::unordered_map<std::string, SymbolPayload*> symbols_;
  std::unordered_map<rational, RationalPayload*> rationals_;
  std::unordered_map<integer, IntegerPayload*> integers_;
  std::unordered_map<Node*, FunctionApplicationPayload*> applications_;
  // One fixed payload per data-less kind, indexed by kind code.
  FormulaPayload* fixed_[SMT_FALSE + 1];
  SmtType boolean_type_;
  SmtType integer_type_;
  SmtType real_type_;
  std::unordered_set<SmtType*> function_types_;
};

}  // namespace smt
}  // namespace ridaz
