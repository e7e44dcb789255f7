/* Python callables in the place of the C interface's callbacks: a fixed C
 * callback reads its user data as the callable and calls it with proxies of
 * the views it was lent.
 *
 * A callable that raises an Exception makes its state a dead end (a
 * heuristic) or gives what it appended (a simulated effect): the search goes
 * on, and the first such error is kept and raised from the planning call in
 * place of its result. So is the RidazError of a call the callable made and
 * caught, when its text is still in the slot as the callable returns (a
 * later call inside the callable would have emptied it); the callable's
 * result is used as if it had not failed. Kept outside the slot, which any
 * later call empties, the first failure stays the call's whatever follows:
 * other calls of the callables, the replay of the plan found, nested
 * planning calls. A pending signal (Ctrl-C) or an exception that is no
 * Exception (SystemExit, KeyboardInterrupt) asks to stop: the callback keeps
 * it and unwinds the library with an exception of its own, which the C
 * interface's frame catches, since the C callback types have no way to say
 * "stop". */

%{
namespace pyozrel {

/* Thrown through the library by a callback whose callable asked to stop;
 * the kept Python error is what the caller sees. */
struct CallableFailed {};

/* Whether the error set now asks the search to stop rather than marks one
 * state or effect as failed. */
static bool asks_to_stop() {
  return !PyErr_ExceptionMatches(PyExc_Exception);
}

/* Calls `callable` with `args` (new references, released here) and returns
 * its result, or null after keeping its error; throws CallableFailed when a
 * signal is pending before the call or the error asks to stop. The views
 * are cut off from their handle copies when the call ends, whatever the
 * callable kept of them. */
static PyObject* call_with_views(PyObject* callable, PyObject* const* views,
                                 swig_type_info* const* types, int count) {
  PyObject* result = nullptr;
  bool stop = PyErr_CheckSignals() != 0;
  bool made = !stop;
  for (int i = 0; i < count; ++i)
    made = made && views[i] != nullptr;
  if (made) {
    PyObject* args = PyTuple_New(count);
    if (args != nullptr) {
      for (int i = 0; i < count; ++i) {
        Py_INCREF(views[i]);
        PyTuple_SET_ITEM(args, i, views[i]);
      }
      /* The slot then holds what this call of the callable leaves: the
       * library's call is not over, and nothing in the slot is its own. */
      ridaz_reset_error_message();
      result = PyObject_Call(callable, args, nullptr);
      Py_DECREF(args);
    }
  }
  /* Kept before the views are released, whose release may run Python code
   * that must not find an error set, and before anything that may call the
   * module and empty the slot. */
  if (result == nullptr) {
    stop = stop || (PyErr_Occurred() != nullptr && asks_to_stop());
    keep_callback_error(stop);
  } else if (const char* text = ridaz_get_last_error_message()) {
    const std::string caught(text);
    raise_ridaz_error(caught.c_str());
    keep_callback_error(false, caught.c_str());
  }
  for (int i = 0; i < count; ++i) {
    clear_view(views[i], types[i]);
    Py_XDECREF(views[i]);
  }
  if (stop)
    throw CallableFailed();
  return result;
}

}  // namespace pyozrel

/* The heuristic value of a state: the callable's result as a double (-1 is
 * a dead end); -1 when the callable fails or returns no number. */
static double PythonHeuristic(ridaz_classical_state s, ridaz_interpretation i, void* clientdata) {
  PyObject* views[2] = {pyozrel::view(&s, SWIGTYPE_p_ridaz_classical_state),
                        pyozrel::view(&i, SWIGTYPE_p_ridaz_interpretation)};
  swig_type_info* const types[2] = {SWIGTYPE_p_ridaz_classical_state,
                                    SWIGTYPE_p_ridaz_interpretation};
  PyObject* result =
      pyozrel::call_with_views(static_cast<PyObject*>(clientdata), views, types, 2);
  if (result == nullptr)
    return -1.0;
  const double value = PyFloat_AsDouble(result);
  Py_DECREF(result);
  if (value == -1.0 && PyErr_Occurred()) {
    const bool stop = pyozrel::asks_to_stop();
    pyozrel::keep_callback_error(stop);
    if (stop)
      throw pyozrel::CallableFailed();
  }
  return value;
}

/* A simulated effect: the callable appends the effect's values to `v`; what
 * it returns is not looked at. A callable that fails gives what it appended
 * before failing. */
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
  Py_XDECREF(result);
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
