/* Python callables in the place of the C interface's callbacks: a fixed C
 * callback reads its user data as the callable and calls it with proxies of
 * the views it was lent.
 *
 * A Python error in a callable, a KeyboardInterrupt from a pending signal
 * included, ends the C call that runs it: the callback keeps the error for
 * the wrapper that started the call and unwinds the library with an
 * exception of its own, which the C interface's frame catches. The C
 * callback types have no way to say "stop"; a dead-end value would let the
 * search go on, and with it the user's Ctrl-C would be lost. */

%{
namespace pyozrel {

/* Thrown through the library by a callback whose callable failed; the kept
 * Python error is what the caller sees. */
struct CallableFailed {};

/* Calls `callable` with `args` (new references, released here) and returns
 * its result; when the call fails, or a signal is pending before it, the
 * error is kept for the wrapper that started the C call and CallableFailed
 * is thrown. The views are cut off from their handle copies when the call
 * ends, whatever the callable kept of them. */
static PyObject* call_with_views(PyObject* callable, PyObject* const* views,
                                 swig_type_info* const* types, int count) {
  PyObject* result = nullptr;
  bool made = PyErr_CheckSignals() == 0;
  for (int i = 0; i < count; ++i)
    made = made && views[i] != nullptr;
  if (made) {
    PyObject* args = PyTuple_New(count);
    if (args != nullptr) {
      for (int i = 0; i < count; ++i) {
        Py_INCREF(views[i]);
        PyTuple_SET_ITEM(args, i, views[i]);
      }
      result = PyObject_Call(callable, args, nullptr);
      Py_DECREF(args);
    }
  }
  /* Kept before the views are released, whose release may run Python code
   * that must not find an error set. */
  if (result == nullptr)
    keep_callback_error();
  for (int i = 0; i < count; ++i) {
    clear_view(views[i], types[i]);
    Py_XDECREF(views[i]);
  }
  if (result == nullptr)
    throw CallableFailed();
  return result;
}

}  // namespace pyozrel

/* The heuristic value of a state: the callable's result as a double (-1 is
 * a dead end); a callable that raises or returns no number ends the
 * search. */
static double PythonHeuristic(ridaz_classical_state s, ridaz_interpretation i, void* clientdata) {
  PyObject* views[2] = {pyozrel::view(&s, SWIGTYPE_p_ridaz_classical_state),
                        pyozrel::view(&i, SWIGTYPE_p_ridaz_interpretation)};
  swig_type_info* const types[2] = {SWIGTYPE_p_ridaz_classical_state,
                                    SWIGTYPE_p_ridaz_interpretation};
  PyObject* result =
      pyozrel::call_with_views(static_cast<PyObject*>(clientdata), views, types, 2);
  const double value = PyFloat_AsDouble(result);
  Py_DECREF(result);
  if (value == -1.0 && PyErr_Occurred()) {
    pyozrel::keep_callback_error();
    throw pyozrel::CallableFailed();
  }
  return value;
}

/* A simulated effect: the callable appends the effect's values to `v`; what
 * it returns is not looked at. A callable that raises ends the call that
 * applies the effect, whatever it appended. */
static void PythonCallBack(ridaz_classical_state s, ridaz_interpretation i, ridaz_vector_expr p,
                           ridaz_vector_expr v, void* clientdata) {
  PyObject* views[4] = {pyozrel::view(&s, SWIGTYPE_p_ridaz_classical_state),
                        pyozrel::view(&i, SWIGTYPE_p_ridaz_interpretation),
                        pyozrel::view(&p, SWIGTYPE_p_ridaz_vector_expr),
                        pyozrel::view(&v, SWIGTYPE_p_ridaz_vector_expr)};
  swig_type_info* const types[4] = {SWIGTYPE_p_ridaz_classical_state,
                                    SWIGTYPE_p_ridaz_interpretation, SWIGTYPE_p_ridaz_vector_expr,
                                    SWIGTYPE_p_ridaz_vector_expr};
  PyObject* result =
      pyozrel::call_with_views(static_cast<PyObject*>(clientdata), views, types, 4);
  Py_DECREF(result);
}

/* The effect may be applied at any later time and gives no notice of its
 * end, so it keeps its callable alive for the rest of the process. */
ridaz_simulated_effect py_ridaz_simulated_effect_new(ridaz_expr timing, ridaz_expr* fluents,
                                                     int length, PyObject* pyfunc) {
  ridaz_simulated_effect effect =
      ridaz_simulated_effect_new(timing, fluents, length, PythonCallBack, pyfunc);
  if (effect.repr != nullptr)
    Py_INCREF(pyfunc);
  return effect;
}

/* The planners use the callable only during the call, while the caller's
 * argument tuple holds it. */
ridaz_ttplan py_ridaz_do_ftp_planning_with_custom_heuristic(ridaz_problem problem,
                                                            PyObject* pyfunc) {
  return ridaz_do_ftp_planning_with_custom_heuristic(problem, PythonHeuristic, pyfunc);
}

ridaz_potplan py_ridaz_do_zovezud_planning_with_custom_heuristic(ridaz_problem problem,
                                                                 PyObject* pyfunc) {
  return ridaz_do_zovezud_planning_with_custom_heuristic(problem, PythonHeuristic, pyfunc);
}
%}

ridaz_simulated_effect py_ridaz_simulated_effect_new(ridaz_expr timing, ridaz_expr* fluents,
                                                     int length, PyObject* pyfunc);
ridaz_ttplan py_ridaz_do_ftp_planning_with_custom_heuristic(ridaz_problem problem,
                                                            PyObject* pyfunc);
ridaz_potplan py_ridaz_do_zovezud_planning_with_custom_heuristic(ridaz_problem problem,
                                                                 PyObject* pyfunc);
