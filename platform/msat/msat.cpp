// The msat_* functions over Z3's C API. Z3 differs from what the callers
// expect in a few places, all absorbed here:
// - Z3's default error handler ends the process; every context gets a handler
//   that returns, and each call's error code is read back into the
//   environment's last-error text.
// - Z3 frees unreferenced terms; every term, sort and declaration handed out
//   is referenced once and released only with its environment, so memoised
//   terms survive backtracking.
// - Z3 floors a real given for an integer argument; that is refused here.
// - Z3's soft constraints do not define a cost variable; the id's variable is
//   tied to the violated weights by a hard equality asserted around each
//   check (see solve_with).

#include "msat.h"

#include <z3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Settings gathered by msat_set_option. create_env copies them, so changing or destroying the
// config afterwards does not affect an existing environment.
struct Config {
  bool model_generation = false;
  std::string priority = "lex";
};

struct Env;

// The pointer back to the environment lets msat_term_repr reach the Z3 context from the term
// handle alone.
struct Term {
  Env* env;
  Z3_ast ast;
};

// An empty domain marks a basic type. msat_get_function_type relies on this to refuse function
// types as parameters or results.
struct Type {
  Z3_sort range;
  std::vector<Z3_sort> domain;
};

// Takes no Z3 reference of its own: the term is kept alive by the environment's terms table, so an
// objective must not be asserted after its environment is gone.
struct Objective {
  bool minimize;
  Z3_ast term;
};

// Owns whatever its handles point to. Depending on `optimizing`, either opt or solver is set and
// the other stays null, so each operation has to choose between the two Z3 interfaces.
struct Env {
  Z3_context ctx = nullptr;
  bool optimizing = false;
  bool model_generation = false;
  std::string priority;
  Z3_solver solver = nullptr;
  Z3_optimize opt = nullptr;
  // Holds one Z3 reference while not null. It is set by solve_with when model_generation is on,
  // and given up on the next query or change of the assertions.
  Z3_model model = nullptr;
  // What took the last satisfiable query's model away, when something did:
  // a later query that fails has no model either, but for another reason.
  char const* model_lost_by = nullptr;
  // Text of the most recent failure. Success does not clear it, so it is meaningful only after a
  // call that reported an error.
  std::string error;
  // One record per distinct Z3 term: the handle of a term is its record, so
  // equal terms get equal handles and each holds one Z3 reference.
  std::unordered_map<Z3_ast, std::unique_ptr<Term>> terms;
  std::vector<std::unique_ptr<Type>> types;
  Type* bool_type = nullptr;
  Type* int_type = nullptr;
  Type* real_type = nullptr;
  std::vector<Z3_ast> held;  // referenced sorts and declarations
  // Penalty terms of the soft formulas, by id, and the count at each open
  // backtrack point so that a pop drops the ones asserted after it.
  std::vector<std::pair<std::string, Z3_ast>> softs;
  std::vector<std::size_t> marks;
};

void on_error(Z3_context, Z3_error_code) {}

Env* env_of(msat_env e) { return static_cast<Env*>(e.repr); }
// Dereferences the handle, so an error term must be filtered out with MSAT_IS_ERROR before this is
// called.
Z3_ast ast_of(msat_term t) { return static_cast<Term*>(t.repr)->ast; }

// Reads the error code of the call just made; a failure becomes the
// environment's last-error text.
bool ok(Env* env) {
  Z3_error_code code = Z3_get_error_code(env->ctx);
  if (code == Z3_OK) return true;
  env->error = Z3_get_error_msg(env->ctx, code);
  return false;
}

msat_term error_term() { return msat_term{nullptr}; }

msat_term fail(Env* env, std::string text) {
  env->error = std::move(text);
  return error_term();
}

// Turns the result of a Z3 call into a handle: an error mark when the call
// failed, else the (possibly shared) record of the term.
msat_term keep(Env* env, Z3_ast a) {
  if (!ok(env)) return error_term();
  if (a == nullptr) return fail(env, "The solver could not build the term");
  auto it = env->terms.find(a);
  if (it == env->terms.end()) {
    Z3_inc_ref(env->ctx, a);
    // The record is allocated separately from the map, so its address, which is the handle given
    // out, stays the same when the map grows.
    it = env->terms.emplace(a, std::unique_ptr<Term>(new Term{env, a})).first;
  }
  return msat_term{it->second.get()};
}

// The same declaration may be entered several times. Each entry adds a reference and
// msat_destroy_env drops one per entry, so the counts balance.
void hold(Env* env, Z3_ast a) {
  Z3_inc_ref(env->ctx, a);
  env->held.push_back(a);
}

Type* basic_type(Env* env, Z3_sort s) {
  hold(env, Z3_sort_to_ast(env->ctx, s));
  env->types.emplace_back(new Type{s, {}});
  return env->types.back().get();
}

Z3_sort_kind sort_kind(Env* env, Z3_ast a) {
  return Z3_get_sort_kind(env->ctx, Z3_get_sort(env->ctx, a));
}

// Z3 writes rationals in lowest terms, so a numeral made from "4/2" reads "2" and counts as whole,
// while "3/4" keeps its slash.
bool is_whole_numeral(Env* env, Z3_ast a) {
  return Z3_is_numeral_ast(env->ctx, a) &&
         std::strchr(Z3_get_numeral_string(env->ctx, a), '/') == nullptr;
}

// "n" or "n/d" with an optional leading "-", digits only, d not zero.
bool is_number_text(char const* text) {
  if (text == nullptr) return false;
  char const* p = text;
  if (*p == '-') ++p;
  // Moves the shared p past a run of digits and reports whether there was at least one, which is
  // how "-", "/2" and "3/" are refused.
  auto digits = [&p]() {
    char const* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != start;
  };
  if (!digits()) return false;
  if (*p == '/') {
    ++p;
    char const* start = p;
    if (!digits()) return false;
    bool nonzero = false;
    // Looks for a non-zero digit instead of converting the text, so a denominator of any length
    // works: "3/00" is refused and "3/10" accepted.
    for (char const* q = start; q != p; ++q) nonzero = nonzero || *q != '0';
    if (!nonzero) return false;
  }
  // All of the text must have been used: "1.5" stops at the point and "3/4x" at the x, so both are
  // refused.
  return *p == '\0';
}

// Shared by the plain and the optimising constructors. Returns null on failure, in which case
// there is no environment to ask for an error text.
Env* create_env(msat_config cfg, bool optimizing) {
  auto* config = static_cast<Config*>(cfg.repr);
  if (config == nullptr) return nullptr;
  std::unique_ptr<Env> env(new Env);
  env->optimizing = optimizing;
  env->model_generation = config->model_generation;
  env->priority = config->priority;
  Z3_config z3cfg = Z3_mk_config();
  // Z3 keeps models regardless of the model_generation option. That option only decides whether
  // solve_with fetches one.
  Z3_set_param_value(z3cfg, "model", "true");
  // In a context of this kind, Z3 may free a term that nobody has referenced, which is why keep
  // and hold take a reference to whatever is handed out.
  env->ctx = Z3_mk_context_rc(z3cfg);
  Z3_del_config(z3cfg);
  if (env->ctx == nullptr) return nullptr;
  Z3_set_error_handler(env->ctx, on_error);
  if (optimizing) {
    env->opt = Z3_mk_optimize(env->ctx);
    Z3_optimize_inc_ref(env->ctx, env->opt);
    Z3_params params = Z3_mk_params(env->ctx);
    Z3_params_inc_ref(env->ctx, params);
    Z3_params_set_symbol(env->ctx, params, Z3_mk_string_symbol(env->ctx, "priority"),
                         Z3_mk_string_symbol(env->ctx, env->priority.c_str()));
    Z3_optimize_set_params(env->ctx, env->opt, params);
    Z3_params_dec_ref(env->ctx, params);
  } else {
    env->solver = Z3_mk_solver(env->ctx);
    Z3_solver_inc_ref(env->ctx, env->solver);
  }
  env->bool_type = basic_type(env.get(), Z3_mk_bool_sort(env->ctx));
  env->int_type = basic_type(env.get(), Z3_mk_int_sort(env->ctx));
  env->real_type = basic_type(env.get(), Z3_mk_real_sort(env->ctx));
  if (!ok(env.get())) {
    // Goes through msat_destroy_env because deleting the Env alone would leave the Z3 context and
    // its objects behind. release() hands over ownership so that the Env is not deleted twice.
    msat_destroy_env(msat_env{env.release()});
    return nullptr;
  }
  return env.release();
}

void release_model(Env* env) {
  if (env->model != nullptr) Z3_model_dec_ref(env->ctx, env->model);
  env->model = nullptr;
}

// A change of the assertions after a satisfiable query: the model no longer
// answers for them. `what` names the change for the error text.
void drop_model(Env* env, char const* what) {
  // Records a reason only when there is a model to lose, so the first change is the one reported:
  // an assertion followed by a push still reads "assertion". The pointer is stored as it is, so
  // `what` must outlive the environment, as a string literal does.
  if (env->model != nullptr) env->model_lost_by = what;
  release_model(env);
}

msat_result to_result(Z3_lbool r) {
  switch (r) {
    case Z3_L_TRUE:
      return MSAT_SAT;
    case Z3_L_FALSE:
      return MSAT_UNSAT;
    // Covers Z3's undefined answer, which solve_with also uses when a call has failed.
    default:
      return MSAT_UNKNOWN;
  }
}

// Each soft group's variable equals the sum of its penalties. The equalities
// are asserted inside a backtrack point of their own, so that soft formulas
// added later, or removed by a pop, are counted right at the next check.
bool assert_soft_ties(Env* env) {
  // Collects the penalties by id. If "c" has two soft formulas of weights 2 and 3, the tie is c =
  // p1 + p2, and a solution violating just the second has c = 3.
  std::map<std::string, std::vector<Z3_ast>> groups;
  for (auto const& s : env->softs) groups[s.first].push_back(s.second);
  for (auto const& g : groups) {
    // Z3 identifies a constant by its name and sort. A real constant that the caller declared
    // under the id is therefore this same variable, and an objective over it ranges over the
    // violated weights. An integer constant of that name would be a different one.
    Z3_ast var = Z3_mk_const(env->ctx, Z3_mk_string_symbol(env->ctx, g.first.c_str()),
                             env->real_type->range);
    // The pieces are referenced only while the equality is being built. Once asserted, Z3 holds
    // what it needs, and the references are dropped again.
    Z3_inc_ref(env->ctx, var);
    Z3_ast sum = Z3_mk_add(env->ctx, static_cast<unsigned>(g.second.size()), g.second.data());
    Z3_inc_ref(env->ctx, sum);
    Z3_ast tie = Z3_mk_eq(env->ctx, var, sum);
    Z3_inc_ref(env->ctx, tie);
    Z3_optimize_assert(env->ctx, env->opt, tie);
    Z3_dec_ref(env->ctx, tie);
    Z3_dec_ref(env->ctx, sum);
    Z3_dec_ref(env->ctx, var);
    if (!ok(env)) return false;
  }
  return true;
}

msat_result solve_with(Env* env, msat_term const* assumptions, std::size_t count) {
  // The former model goes before anything else, even if this query then fails. Clearing
  // model_lost_by as well makes a later error text speak of this query and not of an earlier one.
  release_model(env);
  env->model_lost_by = nullptr;
  std::vector<Z3_ast> lits;
  for (std::size_t i = 0; i < count; ++i) {
    if (MSAT_IS_ERROR(assumptions[i])) {
      env->error = "An assumption is an error term";
      return MSAT_UNKNOWN;
    }
    lits.push_back(ast_of(assumptions[i]));
  }
  unsigned n = static_cast<unsigned>(lits.size());
  // Stays undefined if the soft ties cannot be asserted, so that such a query answers unknown.
  Z3_lbool r = Z3_L_UNDEF;
  if (env->optimizing) {
    bool ties = !env->softs.empty();
    if (ties) {
      Z3_optimize_push(env->ctx, env->opt);
      // Returns without a pop, because a failed push has opened no scope.
      if (!ok(env)) return MSAT_UNKNOWN;
    }
    if (!ties || assert_soft_ties(env)) {
      r = Z3_optimize_check(env->ctx, env->opt, n, lits.data());
      if (!ok(env)) r = Z3_L_UNDEF;
      if (r == Z3_L_TRUE && env->model_generation) {
        // Fetched before the pop below, which leaves the state that the model belongs to. The
        // added reference keeps the model usable afterwards.
        env->model = Z3_optimize_get_model(env->ctx, env->opt);
        if (ok(env) && env->model != nullptr) Z3_model_inc_ref(env->ctx, env->model);
        else env->model = nullptr;
      }
    }
    // Runs whether or not the ties and the check succeeded. Skipping it would leave Z3 one scope
    // deeper than marks records, and the caller's next pop would remove the wrong scope.
    if (ties) Z3_optimize_pop(env->ctx, env->opt);
  } else {
    r = n == 0 ? Z3_solver_check(env->ctx, env->solver)
               : Z3_solver_check_assumptions(env->ctx, env->solver, n, lits.data());
    if (!ok(env)) r = Z3_L_UNDEF;
    if (r == Z3_L_TRUE && env->model_generation) {
      env->model = Z3_solver_get_model(env->ctx, env->solver);
      if (ok(env) && env->model != nullptr) Z3_model_inc_ref(env->ctx, env->model);
      else env->model = nullptr;
    }
  }
  return to_result(r);
}

// Only describes the objective. It has no effect on the solver until msat_assert_objective, and
// the caller frees it with msat_destroy_objective.
msat_objective make_objective(msat_env e, msat_term t, bool minimize) {
  Env* env = env_of(e);
  if (env == nullptr || MSAT_IS_ERROR(t)) return msat_objective{nullptr};
  if (!env->optimizing) {
    env->error = "Objectives need an optimising environment";
    return msat_objective{nullptr};
  }
  Z3_sort_kind k = sort_kind(env, ast_of(t));
  if (k != Z3_INT_SORT && k != Z3_REAL_SORT) {
    env->error = "An objective must be a numeric term";
    return msat_objective{nullptr};
  }
  return msat_objective{new Objective{minimize, ast_of(t)}};
}

int status(Env* env) { return ok(env) ? 0 : -1; }

}  // namespace

extern "C" {

msat_config msat_create_config(void) { return msat_config{new Config}; }

// Accepts exact spellings only: "model_generation" with "1" returns -1. A refused option leaves
// the config as it was.
int msat_set_option(msat_config cfg, char const* option, char const* value) {
  auto* config = static_cast<Config*>(cfg.repr);
  if (config == nullptr || option == nullptr || value == nullptr) return -1;
  std::string name(option), v(value);
  if (name == "model_generation" && (v == "true" || v == "false")) {
    config->model_generation = v == "true";
    return 0;
  }
  if (name == "opt.priority" && (v == "lex" || v == "box" || v == "pareto")) {
    config->priority = v;
    return 0;
  }
  return -1;
}

void msat_destroy_config(msat_config cfg) { delete static_cast<Config*>(cfg.repr); }

msat_env msat_create_env(msat_config cfg) { return msat_env{create_env(cfg, false)}; }
msat_env msat_create_opt_env(msat_config cfg) { return msat_env{create_env(cfg, true)}; }

// References are given back while the context still exists, since each release needs it. Deleting
// the Env then frees the term and type records, so all handles obtained from this environment
// become invalid.
void msat_destroy_env(msat_env e) {
  Env* env = env_of(e);
  if (env == nullptr) return;
  release_model(env);
  for (auto const& t : env->terms) Z3_dec_ref(env->ctx, t.first);
  for (Z3_ast a : env->held) Z3_dec_ref(env->ctx, a);
  if (env->solver != nullptr) Z3_solver_dec_ref(env->ctx, env->solver);
  if (env->opt != nullptr) Z3_optimize_dec_ref(env->ctx, env->opt);
  Z3_del_context(env->ctx);
  delete env;
}

char const* msat_get_version(void) {
  // Built on the first call and kept for the rest of the program, so the caller must not free the
  // pointer.
  static std::string const text = std::string("msat over Z3 ") + Z3_get_full_version();
  return text.c_str();
}

char const* msat_last_error_message(msat_env e) {
  Env* env = env_of(e);
  // Points into the environment's own string. Copy it if it has to outlive the next failing call
  // or the environment.
  return env == nullptr ? "No environment" : env->error.c_str();
}

void msat_free(void* text) { std::free(text); }

msat_type msat_get_bool_type(msat_env e) { return msat_type{env_of(e)->bool_type}; }
msat_type msat_get_rational_type(msat_env e) { return msat_type{env_of(e)->real_type}; }
msat_type msat_get_integer_type(msat_env e) { return msat_type{env_of(e)->int_type}; }

msat_type msat_get_function_type(msat_env e, msat_type const* params, size_t num_params,
                                 msat_type result) {
  Env* env = env_of(e);
  auto* range = static_cast<Type*>(result.repr);
  // Function types are flat: parameters and result must be basic. With no parameters the new type
  // has an empty domain and so counts as basic itself.
  if (range == nullptr || !range->domain.empty()) {
    env->error = "The result of a function type must be a basic type";
    return msat_type{nullptr};
  }
  std::unique_ptr<Type> type(new Type{range->range, {}});
  for (std::size_t i = 0; i < num_params; ++i) {
    auto* p = static_cast<Type*>(params[i].repr);
    if (p == nullptr || !p->domain.empty()) {
      env->error = "The parameters of a function type must be basic types";
      return msat_type{nullptr};
    }
    type->domain.push_back(p->range);
  }
  env->types.push_back(std::move(type));
  return msat_type{env->types.back().get()};
}

// A basic type yields a declaration without arguments, for msat_make_constant. A function type
// yields one for msat_make_uf.
msat_decl msat_declare_function(msat_env e, char const* name, msat_type t) {
  Env* env = env_of(e);
  auto* type = static_cast<Type*>(t.repr);
  if (type == nullptr || name == nullptr) {
    env->error = "A declaration needs a name and a type";
    return msat_decl{nullptr};
  }
  // The name becomes a symbol as it stands: no text is parsed, so any name,
  // one that reads like a solver keyword included, is just a name.
  Z3_func_decl d = Z3_mk_func_decl(env->ctx, Z3_mk_string_symbol(env->ctx, name),
                                   static_cast<unsigned>(type->domain.size()),
                                   type->domain.data(), type->range);
  if (!ok(env) || d == nullptr) return msat_decl{nullptr};
  hold(env, Z3_func_decl_to_ast(env->ctx, d));
  // Unlike a term handle, this is the Z3 declaration itself and not a record around it. The
  // reference just taken keeps it valid until the environment is destroyed.
  return msat_decl{d};
}

msat_term msat_make_true(msat_env e) { return keep(env_of(e), Z3_mk_true(env_of(e)->ctx)); }
msat_term msat_make_false(msat_env e) { return keep(env_of(e), Z3_mk_false(env_of(e)->ctx)); }

msat_term msat_make_number(msat_env e, char const* text) {
  Env* env = env_of(e);
  if (!is_number_text(text)) return fail(env, std::string("Not a number: ") + (text ? text : ""));
  // Whole numbers are integers so that they fit integer arguments; they
  // widen to reals wherever they meet one.
  Z3_sort sort = std::strchr(text, '/') == nullptr ? env->int_type->range : env->real_type->range;
  return keep(env, Z3_mk_numeral(env->ctx, text, sort));
}

msat_term msat_make_constant(msat_env e, msat_decl d) {
  Env* env = env_of(e);
  auto decl = static_cast<Z3_func_decl>(d.repr);
  if (decl == nullptr) return fail(env, "A constant needs a declaration");
  if (Z3_get_arity(env->ctx, decl) != 0)
    return fail(env, std::string("'") + Z3_get_symbol_string(env->ctx, Z3_get_decl_name(env->ctx, decl)) +
                         "' is a function, not a constant");
  return keep(env, Z3_mk_app(env->ctx, decl, 0, nullptr));
}

// No argument count is passed, so args must hold at least as many terms as the declaration has
// parameters.
msat_term msat_make_uf(msat_env e, msat_decl d, msat_term const* args) {
  Env* env = env_of(e);
  auto decl = static_cast<Z3_func_decl>(d.repr);
  if (decl == nullptr) return fail(env, "A function application needs a declaration");
  unsigned arity = Z3_get_arity(env->ctx, decl);
  std::vector<Z3_ast> actual;
  for (unsigned i = 0; i < arity; ++i) {
    if (MSAT_IS_ERROR(args[i])) return fail(env, "A function argument is an error term");
    Z3_ast a = ast_of(args[i]);
    Z3_sort_kind want = Z3_get_sort_kind(env->ctx, Z3_get_domain(env->ctx, decl, i));
    // The one mismatch treated here is a real given for an integer. Other sort errors are left to
    // Z3_mk_app and reported through keep.
    if (want == Z3_INT_SORT && sort_kind(env, a) == Z3_REAL_SORT) {
      if (!is_whole_numeral(env, a))
        return fail(env, std::string("A real term cannot stand for the integer argument ") +
                             std::to_string(i + 1) + " of '" +
                             Z3_get_symbol_string(env->ctx, Z3_get_decl_name(env->ctx, decl)) + "'");
      // The same value is rebuilt with integer sort: a real 4/2 is read as "2" and passed on as
      // the integer 2, so nothing is rounded.
      msat_term whole = keep(env, Z3_mk_numeral(env->ctx, Z3_get_numeral_string(env->ctx, a),
                                                env->int_type->range));
      if (MSAT_IS_ERROR(whole)) return whole;
      a = ast_of(whole);
    }
    actual.push_back(a);
  }
  return keep(env, Z3_mk_app(env->ctx, decl, arity, actual.data()));
}

// `make` is pasted into the body and evaluated there, so it may use the local names env and args.
// Renaming either breaks the uses below.
#define RIDAZ_MSAT_BINARY(name, make)                              \
  msat_term name(msat_env e, msat_term a, msat_term b) {           \
    Env* env = env_of(e);                                          \
    if (MSAT_IS_ERROR(a) || MSAT_IS_ERROR(b))                      \
      return fail(env, "An operand is an error term");             \
    Z3_ast args[2] = {ast_of(a), ast_of(b)};                       \
    return keep(env, make);                                        \
  }

RIDAZ_MSAT_BINARY(msat_make_and, Z3_mk_and(env->ctx, 2, args))
RIDAZ_MSAT_BINARY(msat_make_or, Z3_mk_or(env->ctx, 2, args))
RIDAZ_MSAT_BINARY(msat_make_iff, Z3_mk_iff(env->ctx, args[0], args[1]))
RIDAZ_MSAT_BINARY(msat_make_equal, Z3_mk_eq(env->ctx, args[0], args[1]))
RIDAZ_MSAT_BINARY(msat_make_leq, Z3_mk_le(env->ctx, args[0], args[1]))
RIDAZ_MSAT_BINARY(msat_make_plus, Z3_mk_add(env->ctx, 2, args))
RIDAZ_MSAT_BINARY(msat_make_times, Z3_mk_mul(env->ctx, 2, args))
#undef RIDAZ_MSAT_BINARY

msat_term msat_make_not(msat_env e, msat_term a) {
  Env* env = env_of(e);
  if (MSAT_IS_ERROR(a)) return fail(env, "An operand is an error term");
  return keep(env, Z3_mk_not(env->ctx, ast_of(a)));
}

msat_term msat_make_term_ite(msat_env e, msat_term c, msat_term t, msat_term f) {
  Env* env = env_of(e);
  if (MSAT_IS_ERROR(c) || MSAT_IS_ERROR(t) || MSAT_IS_ERROR(f))
    return fail(env, "An operand is an error term");
  // Whether the condition is boolean and the branches fit together is left to Z3, whose error keep
  // turns into an error term.
  return keep(env, Z3_mk_ite(env->ctx, ast_of(c), ast_of(t), ast_of(f)));
}

int msat_assert_formula(msat_env e, msat_term f) {
  Env* env = env_of(e);
  if (MSAT_IS_ERROR(f)) {
    env->error = "Cannot assert an error term";
    return -1;
  }
  // Happens before Z3 sees the formula, so the model is gone even when the assertion is then
  // refused.
  drop_model(env, "assertion");
  if (env->optimizing)
    Z3_optimize_assert(env->ctx, env->opt, ast_of(f));
  else
    Z3_solver_assert(env->ctx, env->solver, ast_of(f));
  return status(env);
}

int msat_push_backtrack_point(msat_env e) {
  Env* env = env_of(e);
  drop_model(env, "backtrack point");
  if (env->optimizing)
    Z3_optimize_push(env->ctx, env->opt);
  else
    Z3_solver_push(env->ctx, env->solver);
  if (!ok(env)) return -1;
  // Recorded only after Z3's push has succeeded, which keeps marks exactly as deep as the scopes
  // opened for the caller.
  env->marks.push_back(env->softs.size());
  return 0;
}

int msat_pop_backtrack_point(msat_env e) {
  Env* env = env_of(e);
  if (env->marks.empty()) {
    env->error = "There is no backtrack point to pop";
    return -1;
  }
  drop_model(env, "return to a backtrack point");
  if (env->optimizing)
    Z3_optimize_pop(env->ctx, env->opt);
  else
    Z3_solver_pop(env->ctx, env->solver, 1);
  if (!ok(env)) return -1;
  // Forgets the soft formulas added since the matching push: with 2 at the push and 3 now, the
  // mark is 2 and the last one goes. Their penalty terms stay referenced in terms, so handles to
  // them remain valid.
  env->softs.resize(env->marks.back());
  env->marks.pop_back();
  return 0;
}

msat_result msat_solve(msat_env e) { return solve_with(env_of(e), nullptr, 0); }

msat_result msat_solve_with_assumptions(msat_env e, msat_term const* assumptions,
                                        size_t num_assumptions) {
  return solve_with(env_of(e), assumptions, num_assumptions);
}

msat_term msat_get_model_value(msat_env e, msat_term t) {
  Env* env = env_of(e);
  if (MSAT_IS_ERROR(t)) return fail(env, "Cannot evaluate an error term");
  // The causes are tested from the most general to the most specific query: models switched off, a
  // model lost to a later change, and finally a query that gave none.
  if (env->model == nullptr) {
    if (!env->model_generation) return fail(env, "No model: model generation is off");
    if (env->model_lost_by != nullptr)
      return fail(env, std::string("No model: the model of the last satisfiable query was "
                                   "invalidated by a later ") +
                           env->model_lost_by);
    return fail(env, "No model: the last query was not satisfiable");
  }
  Z3_ast value = nullptr;
  // The `true` asks for model completion, so a constant that the query left unconstrained still
  // receives a concrete value.
  if (!Z3_model_eval(env->ctx, env->model, ast_of(t), true, &value) || value == nullptr) {
    // If Z3 reported an error, ok has already stored its text. The general message is for an
    // evaluation that failed without one.
    if (ok(env)) env->error = "The model gives no value to the term";
    return error_term();
  }
  return keep(env, value);
}

int msat_term_is_true(msat_env e, msat_term t) {
  // Recognises the literal true only. For a term such as x <= 3 both this and msat_term_is_false
  // return 0, so they are meant for values like those from msat_get_model_value.
  return Z3_get_bool_value(env_of(e)->ctx, ast_of(t)) == Z3_L_TRUE;
}
int msat_term_is_false(msat_env e, msat_term t) {
  return Z3_get_bool_value(env_of(e)->ctx, ast_of(t)) == Z3_L_FALSE;
}
int msat_term_is_number(msat_env e, msat_term t) {
  return Z3_is_numeral_ast(env_of(e)->ctx, ast_of(t)) ? 1 : 0;
}

char* msat_term_repr(msat_term t) {
  auto* term = static_cast<Term*>(t.repr);
  if (term == nullptr) return nullptr;
  Z3_context ctx = term->env->ctx;
  // Numerals as exact "n" or "n/d": Z3's printer writes reals as
  // "(- (/ 3.0 4.0))".
  char const* text = Z3_is_numeral_ast(ctx, term->ast) ? Z3_get_numeral_string(ctx, term->ast)
                                                       : Z3_ast_to_string(ctx, term->ast);
  // Z3 may reuse its text buffer on a later call, so the caller gets a copy of its own, to be
  // released with msat_free. The result is null if the memory cannot be had.
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

msat_objective msat_make_minimize(msat_env e, msat_term t) { return make_objective(e, t, true); }
msat_objective msat_make_maximize(msat_env e, msat_term t) { return make_objective(e, t, false); }

int msat_assert_objective(msat_env e, msat_objective o) {
  Env* env = env_of(e);
  auto* objective = static_cast<Objective*>(o.repr);
  if (objective == nullptr || !env->optimizing) {
    env->error = "Not an objective of an optimising environment";
    return -1;
  }
  drop_model(env, "objective");
  // Only the term is handed to Z3, so the objective may be destroyed once this call has returned.
  if (objective->minimize)
    Z3_optimize_minimize(env->ctx, env->opt, objective->term);
  else
    Z3_optimize_maximize(env->ctx, env->opt, objective->term);
  return status(env);
}

void msat_destroy_objective(msat_env, msat_objective o) { delete static_cast<Objective*>(o.repr); }

// Adds a penalty term and asserts nothing yet: solve_with ties the penalties to the id's variable
// at each check. The formula therefore influences the solution only if an objective or another
// assertion uses that variable.
int msat_assert_soft_formula(msat_env e, msat_term formula, msat_term weight, char const* id) {
  Env* env = env_of(e);
  if (!env->optimizing) {
    env->error = "Soft formulas need an optimising environment";
    return -1;
  }
  if (MSAT_IS_ERROR(formula) || MSAT_IS_ERROR(weight) || id == nullptr) {
    env->error = "A soft formula needs a formula, a weight and an id";
    return -1;
  }
  Z3_sort_kind wk = sort_kind(env, ast_of(weight));
  if (sort_kind(env, ast_of(formula)) != Z3_BOOL_SORT || (wk != Z3_INT_SORT && wk != Z3_REAL_SORT)) {
    env->error = "A soft formula needs a boolean formula and a numeric weight";
    return -1;
  }
  msat_term zero = keep(env, Z3_mk_numeral(env->ctx, "0", env->real_type->range));
  if (MSAT_IS_ERROR(zero)) return -1;
  // The cost is 0 if the formula holds and its weight if not, so a violated formula of weight 5
  // adds 5 to its group.
  msat_term penalty = keep(env, Z3_mk_ite(env->ctx, ast_of(formula), ast_of(zero), ast_of(weight)));
  if (MSAT_IS_ERROR(penalty)) return -1;
  // Placed after the last step that can refuse the call, so a rejected soft formula leaves the
  // current model usable.
  drop_model(env, "soft formula");
  env->softs.emplace_back(id, ast_of(penalty));
  return 0;
}

}  // extern "C"
