"""The least Python-level module the extension _pyozrel needs beside it.

It defines RidazError, which the extension raises with the library's error
text, and registers one proxy class per handle type, so that the handles the
extension returns are instances of these classes and are released through
the C interface's destroy functions when they die.
"""
import _pyozrel


class RidazError(Exception):
    """A failure reported by the library; the message is its error text."""


HANDLE_TYPES = (
    "ridaz_env", "ridaz_expr", "ridaz_vector_expr", "ridaz_action", "ridaz_type",
    "ridaz_problem", "ridaz_fluent", "ridaz_constant", "ridaz_function_value",
    "ridaz_param", "ridaz_instance", "ridaz_simulated_effect", "ridaz_interpretation",
    "ridaz_ttplan", "ridaz_ttplan_step", "ridaz_potplan", "ridaz_simulator",
    "ridaz_state", "ridaz_classical_state", "ridaz_potplan_step", "ridaz_action_iter",
    "ridaz_fluent_iter", "ridaz_constant_iter", "ridaz_param_iter",
    "ridaz_instance_iter", "ridaz_expr_iter", "ridaz_ttplan_step_iter",
    "ridaz_potplan_step_iter",
)


def _proxy_class(name):
    make = getattr(_pyozrel, "new_" + name)
    bind = getattr(_pyozrel, name + "_swiginit")
    get = getattr(_pyozrel, name + "_repr_get")
    put = getattr(_pyozrel, name + "_repr_set")

    def __init__(self):
        bind(self, make())

    def __repr__(self):
        return "<%s proxy of %r>" % (name, self.this)

    cls = type(name, (object,), {
        "__init__": __init__,
        "__repr__": __repr__,
        "__swig_destroy__": getattr(_pyozrel, "delete_" + name),
        "repr": property(get, put),
    })
    getattr(_pyozrel, name + "_swigregister")(cls)
    return cls


for _name in HANDLE_TYPES:
    globals()[_name] = _proxy_class(_name)
del _name
