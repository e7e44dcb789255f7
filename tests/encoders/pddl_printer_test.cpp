/*
 * Prints whole problems as a PDDL domain and a PDDL problem and compares the texts character by
 * character, or checks which message a refused problem gives. Problems come from ANML text, from
 * PDDL text or from hand-built parts; a PddlPrinter is made for them and its two print methods run
 * separately. Several tests feed the written texts back through PddlParser, whose prefixes on
 * action and parameter names then have to be accounted for. Refusals can come when the printer is
 * made, before the first line, or in the middle of a text, and the tests tell these apart.
 */
#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "encoders/encoder_fixture.hpp"
#include "encoders/pddl_printer.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

// Problems read here share the environment of the fixture; tests that read several problems with
// the same names make an Environment for each instead.
class PddlPrinterTest : public EncoderTest {
 protected:
  // The pair NAME-domain.pddl and NAME-problem.pddl of the encoder fixtures.
  std::shared_ptr<ProblemInstanceImpl> read_pddl_fixture(std::string const& name) {
    std::string const base = std::string(RIDAZ_TEST_DATA_DIR) + "/encoders/" + name;
    // The parser gets one stream, with the domain ahead of the problem that refers to it.
    ConcatIfStream in({base + "-domain.pddl", base + "-problem.pddl"});
    PddlParser parser(env);
    return parser.parse(*in.stream);
  }

  // Makes a new printer for each text, so the domain and the problem are written independently.
  // The names "dom" and "prob" reappear in the expected texts.
  static std::string domain_text(std::shared_ptr<ProblemInstanceImpl> const& problem) {
    PddlPrinter printer(problem, "dom", "prob");
    std::ostringstream os;
    printer.print_domain(os);
    return os.str();
  }
  static std::string problem_text(std::shared_ptr<ProblemInstanceImpl> const& problem) {
    PddlPrinter printer(problem, "dom", "prob");
    std::ostringstream os;
    printer.print_problem(os);
    return os.str();
  }
};

// Within a section the entries stand in text order, not in the order of the source: "(and" comes
// before "(at", and "at end" before "at start". The condition of load over its closed interval is
// a single entry of three lines. The line break after the last parenthesis is part of the text.
constexpr char kDeliveryDomain[] = R"((define (domain dom)
    (:requirements :equality :strips :typing :durative-actions :negative-preconditions)
    (:types Depot Parcel)
    (:predicates
        (in_van ?p - Parcel)
        (loaded)
        (parcel_at ?p - Parcel ?d - Depot)
        (van_at ?d - Depot))
    (:functions
        (fuel))

    (:durative-action drive
        :parameters (?from - Depot ?to - Depot)
        :duration (= ?duration 5)
        :condition (and
            (at start (>= (fuel) 10))
            (at start (van_at ?from))
            (over all (loaded))
        )
        :effect (and
            (at end (= (fuel) (- (fuel) 10)))
            (at end (van_at ?to))
            (at start (not (van_at ?from)))
        )
    )

    (:durative-action load
        :parameters (?p - Parcel ?d - Depot)
        :duration (= ?duration 2)
        :condition (and
            (and (at start (van_at ?d))
                (over all (van_at ?d))
                (at end (van_at ?d)))
            (at start (parcel_at ?p ?d))
        )
        :effect (and
            (at end (in_van ?p))
            (at end (loaded))
            (at start (not (parcel_at ?p ?d)))
        )
    )
)
)";

// Objects are ordered by name and not grouped by type, so p1 stands between two depots. No action
// names an object, so all three are listed here and the domain has no :constants.
constexpr char kDeliveryProblem[] = R"((define (problem prob)
    (:domain dom)
    (:objects
        north - Depot
        p1 - Parcel
        south - Depot)

    (:init
        (= (fuel) 20)
        (parcel_at p1 north)
        (van_at north)
    )

    (:goal
        (and
            (in_van p1)
            (van_at south))
    )
)
)";

TEST_F(PddlPrinterTest, DomainAndProblemTexts) {
  auto problem = read_fixture("delivery.anml");
  EXPECT_EQ(domain_text(problem), kDeliveryDomain);
  EXPECT_EQ(problem_text(problem), kDeliveryProblem);
}

// Numbers without a PDDL literal, objects that actions name, names that are
// not the PDDL front end's own.
constexpr char kReadBackAnml[] =
    "type Room;\n"
    "instance Room hall, kitchen, cellar;\n"
    "fluent boolean lit(Room r);\n"
    "fluent float level;\n"
    "action switch_on(Room r) {\n"
    "  duration := 1/3;\n"
    "  [start] level >= -1.5;\n"
    "  [start] lit(hall);\n"
    "  [end] lit(r) := true;\n"
    "};\n"
    "action action_wait(Room r) {\n"
    "  duration := 2.5; [start] lit(kitchen); [start] level <= -2/3; [end] lit(r) := false;\n"
    "};\n"
    "[start] lit(hall) := true;\n"
    "[start] level := 0.25;\n"
    "goal [end] lit(kitchen);\n";

// The texts with the prefixes that the PDDL front end gives to the names of
// actions and parameters added once more.
std::string prefixed_once_more(std::string const& text) {
  static const std::regex action(R"(\(:durative-action )");
  // The lookahead leaves the "?duration" of PDDL alone. The word boundary matters: "?duration_x"
  // would still get the prefix, as would "?_param_duration".
  static const std::regex parameter(R"(\?(?!duration\b))");
  // The matched text is consumed, so the replacement writes it again in front of the prefix:
  // "(:durative-action go" becomes "(:durative-action action_go", and "?r" becomes "?_param_r".
  return std::regex_replace(std::regex_replace(text, action, "(:durative-action action_"),
                            parameter, "?_param_");
}

// Written, read back by the PDDL front end and written again: the same texts
// but for the front end's prefixes, added once more to the names of actions
// and parameters, for problems read from ANML and from PDDL. (A problem read
// from ANML may list the entries of a section in another order the first
// time: a condition over a closed interval is one entry there and three once
// read back.)
TEST_F(PddlPrinterTest, TextsReadBackDifferOnlyByTheFrontEndsPrefixes) {
  auto texts = [](std::shared_ptr<ProblemInstanceImpl> const& p) {
    return domain_text(p) + problem_text(p);
  };
  // Reads the written domain and problem as one text into the given environment, which the caller
  // keeps alive for as long as the result is used.
  auto reparse = [&](Environment& into, std::shared_ptr<ProblemInstanceImpl> const& p) {
    std::istringstream in(texts(p));
    // Streams skip blanks on formatted reads by default; read that way character by character,
    // "domain dom" would run together.
    in.unsetf(std::ios::skipws);
    PddlParser parser(into);
    return parser.parse(in);
  };
  const std::vector<std::pair<std::string, std::shared_ptr<ProblemInstanceImpl>>> cases = {
      {"delivery", read_fixture("delivery.anml")},
      {"numbers and constants", parse_anml(kReadBackAnml)},
      {"orders", read_pddl_fixture("orders")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.first);
    // Declared before the problems read into them, so they are destroyed after them. Two are
    // needed because both readings declare the same types and fluents.
    Environment once;
    Environment twice;
    auto first = reparse(once, c.second);
    auto second = reparse(twice, first);
    // The comparison starts from the first reading and not from the source, because a problem from
    // ANML may order its entries differently the first time.
    EXPECT_EQ(texts(second), prefixed_once_more(texts(first)));
  }
  auto orders = read_pddl_fixture("orders");
  Environment own;
  // This problem came from PDDL to begin with, so even its first text can be compared directly,
  // without an extra round.
  EXPECT_EQ(texts(reparse(own, orders)), prefixed_once_more(texts(orders)));
  // An action named like the front end names one is read back as any other.
  Environment again;
  auto numbers = reparse(again, parse_anml(kReadBackAnml));
  // The source has action_wait and switch_on; each gets one more "action_", whether or not its
  // name already began that way.
  EXPECT_EQ(numbers->actions.count("action_action_wait"), 1u);
  EXPECT_EQ(numbers->actions.count("action_switch_on"), 1u);
}

// Names that begin like those the PDDL front end makes are the problem's own:
// written as held, they stay apart (two actions, two parameters) and keep
// the action's meaning.
TEST_F(PddlPrinterTest, NamesThatBeginLikeTheFrontEndsAreWrittenAsHeld) {
  // Dropping the prefixes would give two actions called go, and in go two parameters called ?a, so
  // that its condition and its effect would speak of the same room.
  auto problem = parse_anml(
      "type Room;\n"
      "instance Room hall, cellar;\n"
      "fluent boolean lit(Room _param_r);\n"
      "action go(Room _param_a, Room a) {\n"
      "  duration := 1; [start] lit(a); [end] lit(_param_a) := true;\n"
      "};\n"
      "action action_go(Room a) { duration := 2; [start] lit(hall); [end] lit(a) := true; };\n"
      "[start] lit(hall) := true;\n"
      "goal [end] lit(cellar);\n");
  // The actions are in name order, so action_go comes first although it is declared second. It
  // names hall in its condition, which makes hall a constant; cellar is named only by the goal and
  // does not appear in the domain.
  EXPECT_EQ(domain_text(problem),
            "(define (domain dom)\n"
            "    (:requirements :equality :strips :typing :durative-actions "
            ":negative-preconditions)\n"
            "    (:types Room)\n"
            "    (:constants\n"
            "        hall - Room)\n"
            "    (:predicates\n"
            "        (lit ?_param_r - Room))\n"
            "    (:functions)\n"
            "\n"
            "    (:durative-action action_go\n"
            "        :parameters (?a - Room)\n"
            "        :duration (= ?duration 2)\n"
            "        :condition (and\n"
            "            (at start (lit hall))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (lit ?a))\n"
            "        )\n"
            "    )\n"
            "\n"
            "    (:durative-action go\n"
            "        :parameters (?_param_a - Room ?a - Room)\n"
            "        :duration (= ?duration 1)\n"
            "        :condition (and\n"
            "            (at start (lit ?a))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (lit ?_param_a))\n"
            "        )\n"
            "    )\n"
            ")\n");
  std::istringstream in(domain_text(problem) + problem_text(problem));
  in.unsetf(std::ios::skipws);
  Environment other;
  PddlParser parser(other);
  auto back = parser.parse(in);
  // Stops the test on a wrong count, since the lookups below throw for a missing action.
  ASSERT_EQ(back->actions.size(), 2u);
  EXPECT_EQ(back->actions.at("action_action_go")->parameters().size(), 1u);
  auto const& go = back->actions.at("action_go")->parameters();
  // The size has to be right before the parameters are indexed.
  ASSERT_EQ(go.size(), 2u);
  // Parameters keep their declared order: _param_a became _param__param_a, and a became _param_a,
  // which is the name its neighbour had before.
  EXPECT_EQ(go[0]->name(), "_param__param_a");
  EXPECT_EQ(go[1]->name(), "_param_a");
}

// The objects that actions name are the domain's constants, the others the
// problem's objects; names keep the prefixes that the PDDL front end gave them.
TEST_F(PddlPrinterTest, ConstantsNamesAndNumbersOfAPddlPair) {
  auto problem = read_pddl_fixture("orders");
  // The durations show both ways of writing a number: 12.25 has a finite decimal, 10/3 has none
  // and is written as a quotient. Four objects are constants because the two make_product actions
  // name them directly, and those actions, having no parameters left, are written with an empty
  // list.
  EXPECT_EQ(domain_text(problem),
            "(define (domain dom)\n"
            "    (:requirements :equality :strips :typing :durative-actions "
            ":negative-preconditions)\n"
            "    (:types order product)\n"
            "    (:constants\n"
            "        o1 - order\n"
            "        o2 - order\n"
            "        p1 - product\n"
            "        p2 - product)\n"
            "    (:predicates\n"
            "        (made ?_param_p - product)\n"
            "        (not_made ?_param_p - product)\n"
            "        (shipped ?_param_o - order)\n"
            "        (started ?_param_o - order)\n"
            "        (waiting ?_param_o - order))\n"
            "    (:functions\n"
            "        (stacks))\n"
            "\n"
            "    (:durative-action action_make_product_p1\n"
            "        :parameters ()\n"
            "        :duration (= ?duration 12.25)\n"
            "        :condition (and\n"
            "            (at start (not_made p1))\n"
            "            (at start (started o1))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (made p1))\n"
            "            (at start (not (not_made p1)))\n"
            "        )\n"
            "    )\n"
            "\n"
            "    (:durative-action action_make_product_p2\n"
            "        :parameters ()\n"
            "        :duration (= ?duration (/ 10 3))\n"
            "        :condition (and\n"
            "            (at start (not_made p2))\n"
            "            (over all (started o2))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (made p2))\n"
            "            (at start (not (not_made p2)))\n"
            "        )\n"
            "    )\n"
            "\n"
            "    (:durative-action action_ship_order\n"
            "        :parameters (?_param_o - order ?_param_p - product)\n"
            "        :duration (= ?duration 1)\n"
            "        :condition (and\n"
            "            (at start (made ?_param_p))\n"
            "            (at start (started ?_param_o))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (shipped ?_param_o))\n"
            "        )\n"
            "    )\n"
            "\n"
            "    (:durative-action action_start_order\n"
            "        :parameters (?_param_o - order)\n"
            "        :duration (= ?duration 0.5)\n"
            "        :condition (and\n"
            "            (at start (>= (stacks) 1))\n"
            "            (at start (waiting ?_param_o))\n"
            "        )\n"
            "        :effect (and\n"
            "            (at end (started ?_param_o))\n"
            "            (at start (not (waiting ?_param_o)))\n"
            "        )\n"
            "    )\n"
            ")\n");
  // Only spare is left for :objects, as no action names it. The initial values and the goal may
  // still speak of o1, o2, p1 and p2, which the domain declares.
  EXPECT_EQ(problem_text(problem),
            "(define (problem prob)\n"
            "    (:domain dom)\n"
            "    (:objects\n"
            "        spare - product)\n"
            "\n"
            "    (:init\n"
            "        (= (stacks) 2)\n"
            "        (not_made p1)\n"
            "        (not_made p2)\n"
            "        (not_made spare)\n"
            "        (waiting o1)\n"
            "        (waiting o2)\n"
            "    )\n"
            "\n"
            "    (:goal\n"
            "        (and\n"
            "            (shipped o1)\n"
            "            (shipped o2))\n"
            "    )\n"
            ")\n");
}

TEST_F(PddlPrinterTest, SectionsThatAreEmptyOrAbsent) {
  // The action idle has neither duration nor effect, and twice has two durations but no condition
  // and no effect. Nothing declares a type, an object or a goal.
  auto problem = parse_anml(
      "fluent float level;\n"
      "action idle() { [start] level >= 0; };\n"
      "action twice() { duration := 1; duration := 2; };\n"
      "[start] level := 1;\n");
  // An action leaves out :duration, :condition or :effect when it has nothing for it, and each
  // duration gets a line of its own. Of the domain's sections :types and :constants disappear when
  // empty, while :predicates stays as an empty list.
  EXPECT_EQ(domain_text(problem),
            "(define (domain dom)\n"
            "    (:requirements :equality :strips :typing :durative-actions "
            ":negative-preconditions)\n"
            "    (:predicates)\n"
            "    (:functions\n"
            "        (level))\n"
            "\n"
            "    (:durative-action idle\n"
            "        :parameters ()\n"
            "        :condition (and\n"
            "            (at start (>= (level) 0))\n"
            "        )\n"
            "    )\n"
            "\n"
            "    (:durative-action twice\n"
            "        :parameters ()\n"
            "        :duration (= ?duration 1)\n"
            "        :duration (= ?duration 2)\n"
            "    )\n"
            ")\n");
  // :objects and :goal are left out entirely when they would be empty.
  EXPECT_EQ(problem_text(problem),
            "(define (problem prob)\n"
            "    (:domain dom)\n"
            "\n"
            "    (:init\n"
            "        (= (level) 1)\n"
            "    )\n"
            ")\n");
  // PDDL takes an atom that :init does not list as false, so a false initial value is not written;
  // :init itself remains, with no entries.
  auto only_false = parse_anml("fluent boolean p;\n[0] p := false;\n");
  EXPECT_EQ(problem_text(only_false),
            "(define (problem prob)\n    (:domain dom)\n\n    (:init\n    )\n)\n");
}

// An assignment at a time that folds to the start is an initial value
// however the time is written.
TEST_F(PddlPrinterTest, InitialValuesAtEverySpellingOfTheStart) {
  // Puts the same spelling of the time into a boolean and a numeric assignment, so that both kinds
  // of initial value are covered.
  auto const text = [&](std::string const& start) {
    return problem_text(parse_anml("fluent boolean p;\nfluent float level;\n[" + start +
                                   "] p := true;\n[" + start + "] level := 1;\n"));
  };
  // The plain spelling is checked against a literal text first and then serves as the measure for
  // the others.
  std::string const bare = text("start");
  EXPECT_EQ(bare,
            "(define (problem prob)\n    (:domain dom)\n\n"
            "    (:init\n        (= (level) 1)\n        (p)\n    )\n)\n");
  // The times are written both as absolute ones, such as "2 - 2", and as offsets from the start
  // that cancel out, such as "start + 2 - 2".
  for (char const* start : {"0", "0.0", "2 - 2", "start + 0", "start - 0", "start + 0.0",
                            "start + 2 - 2", "start + 1/2"}) {
    // The spelling is added to the message, as the texts alone would not tell which one failed.
    EXPECT_EQ(text(start), bare) << start;
  }
}

// Of two initial values of one fluent the later stands, as for every
// planner: only it is written, whatever the earlier was.
TEST_F(PddlPrinterTest, OfTwoInitialValuesOnlyTheLaterIsWritten) {
  // The values are given in source order. In the first row true is replaced by false, and a false
  // value has no line, so :init is empty; writing the earlier value as well would make p true. The
  // other rows spell the two times differently, so they must be recognised as the same moment
  // before one value can replace the other.
  struct Case {
    std::string values;
    std::string init;  // the lines of :init
  } const cases[] = {
      {"[start] p := true;\n[start] p := false;\n", ""},
      {"[start] p := false;\n[start + 0] p := true;\n", "        (p)\n"},
      {"[start] level := 1;\n[0] level := 2;\n", "        (= (level) 2)\n"},
  };
  for (Case const& c : cases) {
    auto problem = parse_anml("fluent boolean p;\nfluent float level;\n" + c.values);
    EXPECT_EQ(problem_text(problem),
              "(define (problem prob)\n    (:domain dom)\n\n    (:init\n" + c.init + "    )\n)\n")
        << c.values;
  }
}

TEST_F(PddlPrinterTest, IntermediateTimePointsAreCompiledAway) {
  // The effect at start + 1 lies inside a run of length 4, and a durative action of PDDL has
  // effects only at its start and its end.
  auto problem = parse_anml(
      "fluent boolean p;\nfluent boolean q;\n"
      "action slow() { duration := 4; [start + 1] p := true; [end] q := true; };\n"
      "[start] p := false;\n[start] q := false;\ngoal [end] q;\n");
  const std::string text = domain_text(problem);
  // The two searches cover the time as ANML spells it and the "(at (+start" form that the
  // expression printer gives such a point. How the action is split up is left open; at least one
  // action must remain.
  EXPECT_EQ(text.find("start + 1"), std::string::npos);
  EXPECT_EQ(text.find("(at (+"), std::string::npos);
  EXPECT_NE(text.find("(:durative-action "), std::string::npos);
}

// A null in written means that the text before the failure is not compared for that row.
struct Refusal {
  const char* name;
  const char* anml;
  bool domain;          // the domain text fails, else the problem text
  const char* written;  // what the failing text has written by then
  const char* message;
};

// The partial texts fix the moment of refusal: with fluents a, n and z the predicate a is already
// out when the integer n is met, and z is never reached. The goal over an interval fails after
// ":goal" and "and" are written, the late initial value right after ":init".
const Refusal kRefusals[] = {
    {"an integer fluent, after the predicates before it",
     "fluent boolean a;\nfluent integer n;\nfluent boolean z;\n", true,
     "(define (domain dom)\n"
     "    (:requirements :equality :strips :typing :durative-actions :negative-preconditions)\n"
     "    (:predicates\n        (a)",
     "The type of a fluent has to be boolean or rational only!"},
    {"an increase effect, among the conditions",
     "fluent float x;\naction up() { duration := 1; [start] x >= 0; [end] x :+= 1; };\n", true,
     nullptr, "Unknown Node type Encountered in Pddl Expression Printing"},
    {"a problem expression without time", "fluent boolean p;\n[start] p := false;\np;\n", false,
     nullptr, "Found a forbidden expression' p'"},
    {"an initial value after the start", "fluent boolean p;\n[2] p := true;\n", false,
     "(define (problem prob)\n    (:domain dom)\n\n    (:init",
     "Not-start assigns are forbidden!"},
    {"a goal over an interval",
     "fluent boolean p;\n[start] p := true;\n[all] p;\n", false,
     "(define (problem prob)\n    (:domain dom)\n\n    (:init\n        (p)\n    )\n\n"
     "    (:goal\n        (and",
     "Not-end goals are forbidden!"},
    {"a goal at the start", "fluent boolean p;\n[start] p := true;\n[start] p;\n", false,
     nullptr, "Not-end goals are forbidden!"},
    {"a process",
     "fluent boolean p;\nprocess tick() { [start] p := true; };\n[start] p := false;\n", true,
     nullptr, "Processes are not supported!"},
};

TEST_F(PddlPrinterTest, RefusalsAndWhatIsWrittenBeforeThem) {
  for (Refusal const& r : kRefusals) {
    SCOPED_TRACE(r.name);
    // Rows reuse names such as p and x, so each is read into an environment of its own.
    Environment own;
    std::istringstream in(r.anml);
    AnmlParser parser(own);
    auto problem = parser.parse(in);
    std::ostringstream os;
    // Stays as it is when nothing is thrown, and then fails the comparison of messages below.
    std::string message = "no failure";
    try {
      // Made inside the try, since a printer can refuse a problem on construction as well as while
      // it writes.
      PddlPrinter printer(problem, "dom", "prob");
      if (r.domain) {
        printer.print_domain(os);
      } else {
        printer.print_problem(os);
      }
    } catch (InternalError const& e) {
      message = e.what();
    }
    // The exception puts its own name in front of the message, so the table holds only the part
    // after it.
    EXPECT_EQ(message, std::string("InternalError: ") + r.message);
    if (r.written != nullptr) {
      EXPECT_EQ(os.str(), r.written);
    }
  }
}

// `inner` inside `depth` conjunctions.
std::string nested(std::string const& inner, int depth) {
  // For example, nested("(p)", 2) gives "(and (and (p)))". If inner holds several expressions,
  // they become members of the innermost conjunction.
  std::string text;
  for (int i = 0; i < depth; ++i) text += "(and ";
  text += inner;
  return text + std::string(static_cast<std::size_t>(depth), ')');
}

// A PDDL pair with one action of the given condition and the given goal.
std::string pair_with(std::string const& condition, std::string const& goal) {
  // The condition and the goal may use only p, which holds at first, and q, which the action
  // brings about at its end. The domain and the problem are returned as one text, ready for a
  // single parse.
  return "(define (domain d) (:requirements :durative-actions) (:predicates (p) (q))\n"
         "  (:durative-action a :parameters () :duration (= ?duration 1)\n"
         "    :condition " +
         condition +
         "\n    :effect (at end (q))))\n"
         "(define (problem pr) (:domain d) (:init (p)) (:goal " +
         goal + "))\n";
}

// The expected lines carry their full indentation. In goals the extra parenthesis after the last
// goal closes the "and" around them.
struct Nesting {
  const char* name;
  std::string condition;
  std::string goal;
  std::string conditions;  // the written action's condition lines
  std::string goals;       // the written goal lines
};

// Conjunctions nested in conjunctions, to any depth, are written as one; the
// writer takes them without recursion.
TEST_F(PddlPrinterTest, NestedConjunctionsAreWrittenAsOne) {
  const std::string deep_timed = nested("(at start (p)) (over all (p))", 10000);
  // Timed conditions are lifted out as separate entries, but a conjunction under a single "at
  // start" stays inside that entry as "(and(p))". The last row also shows the ordering: "at end"
  // moves ahead of "at start", and the goal p ahead of q, though both were read the other way
  // round.
  const std::vector<Nesting> cases = {
      {"three deep", "(and (and (and (at start (p)))))", "(q)", "            (at start (p))\n",
       "            (q))\n"},
      {"10000 deep around timed conditions", deep_timed, "(q)",
       "            (at start (p))\n            (over all (p))\n", "            (q))\n"},
      {"10000 deep under at start", "(at start " + nested("(p)", 10000) + ")", "(q)",
       "            (at start (and(p)))\n", "            (q))\n"},
      {"10000 deep in the goal", "(at start (p))", nested("(q) (p)", 10000),
       "            (at start (p))\n", "            (p)\n            (q))\n"},
      {"10000 deep beside others", "(and (at start (p)) " + nested("(at end (p))", 10000) + ")",
       "(and (q) " + nested("(p)", 10000) + ")",
       "            (at end (p))\n            (at start (p))\n",
       "            (p)\n            (q))\n"},
  };
  for (Nesting const& c : cases) {
    SCOPED_TRACE(c.name);
    Environment own;
    std::istringstream in(pair_with(c.condition, c.goal));
    in.unsetf(std::ios::skipws);
    PddlParser parser(own);
    auto problem = parser.parse(in);
    const std::string domain = domain_text(problem);
    // The heading and the closing line are part of the search, so a leftover conjunction or an
    // additional condition would break the match.
    const std::string conditions = "        :condition (and\n" + c.conditions + "        )\n";
    EXPECT_NE(domain.find(conditions), std::string::npos) << domain;
    const std::string goals = "        (and\n" + c.goals + "    )\n)\n";
    const std::string text = problem_text(problem);
    // Compares only the end of the text. The minimum keeps the subtraction from wrapping below
    // zero when the text is shorter than the expected end; then the whole text is compared and
    // reported.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), goals.size())), goals) << text;
  }
}

// An expression refused by the writer is quoted in part only, however large.
TEST_F(PddlPrinterTest, RefusedExpressionsAreQuotedInPart) {
  // The condition is thousands of characters long, so its quotation has to be cut and marked with
  // "...".
  std::string negations;
  for (int i = 0; i < 10000; ++i) negations += "(not ";
  negations += "(p)" + std::string(10000, ')');
  // Grows by five characters at a time and may therefore pass the limit, which is why it is cut to
  // length again in the table.
  std::string excerpt;  // the first kExcerptLength characters
  while (excerpt.size() < kExcerptLength) excerpt += "(not ";
  // A conjunction nested in the condition is read as part of it, so its
  // untimed member stands alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(and (p) (at start (q)))", "p"},
      {nested("(p) (at start (q))", 10000), "p"},
      {"(and " + negations + " (at start (q)))", excerpt.substr(0, kExcerptLength) + "..."},
  };
  for (auto const& c : cases) {
    Environment own;
    std::istringstream in(pair_with(c.first, "(q)"));
    in.unsetf(std::ios::skipws);
    PddlParser parser(own);
    auto problem = parser.parse(in);
    // Members of a condition need a time; the message names the one without it, not the
    // conjunction around it.
    EXPECT_EQ(error_of<InternalError>([&] { domain_text(problem); }),
              "InternalError: Found a forbidden expression' " + c.second + "'");
  }
}

// The time of the plan, read by a goal among many initial values or by an
// action, is refused when the printer is made.
TEST_F(PddlPrinterTest, ContinuousChangeIsRefusedOnConstruction) {
  auto level = mf.make_fluent("level", rational_type(), {}, {});
  auto lit = mf.make_fluent("lit", boolean(), {}, {});
  // The time is placed below a comparison, a negation and a conjunction, so looking only at the
  // top of the expression would miss it.
  Node* late = f.make_and(app(lit), f.make_not(f.make_lt(app(level), f.make_time_anchor())));
  ProblemParts parts;
  parts.fluents = {level, lit};
  // Initial values that do not read the time; the search must go past all hundred to reach the
  // goal added behind them.
  for (int i = 0; i < 100; ++i) {
    parts.expressions.push_back(at_start(f.make_assign(app(level), num(i))));
  }
  auto refusal = [&](ProblemParts const& p) {
    // No text is printed here, so the message can only come from making the problem or the
    // printer.
    return error_of<InternalError>([&] { PddlPrinter printer(p.make(mf), "dom", "prob"); });
  };
  // The same parts without the time are accepted, so the refusals below are due to the added
  // expression alone.
  EXPECT_NO_THROW(PddlPrinter(parts.make(mf), "dom", "prob"));
  // Changes a copy, so that the goal does not also appear in the problem that tests the action.
  ProblemParts in_goal = parts;
  in_goal.expressions.push_back(at_end(late));
  EXPECT_EQ(refusal(in_goal), "InternalError: Continuous change is not supported!");
  ProblemParts in_action = parts;
  // Here the time is read only by a condition of an action, with no goal present.
  in_action.actions = {mf.make_action("watch", {}, false, {}, {at_start(late)}, {})};
  EXPECT_EQ(refusal(in_action), "InternalError: Continuous change is not supported!");
}

TEST_F(PddlPrinterTest, ForbiddenKindsStopATextBeforeItsFirstLine) {
  auto room = mf.make_user_type("room");
  auto kitchen = mf.make_instance("kitchen", room);
  auto lit = mf.make_fluent("lit", boolean(), {}, {});
  // A scoped reference deep inside a condition.
  Node* deep = at_start(f.make_and(app(lit), f.make_not(f.make_scoping(ref(kitchen), app(lit)))));
  ProblemParts parts;
  parts.user_types = {room};
  parts.instances = {kitchen};
  parts.fluents = {lit};
  parts.actions = {mf.make_action("look", {}, false, {}, {deep}, {})};
  auto problem = parts.make(mf);
  // Making the printer succeeds; this kind of expression is refused only when the text that
  // contains it is asked for.
  PddlPrinter printer(problem, "dom", "prob");
  std::ostringstream os;
  EXPECT_EQ(error_of<InternalError>([&] { printer.print_domain(os); }),
            "InternalError: The problem contains an expression operator kind that is forbidden!");
  // The domain's expressions are checked before anything is written, unlike the refusals in
  // kRefusals that leave a partial text behind.
  EXPECT_EQ(os.str(), "");
  // Uses the printer and the empty stream of the failed attempt again: a refusal of one text does
  // not prevent the other.
  printer.print_problem(os);  // the problem's own expressions are fine
  // Searching backwards from position 0 can match only at the very beginning, so this asks whether
  // the text starts with the heading.
  EXPECT_EQ(os.str().rfind("(define (problem prob)", 0), 0u);

  // The same for a goal after many initial values, with the kinds that are
  // not nodes of the action's scoping.
  Node* bounds = f.make_closed_interval(num(1), num(2));
  for (Node* odd : {f.make_unresolved_symbol("nowhere", {}),
                    f.make_in_assign(f.make_duration_anchor(), bounds)}) {
    // Without the action the domain has no forbidden expression left, so the refusal must come
    // from the goal.
    parts.actions.clear();
    // Replaces the whole list, which also removes the goal added in the previous round.
    parts.expressions.assign(1, at_start(f.make_assign(app(lit), f.make_boolean_constant(true))));
    // The odd node lies under a negation inside a disjunction, so it is found only if the check
    // goes down into the operands.
    parts.expressions.push_back(at_end(f.make_or(app(lit), f.make_not(odd))));
    PddlPrinter goals(parts.make(mf), "dom", "prob");
    std::ostringstream text;
    EXPECT_EQ(error_of<InternalError>([&] { goals.print_problem(text); }),
              "InternalError: The problem contains an expression operator kind that is "
              "forbidden!");
    EXPECT_EQ(text.str(), "");
    // The reverse of the case above: the problem text is refused and the domain text of the same
    // printer is still written.
    goals.print_domain(text);
    EXPECT_EQ(text.str().rfind("(define (domain dom)", 0), 0u);
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
