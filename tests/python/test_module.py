"""The module as the interpreter sees it: its method table, read from the
PyMethodDef records behind the functions, and the shared type table."""
import ctypes
import re
import sys
import types

import pytest

import _pyozrel
from conftest import SOURCE_DIR

METH_VARARGS, METH_NOARGS, METH_O = 1, 4, 8

HANDLE_TYPES = [
    "ridaz_env", "ridaz_expr", "ridaz_vector_expr", "ridaz_action", "ridaz_type",
    "ridaz_problem", "ridaz_fluent", "ridaz_constant", "ridaz_function_value", "ridaz_param",
    "ridaz_instance", "ridaz_simulated_effect", "ridaz_interpretation", "ridaz_ttplan",
    "ridaz_ttplan_step", "ridaz_potplan", "ridaz_simulator", "ridaz_state",
    "ridaz_classical_state", "ridaz_potplan_step", "ridaz_action_iter", "ridaz_fluent_iter",
    "ridaz_constant_iter", "ridaz_param_iter", "ridaz_instance_iter", "ridaz_expr_iter",
    "ridaz_ttplan_step_iter", "ridaz_potplan_step_iter",
]

UNDERSCORED = {
    "ridaz_env_set_vector_string_option", "ridaz_problem_new", "ridaz_fluent_new",
    "ridaz_constant_new", "ridaz_constant_field_new", "ridaz_function_value_add_assignment",
    "ridaz_action_new", "ridaz_expr_make_fluent_reference", "ridaz_simulated_effect_new",
    "ridaz_ttplan_step_new", "ridaz_ttplan_step_new_object_action", "ridaz_potplan_add_step",
    "ridaz_potplan_add_step_object_action", "ridaz_type_get_integer_lower_bound",
    "ridaz_type_get_integer_upper_bound", "ridaz_type_get_rational_lower_bound",
    "ridaz_type_get_rational_upper_bound", "ridaz_expr_get_rational_constant",
    "ridaz_expr_get_integer_constant", "ridaz_problem_get_actions",
    "ridaz_problem_get_expressions", "ridaz_problem_get_fluents", "ridaz_problem_get_constants",
    "ridaz_problem_get_instances", "ridaz_problem_get_user_type_instances",
    "ridaz_action_get_expressions", "ridaz_action_get_parameters",
    "ridaz_fluent_get_parameters", "ridaz_constant_get_parameters", "ridaz_ttplan_get_steps",
    "ridaz_do_zovezud_planning", "ridaz_do_ftp_planning",
}

# The Python callable forms, each present once its C function is.
CALLABLE_FORMS = [
    ("py_ridaz_simulated_effect_new", "ridaz_simulated_effect_new"),
    ("py_ridaz_do_ftp_planning_with_custom_heuristic",
     "ridaz_do_ftp_planning_with_custom_heuristic"),
    ("py_ridaz_do_zovezud_planning_with_custom_heuristic",
     "ridaz_do_zovezud_planning_with_custom_heuristic"),
]


def header_functions():
    """(name, C parameter list) of every function the header declares, in
    order."""
    text = (SOURCE_DIR / "include" / "ridaz" / "api" / "ridaz.h").read_text()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = text.split("extern \"C\" {", 1)[1]
    found = []
    for match in re.finditer(r"\b(ridaz_\w+)\s*\(((?:[^()]|\([^()]*\)\s*\([^()]*\))*)\)\s*;",
                             text):
        found.append((match.group(1), match.group(2)))
    return found


def python_arity(params):
    params = params.strip()
    if params in ("", "void"):
        return 0
    depth, parts, current = 0, [], ""
    for ch in params:
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    # Out-parameters are results, not arguments.
    return sum(1 for p in parts if not re.match(r"\s*long\s*\*", p))


def flag_for(arity):
    return {0: METH_NOARGS, 1: METH_O}.get(arity, METH_VARARGS)


def expected_table():
    table = [("SWIG_PyInstanceMethod_New", METH_O)]
    for t in HANDLE_TYPES:
        table += [(t + "_repr_set", METH_VARARGS), (t + "_repr_get", METH_O),
                  ("new_" + t, METH_NOARGS), ("delete_" + t, METH_O),
                  (t + "_swigregister", METH_O), (t + "_swiginit", METH_VARARGS)]
    declared = set()
    for name, params in header_functions():
        declared.add(name)
        if name.endswith("_destroy") or name in ("ridaz_get_last_error_message",
                                                 "ridaz_reset_error_message"):
            continue
        table.append(("_" + name if name in UNDERSCORED else name,
                      flag_for(python_arity(params))))
    table += [(py, METH_VARARGS) for py, c in CALLABLE_FORMS if c in declared]
    return table


class PyMethodDef(ctypes.Structure):
    _fields_ = [("ml_name", ctypes.c_char_p), ("ml_meth", ctypes.c_void_p),
                ("ml_flags", ctypes.c_int), ("ml_doc", ctypes.c_char_p)]


def method_def(function):
    """The PyMethodDef record a built-in function was made from."""
    address = ctypes.c_void_p.from_address(id(function) + 2 * ctypes.sizeof(ctypes.c_void_p))
    return ctypes.cast(address.value, ctypes.POINTER(PyMethodDef))


def module_functions():
    return [v for k, v in vars(_pyozrel).items() if not k.startswith("__")]


def test_the_module_holds_functions_only():
    assert all(isinstance(f, types.BuiltinFunctionType) for f in module_functions())
    assert "RidazError" not in vars(_pyozrel)
    assert _pyozrel.__doc__ is None


def test_method_table_names_order_and_flags():
    functions = module_functions()
    first = method_def(functions[0])
    # One table: every function's record follows the previous one.
    records = [first[i] for i in range(len(functions) + 1)]
    actual = [(r.ml_name.decode(), r.ml_flags) for r in records[:-1]]
    assert [f.__name__ for f in functions] == [name for name, _ in actual]
    assert records[-1].ml_name is None and records[-1].ml_meth is None
    assert all(r.ml_doc is None for r in records)
    assert actual == expected_table()
    if len(actual) == 458:
        flags = [flag for _, flag in actual]
        assert (flags.count(METH_O), flags.count(METH_VARARGS), flags.count(METH_NOARGS)) == (
            222, 205, 31)


def test_the_header_is_wrapped_whole():
    # Guards the header reading of the table test itself.
    names = [name for name, _ in header_functions()]
    assert names[:3] == ["ridaz_get_last_error_message", "ridaz_reset_error_message",
                         "ridaz_get_version"]
    assert "ridaz_simulated_effect_new" in names
    assert len(names) == len(set(names))


def test_instance_method_binds_the_function_itself():
    method = _pyozrel.SWIG_PyInstanceMethod_New(_pyozrel.ridaz_get_version)
    assert method.__func__ is _pyozrel.ridaz_get_version


class SwigTypeInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("str", ctypes.c_char_p),
                ("dcast", ctypes.c_void_p), ("cast", ctypes.c_void_p),
                ("clientdata", ctypes.c_void_p), ("owndata", ctypes.c_int)]


class SwigModuleInfo(ctypes.Structure):
    _fields_ = [("types", ctypes.POINTER(ctypes.POINTER(SwigTypeInfo))),
                ("size", ctypes.c_size_t), ("next", ctypes.c_void_p),
                ("type_initial", ctypes.c_void_p), ("cast_initial", ctypes.c_void_p),
                ("clientdata", ctypes.c_void_p)]


def type_table():
    capsule = sys.modules["swig_runtime_data4"].type_pointer_capsule
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype = ctypes.c_void_p
    get.argtypes = [ctypes.py_object, ctypes.c_char_p]
    info = SwigModuleInfo.from_address(get(capsule, b"swig_runtime_data4.type_pointer_capsule"))
    records = [info.types[i].contents for i in range(info.size)]
    assert not info.types[info.size]
    return [(r.name.decode(), r.str.decode(), r.owndata, bool(r.clientdata)) for r in records]


def test_type_table_is_shared_through_the_capsule():
    table = type_table()
    names = [name for name, _, _, _ in table]
    assert names == sorted(names, key=lambda n: n.encode())
    rows = {name: (display, own, registered) for name, display, own, registered in table}
    for t in HANDLE_TYPES:
        # pyozrel registered one class per handle type.
        assert rows["_p_" + t] == (t + " *", 1, True)
    assert rows["_p_char"][0] == "char *"
    assert rows["_p_void"][0] == "void *"
    assert rows["_p_p_char"][0] == "char **"
    assert rows["_p_long"][0] == "long *"
    assert rows["_p_f_ridaz_classical_state_ridaz_interpretation_ridaz_vector_expr_"
                "ridaz_vector_expr_p_void__void"][0] == (
        "void (*)(ridaz_classical_state,ridaz_interpretation,ridaz_vector_expr,"
        "ridaz_vector_expr,void *)")
    assert rows["_p_f_ridaz_classical_state_ridaz_interpretation_p_void__double"][0] == (
        "double (*)(ridaz_classical_state,ridaz_interpretation,void *)")


def test_no_argument_functions_refuse_arguments():
    with pytest.raises(TypeError):
        _pyozrel.new_ridaz_env(1)
    with pytest.raises(TypeError):
        _pyozrel.ridaz_get_version(1)
