"""Sequences with their counts, string lists, out-parameters and
iterators."""
import pytest

import pyozrel
import _pyozrel as m
from conftest import DATA_DIR


def empty_problem(env, *override):
    args = [env, [], 0, [], 0, [], 0, [], 0, [], 0, [], 0]
    for position, value in override:
        args[position - 1] = value
    return m._ridaz_problem_new(*args)


def refused(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    assert str(raised.value) == message


def test_empty_sequences_and_tuples(env):
    assert m.ridaz_problem_is_error(empty_problem(env)) == 0
    f = m._ridaz_fluent_new(env, "f", m.ridaz_boolean_type(env), [], 0, (), 0)
    p = empty_problem(env, (4, (f,)), (5, 1))
    it = m._ridaz_problem_get_fluents(p)
    assert m.ridaz_fluent_get_name(m.ridaz_fluent_iter_next(it)) == "f"
    # An empty str is an empty sequence.
    assert m.ridaz_problem_is_error(empty_problem(env, (2, ""))) == 0


def test_sequence_refusals(env):
    f = m._ridaz_fluent_new(env, "f", m.ridaz_boolean_type(env), [], 0, [], 0)
    refused(lambda: empty_problem(env, (2, None)), TypeError, "Sequence object required")
    refused(lambda: empty_problem(env, (2, 5)), TypeError, "Sequence object required")
    action_expected = "Invalid type for argument, ridaz_action object expected"
    refused(lambda: empty_problem(env, (2, [f]), (3, 1)), TypeError, action_expected)
    refused(lambda: empty_problem(env, (2, [None])), TypeError, action_expected)
    refused(lambda: empty_problem(env, (2, "ab")), TypeError, action_expected)
    # Elements beyond the count are checked too.
    refused(lambda: empty_problem(env, (4, [f, 1]), (5, 1)), TypeError,
            "Invalid type for argument, ridaz_fluent object expected")
    refused(lambda: empty_problem(env, (3, "0")), TypeError,
            "in method '_ridaz_problem_new', argument 3 of type 'int'")


def test_a_count_beyond_the_sequence_is_refused(env):
    f = m._ridaz_fluent_new(env, "f", m.ridaz_boolean_type(env), [], 0, [], 0)
    refused(lambda: empty_problem(env, (4, [f]), (5, 2)), ValueError,
            "in method '_ridaz_problem_new', argument 5 of type 'int': count 2 exceeds the 1 "
            "elements given")
    refused(lambda: m._ridaz_expr_make_fluent_reference(env, f, [], 1), ValueError,
            "in method '_ridaz_expr_make_fluent_reference', argument 4 of type 'unsigned int': "
            "count 1 exceeds the 0 elements given")
    refused(lambda: m._ridaz_fluent_new(env, "g", m.ridaz_boolean_type(env), ["a"], 2, [], 0),
            ValueError, "in method '_ridaz_fluent_new', argument 5 of type 'int': count 2 "
            "exceeds the 1 elements given")
    # A count below the length passes the first elements only.
    p = empty_problem(env, (4, [f, f]), (5, 1))
    assert m.ridaz_problem_is_error(p) == 0
    # Negative counts read nothing.
    assert m.ridaz_problem_is_error(empty_problem(env, (4, [f]), (5, -3))) == 0


def test_string_lists(env):
    b = m.ridaz_boolean_type(env)
    refused(lambda: m._ridaz_fluent_new(env, "f", b, ("a",), 1, [], 0), TypeError, "not a list")
    refused(lambda: m._ridaz_fluent_new(env, "f", b, [b"a"], 1, [], 0), TypeError,
            "list must contain strings")
    refused(lambda: m._ridaz_fluent_new(env, "f", b, ["a", 1], 1, [], 0), TypeError,
            "list must contain strings")
    with pytest.raises(UnicodeEncodeError):
        m._ridaz_fluent_new(env, "f", b, ["\ud800"], 1, [], 0)
    # The C side would read a text only up to a NUL inside it.
    refused(lambda: m._ridaz_fluent_new(env, "f", b, ["a\0b"], 1, [], 0), ValueError,
            "embedded null character")


def test_vector_option_reaches_the_library(env):
    assert m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", ["hmax", "hff"], 2) == 0
    assert m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", [], 0) == 0
    refused(lambda: m._ridaz_env_set_vector_string_option(env, "no-such", ["a"], 1),
            pyozrel.RidazError, "InvalidParameterError: Undefined option no-such")
    # Only the counted values are read: the name beyond the count, which
    # the planner would refuse, is not.
    problem = m.ridaz_parse_anml(env, str(DATA_DIR / "rooms.anml"))
    assert m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", ["hadd", "nope"], 1) == 0
    assert m.ridaz_ttplan_is_error(m._ridaz_do_ftp_planning(problem)) == 0
    assert m._ridaz_env_set_vector_string_option(env, "ftp-heuristic", ["hadd", "nope"], 2) == 0
    refused(lambda: m._ridaz_do_ftp_planning(problem), pyozrel.RidazError,
            "InvalidParameterError: Option ftp-heuristic does not accept the value 'nope'; "
            "accepted values: 'blind', 'hadd', 'hff', 'hlandmarks', 'hmax', 'hsize', "
            "'rldistance', 'rlvalue'")


def test_optional_reference_arguments(env):
    f = m._ridaz_fluent_new(env, "f", m.ridaz_boolean_type(env), [], 0, [], 0)
    plain = m._ridaz_expr_make_fluent_reference(env, f)
    assert m.ridaz_expr_get_anml(plain) == "f"
    # A sequence without its count: the count is 0 and the elements unread.
    again = m._ridaz_expr_make_fluent_reference(env, f, [m.ridaz_expr_make_true(env)])
    assert m.ridaz_expr_equality(plain, again) == 1
    refused(lambda: m._ridaz_expr_make_fluent_reference(env, f, None), TypeError,
            "Sequence object required")


def test_out_parameters(env):
    t = m.ridaz_integer_type_lub(env, -3, 7)
    assert m._ridaz_type_get_integer_lower_bound(t) == [0, -3]
    assert m._ridaz_type_get_integer_upper_bound(t) == [0, 7]
    r = m.ridaz_rational_type_lub(env, 0.5, 2.25)
    assert m._ridaz_type_get_rational_lower_bound(r) == [0, 1, 2]
    assert m._ridaz_type_get_rational_upper_bound(r) == [0, 9, 4]
    refused(lambda: m._ridaz_type_get_rational_lower_bound(t), pyozrel.RidazError,
            "The given type is not an rational!")
    with pytest.raises(pyozrel.RidazError):
        m._ridaz_type_get_integer_lower_bound(m.ridaz_integer_type(env))
    e = m.ridaz_expr_make_rational_constant(env, 6, 4)
    assert m._ridaz_expr_get_rational_constant(env, e) == [0, 3, 2]


def test_iterators_walk_in_name_order(env):
    def action(name):
        return m._ridaz_action_new(env, name, [], 0, [], 0, [], 0, [], 0)
    p = empty_problem(env, (2, [action("b"), action("a")]), (3, 2))
    it = m._ridaz_problem_get_actions(p)
    names = []
    while True:
        a = m.ridaz_action_iter_next(it)
        if m.ridaz_action_is_error(a):
            break
        names.append(m.ridaz_action_get_name(a))
    assert names == ["a", "b"]
    assert m.ridaz_action_is_error(m.ridaz_action_iter_next(it)) == 1
    with pytest.raises(pyozrel.RidazError) as raised:
        m.ridaz_action_iter_next(m.new_ridaz_action_iter())
    assert str(raised.value) == "InternalError: Error-object passed to deref function"


def test_constant_field_counts(env):
    room = m.ridaz_user_type_new(env, "Room")
    hall = m.ridaz_instance_new(env, "hall", room)
    kitchen = m.ridaz_instance_new(env, "kitchen", room)
    value = m.ridaz_function_value_new_default_value(m.ridaz_expr_make_true(env))
    b = m.ridaz_boolean_type(env)

    def field(instances, values, count):
        return m._ridaz_constant_field_new(env, "lit", b, [], 0, [], 0, instances, values, count)

    refused(lambda: field([hall, kitchen], value, 2), ValueError,
            "in method '_ridaz_constant_field_new', argument 10 of type 'int': count 2 exceeds "
            "the 1 elements given")
    refused(lambda: field([], value, 1), ValueError,
            "in method '_ridaz_constant_field_new', argument 10 of type 'int': count 1 exceeds "
            "the 0 elements given")
    refused(lambda: field([hall], None, 1), ValueError,
            "in method '_ridaz_constant_field_new', argument 10 of type 'int': count 1 exceeds "
            "the 0 elements given")
    refused(lambda: field([hall], hall, 1), TypeError,
            "in method '_ridaz_constant_field_new', argument 9 of type 'ridaz_function_value []'")
    c = field([hall], value, 1)
    assert m.ridaz_constant_get_name(c) == "lit"
