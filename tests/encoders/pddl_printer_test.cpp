#include <memory>
#include <sstream>
#include <string>

#include "encoders/encoder_fixture.hpp"
#include "encoders/pddl_printer.hpp"
#include "model/problem_printer.hpp"
#include "parsers/pddl_parser.hpp"

namespace ridaz {
namespace testing {
namespace {

class PddlPrinterTest : public EncoderTest {
 protected:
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

// Written, read back by the PDDL front end and written again: the same
// texts, but for the prefixes the front end gives the names it reads.
TEST_F(PddlPrinterTest, TextsReadBackAreWrittenTheSame) {
  auto reparse = [&](Environment& into, std::shared_ptr<ProblemInstanceImpl> const& p) {
    std::istringstream in(domain_text(p) + problem_text(p));
    in.unsetf(std::ios::skipws);
    PddlParser parser(into);
    return parser.parse(in);
  };
  auto unprefixed = [](std::string text) {
    for (std::string prefix : {"action_", "_param_"}) {
      for (auto at = text.find(prefix + prefix); at != std::string::npos;
           at = text.find(prefix + prefix, at)) {
        text.erase(at, prefix.size());
      }
    }
    return text;
  };
  Environment once;
  Environment twice;
  auto first = reparse(once, read_fixture("delivery.anml"));
  auto second = reparse(twice, first);
  EXPECT_EQ(problem_text(second), problem_text(first));
  EXPECT_EQ(unprefixed(domain_text(second)), domain_text(first));
  EXPECT_NE(domain_text(first).find("(:durative-action action_load"), std::string::npos);
}

TEST_F(PddlPrinterTest, SectionsThatAreEmptyOrAbsent) {
  auto problem = parse_anml(
      "fluent float level;\n"
      "action idle() { [start] level >= 0; };\n"
      "action twice() { duration := 1; duration := 2; };\n"
      "[start] level := 1;\n");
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
  EXPECT_EQ(problem_text(problem),
            "(define (problem prob)\n"
            "    (:domain dom)\n"
            "\n"
            "    (:init\n"
            "        (= (level) 1)\n"
            "    )\n"
            ")\n");
  auto only_false = parse_anml("fluent boolean p;\n[0] p := false;\n");
  EXPECT_EQ(problem_text(only_false),
            "(define (problem prob)\n    (:domain dom)\n\n    (:init\n    )\n)\n");
}

TEST_F(PddlPrinterTest, IntermediateTimePointsAreCompiledAway) {
  auto problem = parse_anml(
      "fluent boolean p;\nfluent boolean q;\n"
      "action slow() { duration := 4; [start + 1] p := true; [end] q := true; };\n"
      "[start] p := false;\n[start] q := false;\ngoal [end] q;\n");
  const std::string text = domain_text(problem);
  EXPECT_EQ(text.find("start + 1"), std::string::npos);
  EXPECT_EQ(text.find("(at (+"), std::string::npos);
  EXPECT_NE(text.find("(:durative-action "), std::string::npos);
}

struct Refusal {
  const char* name;
  const char* anml;
  bool domain;          // the domain text fails, else the problem text
  const char* written;  // what the failing text has written by then
  const char* message;
};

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
    Environment own;
    std::istringstream in(r.anml);
    AnmlParser parser(own);
    auto problem = parser.parse(in);
    std::ostringstream os;
    std::string message = "no failure";
    try {
      PddlPrinter printer(problem, "dom", "prob");
      if (r.domain) {
        printer.print_domain(os);
      } else {
        printer.print_problem(os);
      }
    } catch (InternalError const& e) {
      message = e.what();
    }
    EXPECT_EQ(message, std::string("InternalError: ") + r.message);
    if (r.written != nullptr) {
      EXPECT_EQ(os.str(), r.written);
    }
  }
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
  PddlPrinter printer(problem, "dom", "prob");
  std::ostringstream os;
  EXPECT_EQ(error_of<InternalError>([&] { printer.print_domain(os); }),
            "InternalError: The problem contains an expression operator kind that is forbidden!");
  EXPECT_EQ(os.str(), "");
  printer.print_problem(os);  // the problem's own expressions are fine
  EXPECT_EQ(os.str().rfind("(define (problem prob)", 0), 0u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
