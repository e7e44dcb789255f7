// Problems read from ANML and PDDL files, written back as ANML and PDDL, and
// the problem's ANML and PDDL texts.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& name) { return std::ifstream(name).is_open(); }

class ParsingTest : public ScratchDirTest {
 protected:
  // The ANML text of a problem dumped and read back. The reading takes an
  // environment of its own: the user types of the first reading are still
  // alive in this one, and a second reading would declare their members again.
  std::string reread(ridaz_problem problem) {
    const std::string out = path("out.anml");
    EXPECT_EQ(ridaz_dump_anml(problem, out.c_str()), 0) << slot();
    ridaz_env other = ridaz_env_new();
    ridaz_problem again = ridaz_parse_anml(other, out.c_str());
    EXPECT_FALSE(ridaz_problem_is_error(again)) << slot();
    std::string text = take(ridaz_problem_get_anml(again));
    ridaz_problem_destroy(again);
    ridaz_env_destroy(other);
    return text;
  }
};

TEST_F(ParsingTest, AnmlFixturesSurviveADumpAndARead) {
  for (const char* name : {"rooms.anml", "depot.anml", "locked.anml"}) {
    SCOPED_TRACE(name);
    ridaz_problem problem = parse(name);
    ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
    const std::string text = take(ridaz_problem_get_anml(problem));
    EXPECT_NE(text.find("action move("), std::string::npos) << text;
    EXPECT_EQ(reread(problem), text);
    // The text ends with a line end, and the file is the text and one more.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(read_file(path("out.anml")), text + "\n");
  }
  EXPECT_EQ(slot(), "<empty>");
}

// The text of a file read into a new environment.

// A type the caller made, with a member, and released the one problem that
// held: a reading that declares the type again updates it in place while
// the caller still holds it, and declares it afresh once nothing does.
TEST_F(ParsingTest, AReadingUpdatesInPlaceATypeTheCallerHolds) {
  const std::string declared = path("type.anml");
  std::ofstream(declared) << "type T with { fluent boolean b; };\n";
  const std::string both = path("new.anml");
  std::ofstream(both) << "type T with { fluent boolean b; fluent boolean c; };\n";
  const std::string held_text = text_alone(both);
  const std::string afresh_text = text_alone(declared);
  ASSERT_NE(held_text, afresh_text);

  for (bool caller_holds : {true, false}) {
    SCOPED_TRACE(caller_holds ? "the caller holds T" : "nothing holds T");
    ridaz_env e = ridaz_env_new();
    ridaz_type t = callers_t(e);
    ridaz_problem_destroy(
        ridaz_problem_new(e, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &t, 1, nullptr, 0));
    if (!caller_holds) ridaz_type_destroy(t);

    ridaz_problem read = ridaz_parse_anml(e, declared.c_str());
    ASSERT_FALSE(ridaz_problem_is_error(read)) << slot();
    EXPECT_EQ(take(ridaz_problem_get_anml(read)), caller_holds ? held_text : afresh_text);
    ridaz_problem_destroy(read);
    if (caller_holds) {
      // The caller's own type holds both, in a problem made of it too.
      ridaz_problem made =
          ridaz_problem_new(e, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &t, 1, nullptr, 0);
      EXPECT_EQ(take(ridaz_problem_get_anml(made)), held_text);
      ridaz_problem_destroy(made);
      ridaz_type_destroy(t);
    }
    ridaz_env_destroy(e);
  }
  EXPECT_EQ(slot(), "<empty>");
}

// A file read again while the caller holds one of its types and no problem
// does: the same declaration is the type as it is, and the text reads as in
// a new environment.
TEST_F(ParsingTest, AFileReadsAgainWhileTheCallerHoldsItsType) {
  const std::string file = data_file("stages.anml");
  const std::string alone = text_alone(file);
  ridaz_env e = ridaz_env_new();
  ridaz_problem first = ridaz_parse_anml(e, file.c_str());
  ASSERT_FALSE(ridaz_problem_is_error(first)) << slot();
  ridaz_instance_iter instances = ridaz_problem_get_instances(first);
  ridaz_instance instance = ridaz_instance_iter_next(instances);
  ASSERT_FALSE(ridaz_instance_is_error(instance)) << slot();
  ridaz_type type = ridaz_instance_get_type(instance);
  ridaz_instance_destroy(instance);
  ridaz_instance_iter_destroy(instances);
  ridaz_problem_destroy(first);

  ridaz_problem again = ridaz_parse_anml(e, file.c_str());
  ASSERT_FALSE(ridaz_problem_is_error(again)) << slot();
  EXPECT_EQ(take(ridaz_problem_get_anml(again)), alone);
  ridaz_problem_destroy(again);
  ridaz_type_destroy(type);
  ridaz_env_destroy(e);
}

TEST_F(ParsingTest, PddlFixtureReadsAndDumpsAsAnml) {
  ridaz_problem problem = keep(ridaz_parse_pddl(env, data_file("hall-domain.pddl").c_str(),
                                                data_file("hall-problem.pddl").c_str()));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  const std::string text = take(ridaz_problem_get_anml(problem));
  EXPECT_NE(text.find("walk"), std::string::npos) << text;
  EXPECT_NE(text.find("open_door"), std::string::npos) << text;
  EXPECT_EQ(reread(problem), text);
}

// A file a reader cannot read: the ANML and plan readers store their text
// alone in the slot, the PDDL reader its stream's InvalidParameterError,
// with its line end.
TEST_F(ParsingTest, FilesThatCannotBeReadByEachReader) {
  ridaz_problem rooms = parse("rooms.anml");
  const std::string missing = path("missing");
  const std::string domain = data_file("hall-domain.pddl");
  auto anml = [&](const std::string& name) {
    return ridaz_problem_is_error(keep(ridaz_parse_anml(env, name.c_str()))) == 1;
  };
  auto plan = [&](const std::string& name) {
    return ridaz_ttplan_is_error(keep(ridaz_parse_ttplan(rooms, name.c_str()))) == 1;
  };
  auto pddl = [&](const std::string& domain_file, const std::string& problem_file) {
    return ridaz_problem_is_error(
               keep(ridaz_parse_pddl(env, domain_file.c_str(), problem_file.c_str()))) == 1;
  };
  struct Case {
    const char* reader;
    std::function<bool()> fails;
    std::string text;
  } const cases[] = {
      {"ANML, missing", [&] { return anml(missing); },
       "File '" + missing + "' does not exist!"},
      {"ANML, a directory", [&] { return anml(dir); },
       "File '" + dir + "' is a directory, not a file!"},
      {"plan, missing", [&] { return plan(missing); },
       "File '" + missing + "' does not exist!"},
      {"plan, a directory", [&] { return plan(dir); },
       "File '" + dir + "' is a directory, not a file!"},
      {"PDDL, problem missing", [&] { return pddl(domain, missing); },
       "InvalidParameterError: Input file '" + missing + "' does not exist!\n"},
      {"PDDL, domain missing", [&] { return pddl(missing, domain); },
       "InvalidParameterError: Input file '" + missing + "' does not exist!\n"},
      {"PDDL, problem a directory", [&] { return pddl(domain, dir); },
       "InvalidParameterError: Input file '" + dir + "' is a directory, not a file!\n"},
      {"PDDL, domain a directory", [&] { return pddl(dir, domain); },
       "InvalidParameterError: Input file '" + dir + "' is a directory, not a file!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    ridaz_reset_error_message();
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(slot(), c.text);
  }
}

// Conditional effects are not read: a `when` effect is left unresolved,
// and the requirement flag that announces them is not known.
TEST_F(ParsingTest, PddlConditionalEffectsAreRefused) {
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(path(name)) << content;
    return path(name);
  };
  const std::string domain =
      "(define (domain d)\n"
      "  (:requirements :durative-actions)\n"
      "  (:predicates (p) (q))\n"
      "  (:durative-action a\n"
      "    :parameters ()\n"
      "    :duration (= ?duration 1)\n"
      "    :condition (at start (p))\n"
      "    :effect (at end (when (p) (q)))))\n";
  const std::string problem =
      write("problem.pddl", "(define (problem pr) (:domain d)\n  (:init (p))\n  (:goal (q)))\n");
  EXPECT_TRUE(ridaz_problem_is_error(
      keep(ridaz_parse_pddl(env, write("when.pddl", domain).c_str(), problem.c_str()))));
  EXPECT_EQ(slot(), "InternalError: Not implemented 'unresolved_symbol': unresolved<when>(p, q)");
  std::string flagged = domain;
  flagged.replace(flagged.find(":durative-actions"), 17, ":durative-actions :conditional-effects");
  EXPECT_TRUE(ridaz_problem_is_error(
      keep(ridaz_parse_pddl(env, write("flagged.pddl", flagged).c_str(), problem.c_str()))));
  EXPECT_EQ(slot(), "ParserError: syntax error at line 2");
}

TEST_F(ParsingTest, NullNamesAndBadEnvironments) {
  const std::string missing = path("missing.anml");
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_parse_anml(env, nullptr)));
  EXPECT_EQ(slot(), null_text("filename"));
  // The environment is converted before the file is looked for.
  ridaz_env no_env{nullptr};
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_parse_anml(no_env, missing.c_str())));
  EXPECT_EQ(slot(), kDeref);

  const std::string domain = data_file("hall-domain.pddl");
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_parse_pddl(env, domain.c_str(), nullptr)));
  EXPECT_EQ(slot(), null_text("problem_filename"));
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_parse_pddl(no_env, domain.c_str(), domain.c_str())));
  EXPECT_EQ(slot(), kDeref);
}

TEST_F(ParsingTest, SyntaxErrorsNameTheirLine) {
  EXPECT_TRUE(ridaz_problem_is_error(ridaz_parse_anml(env, data_file("broken.anml").c_str())));
  EXPECT_EQ(slot().rfind("ParserError: ", 0), 0u) << slot();
  EXPECT_NE(slot().find(" at line 3"), std::string::npos) << slot();
}

TEST_F(ParsingTest, DumpsThatCannotWriteAreRefused) {
  ridaz_problem problem = parse("rooms.anml");
  ridaz_problem no_problem{nullptr};
  const std::string nowhere = path("no/such/dir.anml");
  // The file is checked before the problem.
  for (ridaz_problem p : {problem, no_problem}) {
    ridaz_reset_error_message();
    EXPECT_EQ(ridaz_dump_anml(p, nowhere.c_str()), -1);
    EXPECT_EQ(slot(), "Unable to open file '" + nowhere + "' for writing!");
  }
  EXPECT_EQ(ridaz_dump_anml(problem, nullptr), -1);
  EXPECT_EQ(slot(), null_text("filename"));
  // A write that fails once the file is open is no success.
  if (std::ofstream("/dev/full").is_open()) {
    EXPECT_EQ(ridaz_dump_anml(problem, "/dev/full"), -1);
    EXPECT_EQ(slot(), "Unable to write file '/dev/full'!");
  }
}

TEST_F(ParsingTest, ARefusedDumpLeavesTheFileAsItWas) {
  const std::string kept = path("kept.anml");
  std::ofstream(kept) << "old text\n";
  ridaz_problem no_problem{nullptr};
  EXPECT_EQ(ridaz_dump_anml(no_problem, kept.c_str()), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(read_file(kept), "old text\n");
  // Nor does it leave a new file behind.
  const std::string fresh = path("new.anml");
  EXPECT_EQ(ridaz_dump_anml(no_problem, fresh.c_str()), -1);
  EXPECT_FALSE(exists(fresh));
  // A successful dump replaces the old text.
  ridaz_problem problem = parse("locked.anml");
  ridaz_reset_error_message();
  EXPECT_EQ(ridaz_dump_anml(problem, kept.c_str()), 0);
  EXPECT_EQ(read_file(kept), take(ridaz_problem_get_anml(problem)) + "\n");
  EXPECT_EQ(slot(), "<empty>");
  EXPECT_EQ(ridaz_problem_get_anml(no_problem), nullptr);
  EXPECT_EQ(slot(), kDeref);
}

// A file the process may write but not read was there all the same: a
// refused dump leaves it. Root reads any file, so the check runs as an
// unprivileged user then, in a child process.
TEST_F(ParsingTest, ARefusedDumpKeepsAFileItCannotRead) {
  const std::string kept = path("kept.anml");
  std::ofstream(kept) << "old text\n";
  ASSERT_EQ(chmod(kept.c_str(), 0200), 0);
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  if (root) {
    ASSERT_EQ(chown(dir.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(kept.c_str(), nobody, nobody), 0);
  }
  EXPECT_EXIT(
      {
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) std::_Exit(2);
        if (std::ifstream(kept).is_open()) std::_Exit(3);  // readable after all
        const int result = ridaz_dump_anml(ridaz_problem{nullptr}, kept.c_str());
        std::_Exit(result == -1 && access(kept.c_str(), F_OK) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(kept), "old text\n");
}

TEST_F(ParsingTest, PddlTextsAreFramedAndDumpedWithoutTheFrame) {
  ridaz_problem problem = keep(ridaz_parse_pddl(env, data_file("hall-domain.pddl").c_str(),
                                                data_file("hall-problem.pddl").c_str()));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  const std::string text = take(ridaz_problem_get_pddl(problem));
  ASSERT_EQ(text.rfind("Domain:\n(define (domain pddldomain)\n", 0), 0u) << text;
  const std::size_t middle = text.find("\nProblem:\n");
  ASSERT_NE(middle, std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  const std::string domain = text.substr(8, middle - 8);
  const std::string problem_text = text.substr(middle + 10, text.size() - middle - 11);
  EXPECT_EQ(problem_text.rfind("(define (problem pddlproblem)\n    (:domain pddldomain)\n", 0),
            0u);
  // The action's name as the problem holds it, which its plans name.
  EXPECT_NE(domain.find("(:durative-action action_walk\n"), std::string::npos);

  EXPECT_EQ(ridaz_dump_pddl(problem, path("domain.pddl").c_str(), path("problem.pddl").c_str()),
            0)
      << slot();
  EXPECT_EQ(read_file(path("domain.pddl")), domain);
  EXPECT_EQ(read_file(path("problem.pddl")), problem_text);
  EXPECT_EQ(slot(), "<empty>");
}

// A condition is written however deep it nests, as deep as the reader reads.
TEST_F(ParsingTest, PddlTextOfAConditionTwoHundredThousandNegationsDeep) {
  const std::size_t depth = 200000;
  std::string condition;
  condition.reserve(6 * depth + 3);
  for (std::size_t i = 0; i < depth; ++i) condition += "(not ";
  condition += "(p)" + std::string(depth, ')');
  std::ofstream(path("domain.pddl"))
      << "(define (domain deep) (:predicates (p) (q))\n"
         "(:durative-action a :parameters () :duration (= ?duration 1)\n"
         ":condition (and (at start "
      << condition << ")) :effect (and (at end (q)))))\n";
  std::ofstream(path("problem.pddl")) << "(define (problem x) (:init (p)) (:goal (and (q))))\n";
  ridaz_problem problem =
      keep(ridaz_parse_pddl(env, path("domain.pddl").c_str(), path("problem.pddl").c_str()));
  ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
  const std::string text = take(ridaz_problem_get_pddl(problem));
  EXPECT_NE(text.find("\n            (at start " + condition + ")\n"), std::string::npos);
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(ParsingTest, RefusedPddlDumpsLeaveTheFilesAsTheyWere) {
  // A fluent whose values are rooms has no PDDL 2.1 form here.
  ridaz_problem rooms = parse("rooms.anml");
  EXPECT_EQ(ridaz_problem_get_pddl(rooms), nullptr);
  const std::string refusal =
      "InternalError: The type of a fluent has to be boolean or rational only!";
  EXPECT_EQ(slot(), refusal);
  const std::string kept = path("domain.pddl");
  const std::string fresh = path("problem.pddl");
  std::ofstream(kept) << "old text\n";
  EXPECT_EQ(ridaz_dump_pddl(rooms, kept.c_str(), fresh.c_str()), -1);
  EXPECT_EQ(slot(), refusal);
  EXPECT_EQ(read_file(kept), "old text\n");
  EXPECT_FALSE(exists(fresh));

  // The files are checked in order, before the problem.
  const std::string nowhere = path("no/such/file.pddl");
  ridaz_problem no_problem{nullptr};
  EXPECT_EQ(ridaz_dump_pddl(no_problem, nowhere.c_str(), fresh.c_str()), -1);
  EXPECT_EQ(slot(), "Unable to open file '" + nowhere + "' for writing!");
  EXPECT_EQ(ridaz_dump_pddl(no_problem, kept.c_str(), nowhere.c_str()), -1);
  EXPECT_EQ(slot(), "Unable to open file '" + nowhere + "' for writing!");
  EXPECT_EQ(ridaz_dump_pddl(no_problem, kept.c_str(), fresh.c_str()), -1);
  EXPECT_EQ(slot(), kDeref);
  EXPECT_EQ(read_file(kept), "old text\n");
  EXPECT_FALSE(exists(fresh));
  EXPECT_EQ(ridaz_problem_get_pddl(no_problem), nullptr);
  EXPECT_EQ(slot(), kDeref);

  ridaz_problem hall = keep(ridaz_parse_pddl(env, data_file("hall-domain.pddl").c_str(),
                                             data_file("hall-problem.pddl").c_str()));
  if (std::ofstream("/dev/full").is_open()) {
    EXPECT_EQ(ridaz_dump_pddl(hall, kept.c_str(), "/dev/full"), -1);
    EXPECT_EQ(slot(), "Unable to write file '/dev/full'!");
  }
}

}  // namespace
}  // namespace ridaz_api_test
