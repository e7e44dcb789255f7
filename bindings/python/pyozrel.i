/* The CPython extension module _pyozrel over the C interface.
 *
 * Every function of include/ridaz/api/ridaz.h becomes one module function in
 * the header's order; the destroy functions and the last-error slot are
 * reached through the proxies and the calling frame instead. A function that
 * joins the header joins the module by that alone: its arguments are handled
 * by the typemaps below by their C types, and the few renamed ones are listed
 * by name ahead of time.
 *
 * The Python-level module `pyozrel` (pyozrel.py beside the built extension)
 * registers one proxy class per handle type and defines RidazError, which the
 * frame raises with the slot's text. */
%module pyozrel

%{
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ridaz/api/ridaz.h"
%}

%include "pyozrel_support.swg"

/* ---- Names ----------------------------------------------------------- */

/* The slot functions belong to the frame and the destroy functions to the
 * proxies' delete functions; neither is offered on its own. */
%ignore ridaz_get_last_error_message;
%ignore ridaz_reset_error_message;
%rename("$ignore", regexmatch$name="^ridaz_.*_destroy$") "";

/* Functions whose Python form differs from their C form (sequences with
 * counts, out-parameters, iterators, the planning entries that Python callers
 * reach through the callable forms) carry a leading underscore. */
%rename("_%s") ridaz_env_set_vector_string_option;
%rename("_%s") ridaz_problem_new;
%rename("_%s") ridaz_fluent_new;
%rename("_%s") ridaz_constant_new;
%rename("_%s") ridaz_constant_field_new;
%rename("_%s") ridaz_function_value_add_assignment;
%rename("_%s") ridaz_action_new;
%rename("_%s") ridaz_expr_make_fluent_reference;
%rename("_%s") ridaz_simulated_effect_new;
%rename("_%s") ridaz_ttplan_step_new;
%rename("_%s") ridaz_ttplan_step_new_object_action;
%rename("_%s") ridaz_potplan_add_step;
%rename("_%s") ridaz_potplan_add_step_object_action;
%rename("_%s") ridaz_type_get_integer_lower_bound;
%rename("_%s") ridaz_type_get_integer_upper_bound;
%rename("_%s") ridaz_type_get_rational_lower_bound;
%rename("_%s") ridaz_type_get_rational_upper_bound;
%rename("_%s") ridaz_expr_get_rational_constant;
%rename("_%s") ridaz_expr_get_integer_constant;
%rename("_%s") ridaz_problem_get_actions;
%rename("_%s") ridaz_problem_get_expressions;
%rename("_%s") ridaz_problem_get_fluents;
%rename("_%s") ridaz_problem_get_constants;
%rename("_%s") ridaz_problem_get_instances;
%rename("_%s") ridaz_problem_get_user_type_instances;
%rename("_%s") ridaz_action_get_expressions;
%rename("_%s") ridaz_action_get_parameters;
%rename("_%s") ridaz_fluent_get_parameters;
%rename("_%s") ridaz_constant_get_parameters;
%rename("_%s") ridaz_ttplan_get_steps;
%rename("_%s") ridaz_do_zovezud_planning;
%rename("_%s") ridaz_do_ftp_planning;

/* ---- The calling frame ----------------------------------------------- */

/* After the arguments are converted: empty the slot, call, and raise what
 * the call left (a callable's error first, then the slot's text). A handle
 * or owned text that came back with a failure is released, not leaked. */
%exception {
  pyozrel::PendingError* pyozrel_outer = pyozrel::begin_call();
  $action
  if (pyozrel::end_call(pyozrel_outer)) {
    pyozrel::discard(result);
    SWIG_fail;
  }
}

/* ---- Handle types ---------------------------------------------------- */

%include "pyozrel_handles.swg"

PYOZREL_HANDLE(ridaz_env, ridaz_env_destroy)
PYOZREL_HANDLE(ridaz_expr, pyozrel::no_destroy)
PYOZREL_HANDLE(ridaz_vector_expr, pyozrel::no_destroy)
PYOZREL_HANDLE(ridaz_action, ridaz_action_destroy)
PYOZREL_HANDLE(ridaz_type, ridaz_type_destroy)
PYOZREL_HANDLE(ridaz_problem, ridaz_problem_destroy)
PYOZREL_HANDLE(ridaz_fluent, ridaz_fluent_destroy)
PYOZREL_HANDLE(ridaz_constant, ridaz_constant_destroy)
PYOZREL_HANDLE(ridaz_function_value, ridaz_function_value_destroy)
PYOZREL_HANDLE(ridaz_param, ridaz_parameter_destroy)
PYOZREL_HANDLE(ridaz_instance, ridaz_instance_destroy)
PYOZREL_HANDLE(ridaz_simulated_effect, ridaz_simulated_effect_destroy)
PYOZREL_HANDLE(ridaz_interpretation, pyozrel::no_destroy)
PYOZREL_HANDLE(ridaz_ttplan, ridaz_ttplan_destroy)
PYOZREL_HANDLE(ridaz_ttplan_step, ridaz_ttplan_step_destroy)
PYOZREL_HANDLE(ridaz_potplan, ridaz_potplan_destroy)
PYOZREL_HANDLE(ridaz_simulator, ridaz_simulator_destroy)
PYOZREL_HANDLE(ridaz_state, ridaz_state_destroy)
PYOZREL_HANDLE(ridaz_classical_state, pyozrel::no_destroy)
PYOZREL_HANDLE(ridaz_potplan_step, ridaz_potplan_step_destroy)
PYOZREL_HANDLE(ridaz_action_iter, ridaz_action_iter_destroy)
PYOZREL_HANDLE(ridaz_fluent_iter, ridaz_fluent_iter_destroy)
PYOZREL_HANDLE(ridaz_constant_iter, ridaz_constant_iter_destroy)
PYOZREL_HANDLE(ridaz_param_iter, ridaz_param_iter_destroy)
PYOZREL_HANDLE(ridaz_instance_iter, ridaz_instance_iter_destroy)
PYOZREL_HANDLE(ridaz_expr_iter, ridaz_expr_iter_destroy)
PYOZREL_HANDLE(ridaz_ttplan_step_iter, ridaz_ttplan_step_iter_destroy)
PYOZREL_HANDLE(ridaz_potplan_step_iter, ridaz_potplan_step_iter_destroy)

/* An expression handle owns nothing and keeps no environment alive; its
 * proxy does, by holding on to what holds the environment of its call, so
 * that an expression outlives a `del env` in Python as every other handle
 * does. */
%typemap(out) ridaz_expr {
  $result = SWIG_NewPointerObj(new ridaz_expr($1), $descriptor(ridaz_expr *), SWIG_POINTER_OWN);
  if (!pyozrel::keep_environment($result, swig_obj, sizeof(swig_obj) / sizeof(swig_obj[0]))) {
    Py_XDECREF($result);
    SWIG_fail;
  }
}

/* So does a function value made or filled with expressions alone. */
%typemap(out) ridaz_function_value ridaz_function_value_new_default_value {
  $result = SWIG_NewPointerObj(new ridaz_function_value($1), $descriptor(ridaz_function_value *),
                               SWIG_POINTER_OWN);
  if (!pyozrel::keep_environment($result, swig_obj, sizeof(swig_obj) / sizeof(swig_obj[0]))) {
    Py_XDECREF($result);
    SWIG_fail;
  }
}
/* Runs after the call's temporaries are freed: a failure returns at once. */
%typemap(ret) int ridaz_function_value_set_default_value,
              int ridaz_function_value_add_assignment {
  if (!pyozrel::fill_keeps_environment(swig_obj, sizeof(swig_obj) / sizeof(swig_obj[0]))) {
    Py_XDECREF($result);
    return NULL;
  }
}

/* Arrays of handles given from Python as sequences. */
PYOZREL_HANDLE_ARRAY(ridaz_action)
PYOZREL_HANDLE_ARRAY(ridaz_fluent)
PYOZREL_HANDLE_ARRAY(ridaz_constant)
PYOZREL_HANDLE_ARRAY(ridaz_instance)
PYOZREL_HANDLE_ARRAY(ridaz_type)
PYOZREL_HANDLE_ARRAY(ridaz_expr)
PYOZREL_HANDLE_ARRAY(ridaz_param)
PYOZREL_HANDLE_ARRAY(ridaz_simulated_effect)

%include "pyozrel_values.swg"

/* ---- The C interface ------------------------------------------------- */

%include "ridaz/api/ridaz.h"

/* ---- Python callables ------------------------------------------------ */

%include "pyozrel_callables.swg"

/* ---- Proxies ---------------------------------------------------------- */

/* The proxy classes live in `pyozrel`, which imports this module; importing
 * it from here as well registers them whichever of the two comes first, so
 * that no handle ever comes back as a bare pointer that nothing releases.
 * The module is listed under its name before that import, so that the
 * other's own import finds it instead of loading it a second time. Without
 * `pyozrel` this import fails: handles could not be released. */
%init %{
  {
    PyObject* loaded = PyImport_GetModuleDict();
    if (PyDict_SetItemString(loaded, "_pyozrel", m) < 0) {
      Py_DECREF(m);
      return NULL;
    }
    PyObject* proxies = PyImport_ImportModule("pyozrel");
    if (proxies == NULL) {
      PyObject *type, *value, *traceback;
      PyErr_Fetch(&type, &value, &traceback);
      PyDict_DelItemString(loaded, "_pyozrel");
      PyErr_Restore(type, value, traceback);
      Py_DECREF(m);
      return NULL;
    }
    Py_DECREF(proxies);
  }
%}
