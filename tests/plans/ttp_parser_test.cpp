/*
 * Feeds plan text to the time-triggered plan parser and checks the plan it builds or the exact
 * message it raises. A shared fixture sets up one small problem with objects, actions of zero, one
 * and two parameters, and one action that belongs to a user type. Success tests look into the
 * plan, a map from start time to the steps at that time in file order, while failure tests compare
 * whole error strings. Two round-trip tests print a plan, parse the text and compare, so they tie
 * the printer and the parser to the same format. Arguments are compared as node pointers, so
 * expected nodes come from the factory of the environment the parser uses.
 */
#include "plans/ttp_parser.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace {

// GoogleTest builds a new fixture for each test, so a configuration value set on env in one test
// does not reach the next.
class TTPParserTest : public ::testing::Test {
 protected:
  // The order follows the references: types first, then the instances and actions that name them,
  // and the problem last, since it collects them.
  TTPParserTest() {
    auto& mf = *env.model_factory;
    location = mf.make_user_type("location");
    robot_t = mf.make_user_type("robot_t");
    number = mf.make_integer_type();
    a = mf.make_instance("a", location);
    b = mf.make_instance("b", location);
    r1 = mf.make_instance("r1", robot_t);
    auto param = [](char const* name, std::shared_ptr<model::TypeBase> type) {
      return std::make_shared<model::ParameterImpl>(name, type);
    };
    noop = mf.make_action("noop", {}, false, {}, {}, {});
    move = mf.make_action("move", {}, false, {param("from", location), param("to", location)}, {}, {});
    one = mf.make_action("one", {}, false, {param("x", number)}, {}, {});
    // drive is declared for robot_t and is left out of the action list given to the problem below.
    // The type holds it instead, which is what the tests of r1.drive() and drive() rely on.
    drive = mf.make_action("drive", {"robot_t"}, false, {}, {}, {});
    // Attached before the problem is built, so robot_t already has its action when the problem
    // receives it.
    robot_t->add_action(drive);
    problem = mf.make_problem_instance({noop, move, one}, {}, {}, {a, b, r1}, {location, robot_t},
                                       {}, {}, {});
  }

  // A new stream and parser are made per call, so line numbers in errors start at 1 again and
  // nothing carries over from an earlier text. A ParserError passes through to the caller.
  std::shared_ptr<TimeTriggeredPlan> parse(std::string const& text) {
    std::istringstream in(text);
    TTPParser parser(env, problem);
    return parser.parse(in);
  }

  // The text of the error that reading `text` raises.
  std::string error_of(std::string const& text) {
    // Only ParserError is turned into text. Another exception type would escape and fail the test,
    // so a wrong kind of error cannot pass as a wrong message.
    try {
      parse(text);
    } catch (ParserError const& e) {
      return e.what();
    }
    // Text that parses gives a string that matches no expected message, so an unexpected success
    // shows up as a plain mismatch.
    return "(accepted)";
  }

  // The only step of a one-step plan.
  std::shared_ptr<TimeTriggeredStep> only_step(std::string const& text) {
    auto plan = parse(text);
    // ASSERT_EQ returns from a void function and cannot be used here, so the size is checked with
    // EXPECT_EQ and a null pointer is returned. Callers therefore assert the pointer before they
    // use it.
    EXPECT_EQ(plan->size(), 1u);
    if (plan->size() != 1) return nullptr;
    // With a size of 1 there is one start time with one step, so the first step of the first entry
    // is the one wanted.
    return plan->steps.begin()->second.front();
  }

  // Exact fractions from plain ints: q(5, 2) is 5/2 and q(3) is 3/1. Expected times thus carry no
  // floating-point error.
  static rational q(int n, int d = 1) { return rational(integer(n), integer(d)); }

  // Declared first so that it is built before the reference f binds to its factory and is
  // destroyed after the model objects below.
  Environment env;
  model::ExpressionFactory& f = env.expression_factory;
  std::shared_ptr<model::UserTypeImpl> location, robot_t;
  std::shared_ptr<model::TypeBase> number;
  std::shared_ptr<model::InstanceImpl> a, b, r1;
  std::shared_ptr<model::ActionImpl> noop, move, one, drive;
  std::shared_ptr<model::ProblemInstanceImpl> problem;
};

TEST_F(TTPParserTest, BlankAndCommentLinesGiveAnEmptyPlan) {
  // The last text has no newline at its end, so a final comment line must also end cleanly at the
  // end of the input.
  for (std::string text : {"", "\n", "   \n\t\n", "; a plan\n  ;; nothing here\n\n", "  ;x"}) {
    auto plan = parse(text);
    EXPECT_EQ(plan->size(), 0u) << text;
    // Addresses are compared: the plan must refer to the fixture's own environment, not to an
    // equal copy.
    EXPECT_EQ(&plan->env, &env);
  }
}

// Spaces and tabs may surround the tokens or be missing altogether, and a carriage return after a
// step is accepted. Decimals become exact fractions: 0.5 is 1/2, 1.25 is 5/4 and 2.50 is 5/2.
TEST_F(TTPParserTest, ReadsStartActionAndDuration) {
  struct Case {
    char const* line;
    rational start, duration;
  } const cases[] = {
      {"0: noop() [1]", q(0), q(1)},
      {"1/2 : noop() [3/4]", q(1, 2), q(3, 4)},
      {"0.5:noop()[1.25]", q(1, 2), q(5, 4)},
      {"  12\t:\tnoop () [ 3 ]  ", q(12), q(3)},
      {"2.50: noop() [0]", q(5, 2), q(0)},
      {"0: noop() [1]\r", q(0), q(1)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    auto step = only_step(c.line);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->start, c.start);
    EXPECT_EQ(step->duration, c.duration);
    // Holds for the case [0] as well: a written duration of zero is still a duration, unlike a
    // step with no brackets.
    EXPECT_TRUE(step->has_duration);
    EXPECT_EQ(step->action, noop);
    EXPECT_FALSE(step->instance);
    EXPECT_EQ(step->post_condition, nullptr);
    EXPECT_TRUE(step->parameters.empty());
  }
}

// Numbers are decimal even with leading zeros.
TEST_F(TTPParserTest, LeadingZerosDoNotMakeOctal) {
  // Read as octal, 010 would be 8. Read as decimal, the start is 10 and the duration 10/100, which
  // is 1/10.
  auto step = only_step("010: one(010) [010/0100]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->start, q(10));
  EXPECT_EQ(step->duration, q(1, 10));
  // The vectors hold pointers, so equality here means the factory hands out the same node for the
  // same constant.
  EXPECT_EQ(step->parameters, std::vector<Node*>{f.make_integer_constant(integer(10))});

  // 08.5 has a digit that octal lacks and must give 17/2. In 007/08 both parts carry leading zeros
  // and give 7/8.
  step = only_step("08.5: one(007/08) [00]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->start, q(17, 2));
  EXPECT_EQ(step->duration, q(0));
  EXPECT_EQ(step->parameters, std::vector<Node*>{f.make_rational_constant(q(7, 8))});

  // A hundred thousand zeros before the 9 add length but no value, so a size limit on numbers must
  // not count digits. 0.0500 is 500/10000, which is 1/20.
  step = only_step(std::string(100000, '0') + "9: noop() [0.0500]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->start, q(9));
  EXPECT_EQ(step->duration, q(1, 20));
}

// Arguments are not matched against the parameter types: move declares two locations yet takes the
// robot r1 and two booleans, and one declares an integer yet takes 1/2. Spaces and tabs are
// accepted after a comma.
TEST_F(TTPParserTest, ReadsArguments) {
  struct Case {
    char const* line;
    std::vector<Node*> arguments;
  } const cases[] = {
      {"0: move(a, b) [1]", {f.make_instance_reference(a), f.make_instance_reference(b)}},
      {"0: move(b,  a) [1]", {f.make_instance_reference(b), f.make_instance_reference(a)}},
      {"0: move(a,\tr1) [1]", {f.make_instance_reference(a), f.make_instance_reference(r1)}},
      {"0: one(7) [1]", {f.make_integer_constant(integer(7))}},
      {"0: one(0.5) [1]", {f.make_rational_constant(q(1, 2))}},
      {"0: one(3/4) [1]", {f.make_rational_constant(q(3, 4))}},
      {"0: one(2147483647) [1]", {f.make_integer_constant(integer(2147483647))}},
      {"0: move(true, false) [1]", {f.make_boolean_constant(true), f.make_boolean_constant(false)}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.line);
    auto step = only_step(c.line);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->parameters, c.arguments);
  }
}

// The name before the dot is kept as the step's instance, and the action is looked up by its own
// name.
TEST_F(TTPParserTest, ActionOfAUserTypeWithItsInstance) {
  auto step = only_step("3: r1.drive() [2]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->action, drive);
  EXPECT_EQ(step->instance, r1);
  // The instance takes no part in finding the action.
  step = only_step("3: a.noop() [2]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->action, noop);
  EXPECT_EQ(step->instance, a);
  // Without an object the action of robot_t is still found, and the instance stays null.
  step = only_step("3: drive() [2]");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->action, drive);
  EXPECT_FALSE(step->instance);
}

// Syntax errors give a line, a column counted from 1 and what stood there. Errors about names,
// argument forms and counts give the line only. At the end of a line the column is one past the
// last character: "0: noop() [1" has 12 characters, so the missing bracket is reported at column
// 13.
TEST_F(TTPParserTest, RejectedLinesNameTheirLine) {
  struct Case {
    // The text is a std::string because one case holds a zero byte. Its length of 14 is passed
    // explicitly, since a C string would stop after "0: noop".
    std::string text, error;
  } const cases[] = {
      // A line that is no step: what it needed where, and what it had.
      {"0: noop() x",
       "ParserError: Expected '[' opening the duration, or the end of the line at line 1, "
       "column 11, found 'x'"},
      {"0: noop() []", "ParserError: Expected a duration (a number) at line 1, column 12, found ']'"},
      {"0: noop() [1",
       "ParserError: Expected ']' closing the duration at line 1, column 13, found the end of "
       "the line"},
      {"0: noop() [",
       "ParserError: Expected a duration (a number) at line 1, column 12, found the end of the "
       "line"},
      {"0: noop() 1]",
       "ParserError: Expected '[' opening the duration, or the end of the line at line 1, "
       "column 11, found '1'"},
      {"x: noop() [1]",
       "ParserError: Expected a start time (a number) at line 1, column 1, found 'x'"},
      {"0 noop() [1]", "ParserError: Expected ':' after the start time at line 1, column 3, found 'n'"},
      {"0: (a) [1]",
       "ParserError: Expected an action name (letters, digits and '_') at line 1, column 4, "
       "found '('"},
      {"0: r1.() [1]",
       "ParserError: Expected an action name after the object's '.' at line 1, column 7, found "
       "'('"},
      {"0: no\xE9op() [1]",
       "ParserError: Expected '(' after the action name at line 1, column 6, found byte 0xE9"},
      {std::string("0: noop\0() [1]", 14),
       "ParserError: Expected '(' after the action name at line 1, column 8, found byte 0x00"},
      {"0: noop( ) [1]", "ParserError: Expected an argument or ')' at line 1, column 9, found ' '"},
      {"0: move(a ,b) [1]",
       "ParserError: Expected ',' or ')' closing the arguments at line 1, column 10, found ' '"},
      {"0: move( a,b) [1]", "ParserError: Expected an argument or ')' at line 1, column 9, found ' '"},
      {"0: move(a,b ) [1]",
       "ParserError: Expected ',' or ')' closing the arguments at line 1, column 12, found ' '"},
      {"0: move(a,) [1]",
       "ParserError: Expected an argument after ',' at line 1, column 11, found ')'"},
      {"; fine\n\n0: noop() [1] extra",
       "ParserError: Expected the end of the line after the duration at line 3, column 15, "
       "found 'e'"},
      {"; a comment ending in a carriage return\r\n",
       "ParserError: Expected the end of the comment at line 1, column 40, found byte 0x0D"},
      // A negative time is no number of the format; it is named as what it is.
      {"0: noop() [-1]",
       "ParserError: Negative duration at line 1, column 12: a step's duration is never below 0"},
      {"0: noop() [ -0.5 ]",
       "ParserError: Negative duration at line 1, column 13: a step's duration is never below 0"},
      {"-1: noop() [1]",
       "ParserError: Negative start time at line 1, column 1: a step's start time is never "
       "below 0"},
      {"0: zz.noop() [1]", "ParserError: Object not found at line 1"},
      {"0: fly() [1]", "ParserError: Action not found at line 1"},
      {"0: a.fly() [1]", "ParserError: Action not found at line 1"},
      {"0: move(a, zz) [1]", "ParserError: Parameter not correct: zz at line 1"},
      {"0: move(a, 1x) [1]", "ParserError: Action parameters not correct at line 1"},
      {"0: move(a, truex) [1]", "ParserError: Action parameters not correct at line 1"},
      {"0: move(a, x/y) [1]", "ParserError: Parameter not correct: x at line 1"},
      {"0: move(a, b/c) [1]", "ParserError: Action parameters not correct at line 1"},
      {"0: move(a, 1.5.3) [1]", "ParserError: Action parameters not correct at line 1"},
      {"0: move(a) [1]", "ParserError: Wrong number of parameters at line 1"},
      {"0: noop(a) [1]", "ParserError: Wrong number of parameters at line 1"},
      {"0: one() [1]", "ParserError: Wrong number of parameters at line 1"},
      {"0: noop() [1]\n0: noop() [1]\n;\n\n0: move(a, b, a) [1]",
       "ParserError: Wrong number of parameters at line 5"},
      // Checks come in order: the object, the action, the arguments, their count.
      {"0: zz.fly(q) [1]", "ParserError: Object not found at line 1"},
      {"0: fly(zz) [1]", "ParserError: Action not found at line 1"},
      {"0: one(zz, 1x) [1]", "ParserError: Parameter not correct: zz at line 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(c.text), c.error);
  }
}

// Numbers that the line's syntax admits but that name no value are refused
// like any other malformed line, in the order the line is read.
TEST_F(TTPParserTest, NumbersWithoutAValueAreRejectedWithTheirLine) {
  // 2147483648 is one past the largest signed 32-bit value, and 3/00 has a zero denominator
  // despite its two digits. In "1/0: zz.fly() [1]" the start time is read first, so its error
  // comes before the one for the unknown object.
  struct Case {
    std::string text;
    std::string error;
  } const cases[] = {
      {"0: one(2147483648) [1]", "ParserError: Number not correct at line 1"},
      {"0: noop() [1]\n0: move(99999999999999999999, a) [2]",
       "ParserError: Number not correct at line 2"},
      {"0: noop() [1/0]", "ParserError: Number not correct at line 1"},
      {"0: noop() [3/00]", "ParserError: Number not correct at line 1"},
      {"; start\n1/0: zz.fly() [1]", "ParserError: Number not correct at line 2"},
      {"0: one(1/0) [1]", "ParserError: Number not correct at line 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_of(c.text), c.error);
  }
  // The largest 32-bit value and leading zeros before it still read.
  auto plan = parse("0: one(00002147483647) [1/01]");
  ASSERT_EQ(plan->size(), 1u);
}

// The default plan text, read back, is the same plan: times a plan epsilon
// of 0.001 makes, fractions without a finite decimal expansion, decimals too
// long to write out, and the large values the stream once wrote in exponent
// form.
TEST_F(TTPParserTest, PrintedPlanReadsBackAsTheSamePlan) {
  // The value 2^-40 has a finite decimal form, but it needs 40 digits after the point.
  auto const two_to_minus_40 = rational(integer(1), integer(2).pow(40));
  TimeTriggeredPlan plan(env);
  // Pairs of start and duration. The starts are all different, so each map entry holds exactly one
  // step, which the size check in the loop below relies on. They are not in ascending order: 2^-40
  // belongs right after 0.
  std::vector<std::pair<rational, rational>> const times = {
      {q(0), q(1)},           {q(1, 1000), q(2)},        {q(2001, 1000), q(1, 3)},
      {q(5, 2), q(1, 8)},     {q(10, 3), q(7, 2000)},    {two_to_minus_40, q(1)},
      {q(1000000), q(1)},     {q(2000001, 2), q(1234567)}};
  std::vector<Node*> const from_a_to_b = {f.make_instance_reference(a),
                                          f.make_instance_reference(b)};
  for (auto const& t : times) {
    plan.add_step(std::make_shared<TimeTriggeredStep>(t.first, move, from_a_to_b, t.second,
                                                      nullptr, nullptr));
  }
  // Set before printing. The comparison below is between exact rationals, so a time rounded on its
  // way through the text would fail.
  env.configuration.set_value("rational-precision", false);
  std::ostringstream text;
  plan.print(text);
  SCOPED_TRACE(text.str());

  auto back = parse(text.str());
  ASSERT_EQ(back->size(), plan.size());
  // Both maps are walked in step. Equal sizes only mean equal numbers of steps, not of start
  // times, so the iterator is checked against the end each time round.
  auto it = back->steps.begin();
  for (auto const& entry : plan.steps) {
    ASSERT_NE(it, back->steps.end());
    EXPECT_EQ(it->first, entry.first);
    ASSERT_EQ(it->second.size(), 1u);
    EXPECT_EQ(it->second.front()->duration, entry.second.front()->duration);
    EXPECT_EQ(it->second.front()->action, move);
    EXPECT_EQ(it->second.front()->parameters, entry.second.front()->parameters);
    ++it;
  }
}

// Every text the plan printer writes reads back as a plan that prints the
// same text: steps with and without a duration (an instantaneous action, or
// one whose uncertain duration the plan leaves open), with instances and
// arguments, in both number forms.
TEST_F(TTPParserTest, PrintReadPrintGivesTheSameText) {
  using Step = std::shared_ptr<TimeTriggeredStep>;
  Node* const to_a = f.make_instance_reference(a);
  Node* const to_b = f.make_instance_reference(b);
  // The constructor with five arguments makes a step without a duration; the one with six takes
  // the duration just before the last two. The instance comes last in both, as r1 shows. The
  // second case puts two steps at time 1, which tests their order within one entry.
  struct Case {
    char const* name;
    std::vector<Step> steps;
  } const cases[] = {
      {"one step without a duration",
       {std::make_shared<TimeTriggeredStep>(q(0), noop, std::vector<Node*>{}, nullptr, nullptr)}},
      {"with and without a duration at one time",
       {std::make_shared<TimeTriggeredStep>(q(1), move, std::vector<Node*>{to_a, to_b}, nullptr,
                                            nullptr),
        std::make_shared<TimeTriggeredStep>(q(1), move, std::vector<Node*>{to_b, to_a}, q(2),
                                            nullptr, nullptr)}},
      {"a fraction of a time, an instance, an argument",
       {std::make_shared<TimeTriggeredStep>(q(7, 2), drive, std::vector<Node*>{}, nullptr, r1),
        std::make_shared<TimeTriggeredStep>(q(1, 3), one,
                                            std::vector<Node*>{f.make_integer_constant(integer(4))},
                                            nullptr, nullptr),
        std::make_shared<TimeTriggeredStep>(q(5, 4), noop, std::vector<Node*>{}, q(0), nullptr,
                                            nullptr)}},
  };
  // The same step objects are added to a new plan in each pass, and the setting is written again
  // each time, so neither pass depends on the other.
  for (bool exact : {false, true}) {
    env.configuration.set_value("rational-precision", exact);
    for (auto const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (exact ? ", exact" : ""));
      TimeTriggeredPlan plan(env);
      for (Step const& step : c.steps) plan.add_step(step);
      std::ostringstream first;
      plan.print(first);
      auto back = parse(first.str());
      std::ostringstream second;
      back->print(second);
      EXPECT_EQ(second.str(), first.str());
      // The steps keep whether they have a duration, not only their text.
      auto it = back->steps.begin();
      for (auto const& entry : plan.steps) {
        ASSERT_NE(it, back->steps.end());
        ASSERT_EQ(it->second.size(), entry.second.size());
        for (std::size_t i = 0; i < entry.second.size(); ++i) {
          EXPECT_EQ(it->second[i]->has_duration, entry.second[i]->has_duration);
          // Compared even when has_duration is false, so a parsed step without a duration must
          // hold the same value in this field as one made by the constructor.
          EXPECT_EQ(it->second[i]->duration, entry.second[i]->duration);
          EXPECT_EQ(it->second[i]->instance, entry.second[i]->instance);
        }
        ++it;
      }
    }
  }
}

// Three of the four lines start at 1, so there are four steps under two start times. The first
// arguments a and b tell the two move steps apart and so show their order.
TEST_F(TTPParserTest, StepsKeepFileOrderWithinAStartTime) {
  auto plan = parse("1: move(a, b) [1]\n0.5: noop() [1]\n1: noop() [2]\n1: move(b, a) [1]\n");
  ASSERT_EQ(plan->size(), 4u);
  ASSERT_EQ(plan->steps.size(), 2u);
  auto const& at_one = plan->steps.at(q(1));
  ASSERT_EQ(at_one.size(), 3u);
  EXPECT_EQ(at_one[0]->parameters.front(), f.make_instance_reference(a));
  EXPECT_EQ(at_one[1]->action, noop);
  EXPECT_EQ(at_one[2]->parameters.front(), f.make_instance_reference(b));
  // The step at 0.5 stands second in the text but first in the map, which is ordered by time.
  EXPECT_EQ(plan->steps.begin()->first, q(1, 2));
}

// A megabyte line is read in one pass: no recursion, no quadratic work.
TEST_F(TTPParserTest, MegabyteLinesNeitherCrashNorHang) {
  // 1048576 characters. No time is measured, so quadratic work would show only as a test that
  // takes very long.
  std::size_t const mb = 1 << 20;
  EXPECT_EQ(parse(";" + std::string(mb, 'x') + "\n0: noop() [1]\n")->size(), 1u);
  EXPECT_EQ(parse(std::string(mb, ' ') + "\n")->size(), 0u);
  EXPECT_EQ(parse("0:" + std::string(mb, ' ') + "noop() [1]")->size(), 1u);

  std::string many;
  while (many.size() < mb) many += "a, ";
  // Each repeat adds three characters, so the list holds about 350000 arguments. They are all well
  // formed, and the count is refused only afterwards.
  EXPECT_EQ(error_of("0: move(" + many + "b) [1]"), "ParserError: Wrong number of parameters at line 1");
  // The malformed last argument is reported instead of the wrong count, because arguments are
  // checked before their number.
  EXPECT_EQ(error_of("0: move(" + many + "b, 1x) [1]"),
            "ParserError: Action parameters not correct at line 1");
  // The prefix "0: noop(" takes columns 1 to 8 and the name the next mb columns, so the end of the
  // line is at mb + 9.
  EXPECT_EQ(error_of("0: noop(" + std::string(mb, 'x')),
            "ParserError: Expected ',' or ')' closing the arguments at line 1, column " +
                std::to_string(mb + 9) + ", found the end of the line");
  EXPECT_EQ(error_of("\n0: " + std::string(mb, 'n') + "() [1]"),
            "ParserError: Action not found at line 2");
  // A number this long must be refused as too large, not wrapped round to some 32-bit value.
  EXPECT_EQ(error_of("0: one(" + std::string(mb, '7') + ") [1]"),
            "ParserError: Number not correct at line 1");
}

}  // namespace
}  // namespace ridaz
