#pragma once

#include <unordered_map>

#include "msat/msat.h"
#include "planners/smt/formula_walker.hpp"
#include "planners/smt/smt_factory.hpp"

namespace ridaz {
namespace smt {

// Turns formulas into terms of one SMT environment, memoising every node and
// declaring every name once. The environment belongs to the solver, which
// destroys it after this converter.
class MSatConverter : public FormulaWalker<msat_term> {
 public:
  MSatConverter(Environment& env, SmtFactory& factory, msat_env environment);
  ~MSatConverter() override;

#define RIDAZ_DECLARE_MSAT_WALK(name) msat_term name(Node* n) override;
  RIDAZ_FORMULA_WALK_OPERATIONS(RIDAZ_DECLARE_MSAT_WALK)
#undef RIDAZ_DECLARE_MSAT_WALK

 private:
  msat_type get_msat_type(SmtType* type);
  msat_decl declaration(Node* variable);
  // Throws SmtSolverError with the library's last message on an error mark.
  msat_term guarded(msat_term t) const;
  msat_term child(Node* n, std::size_t i) const { return memoized_value(n->child(i)); }
  template <class Make>
  msat_term fold(Node* n, msat_term empty, Make make);

  std::unordered_map<Node*, msat_decl> declarations_;
  SmtFactory& factory_;
  msat_env msat_env_;
};

}  // namespace smt
}  // namespace ridaz
