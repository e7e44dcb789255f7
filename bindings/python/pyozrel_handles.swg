/* The proxies of the handle types and the sequences of handles.
 *
 * A proxy is a pointer object that owns a heap copy of the one-pointer
 * handle struct. new_<T>, delete_<T>, <T>_repr_get and <T>_repr_set come from
 * SWIG's struct wrapping; these macros give them the module's behaviour. */

/* One handle type `T` whose handles the C function `DESTROY` releases
 * (pyozrel::no_destroy for those that own nothing). */
%define PYOZREL_HANDLE(T, DESTROY)

%{
namespace pyozrel {
inline void discard(T handle) {
  if (handle.repr != nullptr)
    DESTROY(handle);
}
}
%}

/* Handles are plain one-pointer structs, copied by value. */
%feature("novaluewrapper") T;

/* The struct argument of the proxy functions, itself never an array. */
%typemap(in, noblock=1) T *self (void *argp = 0, int res = 0, int releasing = 0) {
  releasing = $disown;
  res = pyozrel::proxy_struct($input, &argp, $descriptor, $disown);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}
%typemap(freearg) T *self "";

/* Reading the field of no struct (None, a released proxy, a view whose
 * callback has returned) is refused; writing it is a no-op, and so is
 * releasing it. */
%typemap(check, noblock=1) T *self {
  if (!$1 && !releasing$argnum) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
}
%typemap(check) (T *self, void *repr) "(void)releasing$argnum;";

/* Releases only a struct its pointer object owned; the slot's text left by
 * the destroy function is raised after the struct is gone. A release that
 * does not fail leaves the slot as it found it: it happens whenever Python
 * drops the last reference (a callable's locals as it returns), and must
 * not hide the error of a call the callable made and caught. */
%exception T::~T {
  if (arg1) {
    const pyozrel::KeptSlot pyozrel_kept;
    pyozrel::PendingError* pyozrel_outer = pyozrel::begin_call();
    $action
    if (pyozrel::end_call(pyozrel_outer)) SWIG_fail;
    pyozrel_kept.restore();
  }
}
%exception T::T {
  pyozrel::PendingError* pyozrel_outer = pyozrel::begin_call();
  $action
  if (pyozrel::end_call(pyozrel_outer)) SWIG_fail;
}
%extend T {
  T() {
    return new T();
  }
  ~T() {
    DESTROY(*$self);
    delete $self;
  }
}
%noexception T::repr;
%enddef

/* Arrays of `T` given as a Python sequence of proxies, with the count that
 * follows them checked against the sequence's length. */
%define PYOZREL_HANDLE_ARRAY(T)
%typemap(in) T* {
  $1 = pyozrel::handle_array< T >($input, $descriptor(T *),
                                  "Invalid type for argument, " #T " object expected");
  if (!$1) SWIG_fail;
}
%typemap(freearg) T* "pyozrel::free_array($1);";
%typemap(check) T* "if (!pyozrel::count_fits($1, PYOZREL_ARG_AFTER($argnum), \"$symname\", $argnum + 1)) SWIG_fail;";
%enddef
