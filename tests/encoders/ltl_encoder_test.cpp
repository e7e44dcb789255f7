/*
 * Checks the SMV models that LtlEncoder writes for ANML problems, against golden files for whole
 * models and against literal strings for single formulas. The LtlTest fixture parses the text,
 * builds an encoder over the resulting problem and prints the model; its smv helper makes a new
 * encoder on each call, so tests that need one encoder across calls construct it themselves.
 * Further tests cover repeatability, refusals and the state of the caller's problem after
 * encoding. Expected texts are exact, so a change in naming, spacing or conjunct order shows up
 * here.
 */
#include "encoders/ltl_encoder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compilers/compiler_fixture.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/ltl_fixture.hpp"
#include "model/types/builtin_types.hpp"

namespace ridaz {
namespace testing {
namespace {

std::string ltl_text(Node* n) {
  std::ostringstream os;
  os << print_ltl_expression{n};
  return os.str();
}

// One fixture per family of constructs: actions with conditions, effects and
// a duration; sequences of actions; initial and timed assignments; interval
// conditions and intermediate effects; goals at points and over intervals;
// numeric and object fluents, constants and grounding; reserved names.
TEST_F(LtlTest, FixturesEncodeAsTheirGoldenModels) {
  // Each name stands for a pair in the data directory, the .anml input and the .smv model expected
  // from it. The comparison covers the whole text, line ends included, because the files are read
  // in binary mode.
  for (const char* name :
       {"light", "door", "sunrise", "intervals", "goals", "numbers", "reserved"}) {
    EXPECT_EQ(smv(fixture(name)), read_text(encoders_data(std::string(name) + ".smv"))) << name;
  }
}

TEST_F(LtlTest, OneProblemGivesOneTextEveryTime) {
  auto problem = fixture("numbers");
  const std::string first = smv(problem);
  EXPECT_EQ(smv(problem), first);
  ltl::LtlEncoder encoder(env, problem);
  std::ostringstream twice;
  // Printing twice from one encoder must give the model of a fresh encoder both times, so printing
  // may not leave behind state that alters a later run.
  encoder.print_smv_planning_model(twice);
  encoder.print_smv_planning_model(twice);
  EXPECT_EQ(twice.str(), first + first);
  // The formulas are interned: encoding again builds the same nodes.
  EXPECT_EQ(encoder.encode_domain(), encoder.encode_domain());
  EXPECT_EQ(encoder.encode_problem(), encoder.encode_problem());
}

TEST_F(LtlTest, DeclarationsFollowTheVariablesTypes) {
  const std::string one = smv(parse("fluent boolean on;\n[start] on := false;\ngoal [end] on;\n"));
  // The clock t__ and end_of_time__ are declared ahead of the fluents, and the formula opens with
  // a negation.
  const std::string head =
      "MODULE main\nVAR\n  t__ : real;\n  end_of_time__ : real;\n  on : boolean;\nLTLSPEC\n!(";
  EXPECT_EQ(one.substr(0, head.size()), head);
  const std::string text = smv(fixture("numbers"));
  // The leading line break and indent tie each match to a whole declaration line; without them a
  // name could match inside a longer one, as go_0 does within start_go_0__.
  for (const char* line : {"\n  at : integer;\n", "\n  energy : integer;\n", "\n  speed : real;\n",
                           "\n  distance : real;\n", "\n  go_0 : boolean;\n",
                           "\n  start_go_0__ : real;\n", "\n  duration_go_0__ : real;\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.back(), '\n');
  // Together these two checks ask for exactly one line break after the closing semicolon.
  EXPECT_EQ(text.substr(text.size() - 2), ";\n");
}

TEST_F(LtlTest, ParticularConjuncts) {
  // A start assignment becomes a plain equality on the first state. A timed one gives two
  // conjuncts: level := 3 at 7 requires end_of_time__ > 7 and a state where t__ = 7 and level = 3
  // hold together.
  ltl::LtlEncoder sunrise(env, fixture("sunrise"));
  // A problem without actions: only fluent terms among the frozen values
  // and the changes, and only problem-level causes.
  EXPECT_EQ(ltl_text(sunrise.encode_tils()),
            "((level = 0) & (end_of_time__ > 7) & (F ((t__ = 7) & (level = 3))) & (light = FALSE) "
            "& (end_of_time__ > 5) & (F ((t__ = 5) & (light = TRUE))))");
  // An implication to FALSE forbids the change outright: no cause is listed for either fluent with
  // this argument, so both must equal their next value in every state.
  EXPECT_EQ(ltl_text(sunrise.encode_frame_condition(true)),
            "((G (!(level = next(level)) -> FALSE)) & (G (!(light = next(light)) -> FALSE)))");
  // The goal at the end is tested in the state from which the next step reaches end_of_time__. An
  // end at time 0 has no such earlier state, so the last clause tests light in that state itself.
  EXPECT_EQ(ltl_text(sunrise.encode_goals()),
            "((end_of_time__ >= end_of_time__) & (G (((t__ < end_of_time__) & (X (t__ >= "
            "end_of_time__))) -> light)) & (G (((t__ = end_of_time__) & (t__ = 0)) -> light)))");
  EXPECT_EQ(ltl_text(sunrise.encode_problem()),
            "(" + ltl_text(sunrise.encode_tils()) + " & " + ltl_text(sunrise.encode_goals()) + ")");

  // Three causes of change give three exclusions.
  ltl::LtlEncoder three(env, parse(R"(
    fluent boolean p;
    action a() { duration := 1; [end] p := true; };
    action b() { duration := 1; [start] p := false; };
    [start] p := false;
    goal [end] p;
  )"));
  // An action's cause is a step of its run into the effect's time.
  const std::string step_a = "((X a) | (a & !(t__ = (start_a__ + duration_a__))))";
  const std::string step_b = "((X b) | (b & !(t__ = (start_b__ + duration_b__))))";
  // The causes are the initial assignment at time 0, the effect at the end of a (start plus
  // duration) and the effect at the start of b. Each speaks of the next state, since the change
  // shows up there.
  const std::string c1 = "(X (t__ = f'0/1))";
  const std::string c2 = "(" + step_a + " & (X (t__ = (start_a__ + duration_a__))))";
  const std::string c3 = "(" + step_b + " & (X (t__ = start_b__)))";
  // A change of p needs at least one cause, and no two may coincide. With 3 causes there are 3 * 2
  // / 2 = 3 pairs to exclude, so exactly one cause explains each change.
  EXPECT_EQ(ltl_text(three.encode_frame_condition(false)),
            "(G (!(p = next(p)) -> ((" + c1 + " | " + c2 + " | " + c3 + ") & !(" + c1 + " & " +
                c2 + ") & !(" + c1 + " & " + c3 + ") & !(" + c2 + " & " + c3 + "))))");
}

// An assignment at a time that folds to the start gives a value of the
// first state, as one at the bare start does.
TEST_F(LtlTest, InitialValuesAtEverySpellingOfTheStart) {
  auto const tils = [&](std::string const& start) {
    return ltl_text(ltl::LtlEncoder(env, parse("fluent boolean h;\n[" + start + "] h := true;\n"))
                        .encode_tils());
  };
  EXPECT_EQ(tils("start"), "(h = TRUE)");
  // None of these may yield the timed form with its F and end_of_time__ conjuncts. The last
  // spelling counts as the start because integer division of 1 by 2 gives 0.
  for (char const* start : {"0", "0.0", "2 - 2", "start + 0", "start - 0", "start + 0.0",
                            "start + 2 - 2", "start + 1/2"}) {
    EXPECT_EQ(tils(start), "(h = TRUE)") << start;
  }
}

TEST_F(LtlTest, EmptyProblemStillGivesAWellFormedModel) {
  // With no actions, fluents or goals the clock rules remain: t__ starts at 0, grows strictly
  // until end_of_time__ and then stands still. Empty parts print as TRUE, so the conjunctions stay
  // well formed. Since the specification is the negated formula, a counterexample to it is a run
  // that satisfies the formula.
  const std::string text = smv(parse(""));
  EXPECT_EQ(text,
            "MODULE main\nVAR\n  t__ : real;\n  end_of_time__ : real;\nLTLSPEC\n"
            "!(((t__ = 0) & (G (end_of_time__ = next(end_of_time__))) & (end_of_time__ > 0) & "
            "(G ((t__ < end_of_time__) -> (t__ < next(t__)))) & (G ((t__ >= end_of_time__) -> "
            "(t__ = next(t__)))) & (G ((X (t__ < end_of_time__)) -> FALSE))) & (TRUE & TRUE) & "
            "TRUE);\n");
}

TEST_F(LtlTest, RefusalsOfTheConstructor) {
  // This problem also holds a process, yet the error names continuous change, so that refusal
  // takes precedence over the one for processes.
  EXPECT_EQ(error_of<InternalError>([&] {
              smv(
                  parse("fluent float e;\n"
                        "action a() { duration := 2; [all] e :-= #t; };\n"
                        "process drain() { [all] e :-= 1; };\n"));
            }),
            "InternalError: Continuous change is not supported!");
  EXPECT_EQ(error_of<InternalError>(
                [&] { smv(parse("fluent boolean p;\nprocess idle() { [start] p; };\n")); }),
            "InternalError: Processes are not supported!");
  model::ModelFactory& mf = *env.model_factory;
  auto text_type = std::make_shared<model::StringTypeBase>();
  auto name = mf.make_fluent("name", text_type, {}, {});
  auto problem = mf.make_problem_instance({}, {name}, {}, {}, {}, {}, {}, {});
  EXPECT_EQ(error_of<LtlEncoderError>([&] { smv(problem); }),
            "LtlEncoderError: Fluent type not supported");
}

// The declarations are written before the formula is built, so a refusal of
// the formula leaves them on the stream.
TEST_F(LtlTest, RefusalsOfTheFormulaComeAfterTheDeclarations) {
  struct Case {
    std::string anml;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"fluent boolean p;\naction a() { duration := 3; [all] contains p; };\n",
       "LtlEncoderError: 'contains' is not supported."},
      {"fluent boolean p;\nfluent boolean q;\ngoal p or q;\n",
       "LtlEncoderError: The problem-level condition '(p or q)' has no time qualifier"},
      {"fluent integer e;\naction a() { duration := 2; [end] e :+= 1; };\n",
       "InternalError: The SMV encoding cannot translate (e :+= 1)"},
      {"fluent boolean p;\n[start] p := false;\ngoal [0, duration] p;\n",
       "LtlEncoderError: 'duration' has no meaning in a problem-level expression"},
  };
  for (const Case& c : cases) {
    // The encoder is built outside error_of, so a refusal by the constructor would escape and fail
    // the test. Catching RidazError lets one loop take both LtlEncoderError and InternalError.
    ltl::LtlEncoder encoder(env, parse(c.anml));
    std::ostringstream os;
    EXPECT_EQ(error_of<RidazError>([&] { encoder.print_smv_planning_model(os); }), c.error)
        << c.anml;
    // The expected tail has 9 characters, two line breaks around the 7 letters of LTLSPEC. Nothing
    // of the formula may follow it, not even the opening negation.
    EXPECT_EQ(os.str().substr(os.str().size() - 9), "\nLTLSPEC\n") << c.anml;
  }
}

TEST_F(LtlTest, TheCallersProblemIsLeftAsItWas) {
  auto problem = fixture("numbers");
  std::ostringstream before;
  before << problem;
  smv(problem);
  std::ostringstream after;
  after << problem;
  EXPECT_EQ(after.str(), before.str());
  // The model declares the grounded go_0, but the caller's problem must still hold the action
  // under its own name.
  EXPECT_EQ(problem->actions.count("go"), 1u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
