/* The C interface of the Ridaz planning library.
 *
 * Every object crosses this boundary as a one-pointer handle passed by value.
 * The handle whose `repr` is null is the error handle of its kind: functions
 * return it when they fail (the text of the failure is then in the last-error
 * slot) and, with the slot left unchanged, when there is nothing to return.
 *
 * Ownership:
 * - Every handle that a function returns, expressions and views excepted,
 *   is a new owner, released with its kind's destroy function (the
 *   environment handle too). Destroying a handle twice, or
 *   using it after it was destroyed, is undefined, as with free(). Whether
 *   two such handles hold one object is told by the kind's equality
 *   function, never by comparing `repr`.
 * - A handle is made in the environment of the handles its function was
 *   given (expressions count for none; for a call from inside a callback,
 *   also in that of the call that runs the callback), and keeps it alive:
 *   an environment lives until the environment handle and the last handle
 *   made in it are released, in any order. ridaz_env_destroy releases the
 *   environment handle only. A function given handles of two environments
 *   refuses them with InvalidParameterError, before it makes or changes
 *   anything; the equality functions answer 0 instead. An expression is
 *   checked against the environment of the call's other handles (it has
 *   none of its own; ridaz_expr_equality takes it as it is).
 * - ridaz_expr is the expression itself, borrowed from its environment:
 *   it owns nothing, is never released, and stays valid while its
 *   environment lives. Equal expressions are one expression, so two
 *   expression handles are equal exactly when their `repr` are equal.
 *   Expressions keep no environment alive, nor does what is made from
 *   expressions alone (a function value, a simulated effect): keep a handle
 *   made in the environment as long as they are used.
 * - ridaz_classical_state, ridaz_interpretation and ridaz_vector_expr are
 *   views lent to a callback for the length of one call.
 * - char* results are fresh copies, released with free(); const char*
 *   results are borrowed and never freed.
 *
 * Failure values: the error handle, a null pointer, -1 for int and long,
 * -1.0 for double, 0 for the hash functions; the function-value setters
 * return 1. Reset the slot before a call and read it after to tell a failure
 * from an empty answer. A null text argument is refused with the slot text
 * "InvalidParameterError: <argument> is NULL", the argument named as in its
 * declaration here (an entry of a list with its index: "values[1]").
 *
 * The order of the declarations is the order of the Python module's method
 * table: keep new functions in their section. */

#ifndef RIDAZ_API_RIDAZ_H
#define RIDAZ_API_RIDAZ_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Handles. */
typedef struct ridaz_env { void* repr; } ridaz_env;
typedef struct ridaz_expr { void* repr; } ridaz_expr;
typedef struct ridaz_vector_expr { void* repr; } ridaz_vector_expr;
typedef struct ridaz_action { void* repr; } ridaz_action;
typedef struct ridaz_type { void* repr; } ridaz_type;
typedef struct ridaz_problem { void* repr; } ridaz_problem;
typedef struct ridaz_fluent { void* repr; } ridaz_fluent;
typedef struct ridaz_constant { void* repr; } ridaz_constant;
typedef struct ridaz_function_value { void* repr; } ridaz_function_value;
typedef struct ridaz_param { void* repr; } ridaz_param;
typedef struct ridaz_instance { void* repr; } ridaz_instance;
typedef struct ridaz_simulated_effect { void* repr; } ridaz_simulated_effect;
typedef struct ridaz_interpretation { void* repr; } ridaz_interpretation;
typedef struct ridaz_ttplan { void* repr; } ridaz_ttplan;
typedef struct ridaz_ttplan_step { void* repr; } ridaz_ttplan_step;
typedef struct ridaz_potplan { void* repr; } ridaz_potplan;
typedef struct ridaz_simulator { void* repr; } ridaz_simulator;
typedef struct ridaz_state { void* repr; } ridaz_state;
typedef struct ridaz_classical_state { void* repr; } ridaz_classical_state;
typedef struct ridaz_potplan_step { void* repr; } ridaz_potplan_step;
typedef struct ridaz_action_iter { void* repr; } ridaz_action_iter;
typedef struct ridaz_fluent_iter { void* repr; } ridaz_fluent_iter;
typedef struct ridaz_constant_iter { void* repr; } ridaz_constant_iter;
typedef struct ridaz_param_iter { void* repr; } ridaz_param_iter;
typedef struct ridaz_instance_iter { void* repr; } ridaz_instance_iter;
typedef struct ridaz_expr_iter { void* repr; } ridaz_expr_iter;
typedef struct ridaz_ttplan_step_iter { void* repr; } ridaz_ttplan_step_iter;
typedef struct ridaz_potplan_step_iter { void* repr; } ridaz_potplan_step_iter;

/* Last-error slot and version. Each thread has its own slot, holding the
 * failure of its own last failed call. The slot text stays valid until the
 * thread's slot is next set or reset. */
const char* ridaz_get_last_error_message(void);
void ridaz_reset_error_message(void);
const char* ridaz_get_version(void);

/* Error tests: 1 for the error handle, else 0. A state handle holding no
 * state is an error handle too. */
int ridaz_env_is_error(ridaz_env env);
int ridaz_problem_is_error(ridaz_problem problem);
int ridaz_type_is_error(ridaz_type type);
int ridaz_fluent_is_error(ridaz_fluent fluent);
int ridaz_constant_is_error(ridaz_constant constant);
int ridaz_function_value_is_error(ridaz_function_value value);
int ridaz_action_is_error(ridaz_action action);
int ridaz_simulated_effect_is_error(ridaz_simulated_effect effect);
int ridaz_instance_is_error(ridaz_instance instance);
int ridaz_param_is_error(ridaz_param param);
int ridaz_expr_is_error(ridaz_expr expr);
int ridaz_ttplan_is_error(ridaz_ttplan plan);
int ridaz_ttplan_step_is_error(ridaz_ttplan_step step);
int ridaz_potplan_is_error(ridaz_potplan plan);
int ridaz_potplan_step_is_error(ridaz_potplan_step step);
int ridaz_state_is_error(ridaz_state state);
int ridaz_simulator_is_error(ridaz_simulator simulator);
int ridaz_fluent_iter_is_error(ridaz_fluent_iter iter);
int ridaz_constant_iter_is_error(ridaz_constant_iter iter);
int ridaz_action_iter_is_error(ridaz_action_iter iter);
int ridaz_instance_iter_is_error(ridaz_instance_iter iter);
int ridaz_param_iter_is_error(ridaz_param_iter iter);
int ridaz_expr_iter_is_error(ridaz_expr_iter iter);
int ridaz_ttplan_step_iter_is_error(ridaz_ttplan_step_iter iter);
int ridaz_potplan_step_iter_is_error(ridaz_potplan_step_iter iter);

/* Environment, logging and options. */
ridaz_env ridaz_env_new(void);
int ridaz_env_destroy(ridaz_env env);
/* Sends the log to standard error at a level clamped to 0..5. */
int ridaz_set_logging_level(int level);
int ridaz_env_set_boolean_option(ridaz_env env, const char* name, int value);
int ridaz_env_set_integer_option(ridaz_env env, const char* name, int value);
int ridaz_env_set_float_option(ridaz_env env, const char* name, float value);
int ridaz_env_set_string_option(ridaz_env env, const char* name, const char* value);
int ridaz_env_set_vector_string_option(ridaz_env env, const char* name, const char** values,
                                       int count);

/* Problems, parsing, dumping, problem texts and transformations. */
ridaz_problem ridaz_problem_new(ridaz_env env, ridaz_action* actions, int actions_count,
                                ridaz_fluent* fluents, int fluents_count,
                                ridaz_constant* constants, int constants_count,
                                ridaz_instance* instances, int instances_count,
                                ridaz_type* user_types, int user_types_count, ridaz_expr* exprs,
                                int exprs_count);
int ridaz_problem_destroy(ridaz_problem problem);
/* Reads an ANML file, or a PDDL domain file followed by its problem file.
 * A file that cannot be opened leaves "InvalidParameterError: File '<name>'
 * does not exist!" in the slot, and a directory "... is a directory, not a
 * file!" (PDDL: "Input file" for "File", and a line end after the text). */
ridaz_problem ridaz_parse_anml(ridaz_env env, const char* filename);
ridaz_problem ridaz_parse_pddl(ridaz_env env, const char* domain_filename,
                               const char* problem_filename);
/* Writes the problem's ANML text (which ends with a line end) and one more
 * line end; 0, or -1 with the file left as it was when the problem is
 * refused. */
int ridaz_dump_anml(ridaz_problem problem, const char* filename);
/* Writes the PDDL domain and problem texts into two files; 0, or -1 with
 * both files left as they were when the problem is refused. */
int ridaz_dump_pddl(ridaz_problem problem, const char* domain_filename,
                    const char* problem_filename);
int ridaz_problem_has_temporal_uncertainty(ridaz_problem problem);
/* The problem's ANML text; it ends with a line end. */
char* ridaz_problem_get_anml(ridaz_problem problem);
/* "Domain:", the PDDL domain text, "Problem:", the PDDL problem text, each
 * after a line end of its own and followed by one. */
char* ridaz_problem_get_pddl(ridaz_problem problem);
/* The problem as an SMV module whose LTLSPEC formula is the negation of
 * its encoding, so that a counterexample is a plan; null when the encoder
 * refuses the problem. */
char* ridaz_problem_get_ltl(ridaz_problem problem);
/* Transformations: each returns a new problem made by one compiler and
 * leaves its input as it was. A grounding flag is set only by the value 1;
 * "plan-epsilon" separates the pieces of a cut action, and may be at most
 * half its shortest piece. */
ridaz_problem ridaz_problem_ground(ridaz_problem problem, int ground_fluents, int prune_actions);
ridaz_problem ridaz_problem_flatten(ridaz_problem problem);
ridaz_problem ridaz_problem_bound(ridaz_problem problem, ridaz_problem bounding_problem);
ridaz_problem ridaz_problem_temporal_uncertainty_compiler(ridaz_problem problem);
ridaz_problem ridaz_problem_intermediate_effects_compiler(ridaz_problem problem);
ridaz_problem ridaz_problem_usertype_fluents_compiler(ridaz_problem problem);

/* Types. */
ridaz_type ridaz_boolean_type(ridaz_env env);
ridaz_type ridaz_integer_type(ridaz_env env);
ridaz_type ridaz_integer_type_lb(ridaz_env env, int lower);
ridaz_type ridaz_integer_type_ub(ridaz_env env, int upper);
ridaz_type ridaz_integer_type_lub(ridaz_env env, int lower, int upper);
ridaz_type ridaz_rational_type(ridaz_env env);
ridaz_type ridaz_rational_type_lb(ridaz_env env, float lower);
ridaz_type ridaz_rational_type_ub(ridaz_env env, float upper);
ridaz_type ridaz_rational_type_lub(ridaz_env env, float lower, float upper);
ridaz_type ridaz_user_type_new(ridaz_env env, const char* name);
int ridaz_user_type_add_action(ridaz_type type, ridaz_action action);
int ridaz_user_type_add_fluent(ridaz_type type, ridaz_fluent fluent);
int ridaz_user_type_add_constant(ridaz_type type, ridaz_constant constant);
int ridaz_user_type_add_user_type(ridaz_type type, ridaz_type nested);
int ridaz_user_type_add_base_type(ridaz_type type, ridaz_type base);
int ridaz_type_destroy(ridaz_type type);

/* Parameters, fluents, constants, function values, actions and instances. */
ridaz_param ridaz_parameter_new(const char* name, ridaz_type type);
int ridaz_parameter_destroy(ridaz_param param);
ridaz_fluent ridaz_fluent_new(ridaz_env env, const char* name, ridaz_type type, const char** path,
                              int path_count, ridaz_param* params, int params_count);
int ridaz_fluent_destroy(ridaz_fluent fluent);
ridaz_constant ridaz_constant_new(ridaz_env env, const char* name, ridaz_type type,
                                  const char** path, int path_count, ridaz_param* params,
                                  int params_count, ridaz_function_value value);
ridaz_constant ridaz_constant_field_new(ridaz_env env, const char* name, ridaz_type type,
                                        const char** path, int path_count, ridaz_param* params,
                                        int params_count, ridaz_instance* instances,
                                        ridaz_function_value* values, int count);
int ridaz_constant_destroy(ridaz_constant constant);
ridaz_function_value ridaz_function_value_new(void);
ridaz_function_value ridaz_function_value_new_default_value(ridaz_expr value);
/* 0 on success, 1 on failure. */
int ridaz_function_value_add_assignment(ridaz_function_value fv, ridaz_expr* args, int count,
                                        ridaz_expr value);
/* 0 on success, 1 on failure. */
int ridaz_function_value_set_default_value(ridaz_function_value fv, ridaz_expr value);
int ridaz_function_value_destroy(ridaz_function_value fv);
ridaz_action ridaz_action_new(ridaz_env env, const char* name, const char** path, int path_count,
                              ridaz_param* params, int params_count, ridaz_expr* exprs,
                              int exprs_count, ridaz_simulated_effect* effects,
                              int effects_count);
int ridaz_action_destroy(ridaz_action action);
ridaz_instance ridaz_instance_new(ridaz_env env, const char* name, ridaz_type type);
int ridaz_instance_destroy(ridaz_instance instance);

/* Expression makers. Each new expression is type-checked. */
ridaz_expr ridaz_expr_make_or(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_and(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_not(ridaz_env env, ridaz_expr a);
ridaz_expr ridaz_expr_make_imply(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_iff(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_equals(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_lt(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_le(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_gt(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_ge(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_times(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_plus(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_div(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_minus(ridaz_env env, ridaz_expr a, ridaz_expr b);
ridaz_expr ridaz_expr_make_assign(ridaz_env env, ridaz_expr target, ridaz_expr value);
ridaz_expr ridaz_expr_make_in_assign(ridaz_env env, ridaz_expr target, ridaz_expr range);
ridaz_expr ridaz_expr_make_open_interval(ridaz_env env, ridaz_expr lower, ridaz_expr upper);
ridaz_expr ridaz_expr_make_closed_interval(ridaz_env env, ridaz_expr lower, ridaz_expr upper);
ridaz_expr ridaz_expr_make_left_open_interval(ridaz_env env, ridaz_expr lower, ridaz_expr upper);
ridaz_expr ridaz_expr_make_right_open_interval(ridaz_env env, ridaz_expr lower, ridaz_expr upper);
ridaz_expr ridaz_expr_make_point_interval(ridaz_env env, ridaz_expr time);
ridaz_expr ridaz_expr_make_temporal_expression(ridaz_env env, ridaz_expr interval,
                                               ridaz_expr inner);
ridaz_expr ridaz_expr_make_start_anchor(ridaz_env env);
ridaz_expr ridaz_expr_make_end_anchor(ridaz_env env);
ridaz_expr ridaz_expr_make_duration_anchor(ridaz_env env);
ridaz_expr ridaz_expr_make_true(ridaz_env env);
ridaz_expr ridaz_expr_make_false(ridaz_env env);
ridaz_expr ridaz_expr_make_integer_constant(ridaz_env env, long value);
ridaz_expr ridaz_expr_make_rational_constant(ridaz_env env, long numerator, long denominator);
ridaz_expr ridaz_expr_make_rational_constant_from_float(ridaz_env env, double value);
ridaz_expr ridaz_expr_make_fluent_reference(ridaz_env env, ridaz_fluent fluent, ridaz_expr* args,
                                            unsigned int count);
ridaz_expr ridaz_expr_make_constant_reference(ridaz_env env, ridaz_constant constant,
                                              ridaz_expr* args, unsigned int count);
ridaz_expr ridaz_expr_make_parameter_reference(ridaz_env env, ridaz_param param);
ridaz_expr ridaz_expr_make_instance_reference(ridaz_env env, ridaz_instance instance);
ridaz_expr ridaz_expr_make_contains(ridaz_env env, ridaz_expr inner);
ridaz_expr ridaz_expr_make_contains_with_label(ridaz_env env, ridaz_expr inner, const char* label);
ridaz_expr ridaz_expr_make_contains_with_duration(ridaz_env env, ridaz_expr inner,
                                                  ridaz_expr duration);
ridaz_expr ridaz_expr_make_scoping(ridaz_env env, ridaz_expr scope, ridaz_expr member);

/* Warnings. A warning text stays valid until the list grows or the
 * environment is destroyed. */
int ridaz_env_get_warnings_num(ridaz_env env);
const char* ridaz_env_get_warning(ridaz_env env, unsigned int index);

/* Names, type queries and bounds, object getters and problem getters.
 * Names stay valid while their object lives. An iterator keeps its owner
 * alive. */
const char* ridaz_action_get_name(ridaz_action action);
const char* ridaz_fluent_get_name(ridaz_fluent fluent);
const char* ridaz_constant_get_name(ridaz_constant constant);
const char* ridaz_type_get_name(ridaz_type type);
int ridaz_type_is_finite_domain(ridaz_type type);
int ridaz_type_is_boolean(ridaz_type type);
int ridaz_type_is_integer(ridaz_type type);
int ridaz_type_is_rational(ridaz_type type);
int ridaz_type_is_user(ridaz_type type);
int ridaz_type_has_lower_bound(ridaz_type type);
int ridaz_type_has_upper_bound(ridaz_type type);
int ridaz_type_get_integer_lower_bound(ridaz_type type, long* value);
int ridaz_type_get_integer_upper_bound(ridaz_type type, long* value);
int ridaz_type_get_rational_lower_bound(ridaz_type type, long* numerator, long* denominator);
int ridaz_type_get_rational_upper_bound(ridaz_type type, long* numerator, long* denominator);
const char* ridaz_param_get_name(ridaz_param param);
const char* ridaz_instance_get_name(ridaz_instance instance);
ridaz_type ridaz_fluent_get_type(ridaz_fluent fluent);
int ridaz_fluent_get_arity(ridaz_fluent fluent);
ridaz_type ridaz_constant_get_type(ridaz_constant constant);
int ridaz_constant_get_arity(ridaz_constant constant);
ridaz_function_value ridaz_constant_get_value(ridaz_constant constant);
ridaz_expr ridaz_function_value_get_jth_param_of_ith_assignment(ridaz_function_value fv,
                                                                unsigned int i, unsigned int j);
ridaz_expr ridaz_function_value_get_assignment(ridaz_function_value fv, ridaz_expr* args,
                                               int count);
ridaz_expr ridaz_function_value_get_default_value(ridaz_function_value fv);
ridaz_type ridaz_param_get_type(ridaz_param param);
ridaz_type ridaz_instance_get_type(ridaz_instance instance);
int ridaz_problem_is_flat(ridaz_problem problem);
ridaz_action_iter ridaz_problem_get_actions(ridaz_problem problem);
ridaz_expr_iter ridaz_problem_get_expressions(ridaz_problem problem);
ridaz_fluent_iter ridaz_problem_get_fluents(ridaz_problem problem);
ridaz_constant_iter ridaz_problem_get_constants(ridaz_problem problem);
ridaz_instance_iter ridaz_problem_get_instances(ridaz_problem problem);
ridaz_instance_iter ridaz_problem_get_user_type_instances(ridaz_problem problem, ridaz_type type);
ridaz_expr_iter ridaz_action_get_expressions(ridaz_action action);
ridaz_param_iter ridaz_action_get_parameters(ridaz_action action);
ridaz_param_iter ridaz_fluent_get_parameters(ridaz_fluent fluent);
ridaz_param_iter ridaz_constant_get_parameters(ridaz_constant constant);

/* Expression tests and getters, texts, hashes and equality. */
int ridaz_expr_is_or(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_and(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_not(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_imply(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_iff(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_equals(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_lt(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_le(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_gt(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_ge(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_times(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_plus(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_div(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_minus(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_assign(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_in_assign(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_open_interval(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_closed_interval(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_left_open_interval(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_right_open_interval(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_point_interval(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_temporal_expression(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_start_anchor(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_end_anchor(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_duration_anchor(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_boolean_constant(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_rational_constant(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_integer_constant(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_fluent_reference(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_constant_reference(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_parameter_reference(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_instance_reference(ridaz_env env, ridaz_expr e);
int ridaz_expr_is_contains(ridaz_env env, ridaz_expr e);
ridaz_fluent ridaz_expr_get_fluent(ridaz_env env, ridaz_expr e);
ridaz_constant ridaz_expr_get_constant(ridaz_env env, ridaz_expr e);
ridaz_param ridaz_expr_get_parameter(ridaz_env env, ridaz_expr e);
ridaz_instance ridaz_expr_get_instance(ridaz_env env, ridaz_expr e);
int ridaz_expr_get_boolean_constant(ridaz_env env, ridaz_expr e);
int ridaz_expr_get_rational_constant(ridaz_env env, ridaz_expr e, long* numerator,
                                     long* denominator);
int ridaz_expr_get_integer_constant(ridaz_env env, ridaz_expr e, long* value);
char* ridaz_expr_get_anml(ridaz_expr e);
unsigned int ridaz_expr_get_hash(ridaz_expr e);
int ridaz_expr_equality(ridaz_expr a, ridaz_expr b);
char* ridaz_fluent_get_anml(ridaz_fluent fluent);
unsigned int ridaz_fluent_get_hash(ridaz_fluent fluent);
int ridaz_fluent_equality(ridaz_fluent a, ridaz_fluent b);
char* ridaz_constant_get_anml(ridaz_constant constant);
unsigned int ridaz_constant_get_hash(ridaz_constant constant);
int ridaz_constant_equality(ridaz_constant a, ridaz_constant b);
unsigned int ridaz_action_get_hash(ridaz_action action);
int ridaz_action_equality(ridaz_action a, ridaz_action b);
int ridaz_action_is_temporally_uncertain(ridaz_action action);
unsigned int ridaz_instance_get_hash(ridaz_instance instance);
int ridaz_instance_equality(ridaz_instance a, ridaz_instance b);
unsigned int ridaz_param_get_hash(ridaz_param param);
int ridaz_param_equality(ridaz_param a, ridaz_param b);
unsigned int ridaz_type_get_hash(ridaz_type type);
int ridaz_type_equality(ridaz_type a, ridaz_type b);

/* Arity and children, callback vectors, state values and simulated effects. */
int ridaz_expr_get_arity(ridaz_expr e);
ridaz_expr ridaz_expr_get_child(ridaz_expr e, unsigned int index);
int ridaz_vector_add_expr(ridaz_vector_expr vector, ridaz_expr e);
ridaz_expr ridaz_vector_get_expr(ridaz_vector_expr vector, unsigned int index);
ridaz_expr ridaz_state_get_value(ridaz_classical_state state, ridaz_interpretation interpretation,
                                 ridaz_expr fluent);
/* The callback adds one value per affected fluent, in order, to its fourth
 * argument; the user data is passed through untouched. */
ridaz_simulated_effect ridaz_simulated_effect_new(
    ridaz_expr timing, ridaz_expr* fluents, int count,
    void (*function)(ridaz_classical_state, ridaz_interpretation, ridaz_vector_expr,
                     ridaz_vector_expr, void*),
    void* user_data);
int ridaz_simulated_effect_destroy(ridaz_simulated_effect effect);

/* Plans. Times cross as exact texts: "n" or "n/d" in, the same out. A step
 * iterator walks its plan in place: keep the plan unchanged while walking.
 * Time-triggered steps come by start time, equal times in the order they
 * were added; partial-order steps in no particular order (sort by id). */
ridaz_ttplan ridaz_parse_ttplan(ridaz_problem problem, const char* filename);
ridaz_ttplan ridaz_ttplan_new(ridaz_env env);
ridaz_ttplan_step ridaz_ttplan_step_new(const char* start_time, ridaz_action action,
                                        ridaz_expr* params, unsigned int params_count,
                                        const char* duration, ridaz_expr post_condition);
ridaz_ttplan_step ridaz_ttplan_step_new_object_action(const char* start_time, ridaz_action action,
                                                      ridaz_expr* params,
                                                      unsigned int params_count,
                                                      const char* duration,
                                                      ridaz_expr post_condition,
                                                      ridaz_instance instance);
int ridaz_ttplan_add_step(ridaz_ttplan plan, ridaz_ttplan_step step);
int ridaz_ttplan_get_size(ridaz_ttplan plan);
char* ridaz_ttplan_get_string(ridaz_ttplan plan);
ridaz_ttplan_step_iter ridaz_ttplan_get_steps(ridaz_ttplan plan);
char* ridaz_ttplan_step_get_start_time(ridaz_ttplan_step step);
char* ridaz_ttplan_step_get_duration(ridaz_ttplan_step step);
ridaz_action ridaz_ttplan_step_get_action(ridaz_ttplan_step step);
int ridaz_ttplan_step_get_num_parameters(ridaz_ttplan_step step);
ridaz_expr ridaz_ttplan_step_get_parameter(ridaz_ttplan_step step, unsigned int index);
/* For a step without an instance: a handle that every use refuses. */
ridaz_instance ridaz_ttplan_step_get_instance(ridaz_ttplan_step step);
/* The error handle, slot untouched, for a step without one. */
ridaz_expr ridaz_ttplan_step_get_post_condition(ridaz_ttplan_step step);
ridaz_potplan ridaz_potplan_new(ridaz_env env);
ridaz_potplan_step ridaz_potplan_add_step(ridaz_potplan plan, const char* delay,
                                          ridaz_action action, ridaz_expr* params,
                                          unsigned int params_count, const char* duration,
                                          ridaz_expr post_condition);
ridaz_potplan_step ridaz_potplan_add_step_object_action(ridaz_potplan plan, const char* delay,
                                                        ridaz_action action, ridaz_expr* params,
                                                        unsigned int params_count,
                                                        const char* duration,
                                                        ridaz_expr post_condition,
                                                        ridaz_instance instance);
int ridaz_potplan_get_size(ridaz_potplan plan);
char* ridaz_potplan_get_string(ridaz_potplan plan);
ridaz_potplan_step_iter ridaz_potplan_get_steps(ridaz_potplan plan);
ridaz_potplan_step_iter ridaz_potplan_get_predecessors(ridaz_potplan plan, ridaz_potplan_step step);
char* ridaz_potplan_step_get_delay_time(ridaz_potplan_step step);
long ridaz_potplan_step_get_id(ridaz_potplan_step step);
char* ridaz_potplan_step_get_duration(ridaz_potplan_step step);
ridaz_action ridaz_potplan_step_get_action(ridaz_potplan_step step);
int ridaz_potplan_step_get_num_parameters(ridaz_potplan_step step);
ridaz_expr ridaz_potplan_step_get_parameter(ridaz_potplan_step step, unsigned int index);
ridaz_instance ridaz_potplan_step_get_instance(ridaz_potplan_step step);
ridaz_expr ridaz_potplan_step_get_post_condition(ridaz_potplan_step step);
ridaz_potplan ridaz_potplan_from_ttplan(ridaz_ttplan plan);
ridaz_ttplan ridaz_ttplan_from_potplan(ridaz_potplan plan);
int ridaz_ttplan_destroy(ridaz_ttplan plan);
int ridaz_ttplan_step_destroy(ridaz_ttplan_step step);
int ridaz_potplan_destroy(ridaz_potplan plan);
int ridaz_potplan_step_destroy(ridaz_potplan_step step);

/* Planning. The planner works on the problem's own environment. No plan is
 * the error handle with the slot untouched. A heuristic receives the state
 * being evaluated, the index of its fluents (for ridaz_state_get_value) and
 * the user data, untouched; a negative or NaN value marks a dead end. */
/* SMT planning tries horizons 2 .. horizon - 1 in turn; the horizon stays in
 * the environment's option "smt-max-horizon". */
ridaz_ttplan ridaz_do_smt_planning(ridaz_problem problem, long horizon);
ridaz_potplan ridaz_do_zovezud_planning(ridaz_problem problem);
ridaz_potplan ridaz_do_zovezud_planning_with_custom_heuristic(
    ridaz_problem problem,
    double (*heuristic)(ridaz_classical_state, ridaz_interpretation, void*), void* user_data);
ridaz_potplan ridaz_do_iw_planning(ridaz_problem problem);
/* FTP planning: a heuristic value of exactly -1 marks a dead end. Without
 * weak equality (or when it finds nothing) the search is a tree search,
 * which may not end on a problem without a plan. */
ridaz_ttplan ridaz_do_ftp_planning(ridaz_problem problem);
ridaz_ttplan ridaz_do_ftp_planning_with_custom_heuristic(
    ridaz_problem problem,
    double (*heuristic)(ridaz_classical_state, ridaz_interpretation, void*), void* user_data);
/* 1 when the plan solves the problem, 0 when it does not (the reason goes
 * to the log at DEBUG level), -1 on failure. */
int ridaz_ttplan_validate(ridaz_problem problem, ridaz_ttplan plan);

/* Simulator: the forward temporal planner's search space as a learning
 * environment. Actions are numbered: below ridaz_get_action_number an action
 * of the simulator, from there on a pending event list of the state. The
 * twelve ints of ridaz_new_simulator are: the episode length limit; the
 * switches (1 = on, anything else off) of fluents, actions, is-applicable,
 * was-applied and will-be-applicable flags, constants, goals, the temporal
 * network, the heuristic value and the makespan as input; the step cache's
 * capacity. The environment must outlive the simulator. ridaz_do_step
 * answers "no successor" with the error handle and the slot untouched.
 * ridaz_get_state_values hands over ridaz_get_state_size floats allocated
 * with malloc (size is not read): free() them. */
ridaz_simulator ridaz_new_simulator(ridaz_env env, ridaz_problem problem, int max_plan_size,
                                    int use_fluents, int use_actions, int use_is_applicable,
                                    int use_was_applied, int use_will_be_applicable,
                                    int use_constants, int use_goals, int use_tn,
                                    int use_heuristic, int use_makespan, int cache_capacity);
ridaz_state ridaz_get_initial_state(ridaz_simulator simulator);
ridaz_state ridaz_do_step(ridaz_simulator simulator, ridaz_state state, unsigned int action,
                          int evaluate);
int ridaz_simulator_get_goal_index(ridaz_simulator simulator, const char* name);
int ridaz_simulator_get_constant_index(ridaz_simulator simulator, const char* name);
int ridaz_get_fluent_number(ridaz_simulator simulator);
int ridaz_get_action_number(ridaz_simulator simulator);
int ridaz_get_is_applicable_number(ridaz_simulator simulator);
int ridaz_get_was_applied_number(ridaz_simulator simulator);
int ridaz_get_will_be_applicable_number(ridaz_simulator simulator);
int ridaz_get_constant_number(ridaz_simulator simulator);
int ridaz_get_goal_number(ridaz_simulator simulator);
int ridaz_get_tn_vec_size(ridaz_simulator simulator);
int ridaz_get_state_size(ridaz_simulator simulator);
float* ridaz_get_state_values(ridaz_simulator simulator, ridaz_state state, size_t size);
int ridaz_simulation_done(ridaz_simulator simulator, ridaz_state state);
int ridaz_state_goal_eval(ridaz_state state);
double ridaz_simulation_reward(ridaz_simulator simulator, ridaz_state from, ridaz_state to);
double ridaz_get_heuristic_value(ridaz_simulator simulator, ridaz_state state);
int ridaz_simulation_is_action_applicable(ridaz_simulator simulator, ridaz_state state,
                                          unsigned int action);
int ridaz_simulation_is_action_never_applicable(ridaz_simulator simulator, unsigned int action);
int ridaz_simulation_is_action_running(ridaz_simulator simulator, ridaz_state state,
                                       unsigned int action);
int ridaz_simulator_reset(ridaz_simulator simulator);
/* Training memories of a run of the simulator's own search, stopped at the
 * expansion_limit-th state taken or after goal_limit goal-reaching
 * expansions: one line per memory, goal memories then "|" then the others.
 * The text is the caller's to free(). */
char* ridaz_simulator_get_memory_from_a_ftp_run(ridaz_simulator simulator,
                                                size_t expansion_limit, size_t goal_limit);
int ridaz_state_destroy(ridaz_state state);
int ridaz_simulator_destroy(ridaz_simulator simulator);

/* Iterators: each step returns a new handle (an expression for expression
 * iterators), or the error handle with the slot untouched at the end. */
ridaz_action ridaz_action_iter_next(ridaz_action_iter iter);
ridaz_fluent ridaz_fluent_iter_next(ridaz_fluent_iter iter);
ridaz_constant ridaz_constant_iter_next(ridaz_constant_iter iter);
ridaz_expr ridaz_expr_iter_next(ridaz_expr_iter iter);
ridaz_param ridaz_param_iter_next(ridaz_param_iter iter);
ridaz_instance ridaz_instance_iter_next(ridaz_instance_iter iter);
ridaz_ttplan_step ridaz_ttplan_step_iter_next(ridaz_ttplan_step_iter iter);
ridaz_potplan_step ridaz_potplan_step_iter_next(ridaz_potplan_step_iter iter);
int ridaz_action_iter_destroy(ridaz_action_iter iter);
int ridaz_fluent_iter_destroy(ridaz_fluent_iter iter);
int ridaz_constant_iter_destroy(ridaz_constant_iter iter);
int ridaz_expr_iter_destroy(ridaz_expr_iter iter);
int ridaz_param_iter_destroy(ridaz_param_iter iter);
int ridaz_instance_iter_destroy(ridaz_instance_iter iter);
int ridaz_ttplan_step_iter_destroy(ridaz_ttplan_step_iter iter);
int ridaz_potplan_step_iter_destroy(ridaz_potplan_step_iter iter);

#ifdef __cplusplus
}
#endif

#endif
