/* The module's own runtime: the calling frame around every C call, the
 * arrays handed to the C interface, and the texts coming back from it. */

%{
/* The library's helpers outside the header: the slot's setter, and the
 * mark of the C call that runs a callback as failed (it goes on and fails
 * at its end with the first text marked). */
void ridaz_set_last_error_message(const char* text);
void ridaz_fail_current_call(const char* text);

namespace pyozrel {

/* ---- Frame ---------------------------------------------------------- */

/* The first failure of a callable during one C call: the Python error it
 * raised, or the RidazError of a call it made whose text it left in the
 * slot (an error it caught). The callback cannot raise through the
 * library, so it keeps the error here, where no later call can reach it,
 * and the wrapper that started the C call raises it, in place of the
 * call's result, once that call returns. Later errors of the same call are
 * counted and named in a note on the one raised. */
struct PendingError {
  PyObject* type;
  PyObject* value;
  PyObject* traceback;
  Py_ssize_t dropped;
  /* The slot's text, for an error the callable left there: it stays in the
   * slot once raised, as that of any wrapper's RidazError does. */
  bool from_slot;
  std::string slot_text;
};

static PendingError* pending_error = nullptr;

/* Marks the running C call as failed too, so that it ends with its failure
 * value rather than a result the wrapper would throw away. */
static void fail_current_call(const PendingError& kept) {
  if (kept.from_slot) {
    ridaz_fail_current_call(kept.slot_text.c_str());
    return;
  }
  const char* name = "an error";
  if (kept.type != nullptr && PyType_Check(kept.type))
    name = reinterpret_cast<PyTypeObject*>(kept.type)->tp_name;
  const std::string text = std::string("A Python callable raised ") + name;
  ridaz_fail_current_call(text.c_str());
}

/* Called by a callback whose Python call failed: keeps the first error of
 * the current C call and clears the interpreter's error indicator, so that
 * the library goes on with no exception pending. A stop (`stop`: Ctrl-C,
 * or an exception that is not an Exception, such as SystemExit) is kept in
 * place of an earlier error, which becomes its context. `slot_text` is the
 * slot's text when the error is the RidazError made from it. */
static void keep_callback_error(bool stop = false, const char* slot_text = nullptr) {
  if (!PyErr_Occurred())
    PyErr_SetString(PyExc_SystemError, "a Python callback failed without an error");
  if (pending_error != nullptr && !stop) {
    PyErr_Clear();
    ++pending_error->dropped;
    return;
  }
  PendingError* kept = new PendingError{nullptr, nullptr, nullptr, 0, slot_text != nullptr,
                                        slot_text != nullptr ? slot_text : ""};
  PyErr_Fetch(&kept->type, &kept->value, &kept->traceback);
  if (pending_error == nullptr)
    fail_current_call(*kept);
  if (pending_error != nullptr) {
    PyErr_NormalizeException(&kept->type, &kept->value, &kept->traceback);
    PendingError* earlier = pending_error;
    PyErr_NormalizeException(&earlier->type, &earlier->value, &earlier->traceback);
    if (kept->value != nullptr && earlier->value != nullptr) {
      if (earlier->traceback != nullptr)
        PyException_SetTraceback(earlier->value, earlier->traceback);
      PyException_SetContext(kept->value, earlier->value);  // steals the reference
      earlier->value = nullptr;
    }
    Py_XDECREF(earlier->type);
    Py_XDECREF(earlier->value);
    Py_XDECREF(earlier->traceback);
    kept->dropped = earlier->dropped;
    delete earlier;
  }
  pending_error = kept;
}

/* Names on the raised error how many further errors its call dropped. */
static void note_dropped(PyObject* value, Py_ssize_t dropped) {
  if (dropped == 0 || value == nullptr)
    return;
  PyObject* note = PyUnicode_FromFormat(
      "the callable raised %zd more error(s) during the same call, not shown", dropped);
  if (note == nullptr) {
    PyErr_Clear();
    return;
  }
  PyObject* done = PyObject_CallMethod(value, "add_note", "O", note);
  if (done == nullptr)
    PyErr_Clear();  // an exception without notes is raised as it is
  Py_XDECREF(done);
  Py_DECREF(note);
}

/* Raises the library's error class from the module `pyozrel` with `text`.
 * Without that module the import's own error stands; without the class,
 * the text is raised as a RuntimeError, so a call always ends with an
 * exception. The text may quote bytes of a file that are not UTF-8: they
 * are kept, escaped ("\xff"), rather than losing the whole message. */
static void raise_ridaz_error(const char* slot_text) {
  /* Importing `pyozrel` runs Python code that may call into the module
   * again, so the slot's text is copied first. */
  const std::string text(slot_text);
  PyObject* message = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                           "backslashreplace");
  if (message == nullptr)
    return;
  PyObject* module = PyImport_ImportModule("pyozrel");
  if (module == nullptr) {
    Py_DECREF(message);
    return;
  }
  PyObject* cls = PyDict_GetItemString(PyModule_GetDict(module), "RidazError");
  if (cls != nullptr && PyExceptionClass_Check(cls))
    PyErr_SetObject(cls, message);
  else
    PyErr_SetObject(PyExc_RuntimeError, message);
  Py_DECREF(message);
  Py_DECREF(module);
}

/* Sets the callable errors of an enclosing C call aside (a callable may
 * call the module again), and empties the slot. */
static PendingError* begin_call() {
  PendingError* outer = pending_error;
  pending_error = nullptr;
  ridaz_reset_error_message();
  return outer;
}

/* Ends a C call: raises a callable's error kept during it, else the slot's
 * text; returns whether an exception is now set. The enclosing call's kept
 * error is put back in either case. A callable's error is the call's
 * failure, and whatever the slot holds (the text a stop left, or that of a
 * refusal the error led to) goes with it: an enclosing call whose callable
 * catches the error does not fail for it. An error that came from the slot
 * is a RidazError like any other wrapper's, and leaves its text there. */
static bool end_call(PendingError* outer) {
  PendingError* mine = pending_error;
  pending_error = outer;
  if (mine != nullptr) {
    if (mine->from_slot)
      ridaz_set_last_error_message(mine->slot_text.c_str());
    else
      ridaz_reset_error_message();
    if (mine->dropped != 0) {
      PyErr_NormalizeException(&mine->type, &mine->value, &mine->traceback);
      note_dropped(mine->value, mine->dropped);
    }
    PyErr_Restore(mine->type, mine->value, mine->traceback);
    delete mine;
    return true;
  }
  if (const char* text = ridaz_get_last_error_message()) {
    raise_ridaz_error(text);
    return true;
  }
  return false;
}

/* The slot's text across a call that must leave it as it was when it
 * does not fail itself. */
class KeptSlot {
 public:
  KeptSlot() {
    if (const char* text = ridaz_get_last_error_message()) {
      held_ = true;
      text_ = text;
    }
  }
  void restore() const {
    if (held_)
      ridaz_set_last_error_message(text_.c_str());
  }

 private:
  bool held_ = false;
  std::string text_;
};

/* What a failed call returned is released rather than converted; each
 * handle type adds its own overload (pyozrel_handles.swg). */
template <typename R>
static void discard(const R&) {}
static void discard(char* text) { std::free(text); }
static void discard(float* values) { std::free(values); }

/* The release of handles that own nothing (expressions, views). */
template <typename T>
static int no_destroy(T) {
  return 0;
}

/* ---- Proxies -------------------------------------------------------- */

/* The pointer object of `ty` that `obj` carries (itself, or along its
 * "this" attributes and chain), or null. */
static SwigPyObject* pointer_object(PyObject* obj, swig_type_info* ty) {
  for (SwigPyObject* sobj = SWIG_Python_GetSwigThis(obj); sobj != nullptr;
       sobj = reinterpret_cast<SwigPyObject*>(sobj->next)) {
    if (sobj->ty == ty)
      return sobj;
  }
  return nullptr;
}

/* The struct argument of a proxy function. The delete function takes the
 * struct only from a pointer object that owns it, disowning it and clearing
 * its pointer, so that the struct is released once and a later use of the
 * same proxy finds no struct instead of a released one; anything else (None,
 * a view, a proxy already released) gives no struct and releases nothing. */
static int proxy_struct(PyObject* obj, void** ptr, swig_type_info* ty, int disown) {
  *ptr = nullptr;
  if (obj == Py_None)
    return SWIG_OK;
  SwigPyObject* sobj = pointer_object(obj, ty);
  if (sobj == nullptr) {
    if (PyErr_Occurred())
      PyErr_Clear();
    return SWIG_ERROR;
  }
  if (!disown) {
    *ptr = sobj->ptr;
  } else if (sobj->own) {
    *ptr = sobj->ptr;
    sobj->own = 0;
    sobj->ptr = nullptr;
  }
  return SWIG_OK;
}

/* A proxy for a view lent to a callback for one call: it does not own the
 * copy of the handle it points to, and `clear_view` cuts it off when the
 * call ends, so that a proxy the callable kept finds no struct later. */
static PyObject* view(void* handle_copy, swig_type_info* ty) {
  return SWIG_NewPointerObj(handle_copy, ty, 0);
}

static void clear_view(PyObject* proxy, swig_type_info* ty) {
  if (proxy == nullptr)
    return;
  if (SwigPyObject* sobj = pointer_object(proxy, ty))
    sobj->ptr = nullptr;
}

/* ---- Expression proxies --------------------------------------------- */

/* What an expression proxy holds so that its environment outlives it: among
 * the arguments of the call that made it, the first expression's or
 * function value's own holder, or else the first proxy of a handle that
 * holds environments (the environment itself, a problem, a step, an
 * iterator...). Views hold none; an expression read from a callback's
 * vector holds nothing either, and lives as long as the planning call's
 * environment. Holders are never chained: a proxy holds one object however
 * it was built. A function value, which is made and filled with
 * expressions alone, holds theirs the same way. */
static PyObject* environment_holder_name() {
  static PyObject* name = PyUnicode_InternFromString("_environment_holder");
  return name;
}

static bool is_view(const swig_type_info* ty) {
  return ty == SWIGTYPE_p_ridaz_classical_state || ty == SWIGTYPE_p_ridaz_interpretation ||
         ty == SWIGTYPE_p_ridaz_vector_expr;
}

/* The kinds whose proxies may carry a holder of their own. */
static bool may_hold(const swig_type_info* ty) {
  return ty == SWIGTYPE_p_ridaz_expr || ty == SWIGTYPE_p_ridaz_function_value;
}

/* A borrowed reference (the call's arguments hold it), or null. */
static PyObject* environment_holder(PyObject* const* args, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    PyObject* arg = args[k];
    if (arg == nullptr || arg == Py_None)
      continue;
    SwigPyObject* sobj = SWIG_Python_GetSwigThis(arg);
    if (sobj == nullptr) {
      PyErr_Clear();
      continue;
    }
    if (is_view(sobj->ty))
      continue;
    if (!may_hold(sobj->ty))
      return arg;
    PyObject* holder = PyObject_GetAttr(arg, environment_holder_name());
    if (holder != nullptr) {
      Py_DECREF(holder);  // still held by `arg`
      return holder;
    }
    PyErr_Clear();
    if (sobj->ty == SWIGTYPE_p_ridaz_function_value)
      return arg;  // one taken from a constant holds its environment itself
  }
  return nullptr;
}

/* Gives the new proxy `proxy` the holder of its call's arguments; false,
 * with the error set, when it cannot be given one. */
static bool keep_environment(PyObject* proxy, PyObject* const* args, size_t count) {
  if (proxy == nullptr)
    return false;
  PyObject* holder = environment_holder(args, count);
  return holder == nullptr || PyObject_SetAttr(proxy, environment_holder_name(), holder) == 0;
}

/* A function value (the first argument) filled with the expressions among
 * the others takes their holder when it has none yet. */
static bool fill_keeps_environment(PyObject* const* args, size_t count) {
  PyObject* target = args[0];
  if (count < 2 || target == nullptr || target == Py_None)
    return true;
  PyObject* held = PyObject_GetAttr(target, environment_holder_name());
  if (held != nullptr) {
    Py_DECREF(held);
    return true;
  }
  PyErr_Clear();
  PyObject* holder = environment_holder(args + 1, count - 1);
  return holder == nullptr || PyObject_SetAttr(target, environment_holder_name(), holder) == 0;
}

/* ---- Arrays --------------------------------------------------------- */

/* Arrays made for one call carry their element count (and, for string
 * arrays, the encoded texts they point into) in front of their first
 * element, so that the count argument that follows can be checked and the
 * array released without further bookkeeping. */
struct ArrayHead {
  Py_ssize_t length;
  PyObject* keep;
};

static void* new_array(Py_ssize_t length, std::size_t element_size) {
  const std::size_t slots = static_cast<std::size_t>(length > 0 ? length : 0);
  void* block = std::malloc(sizeof(ArrayHead) + slots * element_size + 1);
  if (block == nullptr) {
    PyErr_NoMemory();
    return nullptr;
  }
  ArrayHead* head = static_cast<ArrayHead*>(block);
  head->length = length;
  head->keep = nullptr;
  return head + 1;
}

static Py_ssize_t array_length(const void* array) {
  return array == nullptr ? 0 : (static_cast<const ArrayHead*>(array) - 1)->length;
}

static void free_array(void* array) {
  if (array == nullptr)
    return;
  ArrayHead* head = static_cast<ArrayHead*>(array) - 1;
  Py_XDECREF(head->keep);
  std::free(head);
}

/* A Python sequence of proxies of one handle type, as a C array of handle
 * copies; every element is checked, also those beyond the count. */
template <typename T>
static T* handle_array(PyObject* seq, swig_type_info* ty, const char* element_error) {
  if (!PySequence_Check(seq)) {
    PyErr_SetString(PyExc_TypeError, "Sequence object required");
    return nullptr;
  }
  const Py_ssize_t length = PySequence_Size(seq);
  if (length < 0)
    return nullptr;
  T* array = static_cast<T*>(new_array(length, sizeof(T)));
  if (array == nullptr)
    return nullptr;
  for (Py_ssize_t i = 0; i < length; ++i) {
    PyObject* item = PySequence_GetItem(seq, i);
    if (item == nullptr) {
      free_array(array);
      return nullptr;
    }
    void* proxy = nullptr;
    const int res = item == Py_None ? SWIG_ERROR : SWIG_ConvertPtr(item, &proxy, ty, 0);
    if (!SWIG_IsOK(res) || proxy == nullptr) {
      Py_DECREF(item);
      free_array(array);
      PyErr_SetString(PyExc_TypeError, element_error);
      return nullptr;
    }
    array[i] = *static_cast<T*>(proxy);
    Py_DECREF(item);
  }
  return array;
}

/* A Python list of str, as a null-terminated C array of UTF-8 texts that
 * stay valid until the array is released. */
static const char** string_array(PyObject* list) {
  if (!PyList_Check(list)) {
    PyErr_SetString(PyExc_TypeError, "not a list");
    return nullptr;
  }
  const Py_ssize_t length = PyList_Size(list);
  const char** array = static_cast<const char**>(new_array(length + 1, sizeof(char*)));
  if (array == nullptr)
    return nullptr;
  ArrayHead* head = reinterpret_cast<ArrayHead*>(array) - 1;
  head->length = length;
  head->keep = PyList_New(length);
  if (head->keep == nullptr) {
    free_array(array);
    return nullptr;
  }
  for (Py_ssize_t i = 0; i < length; ++i) {
    PyObject* item = PyList_GetItem(list, i);
    if (!PyUnicode_Check(item)) {
      free_array(array);
      PyErr_SetString(PyExc_TypeError, "list must contain strings");
      return nullptr;
    }
    PyObject* encoded = PyUnicode_AsUTF8String(item);
    if (encoded == nullptr) {
      free_array(array);
      return nullptr;
    }
    PyList_SET_ITEM(head->keep, i, encoded);
    array[i] = PyBytes_AS_STRING(encoded);
    // The C side would read the text only up to a NUL inside it.
    if (std::strlen(array[i]) != static_cast<size_t>(PyBytes_GET_SIZE(encoded))) {
      free_array(array);
      PyErr_SetString(PyExc_ValueError, "embedded null character");
      return nullptr;
    }
  }
  array[length] = nullptr;
  return array;
}

/* A count above the length of the array before it would make the C side
 * read past the array's end: refused before the call. The typemap of an
 * array names the count by its place right after the array. */
#define PYOZREL_ARG_AFTER(n) PYOZREL_AFTER_##n
#define PYOZREL_ARG_BEFORE(n) PYOZREL_BEFORE_##n
#define PYOZREL_AFTER_1 arg2
#define PYOZREL_AFTER_2 arg3
#define PYOZREL_AFTER_3 arg4
#define PYOZREL_AFTER_4 arg5
#define PYOZREL_AFTER_5 arg6
#define PYOZREL_AFTER_6 arg7
#define PYOZREL_AFTER_7 arg8
#define PYOZREL_AFTER_8 arg9
#define PYOZREL_AFTER_9 arg10
#define PYOZREL_AFTER_10 arg11
#define PYOZREL_AFTER_11 arg12
#define PYOZREL_AFTER_12 arg13
#define PYOZREL_AFTER_13 arg14
#define PYOZREL_BEFORE_2 arg1
#define PYOZREL_BEFORE_3 arg2
#define PYOZREL_BEFORE_4 arg3
#define PYOZREL_BEFORE_5 arg4
#define PYOZREL_BEFORE_6 arg5
#define PYOZREL_BEFORE_7 arg6
#define PYOZREL_BEFORE_8 arg7
#define PYOZREL_BEFORE_9 arg8
#define PYOZREL_BEFORE_10 arg9
#define PYOZREL_BEFORE_11 arg10
#define PYOZREL_BEFORE_12 arg11

static bool refuse_count(const char* function, int position, const char* type, long long count,
                         long long length) {
  PyErr_Format(PyExc_ValueError,
               "in method '%s', argument %d of type '%s': count %lld exceeds the %lld "
               "elements given",
               function, position, type, count, length);
  return false;
}

static bool count_fits(const void* array, int count, const char* function, int position) {
  const Py_ssize_t length = array_length(array);
  return count <= length || refuse_count(function, position, "int", count, length);
}

static bool count_fits(const void* array, unsigned int count, const char* function,
                       int position) {
  const Py_ssize_t length = array_length(array);
  return static_cast<Py_ssize_t>(count) <= length ||
         refuse_count(function, position, "unsigned int", count, length);
}

/* An array followed by something other than its count (the instances of a
 * constant field, whose count comes after the function value). */
template <typename Other>
static bool count_fits(const void*, const Other&, const char*, int) {
  return true;
}

/* The one function value of a constant field stands for an array of one
 * (of none when None was given), and the count also governs the instances
 * before it. */
static bool value_count_fits(const void* instances, const void* value, int count,
                             const char* function, int position) {
  const Py_ssize_t length = array_length(instances);
  if (count > length)
    return refuse_count(function, position, "int", count, length);
  const int values = value != nullptr ? 1 : 0;
  return count <= values || refuse_count(function, position, "int", count, values);
}

/* ---- Texts ---------------------------------------------------------- */

/* A text the caller owns: decoded strictly, then freed in every case. */
static PyObject* owned_text(char* text) {
  if (text == nullptr)
    Py_RETURN_NONE;
  PyObject* str = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), nullptr);
  std::free(text);
  return str;
}

/* ---- Numbers -------------------------------------------------------- */

/* A float array the caller owns: the first min(asked, held) values as a
 * list, then the array is freed in every case. */
static PyObject* state_values(float* values, size_t asked, size_t held) {
  if (values == nullptr)
    Py_RETURN_NONE;
  const size_t n = asked < held ? asked : held;
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
  for (size_t i = 0; list != nullptr && i < n; ++i) {
    PyObject* item = PyFloat_FromDouble(static_cast<double>(values[i]));
    if (item == nullptr) {
      Py_CLEAR(list);
      break;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
  }
  std::free(values);
  return list;
}

}  // namespace pyozrel
%}

%{
/* The first entry of the method table: binds a module function as a method
 * of a Python-level class. */
SWIGINTERN PyObject* SWIG_PyInstanceMethod_New(PyObject* SWIGUNUSEDPARM(self), PyObject* func) {
  return PyInstanceMethod_New(func);
}
%}

%{
/* Registers `cls` as the class of the handle type `ty`, releasing the class
 * data of an earlier registration. */
SWIGINTERN void pyozrel_register(swig_type_info* ty, PyObject* cls) {
  SwigPyClientData* replaced =
      ty->owndata ? static_cast<SwigPyClientData*>(ty->clientdata) : nullptr;
  ty->clientdata = nullptr;
  SWIG_TypeNewClientData(ty, SWIG_NewClientData(cls));
  if (replaced != nullptr)
    SwigPyClientData_Del(replaced);
}
%}
