#ifndef RIDAZ_PLATFORM_MSAT_H
#define RIDAZ_PLATFORM_MSAT_H

/* The small SMT library the SMT planner's backend talks to: configurations,
 * environments (plain or optimising), sorts, declarations, terms, assertions,
 * backtracking, solving, model values, objectives and soft formulas. It is
 * implemented over Z3's C API.
 *
 * Every handle is one pointer; a handle whose pointer is null is an error
 * mark, and an int status of 0 means success. After a failure the text of
 * msat_last_error_message(env) says what went wrong. Terms, declarations and
 * sorts live as long as the environment that made them, whatever happens to
 * its backtrack points. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct { void* repr; } msat_config;
typedef struct { void* repr; } msat_env;
typedef struct { void* repr; } msat_term;
typedef struct { void* repr; } msat_decl;
typedef struct { void* repr; } msat_type;
typedef struct { void* repr; } msat_objective;

typedef enum { MSAT_UNKNOWN = -1, MSAT_UNSAT = 0, MSAT_SAT = 1 } msat_result;

#define MSAT_IS_ERROR(handle) ((handle).repr == NULL)

/* Configuration: options read when an environment is made from it.
 * "model_generation" ("true"/"false", default "false") keeps a model after a
 * satisfiable answer; "opt.priority" ("lex", "box" or "pareto", default
 * "lex") ranks the objectives of an optimising environment. Any other name
 * or value is refused (status -1). */
msat_config msat_create_config(void);
int msat_set_option(msat_config cfg, char const* option, char const* value);
void msat_destroy_config(msat_config cfg);

msat_env msat_create_env(msat_config cfg);
msat_env msat_create_opt_env(msat_config cfg);
void msat_destroy_env(msat_env env);

/* Static text; not to be released. */
char const* msat_get_version(void);
/* Text of the environment's last failure, "" when there was none; valid until
 * the next call on the environment. */
char const* msat_last_error_message(msat_env env);
void msat_free(void* text);

/* Sorts and declarations. A function type stands for the argument sorts and
 * the result sort; declaring a name with it makes an uninterpreted function. */
msat_type msat_get_bool_type(msat_env env);
msat_type msat_get_rational_type(msat_env env);
msat_type msat_get_integer_type(msat_env env);
msat_type msat_get_function_type(msat_env env, msat_type const* params,
                                 size_t num_params, msat_type result);
msat_decl msat_declare_function(msat_env env, char const* name, msat_type type);

/* Terms. Integer and real terms mix freely (the integer side is widened);
 * a real term given for an integer argument of a function is refused unless
 * it is a whole numeral. */
msat_term msat_make_true(msat_env env);
msat_term msat_make_false(msat_env env);
/* "n" or "n/d", an optional "-" in front. */
msat_term msat_make_number(msat_env env, char const* text);
msat_term msat_make_constant(msat_env env, msat_decl decl);
/* As many arguments as the declaration has parameters. */
msat_term msat_make_uf(msat_env env, msat_decl decl, msat_term const* args);
msat_term msat_make_and(msat_env env, msat_term a, msat_term b);
msat_term msat_make_or(msat_env env, msat_term a, msat_term b);
msat_term msat_make_not(msat_env env, msat_term a);
msat_term msat_make_iff(msat_env env, msat_term a, msat_term b);
msat_term msat_make_equal(msat_env env, msat_term a, msat_term b);
msat_term msat_make_leq(msat_env env, msat_term a, msat_term b);
msat_term msat_make_plus(msat_env env, msat_term a, msat_term b);
msat_term msat_make_times(msat_env env, msat_term a, msat_term b);
msat_term msat_make_term_ite(msat_env env, msat_term c, msat_term t, msat_term e);

/* Assertions and backtracking. */
int msat_assert_formula(msat_env env, msat_term formula);
int msat_push_backtrack_point(msat_env env);
int msat_pop_backtrack_point(msat_env env);

msat_result msat_solve(msat_env env);
/* The assumptions are boolean constants. */
msat_result msat_solve_with_assumptions(msat_env env, msat_term const* assumptions,
                                        size_t num_assumptions);

/* The value of a term in the model of the last satisfiable answer; an error
 * mark when there is no such model, or when an assertion, a backtrack point,
 * a pop, an objective or a soft formula made since has invalidated it (the
 * error text says which). */
msat_term msat_get_model_value(msat_env env, msat_term term);
int msat_term_is_true(msat_env env, msat_term term);
int msat_term_is_false(msat_env env, msat_term term);
int msat_term_is_number(msat_env env, msat_term term);
/* A text released with msat_free: for a number "n" or "n/d" with an optional
 * "-" in front, else the term in the solver's own notation. */
char* msat_term_repr(msat_term term);

/* Optimisation (optimising environments only). An objective is made first and
 * then asserted; objectives are ranked in the order asserted. */
msat_objective msat_make_minimize(msat_env env, msat_term term);
msat_objective msat_make_maximize(msat_env env, msat_term term);
int msat_assert_objective(msat_env env, msat_objective objective);
void msat_destroy_objective(msat_env env, msat_objective objective);
/* A soft formula with a numeric weight. The formulas given one id form a
 * group, and the real constant named by the id equals the sum of the weights
 * of the group's formulas that the model makes false; minimising that
 * constant minimises the violation. */
int msat_assert_soft_formula(msat_env env, msat_term formula, msat_term weight,
                             char const* id);

#ifdef __cplusplus
}
#endif

#endif
