// Time-triggered plans through handles: time texts, steps and their order,
// the plan file reader and the plan text.

#include <string>
#include <vector>

#include <cstdlib>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

// Each test gets handles on the rooms problem, two of its actions, two instance references and a
// true constant. The handle members start as null, which this API treats as an error handle, so a
// lookup that SetUp never reached is refused by the calls that use it instead of pointing
// somewhere.
class TtplanTest : public ApiTest {
 protected:
  // The base SetUp has to run first, because parse() and env come from it. A fatal ASSERT here
  // makes GoogleTest skip the test body, so no test runs on a problem or action that failed to
  // load.
  void SetUp() override {
    ApiTest::SetUp();
    problem = parse("rooms.anml");
    ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
    move = action_named(problem, "move");
    take_key = action_named(problem, "take_key");
    ASSERT_FALSE(ridaz_action_is_error(move));
    ASSERT_FALSE(ridaz_action_is_error(take_key));
    hall = ref(instance_named(problem, "hall"));
    kitchen = ref(instance_named(problem, "kitchen"));
    yes = ridaz_expr_make_true(env);
  }

  // Builds a step with the true post-condition, taking the count from the vector so that array and
  // length cannot disagree. A refusal is not checked here: the error handle goes back to the
  // caller and shows up when it is added to a plan.
  ridaz_ttplan_step step(const char* start, ridaz_action a, std::vector<ridaz_expr> args = {},
                         const char* duration = "1") {
    return keep(ridaz_ttplan_step_new(start, a, args.data(), static_cast<unsigned int>(args.size()),
                                      duration, yes));
  }

  // The start times of the plan's steps in iteration order.
  std::vector<std::string> start_times(ridaz_ttplan plan) {
    // The end of the iteration is an error handle, so the loop fetches before it tests and passes
    // s to keep() only once it is known to be a real step. The texts are normalised values: a step
    // made with "4/2" is listed as "2".
    std::vector<std::string> times;
    ridaz_ttplan_step_iter it = keep(ridaz_ttplan_get_steps(plan));
    for (ridaz_ttplan_step s = ridaz_ttplan_step_iter_next(it); !ridaz_ttplan_step_is_error(s);
         s = ridaz_ttplan_step_iter_next(it)) {
      times.push_back(take(ridaz_ttplan_step_get_start_time(keep(s))));
    }
    return times;
  }

  ridaz_problem problem{nullptr};
  ridaz_action move{nullptr}, take_key{nullptr};
  ridaz_expr hall{nullptr}, kitchen{nullptr}, yes{nullptr};
};

// Exactly one of value and message is set in each row, and the test picks its checks by whether
// value is null.
struct TimeCase {
  const char* text;
  const char* value;  // null when the text is refused
  const char* message;
};

// Accepted texts come back in lowest terms, so "6/4" reads as 3/2. Prefixes choose the base as in
// C: "010" is octal and gives 8, "0x10" is hexadecimal and gives 16, and "08" is refused because 8
// is no octal digit. Decimal points, exponents and trailing blanks are refused, although plan
// texts are printed with decimals.
const TimeCase kTimeCases[] = {
    {"3/2", "3/2", nullptr},
    {"6/4", "3/2", nullptr},
    {"-1/3", "-1/3", nullptr},
    {"5", "5", nullptr},
    {"-2", "-2", nullptr},
    {"010", "8", nullptr},
    {"0x10", "16", nullptr},
    {"", "0", nullptr},
    {"1.5", nullptr, "Could not parse the string \"1.5\" as a valid rational number."},
    {"2 ", nullptr, "Could not parse the string \"2 \" as a valid rational number."},
    {"1/0", nullptr, "bad rational: zero denominator"},
    {"08", nullptr, "Unexpected content found while parsing character string."},
    {"1e3", nullptr, "Could not parse the string \"1e3\" as a valid rational number."},
};

// The same reader takes the start time and the duration of a step and the
// delay and duration of a partial-order step.
TEST_F(TtplanTest, TimeTextsAreReadExactly) {
  for (const TimeCase& c : kTimeCases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    // The text under test goes to one place per round: 0 is the step's start, 1 its duration, 2
    // the partial-order delay, 3 the partial-order duration. The other time is "0", which is
    // valid, so a refusal can only concern the text under test.
    for (int which = 0; which < 4; ++which) {
      // Cleared in every round, so that a message from a refused text cannot be taken for the
      // outcome of the next one.
      ridaz_reset_error_message();
      const char* start = which == 0 ? c.text : "0";
      const char* duration = which == 1 ? c.text : "0";
      std::string got;
      bool failed;
      if (which < 2) {
        ridaz_ttplan_step s =
            keep(ridaz_ttplan_step_new(start, take_key, nullptr, 0, duration, yes));
        failed = ridaz_ttplan_step_is_error(s);
        if (!failed)
          got = take(which == 0 ? ridaz_ttplan_step_get_start_time(s)
                                : ridaz_ttplan_step_get_duration(s));
      } else {
        // A partial-order step is made by adding it to a plan, so this branch needs a fresh plan
        // where the other one makes a step on its own.
        ridaz_potplan plan = keep(ridaz_potplan_new(env));
        ridaz_potplan_step s = keep(ridaz_potplan_add_step(
            plan, which == 2 ? c.text : "0", take_key, nullptr, 0, which == 3 ? c.text : "0", yes));
        failed = ridaz_potplan_step_is_error(s);
        if (!failed)
          got = take(which == 2 ? ridaz_potplan_step_get_delay_time(s)
                                : ridaz_potplan_step_get_duration(s));
      }
      // Success is checked three ways: a usable handle, the exact value read back, and an
      // untouched slot, which also covers the getter called above.
      if (c.value != nullptr) {
        EXPECT_FALSE(failed) << slot();
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(slot(), "<empty>");
      } else {
        EXPECT_TRUE(failed);
        EXPECT_EQ(slot(), c.message);
      }
    }
  }
}

// A null text is refused with a message naming the parameter it was given for. The partial-order
// call names "delay" where the time-triggered one names "start_time".
TEST_F(TtplanTest, NullTimeTextsAreRefused) {
  EXPECT_TRUE(
      ridaz_ttplan_step_is_error(ridaz_ttplan_step_new(nullptr, take_key, nullptr, 0, "1", yes)));
  EXPECT_EQ(slot(), null_text("start_time"));
  EXPECT_TRUE(
      ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("0", take_key, nullptr, 0, nullptr, yes)));
  EXPECT_EQ(slot(), null_text("duration"));
  ridaz_potplan plan = keep(ridaz_potplan_new(env));
  EXPECT_TRUE(ridaz_potplan_step_is_error(
      ridaz_potplan_add_step(plan, nullptr, take_key, nullptr, 0, "1", yes)));
  EXPECT_EQ(slot(), null_text("delay"));
  // The refused step has left no trace in the plan.
  EXPECT_EQ(ridaz_potplan_get_size(plan), 0);
}

// Most calls here carry more than one fault, and the message tells which was found first. Bad
// handles share the text kDeref, so they are paired with a malformed time, whose message quotes
// the text. The order that emerges is parameter values, duration, action, start, with the
// post-condition and the instance both ahead of the duration.
TEST_F(TtplanTest, StepArgumentsAreCheckedInOrder) {
  ridaz_expr bad{nullptr};
  ridaz_action no_action{nullptr};
  ridaz_instance no_instance{nullptr};
  // The second entry is an error handle. A call that passes a count of 2 reaches it, while a count
  // of 1 leaves it out and makes the parameter values acceptable.
  ridaz_expr args[] = {hall, bad};
  // A refused parameter value comes before any time text.
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("7.5", move, args, 2, "2.5", yes)));
  EXPECT_EQ(slot(), kDeref);
  // The duration's refusal comes before the action's, the action's before
  // the start's.
  EXPECT_TRUE(
      ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("7.5", no_action, args, 1, "2.5", yes)));
  EXPECT_EQ(slot(), "Could not parse the string \"2.5\" as a valid rational number.");
  EXPECT_TRUE(
      ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("7.5", no_action, args, 1, "1", yes)));
  EXPECT_EQ(slot(), kDeref);
  // The start is the one thing left to refuse. Passing one value for move, which takes two, is not
  // what stops the call: the number of values is checked by validation, not when a step is made.
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("7.5", move, args, 1, "1", yes)));
  EXPECT_EQ(slot(), "Could not parse the string \"7.5\" as a valid rational number.");
  // A missing post-condition is refused before the duration.
  ridaz_reset_error_message();
  // kDeref was already expected further up, so the slot is cleared first to make sure the text
  // comes from this call.
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("0", move, args, 1, "2.5", bad)));
  EXPECT_EQ(slot(), kDeref);
  // The instance comes before the post-condition and the duration.
  ridaz_reset_error_message();
  EXPECT_TRUE(ridaz_ttplan_step_is_error(
      ridaz_ttplan_step_new_object_action("0", move, args, 1, "2.5", yes, no_instance)));
  EXPECT_EQ(slot(), kDeref);
  // A null array claiming entries is refused.
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_new("0", move, nullptr, 2, "1", yes)));
  EXPECT_EQ(slot(), "InvalidParameterError: A null array was given for 2 entries");
}

// Reads back every part of a step, first without and then with an instance, and ends with the
// error handle.
TEST_F(TtplanTest, StepGettersGiveWhatTheStepWasMadeOf) {
  ridaz_expr args[] = {hall, kitchen};
  ridaz_ttplan_step s = keep(ridaz_ttplan_step_new("3/2", move, args, 2, "6/4", yes));
  ASSERT_FALSE(ridaz_ttplan_step_is_error(s)) << slot();
  EXPECT_EQ(take(ridaz_ttplan_step_get_start_time(s)), "3/2");
  EXPECT_EQ(take(ridaz_ttplan_step_get_duration(s)), "3/2");
  EXPECT_EQ(ridaz_action_equality(keep(ridaz_ttplan_step_get_action(s)), move), 1);
  EXPECT_EQ(ridaz_ttplan_step_get_num_parameters(s), 2);
  // Expression handles come back with the very repr that was given, so comparing pointers is
  // enough. Action and instance handles go through keep() and need their equality functions.
  EXPECT_EQ(ridaz_ttplan_step_get_parameter(s, 0).repr, hall.repr);
  EXPECT_EQ(ridaz_ttplan_step_get_parameter(s, 1).repr, kitchen.repr);
  EXPECT_EQ(ridaz_ttplan_step_get_post_condition(s).repr, yes.repr);
  EXPECT_EQ(slot(), "<empty>");

  // Out of range: refused, nothing read past the values.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_ttplan_step_get_parameter(s, 2)));
  // This is the text of the out_of_range exception that libstdc++ throws from std::vector::at, so
  // the expected string is tied to that library. Index 2 is the first one past two values.
  EXPECT_EQ(slot(), "vector::_M_range_check: __n (which is 2) >= this->size() (which is 2)");

  // No instance: a handle on nothing that every use refuses.
  ridaz_reset_error_message();
  // A step without an instance gives a handle that is not the error handle, so
  // ridaz_instance_is_error alone does not reveal the absence. It shows when the handle is used:
  // the name comes back null and the slot gets kDeref.
  ridaz_instance none = keep(ridaz_ttplan_step_get_instance(s));
  EXPECT_EQ(ridaz_instance_is_error(none), 0);
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(ridaz_instance_get_name(none), nullptr);
  EXPECT_EQ(slot(), kDeref);

  // With an instance.
  ridaz_instance garden = instance_named(problem, "garden");
  ridaz_ttplan_step o =
      keep(ridaz_ttplan_step_new_object_action("0", move, args, 2, "1", yes, garden));
  ASSERT_FALSE(ridaz_ttplan_step_is_error(o)) << slot();
  EXPECT_EQ(ridaz_instance_equality(keep(ridaz_ttplan_step_get_instance(o)), garden), 1);

  // Every getter refuses the error handle.
  ridaz_ttplan_step bad{nullptr};
  // The slot was last expected to hold kDeref, the same text as below, so it has to be emptied for
  // the next check to mean anything.
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_ttplan_step_get_start_time(bad), nullptr);
  EXPECT_EQ(slot(), kDeref);
  // The count getter fails with -1 because 0 is a valid count, while getters that return handles
  // answer with an error handle.
  EXPECT_EQ(ridaz_ttplan_step_get_num_parameters(bad), -1);
  EXPECT_TRUE(ridaz_action_is_error(ridaz_ttplan_step_get_action(bad)));
  EXPECT_TRUE(ridaz_instance_is_error(ridaz_ttplan_step_get_instance(bad)));
}

TEST_F(TtplanTest, StepsComeByStartTimeThenInTheOrderAdded) {
  ridaz_ttplan plan = keep(ridaz_ttplan_new(env));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan));
  // An exhausted iterator and a failure both give an error step. The slot tells them apart:
  // reaching the end writes nothing there.
  ridaz_ttplan_step_iter empty = keep(ridaz_ttplan_get_steps(plan));
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(empty)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 0);
  EXPECT_EQ(take(ridaz_ttplan_get_string(plan)), "");

  // Added in the order 5, 2, 4/2. Since 4/2 equals 2, the last two share a start time and must
  // come out before 5, in the order they were added. Their durations, 2 and 1, show which of them
  // came first.
  ridaz_ttplan_step at5 = step("5", take_key);
  ridaz_ttplan_step first_at2 = step("2", move, {hall, kitchen}, "2");
  ridaz_ttplan_step second_at2 = step("4/2", take_key);
  for (ridaz_ttplan_step s : {at5, first_at2, second_at2})
    EXPECT_EQ(ridaz_ttplan_add_step(plan, s), 0);
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 3);

  ridaz_ttplan_step_iter it = keep(ridaz_ttplan_get_steps(plan));
  for (ridaz_ttplan_step expected : {first_at2, second_at2, at5}) {
    ridaz_ttplan_step s = keep(ridaz_ttplan_step_iter_next(it));
    ASSERT_FALSE(ridaz_ttplan_step_is_error(s));
    // The plan holds the very step objects: their post-conditions and
    // actions are the ones given, and a duration tells the steps apart.
    EXPECT_EQ(take(ridaz_ttplan_step_get_duration(s)),
              take(ridaz_ttplan_step_get_duration(expected)));
    EXPECT_EQ(ridaz_action_equality(keep(ridaz_ttplan_step_get_action(s)),
                                    keep(ridaz_ttplan_step_get_action(expected))),
              1);
  }
  // Asking again after the end is allowed and gives the end again, still without a message.
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(it)));
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(it)));
  EXPECT_EQ(slot(), "<empty>");

  // The same step twice counts twice.
  EXPECT_EQ(ridaz_ttplan_add_step(plan, at5), 0);
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 4);
  EXPECT_EQ(start_times(plan), (std::vector<std::string>{"2", "2", "5", "5"}));
}

TEST_F(TtplanTest, PlanTextIsDecimalUnlessRationalPrecisionIsAsked) {
  ridaz_ttplan plan = keep(ridaz_ttplan_new(env));
  // The later step is added first, so the text also shows that printing follows start time. 3/2
  // prints as 1.5, while 1/3 has no finite decimal form and stays a fraction even in decimal mode.
  ridaz_ttplan_add_step(plan, step("3/2", move, {hall, kitchen}, "1/3"));
  ridaz_ttplan_add_step(plan, step("0", take_key));
  EXPECT_EQ(take(ridaz_ttplan_get_string(plan)),
            "0: take_key() [1]\n1.5: move(hall, kitchen) [1/3]\n");
  // The option belongs to the environment and takes effect when a text is made: the same plan, not
  // rebuilt, now prints 3/2 for the same step.
  ASSERT_EQ(ridaz_env_set_boolean_option(env, "rational-precision", 1), 0);
  EXPECT_EQ(take(ridaz_ttplan_get_string(plan)),
            "0: take_key() [1]\n3/2: move(hall, kitchen) [1/3]\n");
}

// Failure takes the shape of the return type: -1 for numbers, null for strings, an error handle
// for handles.
TEST_F(TtplanTest, AddingRefusesErrorHandles) {
  ridaz_ttplan plan = keep(ridaz_ttplan_new(env));
  ridaz_ttplan no_plan{nullptr};
  ridaz_ttplan_step no_step{nullptr};
  EXPECT_EQ(ridaz_ttplan_add_step(plan, no_step), -1);
  EXPECT_EQ(slot(), kDeref);
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_ttplan_add_step(no_plan, step("0", take_key)), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_ttplan_get_size(no_plan), -1);
  EXPECT_EQ(ridaz_ttplan_get_string(no_plan), nullptr);
  EXPECT_TRUE(ridaz_ttplan_step_iter_is_error(ridaz_ttplan_get_steps(no_plan)));
  ridaz_env no_env{nullptr};
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_ttplan_new(no_env)));
  // The plan that was offered the error step is still empty.
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 0);
}

TEST_F(TtplanTest, PlanFilesAreReadAgainstTheProblem) {
  ridaz_ttplan plan = keep(ridaz_parse_ttplan(problem, data_file("rooms.ttplan").c_str()));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  EXPECT_EQ(ridaz_ttplan_get_size(plan), 5);
  // File times are kept as exact fractions, not rounded through floating point: 2.01 is 201/100,
  // 3.02 is 302/100 reduced to 151/50, and 8.04 is 804/100 reduced to 201/25.
  EXPECT_EQ(start_times(plan),
            (std::vector<std::string>{"0", "201/100", "151/50", "503/100", "201/25"}));
  ridaz_ttplan_step_iter it = keep(ridaz_ttplan_get_steps(plan));
  ridaz_ttplan_step first = keep(ridaz_ttplan_step_iter_next(it));
  EXPECT_STREQ(ridaz_action_get_name(keep(ridaz_ttplan_step_get_action(first))), "move");
  // The reader resolves names against the given problem, so the parameter is the same expression
  // object as the fixture's reference to kitchen.
  EXPECT_EQ(ridaz_ttplan_step_get_parameter(first, 1).repr, kitchen.repr);
  EXPECT_EQ(take(ridaz_ttplan_step_get_duration(first)), "2");
  // Plan files carry no post-conditions: no expression, and no failure.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_ttplan_step_get_post_condition(first)));
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(take(ridaz_ttplan_get_string(plan)),
            "0: move(hall, kitchen) [2]\n2.01: take_key() [1]\n3.02: move(kitchen, hall) [2]\n"
            "5.03: open_door() [3]\n8.04: move(hall, garden) [2]\n");
}

TEST_F(TtplanTest, PlanFileFailures) {
  const std::string missing = data_file("missing.ttplan");
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_parse_ttplan(problem, missing.c_str())));
  EXPECT_EQ(slot(), "File '" + missing + "' does not exist!");
  const std::string folder = data_file("");
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_parse_ttplan(problem, folder.c_str())));
  EXPECT_EQ(slot(), "File '" + folder + "' is a directory, not a file!");
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_parse_ttplan(problem, nullptr)));
  EXPECT_EQ(slot(), null_text("filename"));
  ridaz_problem no_problem{nullptr};
  // Both arguments are bad here, and the message is about the problem, so the problem is checked
  // before the file is looked for.
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_parse_ttplan(no_problem, missing.c_str())));
  EXPECT_EQ(slot(), kDeref);
  // A plan of another problem names an action this one lacks.
  ridaz_problem depot = parse("depot.anml");
  ASSERT_FALSE(ridaz_problem_is_error(depot)) << slot();
  EXPECT_TRUE(ridaz_ttplan_is_error(ridaz_parse_ttplan(depot, data_file("rooms.ttplan").c_str())));
  // rfind with position 0 can match only at the start of the text, which makes this a prefix test.
  // Besides the prefix, only the reported line is checked.
  EXPECT_EQ(slot().rfind("ParserError: ", 0), 0u) << slot();
  EXPECT_NE(slot().find(" at line 2"), std::string::npos) << slot();
}

// The result has three values: 1 for a plan that works, 0 for one that does not, and -1 when no
// judgement was possible. Only -1 comes with a message, so callers must not treat every result
// other than 1 as an invalid plan.
TEST_F(TtplanTest, ValidationAnswersOneOrZeroAndFailsWithTheSlotText) {
  ridaz_ttplan plan = keep(ridaz_parse_ttplan(problem, data_file("rooms.ttplan").c_str()));
  ASSERT_FALSE(ridaz_ttplan_is_error(plan)) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(problem, plan), 1) << slot();
  EXPECT_EQ(slot(), "<empty>");

  // The key is in the kitchen, not in the hall: an answer, not a failure.
  ridaz_ttplan early = keep(ridaz_ttplan_new(env));
  ridaz_ttplan_add_step(early, step("0", take_key));
  EXPECT_EQ(ridaz_ttplan_validate(problem, early), 0);
  EXPECT_EQ(slot(), "<empty>");

  ridaz_ttplan short_step = keep(ridaz_ttplan_new(env));
  // move needs two values and gets one. The step can be made and added, and the mismatch surfaces
  // here as a failure instead of the answer 0.
  ridaz_ttplan_add_step(short_step, step("0", move, {hall}, "2"));
  EXPECT_EQ(ridaz_ttplan_validate(problem, short_step), -1);
  EXPECT_EQ(slot(),
            "InvalidParameterError: Wrong number of parameter values for action move: 1 given, "
            "2 expected");

  ridaz_problem no_problem{nullptr};
  ridaz_ttplan no_plan{nullptr};
  EXPECT_EQ(ridaz_ttplan_validate(no_problem, plan), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(ridaz_ttplan_validate(problem, no_plan), -1);
  EXPECT_EQ(slot(), kDeref);

  ridaz_problem ticking = parse("ticking.anml");
  ASSERT_FALSE(ridaz_problem_is_error(ticking)) << slot();
  // The plan is empty, so the refusal comes from the problem itself and not from a step.
  EXPECT_EQ(ridaz_ttplan_validate(ticking, keep(ridaz_ttplan_new(env))), -1);
  EXPECT_EQ(slot(), "InternalError: Processes are not supported!");
}

// A planner's plan of an action with an uncertain duration leaves the
// duration open; it reads back, and validation refuses it with its reason
// instead of calling it invalid.
TEST_F(TtplanTest, AStepWhoseDurationIsLeftOpenIsRefusedNotJudged) {
  ridaz_problem uncertain = parse("uncertain.anml");
  ASSERT_FALSE(ridaz_problem_is_error(uncertain)) << slot();
  // The planner's plan and the one read from a file must be refused with the same words, so both
  // are compared with this text.
  const std::string refusal =
      "InvalidParameterError: Cannot validate the step at time 0 of a0(): its duration is "
      "uncertain, (duration :in [1, 5]), and the plan leaves it open; the plan must work for "
      "every such duration, which a replay of one duration cannot show";

  ridaz_ttplan planned = keep(ridaz_do_ftp_planning(uncertain));
  ASSERT_FALSE(ridaz_ttplan_is_error(planned)) << slot();
  // The returned text belongs to the caller and is released with free(). The null check is fatal
  // so that the comparison below has a string to work on.
  char* text = ridaz_ttplan_get_string(planned);
  ASSERT_NE(text, nullptr);
  // A step with a set duration would end in a bracketed number such as [1]. Here the brackets are
  // missing because the duration is open.
  EXPECT_STREQ(text, "0: a0()\n");
  free(text);
  EXPECT_EQ(ridaz_ttplan_validate(uncertain, planned), -1);
  EXPECT_EQ(slot(), refusal);

  ridaz_ttplan read = keep(ridaz_parse_ttplan(uncertain, data_file("uncertain.ttplan").c_str()));
  ASSERT_FALSE(ridaz_ttplan_is_error(read)) << slot();
  EXPECT_EQ(ridaz_ttplan_validate(uncertain, read), -1);
  EXPECT_EQ(slot(), refusal);
}

}  // namespace
}  // namespace ridaz_api_test
