"""The proxy functions of the handle types and the runtime's binding
functions, with the faults of the stock runtime mended."""
import pytest

import pyozrel
import _pyozrel as m


def test_new_and_delete_of_an_empty_struct():
    p = m.new_ridaz_env()
    assert type(p).__name__ == "SwigPyObject" and p.own()
    assert m.ridaz_env_repr_get(p) is None
    assert m.delete_ridaz_env(p) is None
    assert not p.own()
    assert m.delete_ridaz_problem(None) is None
    assert m.delete_ridaz_expr(None) is None


def test_delete_refuses_another_type_and_keeps_ownership(env):
    t = m.ridaz_boolean_type(env)
    with pytest.raises(TypeError) as raised:
        m.delete_ridaz_env(t)
    assert str(raised.value) == "in method 'delete_ridaz_env', argument 1 of type 'ridaz_env *'"
    assert t.this.own()
    assert m.ridaz_type_get_name(t) == "boolean"


def test_delete_releases_once_and_cuts_the_proxy_off(env):
    t = m.ridaz_integer_type(env)
    assert m.delete_ridaz_type(t) is None
    assert not t.this.own()
    # Released: a second delete releases nothing, a use finds no struct.
    assert m.delete_ridaz_type(t) is None
    with pytest.raises(ValueError) as raised:
        m.ridaz_type_get_name(t)
    assert str(raised.value) == (
        "invalid null reference in method 'ridaz_type_get_name', argument 1 of type "
        "'ridaz_type'")
    with pytest.raises(TypeError) as raised:
        m.ridaz_type_repr_get(t)
    assert str(raised.value) == "in method 'ridaz_type_repr_get', argument 1 of type 'ridaz_type *'"


def test_delete_of_a_struct_not_owned_releases_nothing(env):
    t = m.ridaz_integer_type(env)
    t.this.disown()
    assert m.delete_ridaz_type(t) is None
    t.this.acquire()
    # Still the caller's, still usable.
    assert m.ridaz_type_get_name(t) == "integer"


def test_repr_get_and_set():
    with pytest.raises(TypeError) as raised:
        m.ridaz_env_repr_get(None)
    assert str(raised.value) == "in method 'ridaz_env_repr_get', argument 1 of type 'ridaz_env *'"
    assert m.ridaz_env_repr_set(None, None) is None
    p = m.new_ridaz_problem()
    q = m.new_ridaz_problem()
    assert m.ridaz_problem_repr_set(p, q) is None
    # q's struct now belongs to p's field; q no longer releases it.
    assert not q.own()
    assert int(m.ridaz_problem_repr_get(p)) == int(q)
    assert m.ridaz_problem_repr_set(p, None) is None
    assert m.ridaz_problem_repr_get(p) is None
    with pytest.raises(TypeError) as raised:
        m.ridaz_env_repr_set(m.new_ridaz_env(), 5)
    assert str(raised.value) == "in method 'ridaz_env_repr_set', argument 2 of type 'void *'"
    m.delete_ridaz_problem(p)
    q.acquire()


def test_swiginit_binds_and_chains():
    class Plain:
        pass
    holder = Plain()
    first, second = m.new_ridaz_env(), m.new_ridaz_problem()
    assert m.ridaz_env_swiginit(holder, first) is None
    assert holder.this is first
    assert m.ridaz_env_swiginit(holder, second) is None
    assert holder.this.next() is second
    with pytest.raises(TypeError) as raised:
        m.ridaz_env_swiginit(holder, 5)
    assert str(raised.value) == "Attempt to append a non SwigPyObject"
    # A plain object without a pointer object receives anything.
    other = Plain()
    assert m.ridaz_env_swiginit(other, 5) is None and other.this == 5


def test_swigregister_forms():
    class Env:
        __swig_destroy__ = m.delete_ridaz_env
    try:
        assert m.ridaz_env_swigregister((Env,)) is None
        env = m.ridaz_env_new()
        assert type(env) is Env
        m.delete_ridaz_env(env)
    finally:
        m.ridaz_env_swigregister(pyozrel.ridaz_env)
    assert type(m.new_ridaz_env()).__name__ == "SwigPyObject"
    e = m.ridaz_env_new()
    assert type(e) is pyozrel.ridaz_env
    m.delete_ridaz_env(e)


def test_pyozrel_classes():
    e = pyozrel.ridaz_env()
    assert m.ridaz_env_is_error(e) == 1
    assert e.repr is None
    del e
