/*
 * Feeds PDDL text to the parser and checks the problem it builds, mostly by comparing printed
 * expressions, type names and error messages with exact strings. A text reaches the parser through
 * a string stream, or through a concatenating stream when domain and problem are separate files;
 * the nodes of the resulting problem are then printed to strings, so results from different
 * environments can be compared. The fixture owns one environment and one parser, and several tests
 * run many texts through that pair, which also checks that a finished or failed parse does not
 * disturb the next. Expected line numbers depend on the exact line breaks of the assembled texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/parser_test_support.hpp"
#include "parsers/pddl_grammar.hpp"
#include "parsers/pddl_parser.hpp"

namespace {

using ridaz::test::read_file;
using ridaz::test::TempDirectory;
using Problem = std::shared_ptr<ridaz::model::ProblemInstanceImpl>;

std::string text_of(ridaz::Node* e) {
  std::ostringstream out;
  out << ridaz::print_expression{e};
  return out.str();
}

std::vector<std::string> texts_of(const std::vector<ridaz::Node*>& nodes) {
  std::vector<std::string> result;
  for (ridaz::Node* e : nodes) result.push_back(text_of(e));
  return result;
}

// The printed top-level expressions, in the problem's order.
std::vector<std::string> expressions_of(const Problem& p) {
  // The expressions are copied into a vector because texts_of takes one; only the node pointers
  // are copied, so the problem must stay alive while they are printed.
  return texts_of(std::vector<ridaz::Node*>(p->expressions.begin(), p->expressions.end()));
}

// An action keeps its duration, conditions and effects in a single list, so a test that compares
// the whole result also fixes their order.
std::vector<std::string> body_of(const std::shared_ptr<ridaz::model::ActionImpl>& action) {
  return texts_of(std::vector<ridaz::Node*>(action->expressions.begin(),
                                            action->expressions.end()));
}

// Matches a whole printed expression, not a part of one: "p" does not match "[start] p".
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A domain over the types `t` and `u` with the given inner elements.
std::string domain(const std::string& elements) {
  return "(define (domain d)\n(:requirements :strips :typing)\n(:types t u)\n" + elements + ")\n";
}

class PddlParserTest : public ::testing::Test {
 protected:
  // Uses the fixture's parser and environment, so a second call within one test runs on whatever
  // state the first one left. Errors pass through to the caller as exceptions.
  Problem parse(const std::string& text) {
    std::istringstream in(text);
    return parser.parse(in);
  }

  // Turns the outcome into text, so a table can hold failing and passing inputs alike. "no error"
  // is returned when the parse succeeds, and the problem is then dropped.
  std::string error_of(const std::string& text) {
    try {
      parse(text);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  // Must stay declared before `parser`: members are built in declaration order, and the parser's
  // initializer takes this environment. It is also destroyed after the parser.
  ridaz::Environment env;
  ridaz::PddlParser parser{env};
};

TEST_F(PddlParserTest, FixturePairsPrintAsTheirGoldenTexts) {
  for (const char* name : {"transport", "uncertain"}) {
    const std::string base = std::string(RIDAZ_TEST_DATA_DIR) + "/parsers/pddl/" + name;
    // A new environment for each pair keeps the types and names of "transport" out of the printed
    // text of "uncertain".
    ridaz::Environment fresh;
    ridaz::PddlParser fixture_parser(fresh);
    ridaz::ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    auto problem = fixture_parser.parse(*in.stream);
    std::ostringstream printed;
    printed << problem;
    // An unreadable golden file is read as an empty string, so it shows up here as a mismatch with
    // the printed problem.
    EXPECT_EQ(printed.str(), read_file(base + ".golden")) << name;
    EXPECT_TRUE(problem->metrics().empty());
    EXPECT_TRUE(problem->labels_orderings().empty());
  }
}

TEST_F(PddlParserTest, EmptyAndCommentOnlyInputsGiveEmptyProblems) {
  // The second text ends inside a comment with no line end, so the end of input has to close the
  // comment too.
  for (const char* text : {"", "; nothing here\n;; nor here"}) {
    auto problem = parse(text);
    EXPECT_TRUE(problem->expressions.empty());
    EXPECT_TRUE(problem->fluents.empty());
    EXPECT_TRUE(problem->actions.empty());
  }
}

TEST_F(PddlParserTest, ProblemMayComeBeforeItsDomain) {
  const std::string dom = domain("(:predicates (p ?x - t))");
  // The problem names the domain `other` while the domain text is called `d`; the parse is
  // expected to succeed all the same.
  const std::string prob =
      "(define (problem q) (:domain other) (:objects a b - t) (:init (p a)) (:goal (p b)))";
  auto forward = parse(dom + prob);
  auto expected = expressions_of(forward);
  // Both lists are sorted because only the set of expressions has to agree, not the order in which
  // the two spellings produce them.
  std::sort(expected.begin(), expected.end());
  ridaz::Environment fresh;
  ridaz::PddlParser fresh_parser(fresh);
  std::istringstream in(prob + dom);
  auto backward = expressions_of(fresh_parser.parse(in));
  std::sort(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  // The third entry is not written in the input: p(b) has no initial value, so the parser
  // completes it with false. This has to work even when the predicate is declared after the
  // problem.
  EXPECT_EQ(expected, (std::vector<std::string>{"[end] p(b)", "[start] (p(a) := true)",
                                                "[start] (p(b) := false)"}));
}

TEST_F(PddlParserTest, ParametersKeepTheWrittenOrderWithTheirGroupTypes) {
  auto problem = parse(domain("(:predicates (p ?a ?b - t ?c - u))"));
  const auto& parameters = problem->fluents.at("p")->parameters();
  ASSERT_EQ(parameters.size(), 3u);
  // A type applies to the whole group before it, so ?a and ?b both get t. The question mark is
  // replaced by the prefix "_param_".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"_param_a", "t"}, {"_param_b", "t"}, {"_param_c", "u"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(parameters[i]->name(), expected[i].first);
    EXPECT_EQ(parameters[i]->type()->reference_name(), expected[i].second);
  }
}

TEST_F(PddlParserTest, EitherTypesAreNamedLastMemberFirstAndShared) {
  auto problem = parse(domain(
      "(:predicates (p ?x - (either t u)) (q ?y - (either t u)) (r ?z - (either u t)))"));
  // The name lists the members from last to first: (either t u) becomes either_u_t and (either u
  // t) becomes either_t_u. The two spellings are therefore two types, while p and q, which use the
  // same spelling, share one.
  EXPECT_EQ(problem->user_types.count("either_u_t"), 1u);
  EXPECT_EQ(problem->user_types.count("either_t_u"), 1u);
  auto p_type = problem->fluents.at("p")->parameters()[0]->type();
  auto q_type = problem->fluents.at("q")->parameters()[0]->type();
  EXPECT_EQ(p_type->reference_name(), "either_u_t");
  EXPECT_EQ(p_type, q_type);
}

TEST_F(PddlParserTest, TypeHierarchiesAreWalkedFromTheEnd) {
  auto problem = parse(
      "(define (domain d) (:types c - d a - c x y))");
  const auto& types = problem->user_types;
  // c is made as the parent of a before its own declaration is reached.
  EXPECT_TRUE(types.at("c")->base_types().empty());
  ASSERT_EQ(types.at("a")->base_types().size(), 1u);
  // Walking from the end, the parser meets y and x without a parent, then "a - c", which creates c
  // and gives a its base.
  EXPECT_EQ((*types.at("a")->base_types().begin())->reference_name(), "c");
  EXPECT_TRUE(types.at("d")->base_types().empty());
  EXPECT_TRUE(types.at("x")->base_types().empty());
  EXPECT_TRUE(types.at("y")->base_types().empty());
}

TEST_F(PddlParserTest, ObjectsTakeTheNearestTypeAfterThemOrObject) {
  auto problem = parse(domain("") +
                       "(define (problem q) (:objects a b - t c - u d e))");
  const auto& instances = problem->all_instances();
  // a and b take t from the first dash and c takes u. No dash follows d and e, so they fall back
  // to "object".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "t"}, {"b", "t"}, {"c", "u"}, {"d", "object"}, {"e", "object"}};
  for (const auto& entry : expected) {
    EXPECT_EQ(instances.at(entry.first)->type()->reference_name(), entry.second) << entry.first;
  }
}

// A domain's constants are objects like the problem's, named by its actions.
TEST_F(PddlParserTest, ConstantsOfTheDomainAreObjects) {
  auto problem = parse(domain(
                           "(:constants k - t j)\n(:predicates (p ?x - t))\n"
                           "(:durative-action a :parameters () :duration (= ?duration 1)"
                           " :condition (at start (p k)) :effect (at end (not (p k))))") +
                       "(define (problem q) (:objects m - u) (:init (p k)))");
  const auto& instances = problem->all_instances();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"j", "object"}, {"k", "t"}, {"m", "u"}};
  // The size check proves that constants and problem objects land in one collection with nothing
  // else in it: k and j from the domain, m from the problem.
  ASSERT_EQ(instances.size(), expected.size());
  for (const auto& entry : expected) {
    EXPECT_EQ(instances.at(entry.first)->type()->reference_name(), entry.second) << entry.first;
  }
  // The constant k is used directly as an argument in the condition and the effect, although the
  // action has no parameters.
  EXPECT_EQ(body_of(problem->actions.at("action_a")),
            (std::vector<std::string>{"(duration == 1.0)", "[start] p(k)",
                                      "[end] (p(k) := false)"}));
}

TEST_F(PddlParserTest, NamesSharedWithTypesFailButActionsArePrefixed) {
  // The type t from domain() already holds the name, so a predicate t clashes with it.
  EXPECT_EQ(error_of(domain("(:predicates (t))")),
            "RedefinitionError: Name 't' already defined in this scope");
  // The predicate and the action are both called go, which is allowed because the action is stored
  // as action_go. This text goes through the same parser right after the failed parse above.
  auto problem = parse(domain(
      "(:predicates (go))\n"
      "(:durative-action go :parameters () :duration (= ?duration 1)"
      " :condition (and) :effect (go))"));
  EXPECT_EQ(problem->actions.count("action_go"), 1u);
}

TEST_F(PddlParserTest, DurationsOfControllableAndUncontrollableActions) {
  auto problem = parse(domain(
      "(:predicates (p))\n"
      "(:durative-action a :parameters () :duration (and (>= ?duration 2) (<= ?duration 5))"
      " :condition (at start (p)) :effect (at end (not (p))))\n"
      "(:uncontrollable-durative-action b :parameters ()"
      " :duration (and (>= ?duration 2) (<= ?duration 5))"
      " :condition (at start (p)) :effect (at end (not (p))))\n"
      "(:uncontrollable-durative-action c :parameters () :duration (= ?duration 3)"
      " :condition (p) :effect (not (p)))"));
  auto a = body_of(problem->actions.at("action_a"));
  // A controllable action keeps its two bounds as separate constraints, whereas the uncontrollable
  // one folds the same two bounds into a single interval, with no separate lower bound left.
  EXPECT_TRUE(contains(a, "(duration >= 2.0)"));
  EXPECT_TRUE(contains(a, "(duration <= 5.0)"));
  auto b = body_of(problem->actions.at("action_b"));
  EXPECT_TRUE(contains(b, "(duration :in [2.0, 5.0])"));
  EXPECT_FALSE(contains(b, "(duration >= 2.0)"));
  // Untimed conditions and effects stay untimed.
  auto c = body_of(problem->actions.at("action_c"));
  EXPECT_EQ(c, (std::vector<std::string>{"(duration == 3.0)", "p", "(p := false)"}));
}

// A conjunction nested in an action's condition is part of it, however deep
// and wherever it stands: the action is the one of the flat spelling.
TEST_F(PddlParserTest, NestedConjunctionsOfAConditionAreReadFlat) {
  // Parses one action with the given condition and returns its printed body. Each call has its own
  // environment that ends with the call, so the results are strings and not nodes.
  auto body = [](const std::string& condition) {
    ridaz::Environment fresh;
    ridaz::PddlParser fresh_parser(fresh);
    std::istringstream in(domain("(:predicates (p) (q))\n(:durative-action a :parameters ()"
                                 " :duration (= ?duration 1) :condition " +
                                 condition + " :effect (and (at end (q))))"));
    return body_of(fresh_parser.parse(in)->actions.at("action_a"));
  };
  const auto flat = body("(and (at start (p)) (at start (q)) (over all (p)) (at end (p)))");
  ASSERT_EQ(flat.size(), 6u);  // the duration, four conditions and the effect
  // Handling that recursed once per level would need 100000 nested calls here, so this depth
  // guards against exhausting the call stack.
  const std::size_t depth = 100000;
  std::string nested;
  for (std::size_t i = 0; i < depth; ++i) nested += "(and ";
  // The closing parentheses match the "(and " prefixes one for one. The innermost level holds a
  // fact and a further conjunction, so the flat order is still p, q, over all p; the final "at
  // end" is added in the loop below.
  nested += "(at start (p)) (and (at start (q)) (over all (p)))" + std::string(depth, ')');
  for (const std::string& condition :
       {std::string("(and (and (at start (p))) (at start (q)) (and (and (over all (p)))) "
                    "(at end (p)))"),
        std::string("(and (and (and (at start (p)) (at start (q))) (over all (p)) (at end (p))))"),
        "(and " + nested + " (at end (p)))"}) {
    // The message is cut to 80 characters because the deep condition is more than 600000
    // characters long.
    EXPECT_EQ(body(condition), flat) << condition.substr(0, 80);
  }
}

TEST_F(PddlParserTest, BoundsWrittenTheOtherWayRound) {
  // With the constant on the left the operators swap roles: (<= 1 ?duration) gives the lower bound
  // 1 and (>= 4 ?duration) the upper bound 4.
  auto problem = parse(domain(
      "(:predicates (p))\n"
      "(:uncontrollable-durative-action b :parameters ()"
      " :duration (and (<= 1 ?duration) (>= 4 ?duration))"
      " :condition (p) :effect (p))"));
  EXPECT_TRUE(contains(body_of(problem->actions.at("action_b")), "(duration :in [1.0, 4.0])"));
}

TEST_F(PddlParserTest, MalformedUncontrollableDurationsAreRefusedWithTheirLine) {
  const std::vector<std::string> durations = {
      "(and (<= ?duration 5))",                       // no lower bound
      "(and (>= ?duration 2))",                       // no upper bound, no "<="
      "(and (>= ?duration 2) (>= 5 ?duration))",      // both bounds, no "<="
      "(and)",
  };
  for (const std::string& duration : durations) {
    EXPECT_EQ(error_of(domain("(:predicates (p))\n(:uncontrollable-durative-action b\n"
                              ":parameters () :duration " + duration +
                              "\n:condition (p) :effect (p))")),
              "ParserError: Malformed duration of uncontrollable durative action at line 7")
        << duration;
  }
}

TEST_F(PddlParserTest, NumbersAreRationalConstants) {
  auto problem = parse(domain("(:functions (f) (g) (h))") +
                       "(define (problem q) (:init (= (f) 5) (= (g) 3.5) (= (h) 010)))");
  ridaz::model::ExpressionFactory& ef = env.expression_factory;
  std::vector<std::string> values;
  for (ridaz::Node* e : problem->expressions) {
    // The outer child(1) is the assignment without its interval, and child(1) of that is the
    // assigned value.
    ridaz::Node* value = e->child(1)->child(1);
    EXPECT_TRUE(ef.is_rational_constant(value));
    std::ostringstream text;
    text << ef.get_rational_constant(value);
    values.push_back(text.str());
  }
  // 3.5 is held exactly as 7/2, and 010 is read as decimal 10, not as an octal number.
  EXPECT_EQ(values, (std::vector<std::string>{"5", "7/2", "10"}));
}

TEST_F(PddlParserTest, EqualNumberTextsShareOneConstantAndEqualValuesOneNode) {
  auto problem = parse(domain("(:functions (f ?x - t) (g ?x - t))") +
                       "(define (problem q) (:objects a b - t)\n"
                       "(:init (= (f a) 2.50) (= (f b) 2.50) (= (g a) 2.5) (= (g b) 5)))\n"
                       "(define (problem r) (:init (at 2.5 (= (g a) 5.0))))");
  ridaz::model::ExpressionFactory& ef = env.expression_factory;
  std::vector<ridaz::Node*> values;
  for (ridaz::Node* e : problem->expressions) {
    ridaz::Node* effect = e->child(1);
    // The values are collected in written order: 2.50, 2.50, 2.5, 5 and then 5.0 from the second
    // problem block, whose fact is timed at 2.5.
    if (ef.is_assign(effect)) values.push_back(effect->child(1));
  }
  // Exactly five also shows that functions get no default value: only predicates are completed,
  // with false.
  ASSERT_EQ(values.size(), 5u);
  // 2.50 and 2.5 are one value, so one node; 5 and 5.0 likewise.
  EXPECT_EQ(values[0], values[1]);
  EXPECT_EQ(values[0], values[2]);
  EXPECT_EQ(values[3], values[4]);
  EXPECT_NE(values[0], values[3]);
  EXPECT_EQ(ef.get_rational_constant(values[0]), ridaz::rational(5) / ridaz::rational(2));
}

TEST_F(PddlParserTest, InitialStateIsCompletedWithFalseAtTheStart) {
  auto problem = parse(domain("(:predicates (p ?x - t) (r) (s)) (:functions (f ?x - t))") +
                       "(define (problem q) (:objects a b c - t)\n"
                       "(:init (p a) (not (p b)) (at 10 (and (r) (not (s))))))");
  auto expressions = expressions_of(problem);
  // The new facts follow the creation order of their references: r and s
  // were read, p(c) is made by the completion.
  EXPECT_EQ(expressions, (std::vector<std::string>{
                             "[start] (p(a) := true)",
                             "[start] (p(b) := false)",
                             "[10.0] (r := true)",
                             "[10.0] (s := false)",
                             "[start] (r := false)",
                             "[start] (s := false)",
                             "[start] (p(c) := false)",
                         }));
}

TEST_F(PddlParserTest, GoalsAreTimedAtTheEnd) {
  auto problem = parse(domain("(:predicates (p) (q))") +
                       "(define (problem x) (:init (p) (q)) (:goal (and (p) (not (q)))))");
  // The conjuncts of the goal come out last first, so (not q) precedes p.
  EXPECT_EQ(expressions_of(problem),
            (std::vector<std::string>{"[start] (p := true)", "[start] (q := true)",
                                      "[end] (not q)", "[end] p"}));
  ridaz::Environment fresh;
  ridaz::PddlParser fresh_parser(fresh);
  std::istringstream in(domain("(:predicates (p))") + "(define (problem x) (:goal (and)))");
  // An empty goal conjunction adds no expression; what remains is the completion of p.
  EXPECT_EQ(expressions_of(fresh_parser.parse(in)),
            std::vector<std::string>{"[start] (p := false)"});
}

TEST_F(PddlParserTest, ErrorsNameTheirLine) {
  const std::string dom = domain("(:predicates (p) (q ?x - t))");  // 4 lines
  const std::vector<std::pair<std::string, std::string>> table = {
      {dom + "(define (problem x)\n(:init (or (p) (q))))",
       "ParserError: Found a malformed effect at line 6"},
      {dom + "(define (problem x)\n(:init\n(not (= (p) (q)))))",
       "ParserError: Found a malformed effect at line 7"},
      {dom + "(define (problem x) (:init (< (p) 1)))",
       "ParserError: Found a malformed effect at line 5"},
      {dom + "(define (problem x) (:init (not (and (p)))))",
       "ParserError: Found a malformed effect at line 5"},
      {dom + "(define (problem x)\n\n(:goal (- (p))))", "ParserError: syntax error at line 7"},
      {domain("(:predicates (p ?x))"), "ParserError: syntax error at line 4"},
      {domain("(:predicates (at ?x - t))"), "ParserError: syntax error at line 4"},
      {domain("(:predicates (either))"), "ParserError: syntax error at line 4"},
      {domain("(:action a)"), "ParserError: Unknown character ':' at line4"},
      {domain("(:constants c - t)\n(:constants c - u)"),
       "RedefinitionError: Instance 'c' already defined"},
      {"(define (domain d) (:requirements :adl))",
       "ParserError: Unknown character ':' at line1"},
      {"(define (domain d)", "ParserError: syntax error at line 1"},
      // A zero divisor is refused where it is written.
      {domain("(:functions (f))") + "(define (problem x) (:init (= (f) (/ 3 0))))",
       "ParserError: Division by zero at line 5"},
      {domain("(:functions (f))") + "(define (problem x)\n(:init (= (f) (/ 1.5 (- 2 2)))))",
       "ParserError: Division by zero at line 6"},
  };
  // One parser reads the whole table, so the line count has to restart with each text, and names
  // declared before a failure must not block the next entry.
  for (const auto& entry : table) EXPECT_EQ(error_of(entry.first), entry.second) << entry.first;
}

// Every number of PDDL is a rational, so a quotient is exact; a divisor is
// refused wherever it folds to zero, however deep and whichever way its
// divisions are grouped.
TEST_F(PddlParserTest, DivisionsByZeroAreRefusedWithTheirLine) {
  // An action with its duration on line 6, its condition on line 7 and its
  // effect on line 8.
  auto action = [](const std::string& duration, const std::string& condition,
                   const std::string& effect) {
    return domain("(:functions (f))\n(:durative-action a :parameters ()\n:duration " + duration +
                  "\n:condition " + condition + "\n:effect " + effect + ")");
  };
  const std::string duration = "(= ?duration 2)";
  const std::string condition = "(at start (> (f) 0))";
  const std::string effect = "(at end (= (f) 1))";
  // Each divisor becomes zero only after folding. In the first entry 4/2 is 2 and 2 - 2 is 0; in
  // the fourth, 3/2 - 1.5 is 0 and 3 * 0 stays 0.
  const std::vector<std::pair<std::string, int>> table = {
      {action("(= ?duration (/ 4 (- 2 (/ 4 2))))", condition, effect), 6},
      {action(duration, "(at start (> (f) (/ 1 (/ (- 2 2) 5))))", effect), 7},
      {action(duration, condition, "(at end (= (f) (/ (/ 1 2) (- (/ 1 2) 0.5))))"), 8},
      {action(duration, condition, "(at end (= (f) (/ 1 (* 3 (- (/ 3 2) 1.5)))))"), 8},
      {domain("(:functions (f))") + "(define (problem x)\n(:init (= (f) (/ 8 (/ (/ 0 2) 4)))))",
       6},
      {domain("(:functions (f))") +
           "(define (problem x)\n\n(:goal (> (f) (/ 1 (- (* 2 0.5) 1)))))",
       7},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(error_of(entry.first),
              "ParserError: Division by zero at line " + std::to_string(entry.second))
        << entry.first;
  }
  // These divisors look small but are not zero when computed exactly. In the last text 4/(79/2) is
  // 8/79 and 4/(8/79) is 79/2; integer division would give 39, then 0, and refuse it. The texts
  // reuse the names a and f with one parser, so an earlier problem must not leave them taken.
  for (const std::string& text :
       {action("(= ?duration (/ 4 (/ 4 2)))", condition, effect),
        action(duration, condition, "(at end (= (f) (/ (/ 4 4) 2)))"),
        action(duration, "(at start (> (f) (/ 1 2)))", effect),
        action(duration, condition, "(at end (= (f) (/ 4 (/ 4 (/ 79 2)))))")}) {
    EXPECT_EQ(error_of(text), "no error") << text;
  }
}

TEST_F(PddlParserTest, LinesAreCountedAcrossBothFiles) {
  TempDirectory dir;
  // The domain ends in a comment without a line end: it must not swallow the
  // first line of the problem.
  const std::string dom =
      dir.write("domain.pddl", "(define (domain d)\n(:predicates (p)))\n; end of domain");
  const std::string good = dir.write("good.pddl", "(define (problem x) (:init (p)))\n");
  const std::string bad = dir.write("bad.pddl", "(define (problem x)\n(:init (or (p))))\n");
  {
    ridaz::ConcatIfStream in({dom, good});
    auto problem = parser.parse(*in.stream);
    EXPECT_EQ(expressions_of(problem), std::vector<std::string>{"[start] (p := true)"});
  }
  ridaz::ConcatIfStream in({dom, bad});
  try {
    parser.parse(*in.stream);
    FAIL();
  } catch (const ridaz::ParserError& e) {
    EXPECT_STREQ(e.what(), "ParserError: Found a malformed effect at line 5");
  }
}

TEST_F(PddlParserTest, ErrorsOutsideAParseCarryNoLine) {
  // The first round runs before the parser has read anything and the second after a complete
  // parse, so the second proves that the line number and the result are cleared when a parse ends.
  for (int round = 0; round < 2; ++round) {
    try {
      parser.raise_error("Found a malformed effect");
      FAIL();
    } catch (const ridaz::ParserError& e) {
      EXPECT_STREQ(e.what(), "ParserError: Found a malformed effect");
    }
    EXPECT_EQ(parser.result(), nullptr);
    parse("");
  }
  EXPECT_NE(error_of("(define"), "no error");
  // A failed parse must leave no result behind either.
  EXPECT_EQ(parser.result(), nullptr);
  EXPECT_THROW(parser.handle_error("x"), ridaz::ParserError);
}

TEST_F(PddlParserTest, ConditionsTurnIntoEffectsInWrittenOrder) {
  ridaz::model::ExpressionFactory& ef = env.expression_factory;
  // The symbols are built by hand without a parse, so they stay unresolved and print as
  // unresolved<p>.
  ridaz::Node* p = ef.make_unresolved_symbol("p", {});
  ridaz::Node* q = ef.make_unresolved_symbol("q", {});
  ridaz::Node* f = ef.make_unresolved_symbol("f", {});
  ridaz::Node* three = ef.make_integer_constant(3);
  ridaz::Node* end = ef.make_point_interval(ef.make_end_anchor());
  // The grammar builds conjunctions last operand first.
  ridaz::Node* timed = ef.make_temporal_expression(
      end, ef.make_and(std::vector<ridaz::Node*>{ef.make_not(q), p}));
  ridaz::Node* all = ef.make_and(std::vector<ridaz::Node*>{timed, ef.make_equals(f, three), p});
  // Operands are taken from last to first, which restores the written order: p, then f, then the
  // timed part. The interval is spread over the inner conjuncts, a negation becomes an assignment
  // of false and an equality an assignment of its value.
  EXPECT_EQ(texts_of(parser.condition_to_effect(all)),
            (std::vector<std::string>{"(unresolved<p> := true)", "(unresolved<f> := 3)",
                                      "[end] (unresolved<p> := true)",
                                      "[end] (unresolved<q> := false)"}));
  // None of these names one definite value to assign: a disjunction, a negated equality, a
  // comparison and a bare number.
  for (ridaz::Node* bad : {ef.make_or(p, q), ef.make_not(ef.make_equals(f, three)),
                           ef.make_lt(f, three), three}) {
    EXPECT_THROW(parser.condition_to_effect(bad), ridaz::ParserError);
  }
}

TEST_F(PddlParserTest, TheTraceIsOffUnlessAClientSetsIt) {
  EXPECT_EQ(ridaz_pddl_parser_debug, 0);
  ::testing::internal::CaptureStderr();
  ridaz_pddl_parser_debug = 1;
  parse("; nothing");
  // The flag is a global and not part of the parser, so it is set back before later tests in the
  // same process run.
  ridaz_pddl_parser_debug = 0;
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Starting parse"), std::string::npos);
}

TEST_F(PddlParserTest, AHundredThousandInitialFactsParse) {
  std::string text = domain("(:predicates (ready))") + "(define (problem x) (:init\n";
  // A fact line takes at most 20 characters, so 100000 of them fit in the reserved space without
  // the string growing again.
  text.reserve(2500000);
  for (int i = 1; i <= 100000; ++i) text += "(at " + std::to_string(i) + " (ready))\n";
  text += "))\n";
  // All the facts concern the one reference `ready`, so the completion adds a single expression.
  auto problem = parse(text);
  // Every timed fact, and false at the start.
  EXPECT_EQ(problem->expressions.size(), 100001u);
}

TEST_F(PddlParserTest, ErrorsDeepInsideTheStacksLeaveNothingBehind) {
  std::string facts;
  for (int i = 0; i < 3000; ++i) facts += "(at " + std::to_string(i) + " (p))\n";
  // The texts break off or fail in different places, such as inside a typed list, a predicate's
  // parameters or an unclosed object list, so values of different kinds may be pending when the
  // error strikes.
  const std::vector<std::string> texts = {
      domain("(:predicates (p))") + "(define (problem x) (:objects a b - t) (:init " + facts +
          "(p ?x - t",
      domain("(:predicates (p ?a ?b - (either t u) ?c - t") + facts,
      domain("(:predicates (p)) (:durative-action a :parameters (?x ?y - t)"
             " :duration (and (>= ?duration 1)) :condition (and (p) (p)) :effect (or (p) (p)))"),
      domain("(:types a b - c d)") + "(define (problem x) (:objects o1 o2 - t (:init " + facts,
  };
  for (const std::string& text : texts) {
    EXPECT_NE(error_of(text), "no error");
    // Values still held by the parser after an error would carry over into the next text, since
    // the same parser reads them all.
    EXPECT_TRUE(parser.values().empty());
  }
}

}  // namespace
