/* Conversions that SWIG's defaults do not give: string lists, owned texts,
 * out-parameters, the one function value of a constant field, and the
 * optional arguments of the reference makers and of grounding. */

/* A list of str with its count. */
%typemap(in) const char** {
  $1 = const_cast< $1_ltype >(pyozrel::string_array($input));
  if (!$1) SWIG_fail;
}
%typemap(freearg) const char** "pyozrel::free_array($1);";
%typemap(check) const char** "if (!pyozrel::count_fits($1, PYOZREL_ARG_AFTER($argnum), \"$symname\", $argnum + 1)) SWIG_fail;";

/* A text argument: a str holding a NUL would reach the C side cut short at
 * it (a file name would name another file), so it is refused as Python's
 * own calls refuse it. None stays the null text. */
%typemap(in, noblock=1) const char* (char* buf = 0, size_t size = 0, int alloc = 0) {
  {
    const int res = SWIG_AsCharPtrAndSize($input, &buf, &size, &alloc);
    if (!SWIG_IsOK(res)) {
      %argument_fail(res, "$type", $symname, $argnum);
    }
    if (buf != nullptr && std::strlen(buf) + 1 != size) {
      PyErr_Format(PyExc_ValueError,
                   "in method '%s', argument %d of type 'char const *': embedded null character",
                   "$symname", $argnum);
      SWIG_fail;
    }
    $1 = %reinterpret_cast(buf, $1_ltype);
  }
}
%typemap(freearg, noblock=1) const char* {
  if (alloc$argnum == SWIG_NEWOBJ) %delete_array(buf$argnum);
}

/* char* results are the caller's: decoded strictly, then freed. */
%typemap(out) char* {
  $result = pyozrel::owned_text($1);
  if (!$result) SWIG_fail;
}

/* Out-parameters: no Python argument; the values follow the status in a
 * list. */
%typemap(in, numinputs=0, noblock=1) long* (long temp = 0) {
  $1 = &temp;
}
%typemap(argout, noblock=1) long* {
  $result = SWIG_Python_AppendOutput($result, PyLong_FromLong(*$1));
}

/* A constant field takes one function value where the C side reads an
 * array: one proxy (None gives no array), so the count may be at most 1,
 * and at most the number of instances. */
%typemap(in, noblock=1) ridaz_function_value* (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor(ridaz_function_value *), 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "ridaz_function_value []", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, ridaz_function_value *);
}
%typemap(check) ridaz_function_value* {
  if (!pyozrel::value_count_fits(PYOZREL_ARG_BEFORE($argnum), $1, PYOZREL_ARG_AFTER($argnum), "$symname", $argnum + 1)) SWIG_fail;
}

/* The argument expressions of a fluent or constant reference may be left
 * out: no array and the count 0. So may the grounding flags: fluents kept,
 * useless actions pruned. */
%typemap(default) (ridaz_expr* args, unsigned int count) "$1 = nullptr; $2 = 0;";
%typemap(default) int ground_fluents "$1 = 0;";
%typemap(default) int prune_actions "$1 = 1;";

/* The simulator's switches default to on and the heuristic value, the
 * makespan and the step cache to off, so that a learner names only the
 * problem and the episode length. */
%typemap(default) int use_fluents "$1 = 1;";
%typemap(default) int use_actions "$1 = 1;";
%typemap(default) int use_is_applicable "$1 = 1;";
%typemap(default) int use_was_applied "$1 = 1;";
%typemap(default) int use_will_be_applicable "$1 = 1;";
%typemap(default) int use_constants "$1 = 1;";
%typemap(default) int use_goals "$1 = 1;";
%typemap(default) int use_tn "$1 = 1;";
%typemap(default) int use_heuristic "$1 = 0;";
%typemap(default) int use_makespan "$1 = 0;";
%typemap(default) int cache_capacity "$1 = 0;";

/* The state vector: as many floats as asked for, but never more than the
 * simulator's state has, then the array is freed. */
%typemap(out) float* ridaz_get_state_values {
  $result = pyozrel::state_values($1, arg3, static_cast<size_t>(ridaz_get_state_size(arg1)));
  if (!$result) SWIG_fail;
}
