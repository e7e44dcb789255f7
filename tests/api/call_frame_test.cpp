/*
 * Checks how failures cross the C interface: as a failure value returned to the caller and a text
 * left in a slot that each thread has for itself. The ApiTest cases go through the public
 * functions with error handles, empty cells and null texts. The others, and the callback case,
 * also run lambdas directly under guard, which turns an exception or a marked callback failure
 * into the failure value of the result type. Since the slot keeps its text across successful
 * calls, the tests reset it wherever the next check must see a fresh failure or none.
 */
#include "api/call_frame.hpp"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/environment.hpp"

namespace ridaz_api_test {
namespace {

using ridaz::api::Cell;
using ridaz::api::make_handle;

// Follows one slot through its life: it holds a single text, the latest one, and only another
// failure, an explicit set or a reset changes it.
TEST_F(ApiTest, SlotKeepsTheLastFailureUntilReset) {
  EXPECT_EQ(slot(), "<empty>");
  ridaz_reset_error_message();  // resetting an empty slot is harmless
  EXPECT_EQ(slot(), "<empty>");

  ridaz_set_last_error_message("first");
  ridaz_set_last_error_message("second");
  EXPECT_EQ(slot(), "second");

  // A failing call replaces the text, a successful one leaves it alone.
  EXPECT_EQ(ridaz_type_is_boolean(ridaz_type{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_env_set_integer_option(env, "no-such-option", 1), -1);
  EXPECT_EQ(slot(), "InvalidParameterError: Undefined option no-such-option");
  ridaz_type b = boolean();
  EXPECT_EQ(ridaz_type_is_boolean(b), 1);
  EXPECT_EQ(slot(), "InvalidParameterError: Undefined option no-such-option");

  // Setting the slot from its own text keeps the text.
  ridaz_set_last_error_message(ridaz_get_last_error_message());
  // The text handed in was the slot's own, so the setter must not lose it while replacing it.
  EXPECT_EQ(slot(), "InvalidParameterError: Undefined option no-such-option");

  ridaz_reset_error_message();
  // Asks the library directly, because slot() would turn the null into a text.
  EXPECT_EQ(ridaz_get_last_error_message(), nullptr);
}

// The second check compares addresses, not characters: repeated calls give the same pointer, so
// there is nothing for the caller to free.
TEST_F(ApiTest, VersionIsStatic) {
  EXPECT_STREQ(ridaz_get_version(), "Ridaz v0.0.1");
  EXPECT_EQ(ridaz_get_version(), ridaz_get_version());
}

// Every error test answers 1 for the error handle and 0 for anything else,
// without touching the slot.
TEST_F(ApiTest, ErrorTestsLookOnlyAtTheHandle) {
  // Any non-null address will do as a handle here. The error tests in the first list may only
  // compare the pointer, since following it would read an int as something else.
  int token = 0;
  void* some = &token;
// Builds the function name by pasting _is_error onto the handle type, so it works only for kinds
// whose type and function share that prefix.
#define EXPECT_ERROR_TEST(Handle)                   \
  EXPECT_EQ(Handle##_is_error(Handle{nullptr}), 1); \
  EXPECT_EQ(Handle##_is_error(Handle{some}), 0);
  EXPECT_ERROR_TEST(ridaz_env)
  EXPECT_ERROR_TEST(ridaz_expr)
  EXPECT_ERROR_TEST(ridaz_fluent_iter)
  EXPECT_ERROR_TEST(ridaz_constant_iter)
  EXPECT_ERROR_TEST(ridaz_action_iter)
  EXPECT_ERROR_TEST(ridaz_instance_iter)
  EXPECT_ERROR_TEST(ridaz_param_iter)
  EXPECT_ERROR_TEST(ridaz_expr_iter)
  EXPECT_ERROR_TEST(ridaz_ttplan_step_iter)
  EXPECT_ERROR_TEST(ridaz_potplan_step_iter)
#undef EXPECT_ERROR_TEST

  // Shared kinds: a cell holding nothing is still not the error handle.
#define EXPECT_SHARED_ERROR_TEST(Handle)                         \
  {                                                              \
    Handle empty = make_handle<Handle>(nullptr);                 \
    EXPECT_EQ(Handle##_is_error(Handle{nullptr}), 1) << #Handle; \
    EXPECT_EQ(Handle##_is_error(empty), 0) << #Handle;           \
    ridaz::api::destroy_cell(empty);                             \
  }
  EXPECT_SHARED_ERROR_TEST(ridaz_problem)
  EXPECT_SHARED_ERROR_TEST(ridaz_type)
  EXPECT_SHARED_ERROR_TEST(ridaz_fluent)
  EXPECT_SHARED_ERROR_TEST(ridaz_constant)
  EXPECT_SHARED_ERROR_TEST(ridaz_function_value)
  EXPECT_SHARED_ERROR_TEST(ridaz_action)
  EXPECT_SHARED_ERROR_TEST(ridaz_simulated_effect)
  EXPECT_SHARED_ERROR_TEST(ridaz_instance)
  EXPECT_SHARED_ERROR_TEST(ridaz_param)
  EXPECT_SHARED_ERROR_TEST(ridaz_ttplan)
  EXPECT_SHARED_ERROR_TEST(ridaz_ttplan_step)
  EXPECT_SHARED_ERROR_TEST(ridaz_potplan)
  EXPECT_SHARED_ERROR_TEST(ridaz_potplan_step)
  EXPECT_SHARED_ERROR_TEST(ridaz_simulator)
#undef EXPECT_SHARED_ERROR_TEST
  EXPECT_EQ(slot(), "<empty>");
}

// A state cell without a state is no state to the client.
TEST_F(ApiTest, StateErrorTestAlsoRefusesAnEmptyCell) {
  // The handle itself is not null, only the cell behind it is empty. This is why ridaz_state is
  // absent from the lists in the previous test: there an empty cell has to answer 0, here it
  // answers 1.
  ridaz_state empty = make_handle<ridaz_state>(nullptr);
  EXPECT_EQ(ridaz_state_is_error(ridaz_state{nullptr}), 1);
  EXPECT_EQ(ridaz_state_is_error(empty), 1);
  // Although it tests as an error, the handle still has a cell, so it must be destroyed like any
  // other.
  EXPECT_EQ(ridaz_state_destroy(empty), 0);

  // A cell that holds something (an alias, as no state can be built here).
  auto holder = std::make_shared<int>(0);
  // The aliasing constructor shares ownership of the int but stores its address as a SearchState
  // pointer. The pointer is only tested for null and must never be followed; when the last owner
  // goes, the int is what gets deleted.
  Cell<ridaz_state> alias(holder,
                          reinterpret_cast<ridaz::tp::ftp::SearchState<double>*>(holder.get()));
  ridaz_state full = make_handle<ridaz_state>(alias);
  EXPECT_EQ(ridaz_state_is_error(full), 0);
  EXPECT_EQ(ridaz_state_destroy(full), 0);
  EXPECT_EQ(slot(), "<empty>");
}

// Cleanup code may destroy handles without testing them first, just as free accepts null.
TEST_F(ApiTest, DestroyingTheErrorHandleDoesNothing) {
  // A text set beforehand reveals any write to the slot, be it a new failure or a reset; an empty
  // slot would not show a reset.
  ridaz_set_last_error_message("unchanged");
  EXPECT_EQ(ridaz_problem_destroy(ridaz_problem{nullptr}), 0);
  EXPECT_EQ(ridaz_type_destroy(ridaz_type{nullptr}), 0);
  EXPECT_EQ(ridaz_fluent_destroy(ridaz_fluent{nullptr}), 0);
  EXPECT_EQ(ridaz_constant_destroy(ridaz_constant{nullptr}), 0);
  EXPECT_EQ(ridaz_function_value_destroy(ridaz_function_value{nullptr}), 0);
  EXPECT_EQ(ridaz_action_destroy(ridaz_action{nullptr}), 0);
  EXPECT_EQ(ridaz_simulated_effect_destroy(ridaz_simulated_effect{nullptr}), 0);
  EXPECT_EQ(ridaz_instance_destroy(ridaz_instance{nullptr}), 0);
  EXPECT_EQ(ridaz_parameter_destroy(ridaz_param{nullptr}), 0);
  EXPECT_EQ(ridaz_ttplan_destroy(ridaz_ttplan{nullptr}), 0);
  EXPECT_EQ(ridaz_ttplan_step_destroy(ridaz_ttplan_step{nullptr}), 0);
  EXPECT_EQ(ridaz_potplan_destroy(ridaz_potplan{nullptr}), 0);
  EXPECT_EQ(ridaz_potplan_step_destroy(ridaz_potplan_step{nullptr}), 0);
  EXPECT_EQ(ridaz_state_destroy(ridaz_state{nullptr}), 0);
  EXPECT_EQ(ridaz_simulator_destroy(ridaz_simulator{nullptr}), 0);
  EXPECT_EQ(ridaz_action_iter_destroy(ridaz_action_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_fluent_iter_destroy(ridaz_fluent_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_constant_iter_destroy(ridaz_constant_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_expr_iter_destroy(ridaz_expr_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_param_iter_destroy(ridaz_param_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_instance_iter_destroy(ridaz_instance_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_ttplan_step_iter_destroy(ridaz_ttplan_step_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_potplan_step_iter_destroy(ridaz_potplan_step_iter{nullptr}), 0);
  EXPECT_EQ(ridaz_env_destroy(ridaz_env{nullptr}), 0);
  EXPECT_EQ(slot(), "unchanged");
}

// A cell without an object passes the error test but every use of it is
// refused like the error handle.
TEST_F(ApiTest, EmptyCellsAreRefusedOnUse) {
  ridaz_fluent empty = make_handle<ridaz_fluent>(nullptr);
  // Three result types are tried in turn, giving null, -1 and 0. The resets in between make each
  // call write the text itself, as all three leave the same one.
  EXPECT_EQ(ridaz_fluent_get_name(empty), nullptr);
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_fluent_get_arity(empty), -1);
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  // 0 is also a possible value of an unsigned result, so the text in the slot is what marks this
  // as a failure.
  EXPECT_EQ(ridaz_fluent_get_hash(empty), 0u);
  EXPECT_EQ(slot(), kDeref);
  // Destroying is not a use of the object, so it succeeds on an empty cell.
  EXPECT_EQ(ridaz_fluent_destroy(empty), 0);
}

TEST_F(ApiTest, IdentityOfTheErrorHandle) {
  // Two error handles are neither equal nor different: the answer is -1, which a caller testing
  // only for non-zero would take as equal.
  EXPECT_EQ(ridaz_type_equality(ridaz_type{nullptr}, ridaz_type{nullptr}), -1);
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_action_get_hash(ridaz_action{nullptr}), 0u);
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();

  // The expression identity functions take no frame and cannot fail.
  EXPECT_EQ(ridaz_expr_equality(ridaz_expr{nullptr}, ridaz_expr{nullptr}), 1);
  // The same 0 as for the action above, but here it is a plain answer and leaves the slot empty.
  EXPECT_EQ(ridaz_expr_get_hash(ridaz_expr{nullptr}), 0u);
  EXPECT_EQ(slot(), "<empty>");
}

// The handle returned is the same as at the normal end of an iteration. Only the text in the slot
// tells a bad iterator from one that has run out, so a loop over an error iterator ends at once
// without any other sign.
TEST_F(ApiTest, NextOnTheErrorIteratorIsRefused) {
  EXPECT_TRUE(ridaz_action_is_error(ridaz_action_iter_next(ridaz_action_iter{nullptr})));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_expr_iter_next(ridaz_expr_iter{nullptr})));
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_TRUE(
      ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(ridaz_ttplan_step_iter{nullptr})));
  EXPECT_EQ(slot(), kDeref);
}

// A null text for any text argument is refused with the failure value, and
// the slot names the argument as the header does (an entry of a list with
// its index), whichever function it was given to.
TEST_F(ApiTest, NullTextsAreRefusedNamingTheArgument) {
  ridaz_problem rooms = parse("rooms.anml");
  // An assertion rather than an expectation, because the cases below need a real problem to get as
  // far as the null text.
  ASSERT_FALSE(ridaz_problem_is_error(rooms)) << slot();
  ridaz_type robot = user_type("Robot");
  ridaz_function_value value = keep(ridaz_function_value_new());
  ridaz_expr yes = ridaz_expr_make_true(env);
  // Despite the variable's name this is the take_key action. Any action of the problem would
  // serve, as the calls using it are refused for a null text.
  ridaz_action move = action_named(rooms, "take_key");
  ridaz_potplan plan = keep(ridaz_potplan_new(env));
  const std::string anml = data_file("rooms.anml");
  // Used for both PDDL file arguments, so that in each case the other argument is a usable path
  // and only the null can be refused.
  const std::string domain = data_file("hall-domain.pddl");
  // The count passed along decides whether the null is reached. With 1 only "Robot" belongs to the
  // list; with 2 the entry at index 1 is included and the refusal must name it, as in path[1].
  const char* path[] = {"Robot", nullptr};
  // Has its null in first place, for the refusal naming path[0].
  const char* values[] = {nullptr};
  // Each call reports whether it returned its failure value.
  struct Case {
    // Used only to label a failing case. The argument text below is also the expected one, so it
    // has to match what the library writes, index included.
    const char* function;
    std::function<bool()> fails;
    const char* argument;
  };
  // The lambdas capture by reference and run only in the loop below, so the handles and strings
  // above must stay alive and unchanged until then. To add a case, give valid values to every
  // other text argument, or the refusal may name a different one.
  const std::vector<Case> cases = {
      {"ridaz_parse_anml", [&] { return ridaz_problem_is_error(ridaz_parse_anml(env, nullptr)); },
       "filename"},
      {"ridaz_parse_pddl",
       [&] { return ridaz_problem_is_error(ridaz_parse_pddl(env, nullptr, domain.c_str())); },
       "domain_filename"},
      {"ridaz_parse_pddl",
       [&] { return ridaz_problem_is_error(ridaz_parse_pddl(env, domain.c_str(), nullptr)); },
       "problem_filename"},
      {"ridaz_dump_anml", [&] { return ridaz_dump_anml(rooms, nullptr) == -1; }, "filename"},
      {"ridaz_dump_pddl", [&] { return ridaz_dump_pddl(rooms, nullptr, "p.pddl") == -1; },
       "domain_filename"},
      {"ridaz_dump_pddl", [&] { return ridaz_dump_pddl(rooms, "d.pddl", nullptr) == -1; },
       "problem_filename"},
      {"ridaz_parse_ttplan",
       [&] { return ridaz_ttplan_is_error(ridaz_parse_ttplan(rooms, nullptr)); }, "filename"},
      {"ridaz_env_set_boolean_option",
       [&] { return ridaz_env_set_boolean_option(env, nullptr, 1) == -1; }, "name"},
      {"ridaz_env_set_integer_option",
       [&] { return ridaz_env_set_integer_option(env, nullptr, 1) == -1; }, "name"},
      {"ridaz_env_set_float_option",
       [&] { return ridaz_env_set_float_option(env, nullptr, 1.0f) == -1; }, "name"},
      {"ridaz_env_set_string_option",
       [&] { return ridaz_env_set_string_option(env, nullptr, "hff") == -1; }, "name"},
      {"ridaz_env_set_string_option",
       [&] { return ridaz_env_set_string_option(env, "zovezud-heuristic", nullptr) == -1; },
       "value"},
      {"ridaz_env_set_vector_string_option",
       [&] { return ridaz_env_set_vector_string_option(env, nullptr, path, 1) == -1; }, "name"},
      {"ridaz_env_set_vector_string_option",
       [&] { return ridaz_env_set_vector_string_option(env, "ftp-heuristic", path, 2) == -1; },
       "values[1]"},
      {"ridaz_user_type_new", [&] { return ridaz_type_is_error(ridaz_user_type_new(env, nullptr)); },
       "name"},
      {"ridaz_parameter_new",
       [&] { return ridaz_param_is_error(ridaz_parameter_new(nullptr, robot)); }, "name"},
      {"ridaz_fluent_new",
       [&] {
         return ridaz_fluent_is_error(ridaz_fluent_new(env, nullptr, robot, nullptr, 0, nullptr, 0));
       },
       "name"},
      {"ridaz_fluent_new",
       [&] { return ridaz_fluent_is_error(ridaz_fluent_new(env, "f", robot, path, 2, nullptr, 0)); },
       "path[1]"},
      {"ridaz_constant_new",
       [&] {
         // The function value is a real one, kept by the fixture, so that the name is the only
         // null text in the call.
         return ridaz_constant_is_error(
             ridaz_constant_new(env, nullptr, robot, nullptr, 0, nullptr, 0, value));
       },
       "name"},
      {"ridaz_constant_field_new",
       [&] {
         return ridaz_constant_is_error(ridaz_constant_field_new(env, nullptr, robot, nullptr, 0,
                                                                 nullptr, 0, nullptr, nullptr, 0));
       },
       "name"},
      {"ridaz_action_new",
       [&] {
         return ridaz_action_is_error(
             ridaz_action_new(env, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
       },
       "name"},
      {"ridaz_action_new",
       [&] {
         // Here the name is valid and the list holds one null entry, so the check has to go on
         // from the name to the path.
         return ridaz_action_is_error(
             ridaz_action_new(env, "go", values, 1, nullptr, 0, nullptr, 0, nullptr, 0));
       },
       "path[0]"},
      {"ridaz_instance_new",
       [&] { return ridaz_instance_is_error(ridaz_instance_new(env, nullptr, robot)); }, "name"},
      {"ridaz_expr_make_contains_with_label",
       [&] { return ridaz_expr_is_error(ridaz_expr_make_contains_with_label(env, yes, nullptr)); },
       "label"},
      {"ridaz_ttplan_step_new",
       [&] {
         return ridaz_ttplan_step_is_error(ridaz_ttplan_step_new(nullptr, move, nullptr, 0, "1", yes));
       },
       "start_time"},
      {"ridaz_ttplan_step_new",
       [&] {
         return ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("0", move, nullptr, 0, nullptr, yes));
       },
       "duration"},
      {"ridaz_potplan_add_step",
       [&] {
         // The plan is real but stays local to this test, and the null start of the argument list
         // is not a text; the refusal is about the delay.
         return ridaz_potplan_step_is_error(
             ridaz_potplan_add_step(plan, nullptr, move, nullptr, 0, "1", yes));
       },
       "delay"},
  };
  for (const Case& c : cases) {
    // Names the function and the argument in the output, since all cases fail on the same source
    // lines.
    SCOPED_TRACE(std::string(c.function) + " " + c.argument);
    // Without this a case could pass on the text of the one before it: several neighbours expect
    // the same text, such as the run of option setters refusing "name".
    ridaz_reset_error_message();
    EXPECT_TRUE(c.fails());
    // For the entry case values[1] this expects "InvalidParameterError: values[1] is NULL".
    EXPECT_EQ(slot(), std::string("InvalidParameterError: ") + c.argument + " is NULL");
  }
  // Nothing was made or changed by a refused call.
  EXPECT_STREQ(ridaz_type_get_name(robot), "Robot");
  // Read from the C++ object behind the handle. One case gave this valid option a null value and
  // another gave "hff" with a null name; neither may have changed the setting.
  EXPECT_EQ(TO_CXX_PTR(env).configuration.get_string_value("zovezud-heuristic"), "hmax");
  ridaz_reset_error_message();
}

// The frame's failure value for each result type.
TEST(CallFrame, FailureValues) {
  using ridaz::api::guard;
  // Throwing from a helper lets each lambda keep a return statement after it. Those values differ
  // from the failure value expected, so a result that came from the lambda would be noticed.
  auto fail = [] { throw std::runtime_error("boom"); };
  ridaz_reset_error_message();
  // The result type alone selects the failure value: -1 for the signed and floating types, 0 for
  // unsigned, null for pointers, and a handle with a null repr.
  EXPECT_EQ(guard([&]() -> int {
              fail();
              return 0;
            }),
            -1);
  EXPECT_EQ(guard([&]() -> long {
              fail();
              return 0;
            }),
            -1L);
  EXPECT_EQ(guard([&]() -> double {
              fail();
              return 0;
            }),
            -1.0);
  EXPECT_EQ(guard([&]() -> unsigned int {
              fail();
              return 7;
            }),
            0u);
  EXPECT_EQ(guard([&]() -> const char* {
              fail();
              return "x";
            }),
            nullptr);
  // The repr in the unreachable return is a non-null address, so a null result can only come from
  // guard.
  EXPECT_EQ(guard([&]() -> ridaz_problem {
              fail();
              return ridaz_problem{&fail};
            }).repr,
            nullptr);
  // guard_or takes the failure value as its first argument, overriding the one the type would
  // give: an int fails with 1 here instead of -1.
  EXPECT_EQ(ridaz::api::guard_or(1,
                                 [&]() -> int {
                                   fail();
                                   return 0;
                                 }),
            1);
  // An ordinary standard exception leaves its what() text alone, with no class name in front.
  EXPECT_EQ(slot(), "boom");
  // A thrown int carries no text, so a fixed one takes its place. It still must not escape, as a C
  // caller could not catch it.
  EXPECT_EQ(guard([]() -> int { throw 42; }), -1);
  EXPECT_EQ(slot(), "Unknown error");
  ridaz_reset_error_message();
}

// A callback failure marked during a call is the call's failure: the first
// one, whatever the call does after it, in place of what the call made
// (released: a leak would show under ASan).
TEST_F(ApiTest, ACallbackFailureIsTheCallsFailure) {
  using ridaz::api::guard;
  // With no call in progress there is nothing to mark, and the slot stays as it was.
  ridaz_fail_current_call("outside any call");
  EXPECT_EQ(slot(), "<empty>");
  // The lambda returns normally with 7, but the mark overrules that and the result is -1. The
  // second mark is ignored, so the slot reads "first".
  EXPECT_EQ(guard([] {
              ridaz_fail_current_call("first");
              ridaz_fail_current_call("second");
              return 7;
            }),
            -1);
  EXPECT_EQ(slot(), "first");
  ridaz_reset_error_message();
  // Mark and exception meet in one call. The mark came first and wins, so the later exception does
  // not hide the cause.
  EXPECT_EQ(guard([]() -> int {
              ridaz_fail_current_call("first");
              throw std::runtime_error("its consequence");
            }),
            -1);
  EXPECT_EQ(slot(), "first");
  ridaz_reset_error_message();
  // The handle exists before the mark is set. The caller receives a null repr and could never
  // release it, so guard has to.
  EXPECT_EQ(guard([&] {
              ridaz_type made = ridaz_boolean_type(env);
              ridaz_fail_current_call("after the handle was made");
              return made;
            }).repr,
            nullptr);
  EXPECT_EQ(slot(), "after the handle was made");
  ridaz_reset_error_message();
  // The same for an owned C string, which has to be freed when the failure value takes its place.
  EXPECT_EQ(guard([&] {
              char* text = ridaz_expr_get_anml(ridaz_expr_make_true(env));
              ridaz_fail_current_call("after the text was made");
              return text;
            }),
            nullptr);
  // A call made from inside keeps its failure to itself.
  ridaz_reset_error_message();
  // Marks belong to the innermost call. The inner guard fails with -1 and writes "inner", while
  // the outer one still returns 2.
  EXPECT_EQ(guard([] {
              EXPECT_EQ(guard([] {
                          ridaz_fail_current_call("inner");
                          return 1;
                        }),
                        -1);
              // Clears what the inner call wrote, so the final check on an empty slot shows that
              // the outer call added nothing.
              ridaz_reset_error_message();
              return 2;
            }),
            2);
  EXPECT_EQ(slot(), "<empty>");
}

// Each thread reads the failures of its own calls, while other threads fail
// at the same time, each in an environment of its own.
TEST(CallFrame, EachThreadHasItsOwnSlot) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 400;
  // One counter per thread, so no lock is needed; the main thread reads them only after joining.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it, while wrong is captured
    // by reference and outlives the threads, which are joined below.
    threads.emplace_back([t, &wrong] {
      ridaz_env env = ridaz_env_new();
      for (int i = 0; i < kCalls; ++i) {
        // The path differs for every thread and call, for example /nonexistent/2-17.anml for call
        // 17 of thread 2. The failure text contains it, so a text from another thread or an
        // earlier call cannot match.
        const std::string name =
            "/nonexistent/" + std::to_string(t) + "-" + std::to_string(i) + ".anml";
        // The slot reset here is the calling thread's own; the other threads may be in the middle
        // of a failure.
        ridaz_reset_error_message();
        const bool failed = ridaz_problem_is_error(ridaz_parse_anml(env, name.c_str())) == 1;
        if (!failed ||
            slot() != "File '" + name + "' does not exist!") {
          ++wrong[t];
        }
      }
      ridaz_reset_error_message();
      ridaz_env_destroy(env);
    });
  }
  // Joining also ends the threads' use of wrong, which makes the comparison after it free of
  // races.
  for (std::thread& thread : threads) thread.join();
  // Covers 4 threads with 400 failures each. Comparing the whole vector shows in the output which
  // thread went wrong and how often.
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace ridaz_api_test
