"""Numbers and texts across the boundary: what each C type accepts, with
which exception and text it refuses the rest, and what results become."""
import math

import pytest

import pyozrel
import _pyozrel as m


def refused(call, exception, text):
    with pytest.raises(exception) as raised:
        call()
    assert type(raised.value) is exception
    assert str(raised.value) == text


def text(function, position, ctype):
    return "in method '%s', argument %d of type '%s'" % (function, position, ctype)


def test_int(env):
    t = text("ridaz_integer_type_lb", 2, "int")
    refused(lambda: m.ridaz_integer_type_lb(env, 2**31), OverflowError, t)
    refused(lambda: m.ridaz_integer_type_lb(env, -2**31 - 1), OverflowError, t)
    refused(lambda: m.ridaz_integer_type_lb(env, 2**70), OverflowError, t)
    refused(lambda: m.ridaz_integer_type_lb(env, 1.0), TypeError, t)
    refused(lambda: m.ridaz_integer_type_lb(env, "1"), TypeError, t)
    low = m.ridaz_integer_type_lb(env, -2**31)
    assert m._ridaz_type_get_integer_lower_bound(low) == [0, -2**31]
    assert m._ridaz_type_get_integer_lower_bound(m.ridaz_integer_type_lb(env, True)) == [0, 1]
    refused(lambda: m.ridaz_set_logging_level("2"), TypeError,
            text("ridaz_set_logging_level", 1, "int"))
    refused(lambda: m.ridaz_set_logging_level(2**40), OverflowError,
            text("ridaz_set_logging_level", 1, "int"))


def test_unsigned_int(env):
    e = m.ridaz_expr_make_true(env)
    t = text("ridaz_expr_get_child", 2, "unsigned int")
    refused(lambda: m.ridaz_expr_get_child(e, -1), OverflowError, t)
    refused(lambda: m.ridaz_expr_get_child(e, 2**32), OverflowError, t)
    refused(lambda: m.ridaz_expr_get_child(e, 1.0), TypeError, t)
    # The largest value reaches the C side, which finds no such child.
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_expr_get_child(e, 2**32 - 1)
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_expr_get_child(e, True)


def test_long(env):
    t = text("ridaz_expr_make_integer_constant", 2, "long")
    refused(lambda: m.ridaz_expr_make_integer_constant(env, 2**63), OverflowError, t)
    refused(lambda: m.ridaz_expr_make_integer_constant(env, -2**63 - 1), OverflowError, t)
    for value in (2**63 - 1, -2**63, 0):
        e = m.ridaz_expr_make_integer_constant(env, value)
        assert m._ridaz_expr_get_integer_constant(env, e) == [0, value]


def test_float(env):
    t = text("ridaz_rational_type_lb", 2, "float")
    refused(lambda: m.ridaz_rational_type_lb(env, 1e39), OverflowError, t)
    refused(lambda: m.ridaz_rational_type_lb(env, -1e39), OverflowError, t)
    refused(lambda: m.ridaz_rational_type_lb(env, 10**400), TypeError, t)
    refused(lambda: m.ridaz_rational_type_lb(env, "0.5"), TypeError, t)
    refused(lambda: m.ridaz_rational_type_lb(None, 0.5), ValueError,
            "invalid null reference " + text("ridaz_rational_type_lb", 1, "ridaz_env"))
    # 0.1 arrives as the nearest single-precision value, converted exactly.
    bounded = m.ridaz_rational_type_lb(env, 0.1)
    assert m._ridaz_type_get_rational_lower_bound(bounded) == [0, 13421773, 134217728]
    assert m._ridaz_type_get_rational_lower_bound(m.ridaz_rational_type_lb(env, 3)) == [0, 3, 1]
    # Infinities and NaN pass the conversion; the library decides.
    for value in (math.inf, -math.inf, math.nan):
        try:
            m.ridaz_rational_type_lb(env, value)
        except pyozrel.RidazError:
            pass


def test_double(env):
    t = text("ridaz_expr_make_rational_constant_from_float", 2, "double")
    refused(lambda: m.ridaz_expr_make_rational_constant_from_float(env, 10**400), TypeError, t)
    refused(lambda: m.ridaz_expr_make_rational_constant_from_float(env, None), TypeError, t)
    e = m.ridaz_expr_make_rational_constant_from_float(env, 0.375)
    assert m._ridaz_expr_get_rational_constant(env, e) == [0, 3, 8]
    e = m.ridaz_expr_make_rational_constant_from_float(env, 2**60)
    assert m._ridaz_expr_get_rational_constant(env, e) == [0, 2**60, 1]


def test_texts(env, tmp_path):
    t = text("ridaz_user_type_new", 2, "char const *")
    refused(lambda: m.ridaz_user_type_new(env, b"Room"), TypeError, t)
    refused(lambda: m.ridaz_user_type_new(env, "\ud800"), TypeError, t)
    refused(lambda: m.ridaz_user_type_new(env, 5), TypeError, t)
    # The C side would see the text only up to its first NUL: refused.
    refused(lambda: m.ridaz_user_type_new(env, "Ro\0om"), ValueError,
            t + ": embedded null character")
    assert m.ridaz_type_get_name(m.ridaz_user_type_new(env, "Zimmer\u00e4")) == "Zimmer\u00e4"
    # None is a null text, which the library refuses with a message.
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_user_type_new(env, None)


def test_file_names_holding_a_nul_are_refused(env, tmp_path):
    # "rooms.anml\0.bak" would otherwise open rooms.anml.
    name = str(tmp_path / "rooms.anml")
    with open(name, "w") as out:
        out.write("fluent boolean p;\n")
    assert m.ridaz_problem_is_error(m.ridaz_parse_anml(env, name)) == 0
    refused(lambda: m.ridaz_parse_anml(env, name + "\0.bak"), ValueError,
            text("ridaz_parse_anml", 2, "char const *") + ": embedded null character")
    refused(lambda: m.ridaz_env_set_string_option(env, "plan-epsilon\0", "0.5"), ValueError,
            text("ridaz_env_set_string_option", 2, "char const *") +
            ": embedded null character")


def test_owned_and_borrowed_texts(env):
    assert m.ridaz_get_version() == "Ridaz v0.0.1"
    e = m.ridaz_expr_make_rational_constant(env, 3, 4)
    assert m.ridaz_expr_get_anml(e) == "3/4"
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_expr_get_anml(m.new_ridaz_expr())


def test_int_results_are_plain_ints_and_hashes_unsigned(env):
    e = m.ridaz_expr_make_true(env)
    result = m.ridaz_expr_is_boolean_constant(env, e)
    assert result == 1 and type(result) is int
    hashes = [m.ridaz_expr_get_hash(m.ridaz_expr_make_integer_constant(env, i))
              for i in range(64)]
    assert all(0 <= h <= 0xFFFFFFFF for h in hashes)
    assert m.ridaz_type_get_hash(m.ridaz_boolean_type(env)) >= 0


def test_handle_results_are_new_proxies(env):
    e = m.ridaz_expr_make_and(env, m.ridaz_expr_make_true(env), m.ridaz_expr_make_false(env))
    a, b = m.ridaz_expr_get_child(e, 0), m.ridaz_expr_get_child(e, 0)
    assert a is not b and a.this != b.this
    assert m.ridaz_expr_equality(a, b) == 1
    assert isinstance(a, pyozrel.ridaz_expr) and a.this.own()


def test_file_names(env, tmp_path):
    problem = m._ridaz_problem_new(env, [], 0, [], 0, [], 0, [], 0, [], 0, [], 0)
    t = text("ridaz_dump_anml", 2, "char const *")
    refused(lambda: m.ridaz_dump_anml(problem, b"out.anml"), TypeError, t)
    refused(lambda: m.ridaz_dump_anml(problem, "\udcff.anml"), TypeError, t)
    # None reaches the C side as a null text, which it refuses.
    with pytest.raises(pyozrel.RidazError):
        m.ridaz_dump_anml(problem, None)
    target = tmp_path / "out.anml"
    assert m.ridaz_dump_anml(problem, str(target)) == 0
    assert target.exists()
