/*
 * Runs satisfiability and optimisation queries on a MathSAT environment that the solver owns
 * together with its configuration, converter and objectives. Formulas pass through the converter
 * before they reach the library, and a failing status or error mark becomes SmtSolverError.
 * Assumptions that are not variables are replaced by fresh variables that imply them, and this
 * table is kept in step with push and pop. Values are read back from the model as constant nodes
 * of the factory, so a satisfiable answer must come before they are asked for.
 */
#include "planners/smt/msat_solver.hpp"

#include "core/log.hpp"
#include "planners/smt/msat_converter.hpp"

namespace ridaz {
namespace smt {

namespace {

SmtResult to_result(msat_result r) {
  switch (r) {
    case MSAT_UNKNOWN: return UNKNOWN;
    case MSAT_UNSAT: return UNSAT;
    default: return SAT;
  }
}

}  // namespace

// The destructor does not run when a constructor throws, so the failure path below calls release()
// itself.
MSatSolver::MSatSolver(Environment& env, SmtFactory& factory, bool optimization)
    : SmtOptimizer(env), factory_(factory) {
  // Every creation and option is checked: a null handle is never used, and a
  // half-built solver releases what it made before the error leaves.
  msat_config_ = msat_create_config();
  if (MSAT_IS_ERROR(msat_config_)) throw SmtSolverError("Cannot create the SMT configuration");
  // Lexicographic priority ranks the objectives by the order in which they are asserted: a later
  // one only chooses among the optima of the earlier ones.
  bool options = msat_set_option(msat_config_, "model_generation", "true") == 0 &&
                 (!optimization || msat_set_option(msat_config_, "opt.priority", "lex") == 0);
  // If an option was refused, the environment keeps its null handle, which release() recognises
  // and skips.
  if (options)
    msat_env_ = optimization ? msat_create_opt_env(msat_config_) : msat_create_env(msat_config_);
  if (!options || MSAT_IS_ERROR(msat_env_)) {
    release();
    throw SmtSolverError(options ? "Cannot create the SMT environment"
                                 : "Cannot set the options of the SMT configuration");
  }
  converter_ = new MSatConverter(env, factory, msat_env_);
}

MSatSolver::~MSatSolver() { release(); }

// The order matters: objectives are destroyed through the environment and the converter works on
// it, so both go before it, and the configuration goes last. Handles are cleared at the end, so a
// second call does nothing.
void MSatSolver::release() {
  for (msat_objective o : objectives_) msat_destroy_objective(msat_env_, o);
  objectives_.clear();
  delete converter_;
  converter_ = nullptr;
  if (!MSAT_IS_ERROR(msat_env_)) msat_destroy_env(msat_env_);
  if (!MSAT_IS_ERROR(msat_config_)) msat_destroy_config(msat_config_);
  msat_env_.repr = nullptr;
  msat_config_.repr = nullptr;
}

void MSatSolver::fail() const { throw SmtSolverError(msat_last_error_message(msat_env_)); }

std::string MSatSolver::version() { return msat_get_version(); }

void MSatSolver::add_assertion(Node* formula) {
  RIDAZ_LOG(LogLevel::TRACE) << "MathSAT Asserting: " << print_formula{formula};
  check(msat_assert_formula(msat_env_, (*converter_)(formula)));
}

// The scope is opened only after the library has accepted the backtrack point, so both stacks stay
// equally deep if the call fails.
void MSatSolver::push() {
  check(msat_push_backtrack_point(msat_env_));
  implicant_scopes_.emplace_back();
}

void MSatSolver::pop() {
  check(msat_pop_backtrack_point(msat_env_));
  if (implicant_scopes_.empty()) return;
  // The pop has withdrawn the implications asserted in this scope. A variable left in the table
  // would no longer force its formula, and assuming it would have no effect.
  for (Node* f : implicant_scopes_.back()) implicants_.erase(f);
  implicant_scopes_.pop_back();
}

SmtResult MSatSolver::solve() { return to_result(msat_solve(msat_env_)); }

// The implication goes one way only: when the variable is not assumed, the solver may set it to
// false and the formula is left free.
Node* MSatSolver::implicant(Node* formula) {
  auto it = implicants_.find(formula);
  if (it != implicants_.end()) return it->second;
  // The variable implies its formula, asserted once, so that assuming the
  // variable assumes the formula.
  Node* v = factory_.make_fresh_variable(factory_.boolean_type());
  add_assertion(factory_.make_imply(v, formula));
  implicants_.emplace(formula, v);
  // A formula first met outside any push is not recorded in a scope, since its implication lasts
  // as long as the environment.
  if (!implicant_scopes_.empty()) implicant_scopes_.back().push_back(formula);
  return v;
}

// The library takes only Boolean literals as assumptions. For {p, not q} with p a variable, p is
// passed as it is and not q is replaced by a fresh v with v -> not q asserted before the check
// starts.
SmtResult MSatSolver::solve(std::vector<Node*> const& assumptions) {
  std::vector<msat_term> terms;
  for (Node* a : assumptions) terms.push_back((*converter_)(factory_.is_variable(a) ? a : implicant(a)));
  return to_result(msat_solve_with_assumptions(msat_env_, terms.data(), terms.size()));
}

// Numbers come back as rational constants even for integer terms, so callers read them with
// get_rational_constant.
Node* MSatSolver::get_value(Node* formula) {
  msat_term value = msat_get_model_value(msat_env_, (*converter_)(formula));
  if (MSAT_IS_ERROR(value)) fail();
  if (msat_term_is_true(msat_env_, value)) return factory_.make_boolean_constant(true);
  if (msat_term_is_false(msat_env_, value)) return factory_.make_boolean_constant(false);
  if (!msat_term_is_number(msat_env_, value)) throw SmtSolverError("Unknown constant type");
  // The library allocates this text and the caller must free it, also when parsing it throws.
  char* text = msat_term_repr(value);
  if (text == nullptr) throw SmtSolverError("Unknown constant type");
  rational number;
  try {
    number = rational(static_cast<char const*>(text));
  } catch (...) {
    msat_free(text);
    throw;
  }
  msat_free(text);
  return factory_.make_rational_constant(number);
}

void MSatSolver::add_objective(Node* term, bool minimize) {
  RIDAZ_LOG(LogLevel::TRACE) << (minimize ? "OptiMathSAT asserting minimization objective: "
                                          : "OptiMathSAT asserting maximization objective: ")
                             << print_formula{term};
  msat_term t = (*converter_)(term);
  msat_objective o = minimize ? msat_make_minimize(msat_env_, t) : msat_make_maximize(msat_env_, t);
  if (MSAT_IS_ERROR(o)) fail();
  // Recorded before it is asserted, so that release() destroys the objective even if the assertion
  // fails.
  objectives_.push_back(o);
  check(msat_assert_objective(msat_env_, o));
}

void MSatSolver::add_minimization_objective(Node* term) { add_objective(term, true); }
void MSatSolver::add_maximization_objective(Node* term) { add_objective(term, false); }

// A soft formula may be violated at the cost of its weight; the id names the group whose cost it
// adds to.
void MSatSolver::assert_soft(Node* formula, Node* weight, std::string const& id) {
  RIDAZ_LOG(LogLevel::TRACE) << "OptiMathSAT asserting soft formula: " << print_formula{formula};
  msat_term w = (*converter_)(weight);
  msat_term f = (*converter_)(formula);
  check(msat_assert_soft_formula(msat_env_, f, w, id.c_str()));
}

}  // namespace smt
}  // namespace ridaz
