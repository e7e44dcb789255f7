/*
 * Feeds short planning texts to the ANML reader and checks what comes out: the printed problem,
 * its top-level expressions, declarations and metrics, the warnings collected in the environment,
 * or the exact text of an error. Most tests share the fixture's single environment and parser for
 * the length of one test, so a later parse there also shows whether an earlier one left something
 * behind. Tests that compare prints or count warnings over a list of texts build a new environment
 * and parser per text instead. Expected errors are compared whole, line number included, so a
 * changed message or line count in the reader shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "model/types/user_type.hpp"
#include "parsers/anml_parser.hpp"
#include "parsers/parser_test_support.hpp"

namespace {

using ridaz::test::read_file;

class AnmlParserTest : public ::testing::Test {
 protected:
  std::shared_ptr<ridaz::model::ProblemInstanceImpl> parse(const std::string& text) {
    std::istringstream in(text);
    return parser.parse(in);
  }

  // The text of the error that parsing `text` raises.
  std::string error_of(const std::string& text) {
    // Catching std::exception lets errors of the model come back as text in the same way as the
    // parser's own. The problem a successful parse returns is dropped at once, so a table can
    // declare the same names again in its next entry.
    try {
      parse(text);
    } catch (const std::exception& e) {
      return e.what();
    }
    // A marker for texts that must be accepted; it stands apart from real messages, which start
    // with the name of an error type.
    return "no error";
  }

  // The standard library has its own << for shared_ptr that prints the address, so the problem
  // printer's overload has to be visible here, or this would still compile and give a pointer
  // value.
  static std::string printed(const std::shared_ptr<ridaz::model::ProblemInstanceImpl>& p) {
    std::ostringstream out;
    out << p;
    return out.str();
  }

  // The printed top-level expressions, in the problem's order.
  static std::vector<std::string> expressions_of(
      const std::shared_ptr<ridaz::model::ProblemInstanceImpl>& p) {
    std::vector<std::string> result;
    for (ridaz::Node* e : p->expressions) {
      // A new stream for each expression keeps the texts apart, one string per top-level
      // expression.
      std::ostringstream out;
      out << ridaz::print_expression{e};
      result.push_back(out.str());
    }
    return result;
  }

  // Must stay declared before the parser, which is built from it: members are initialised in the
  // order of their declaration and destroyed in reverse.
  ridaz::Environment env;
  ridaz::AnmlParser parser{env};
};

// Each name stands for a pair of files, the text in .anml and its expected print in .golden; a new
// environment per pair keeps the declarations of one fixture from meeting those of the next.
TEST_F(AnmlParserTest, FixturesPrintAsTheirGoldenTexts) {
  for (const char* name :
       {"types", "fluents", "actions", "goals", "expressions", "annotations", "contains",
        "readback"}) {
    const std::string base = std::string(RIDAZ_TEST_DATA_DIR) + "/parsers/anml/" + name;
    std::ifstream in(base + ".anml");
    // Stops at a fixture that cannot be opened; otherwise the reader would be handed a failed
    // stream and the fault would look like a wrong print.
    ASSERT_TRUE(in) << base;
    ridaz::Environment fresh;
    ridaz::AnmlParser fixture_parser(fresh);
    auto problem = fixture_parser.parse(in);
    EXPECT_EQ(printed(problem), read_file(base + ".golden")) << name;
  }
}

TEST_F(AnmlParserTest, EmptyAndCommentOnlyTextsGiveEmptyProblems) {
  // The second text ends inside a comment with no newline after it, so the end of the input has to
  // close a comment too.
  for (const char* text : {"", "// nothing\n// at all", "\n\n   \t\n"}) {
    auto problem = parse(text);
    EXPECT_TRUE(problem->expressions.empty());
    EXPECT_TRUE(problem->fluents.empty());
    EXPECT_TRUE(problem->user_types.empty());
    EXPECT_TRUE(problem->all_instances().empty());
    EXPECT_TRUE(problem->metrics().empty());
  }
}

TEST_F(AnmlParserTest, OperatorsGroupAsTheGrammarSays) {
  // Each statement is paired with its print, where parentheses show the grouping: 10 - 3 - 2 is 10
  // - (3 - 2), which is 9 and not 5. Some operators have no printed form of their own: != becomes
  // a negated ==, xor is spelled out with and, or and not, and a minus before a name becomes a
  // product with -1, while -3 stays a constant. A leading zero does not mean octal, so 010 is 10.
  const std::vector<std::pair<std::string, std::string>> table = {
      // Subtraction and division group to the right.
      {"[start] x := 10 - 3 - 2;", "[start] (x := (10 - (3 - 2)))"},
      {"[start] x := 8 / 4 / 2;", "[start] (x := (8 / (4 / 2)))"},
      {"[start] x := 1 + 2 * 3;", "[start] (x := (1 + (2 * 3)))"},
      {"[end] not x == y;", "[end] (not (x == y))"},
      {"[end] x != y;", "[end] (not (x == y))"},
      {"[end] p xor q;", "[end] ((p or q) and (not (p and q)))"},
      {"[end] not p and q;", "[end] ((not p) and q)"},
      {"[end] p and q or p;", "[end] ((p and q) or p)"},
      {"[end] p implies q implies p;", "[end] (p implies (q implies p))"},
      {"[end] -x < -3;", "[end] ((x * -1) < -3)"},
      {"[end] x - - y > 0;", "[end] ((x - (y * -1)) > 0)"},
      {"[start] x := 010;", "[start] (x := 10)"},
      {"[start] x := 0;", "[start] (x := 0)"},
  };
  for (const auto& entry : table) {
    ridaz::Environment fresh;
    ridaz::AnmlParser fresh_parser(fresh);
    std::istringstream in(
        "fluent integer x; fluent integer y; fluent boolean p; fluent boolean q;\n" +
        entry.first);
    auto problem = fresh_parser.parse(in);
    // Comparing with a list of one element also checks that the four fluent declarations, which
    // have no initial values, add no expressions.
    EXPECT_EQ(expressions_of(problem), std::vector<std::string>{entry.second}) << entry.first;
  }
}

TEST_F(AnmlParserTest, SyntaxErrorsNameTheLineOfTheOffendingToken) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"fluent boolean f", "ParserError: syntax error at line 1"},
      {"fluent boolean f;\n\nfluent integer g\n", "ParserError: syntax error at line 4"},
      {"fluent integer a;\n[end] a < a < a;", "ParserError: syntax error at line 2"},
      {"[end] a == a == a;", "ParserError: syntax error at line 1"},
      {"[end] a union a == a;", "ParserError: syntax error at line 1"},
      {"[end] x := -(x + 1);", "ParserError: syntax error at line 1"},
      {"[end] x := - start;", "ParserError: syntax error at line 1"},
      {"[end] x := - - x;", "ParserError: syntax error at line 1"},
      {"[end] f(*, a);", "ParserError: syntax error at line 1"},
      {"duration :in [1, 2];", "ParserError: syntax error at line 1"},
      {"process p() :: (\"cost\", 1) { };", "ParserError: syntax error at line 1"},
      {"type T with { instance T a; };", "ParserError: syntax error at line 1"},
      {"\n\naction a() {\n  [start] x := 1\n};\n", "ParserError: syntax error at line 5"},
      {"fluent boolean $;", "ParserError: Unknown character '$' at line1"},
      // Named by their value, never as the raw byte.
      {std::string("fluent boolean a;\n\0", 19), "ParserError: Unknown character byte 0x00 at line2"},
      {"fluent boolean \xe9;", "ParserError: Unknown character byte 0xE9 at line1"},
      {"\n\n\x01", "ParserError: Unknown character byte 0x01 at line3"},
  };
  for (const auto& entry : table) EXPECT_EQ(error_of(entry.first), entry.second) << entry.first;
}

TEST_F(AnmlParserTest, RefusalsOfTheActionsNameTheirLine) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"instance boolean b;",
       "ParserError: Instance declared with the non-user type 'boolean' at line 1"},
      {"\ninstance set(T) s;",
       "ParserError: Instance declared with the non-user type 'set(unresolved<T>)' at line 2"},
      {"instance integer [0, 3] i, j;",
       "ParserError: Instance declared with the non-user type 'integer [0, 3]' at line 1"},
      {"fluent boolean p;\n[start] l: p;",
       "ParserError: Label 'l' on an interval that is not a contains at line 2"},
      {"fluent boolean p;\n[all] contains l: m: p;\n[1, 2] m: p;",
       "ParserError: Label 'm' on an interval that is not a contains at line 3"},
      {":: (\"metric\", \"minimize-action-cost\", \"one\");",
       "ParserError: Expected expression as default value for 'minimize-action-cost' metric at "
       "line 1"},
      {"\n:: (\"metric\", \"minimize\", \"x\");",
       "ParserError: Expected expression as minimization objective at line 2"},
      {":: (\"metric\", \"maximize\", \"x\");",
       "ParserError: Expected expression as maximization objective at line 1"},
      {"action a() :: (\"cost\", \"high\") { };",
       "ParserError: Expected expression as const of an action in annotation! at line 1"},
  };
  for (const auto& entry : table) EXPECT_EQ(error_of(entry.first), entry.second) << entry.first;
}

// Constant arithmetic is folded wherever a problem is used, and a zero
// divisor cannot be; the reader refuses it while it knows the line, however
// the divisor is written.
TEST_F(AnmlParserTest, DivisionsByZeroAreRefusedWithTheirLine) {
  // The divisor is evaluated before it is judged, so 2 - 2, 1 + -1 and 0 * 3 all count as zero,
  // also when the division sits inside a larger product. The cases cover constants, effects,
  // interval bounds and goals, since a division may stand in any of these.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"constant integer e := 1/0;", "ParserError: Division by zero at line 1"},
      {"constant float e := 1.5/0;", "ParserError: Division by zero at line 1"},
      {"constant float e := 1/0.0;", "ParserError: Division by zero at line 1"},
      {"constant integer e := 1/(2 - 2);", "ParserError: Division by zero at line 1"},
      {"constant integer e := 2 * (3/(1 + -1));", "ParserError: Division by zero at line 1"},
      // Two integers divide as integers: 1/2 is 0.
      {"fluent float x;\naction a() {\n  duration := 2;\n  [end] x := 1/(1/2);\n};",
       "ParserError: Division by zero at line 4"},
      {"fluent float x;\n\n[start] x := 1.5/0;", "ParserError: Division by zero at line 3"},
      {"fluent float x;\n[1/0] x := 1.5;", "ParserError: Division by zero at line 2"},
      {"fluent float x;\ngoal [end] x > 1/(0 * 3);", "ParserError: Division by zero at line 2"},
  };
  for (const auto& entry : table) EXPECT_EQ(error_of(entry.first), entry.second) << entry.first;
  // A divisor that is a name, or a non-zero constant, is left to the model.
  for (const std::string text : {"constant integer c := 0;\nconstant float e := 1/c;",
                                 "constant float e := 1/2;", "constant float e := 0/2;",
                                 "fluent float x;\n[start] x := 1/(0.5 - 0.25);"}) {
    // A zero dividend is fine, as in 0/2. The divisor 0.5 - 0.25 is 0.25, which would turn into 0
    // if decimals were cut to whole numbers. The name c is not looked up, although its value is 0.
    EXPECT_EQ(error_of(text), "no error") << text;
  }
}

// A quotient of two whole numbers is whole, at any depth: 79 / 2 is 39 and
// 4 / 39 is 0, so 4 / 4 / 79 / 2, which groups to the right, divides by 0.
// A rational operand keeps a quotient exact.
TEST_F(AnmlParserTest, WholeQuotientsThatMakeADivisorZeroAreRefusedWithTheirLine) {
  const std::string numbers = "fluent integer n;\nfluent float x;\n";  // 2 lines
  // Inner quotients are cut first: in 1 / ((7 / 2) / 4), 7 / 2 is 3 and 3 / 4 is 0. The cut goes
  // towards zero for negative numbers as well: -7 / 2 is -3, so adding 3 gives 0. In the last
  // entry 1 / 2 is already 0 when it is multiplied by 2.5, so the decimal factor comes too late to
  // save it.
  const std::vector<std::pair<std::string, int>> table = {
      {"[start] n := 4 / 4 / 79 / 2;", 3},
      {"[start] x := 1 / ((7 / 2) / 4);", 3},
      {"\n[start] x := 1 / (1 + (2 / (7 / 2)) - 1);", 4},
      {"[start] x := (1 / 2) / ((-7 / 2) + 3);", 3},
      {"action a() {\n  duration := 2;\n  [start] x > 5 / (2 / (7 / 2));\n};", 5},
      {"action a() {\n  duration := 2;\n  [end] x := 1 / ((7 / 2) / 4);\n};", 5},
      {"action a() {\n  duration := 3 / (2 / (7 / 2));\n};", 4},
      {"[1 / (2 / (7 / 2))] x := 1.5;", 3},
      {"goal [end] x > 1 / ((1 / 2) * 2.5);", 3},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(error_of(numbers + entry.first),
              "ParserError: Division by zero at line " + std::to_string(entry.second))
        << entry.first;
  }
  // Near misses of the cases above. 4 / 4 / 2 is 4 / (4 / 2), which is 2; (4 / 4) / 2 is 0, but
  // its divisor is not. With 7.0 the quotient stays 3.5, and 2 / 3.5 is not zero. The last text,
  // -3 + 4, is 1; rounding down would give -4 + 4 and a wrong refusal.
  for (const std::string text :
       {"[start] n := 4 / 4 / 2;", "[start] n := (4 / 4) / 2;", "[start] x := 1 / 2;",
        "[start] x := 1 / (1.0 / (7 / 2));", "[start] x := 1 / (2 / (7.0 / 2));",
        "[start] x := 1 / ((-7 / 2) + 4);"}) {
    EXPECT_EQ(error_of(numbers + text), "no error") << text;
  }
}

TEST_F(AnmlParserTest, ErrorsOfTheModelPassThroughWithoutALine) {
  // Errors raised by the model keep their own type name in front and get no line added. The float
  // range is refused for its bounds, written as the integers 0 and 1 where rational constants are
  // wanted.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"type T;\ntype T;", "RedefinitionError: Name 'T' already defined in this scope"},
      {"fluent boolean f;\nconstant integer f;",
       "RedefinitionError: Name 'f' already defined in this scope"},
      {"type T;\ninstance T a, a;", "RedefinitionError: Instance 'a' already defined"},
      {"fluent float [0, 1] r;",
       "InvalidParameterError: A rational constant was expected, got 0"},
      {"type T with { fluent boolean f; constant integer f; };",
       "RedefinitionError: Name 'f' already defined in this scope"},
  };
  for (const auto& entry : table) EXPECT_EQ(error_of(entry.first), entry.second) << entry.first;
}

TEST_F(AnmlParserTest, AfterAParseErrorsCarryNoLine) {
  // A finished parse comes first, so that a line number remembered from it would show up in the
  // message below.
  parse("fluent boolean f;");
  try {
    // Called directly, outside any parse. FAIL on the next line is reached only if nothing is
    // thrown.
    parser.raise_error("late");
    FAIL();
  } catch (const ridaz::ParserError& e) {
    EXPECT_STREQ(e.what(), "ParserError: late");
  }
  // The same check after a parse that ended by an exception: the remembered line has to be dropped
  // on that way out too.
  EXPECT_EQ(error_of("fluent boolean"), "ParserError: syntax error at line 1");
  try {
    parser.handle_error("later");
    FAIL();
  } catch (const ridaz::ParserError& e) {
    EXPECT_STREQ(e.what(), "ParserError: later");
  }
}

TEST_F(AnmlParserTest, ADriverParsesAgainAfterAFailure) {
  // The text breaks off inside an action body, after f has been declared. The second text declares
  // f again in the same parser and environment, so a leftover f would raise a redefinition error
  // and a leftover statement would lengthen the list.
  EXPECT_EQ(error_of("fluent boolean f;\naction a(integer x) { [start] f := "),
            "ParserError: syntax error at line 2");
  auto problem = parse("fluent boolean f;\n[start] f := true;");
  EXPECT_EQ(expressions_of(problem), std::vector<std::string>{"[start] (f := true)"});
}

TEST_F(AnmlParserTest, DeclarationsKeepTheirOrderAndShape) {
  // A names B and C before they are declared, so bases have to be resolved after the whole text is
  // read. In this notation each name after a < is a base of the type on the left; B < C does not
  // make C a base of B.
  auto problem = parse(
      "type A < B < C;\ntype B;\ntype C;\ntype D < B < B;\n"
      "action a(integer x, boolean y) { };\nprocess p() { };\n"
      "type T with { fluent boolean f; action m() { }; };");
  const auto& types = problem->user_types;
  ASSERT_EQ(types.count("A"), 1u);
  std::vector<std::string> bases;
  for (const auto& base : types.at("A")->base_types()) bases.push_back(base->reference_name());
  // Sorted so that the test does not depend on the order in which the bases are held.
  std::sort(bases.begin(), bases.end());
  EXPECT_EQ(bases, (std::vector<std::string>{"B", "C"}));
  // D names B twice, and the repeated base counts once.
  EXPECT_EQ(types.at("D")->base_types().size(), 1u);

  auto a = problem->actions.at("a");
  ASSERT_EQ(a->parameters().size(), 2u);
  EXPECT_EQ(a->parameters()[0]->name(), "x");
  EXPECT_EQ(a->parameters()[1]->name(), "y");
  EXPECT_FALSE(a->is_process());
  // Processes are kept in the same map as actions and differ by this flag.
  EXPECT_TRUE(problem->actions.at("p")->is_process());

  // Members belong to their type only.
  EXPECT_EQ(problem->fluents.count("f"), 0u);
  EXPECT_EQ(problem->actions.count("m"), 0u);
  EXPECT_EQ(types.at("T")->fluents.count("f"), 1u);
  EXPECT_EQ(types.at("T")->actions.count("m"), 1u);
}

TEST_F(AnmlParserTest, InitialValuesOfFluentsAreTimedAndOfConstantsNot) {
  auto problem = parse("fluent boolean f := true;\nconstant integer c := 3;");
  // The single expected entry also shows that the constant's value is not turned into a statement.
  EXPECT_EQ(expressions_of(problem), (std::vector<std::string>{"[start] (f := true)"}));
  ASSERT_EQ(problem->constants.count("c"), 1u);
}

TEST_F(AnmlParserTest, MetricsComeInSourceOrderThenTheActionCost) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/parsers/anml/annotations.anml");
  auto problem = parser.parse(in);
  const auto& metrics = problem->metrics();
  // Fatal, because the lines below index up to metrics[3].
  ASSERT_EQ(metrics.size(), 4u);
  EXPECT_EQ(metrics[0]->kind, ridaz::model::MINIMIZE_MAKESPAN);
  EXPECT_EQ(metrics[1]->kind, ridaz::model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(metrics[2]->kind, ridaz::model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE);
  // Fatal, because the cast of this metric further down is valid for this kind alone.
  ASSERT_EQ(metrics[3]->kind, ridaz::model::MINIMIZE_ACTION_COST);

  auto& max = static_cast<ridaz::model::MaximizeExpressionOnFinalValue&>(*metrics[2]);
  std::ostringstream objective;
  objective << ridaz::print_expression{max.expression};
  EXPECT_EQ(objective.str(), "(fuel * 2)");

  // fly carries its annotation; the others take the default. The cost
  // annotation of wait has three entries and is ignored.
  auto& cost = static_cast<ridaz::model::MinimizeActionCost&>(*metrics[3]);
  std::map<std::string, std::string> costs;
  // Collected by action name into a sorted map, so the comparison does not depend on the order of
  // the costs.
  for (const auto& entry : cost.costs) {
    std::ostringstream text;
    text << ridaz::print_expression{entry.second};
    costs[entry.first->name()] = text.str();
  }
  EXPECT_EQ(costs, (std::map<std::string, std::string>{{"fly", "5"}, {"sail", "1"}, {"wait", "1"}}));

  // The note and the two-entry list warn; the unknown metric kind does not.
  EXPECT_EQ(env.warning_manager.warnings(),
            std::vector<std::string>{"Unsupported annotation found."});
}

TEST_F(AnmlParserTest, UnsupportedAnnotationsOnlyWarn) {
  // Each list misses the accepted form in its own way: one entry, four entries, a number in first
  // place, a number in second place, and an unknown first word. Each must give exactly one warning
  // and no metric.
  const std::vector<std::string> lists = {
      "\"metric\"", "\"metric\", \"minimize\", 1, 2", "1, \"minimize-makespan\"",
      "\"metric\", 1", "\"other\", \"minimize-makespan\""};
  for (const std::string& list : lists) {
    ridaz::Environment fresh;
    ridaz::AnmlParser fresh_parser(fresh);
    std::istringstream in(":: (" + list + ");");
    auto problem = fresh_parser.parse(in);
    EXPECT_TRUE(problem->metrics().empty()) << list;
    EXPECT_EQ(fresh.warning_manager.count(), 1u) << list;
  }
  // Four annotations give two metrics and no warning, so one that starts with "metric" can add
  // nothing without being reported as unsupported.
  auto problem = parse(
      ":: (\"metric\", \"minimize-makespan\");\n:: (\"metric\", \"minimize-makespan\");\n"
      ":: (\"metric\", \"minimize-makespan\", 1);\n:: (\"metric\", \"minimize-action-cost\");");
  EXPECT_EQ(problem->metrics().size(), 2u);
  EXPECT_EQ(env.warning_manager.count(), 0u);
}

TEST_F(AnmlParserTest, CostAnnotationsWithoutTheMetricAddNothing) {
  // The cost of 4 is read, but with no action-cost metric to carry it, nothing of it may remain in
  // the problem or in the parser.
  auto problem = parse("action a() :: (\"cost\", 4) { };");
  EXPECT_TRUE(problem->metrics().empty());
  EXPECT_TRUE(parser.costs().empty());
}

TEST_F(AnmlParserTest, ActionCostMetricFailsWithActionsInsideTypes) {
  // Member actions keep only the costs written for them, which the resolver
  // then misses.
  EXPECT_EQ(error_of("type T with { action m() { }; };\n"
                     ":: (\"metric\", \"minimize-action-cost\", 1);"),
            "InternalError: The following action does not have a cost: m");
}

TEST_F(AnmlParserTest, AHundredThousandStatementsParse) {
  std::string text = "fluent integer x;\n";
  // Reserved ahead to avoid repeated growth: a line is at most 17 characters long, as in the one
  // for 100000, so the text stays under 1.8 million.
  text.reserve(3000000);
  // Every statement has its own time, so the count below would hold even if equal expressions
  // shared one entry.
  for (int i = 1; i <= 100000; ++i) text += "[" + std::to_string(i) + "] x := 1;\n";
  auto problem = parse(text);
  EXPECT_EQ(problem->expressions.size(), 100000u);
}

TEST_F(AnmlParserTest, ErrorsDeepInsideTheStacksLeaveNothingBehind) {
  // The stacks hold strings, lists and records when these fail; the sanitiser
  // build checks that they are freed.
  std::string long_prefix = "type T with { fluent boolean f; };\n";
  // Thousands of finished declarations come before the failure, so it strikes after a long run of
  // successful work.
  for (int i = 0; i < 3000; ++i) long_prefix += "instance T o" + std::to_string(i) + ";\n";
  // The failures are of different kinds: an unknown character, the end of the input inside an
  // interval or after :in, a refusal of a type that has already been read together with a list of
  // names, and a statement that goes wrong around a forall body.
  const std::vector<std::string> texts = {
      long_prefix + "action a(integer x, T y) :: (\"cost\", 1) { [start] { f; g; }; $",
      long_prefix + "type U < A < B with { fluent integer [0, 5] g; action b() { [1, 2",
      long_prefix + "goal { [end] { f(a, b, *); }; [all] x :in",
      long_prefix + "instance float a, b, c;",
      long_prefix + "forall(T a, T b) { [start] f := {1, 2, 3}; duration :in [1, 2]; } }",
  };
  for (const std::string& text : texts) {
    EXPECT_NE(error_of(text), "no error");
    // Checked right after the failure, before another parse could clear the stack at its start.
    // The next text then reuses the same parser and declares T again.
    EXPECT_TRUE(parser.values().empty());
  }
}

}  // namespace
