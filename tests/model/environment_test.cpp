/*
 * These tests check what an Environment provides: a configuration of typed options, the factories
 * for types, model objects and expressions, and the back references that tie them together.
 * Options are exercised along three paths, namely defaults read from a fresh environment, values
 * stored through set_value, and values parsed from a command line. The raw getters return whatever
 * was stored, while the choice getters and the command line check names against a fixed set. The
 * remaining tests cover isolation between environments, objects that outlive their environment,
 * and the version text.
 */
#include "model/environment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "factory_support.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/user_type.hpp"
#include "model/version.hpp"

namespace ridaz {
namespace {

using testing_support::error_text;

// One enumerator for each typed getter that read() can call; the defaults test also uses the list
// to try an option under the types it does not have.
enum class Kind { BOOLEAN, INTEGER, FLOAT, STRING, LIST };

struct OptionDefault {
  const char* name;
  Kind kind;
  const char* value;  // the default as text; a list joined by ","
};

// Every option with its type and default, in registration order.
const OptionDefault kDefaults[] = {
    {"logging-level", Kind::INTEGER, "0"},
    {"debug", Kind::BOOLEAN, "false"},
    {"pddl", Kind::BOOLEAN, "false"},
    {"transformer", Kind::LIST, ""},
    {"showproblem", Kind::BOOLEAN, "false"},
    {"bounding-problem", Kind::STRING, ""},
    {"disable-prune-actions", Kind::BOOLEAN, "false"},
    {"output", Kind::STRING, ""},
    {"target", Kind::STRING, ""},
    {"output-domain", Kind::STRING, ""},
    {"output-problem", Kind::STRING, ""},
    {"output-model", Kind::STRING, ""},
    {"output-query", Kind::STRING, ""},
    {"input-format", Kind::STRING, ""},
    {"trace", Kind::STRING, ""},
    {"output-plan", Kind::STRING, ""},
    {"plan", Kind::STRING, ""},
    {"problem-free", Kind::BOOLEAN, "false"},
    {"output-planner", Kind::STRING, "./gplanner.cxx"},
    {"output-simulator", Kind::STRING, "./gsimulator.cxx"},
    {"algorithm", Kind::STRING, "ftp"},
    {"plan-epsilon", Kind::STRING, "0.01"},
    {"rational-precision", Kind::BOOLEAN, "false"},
    {"time-triggered", Kind::BOOLEAN, "false"},
    {"mission", Kind::BOOLEAN, "false"},
    {"smt-max-horizon", Kind::INTEGER, "100"},
    {"smt-optimal", Kind::BOOLEAN, "false"},
    {"smt-optimization-rounds", Kind::INTEGER, "0"},
    {"weight", Kind::FLOAT, "0.5"},
    {"zovezud-heuristic", Kind::STRING, "hmax"},
    {"zovezud-goals-serialization", Kind::BOOLEAN, "false"},
    {"ftp-heuristic", Kind::LIST, "hadd"},
    {"ftp-deordering", Kind::BOOLEAN, "false"},
    {"ftp-deordering-plan", Kind::BOOLEAN, "false"},
    {"weak-equality", Kind::BOOLEAN, "false"},
    {"simultaneity", Kind::BOOLEAN, "false"},
    {"ftp-diamond", Kind::INTEGER, "-1"},
    {"rlftp-model", Kind::STRING, ""},
    {"rlftp-gamma", Kind::FLOAT, "0.99"},
    {"rlftp-max-plan-size", Kind::INTEGER, "1200"},
    {"rlftp-disable-use-fluents-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-disable-use-actions-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-use-is-applicable-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-use-was-applied-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-use-will-be-applicable-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-disable-use-constants-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-disable-use-goals-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-disable-use-tn-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-use-heuristic-as-input", Kind::BOOLEAN, "false"},
    {"rlftp-use-makespan-as-input", Kind::BOOLEAN, "false"},
    {"subgoals-reward", Kind::INTEGER, "1"},
    {"disable-shell", Kind::BOOLEAN, "false"},
    {"iw-disable-tuple-computation-in-initial-states", Kind::BOOLEAN, "false"},
};

// The option's value under one type, as text.
std::string read(const Configuration& c, Kind kind, const std::string& name) {
  // The stream's default formatting decides how floats appear, so the table must spell them the
  // same way, as in "0.5" or "0.99".
  std::ostringstream text;
  switch (kind) {
    // Booleans are spelled out, because a stream would otherwise print 1 or 0.
    case Kind::BOOLEAN:
      text << (c.get_boolean_value(name) ? "true" : "false");
      break;
    case Kind::INTEGER:
      text << c.get_integer_value(name);
      break;
    case Kind::FLOAT:
      text << c.get_float_value(name);
      break;
    case Kind::STRING:
      text << c.get_string_value(name);
      break;
    case Kind::LIST: {
      // The separator is empty before the first item and a comma afterwards, so an empty list
      // reads as empty text and a single item has no comma.
      const char* separator = "";
      for (const std::string& item : c.get_vector_string_value(name)) {
        text << separator << item;
        separator = ",";
      }
      break;
    }
  }
  return text.str();
}

TEST(EnvironmentTest, AnswersEveryOptionWithItsDefaultUnderItsOwnTypeOnly) {
  // The count is fixed on purpose: adding or removing a row in the table must be matched by a
  // change here.
  ASSERT_EQ(sizeof(kDefaults) / sizeof(kDefaults[0]), 53u);
  Environment env;
  const Kind kinds[] = {Kind::BOOLEAN, Kind::INTEGER, Kind::FLOAT, Kind::STRING, Kind::LIST};
  for (const OptionDefault& option : kDefaults) {
    SCOPED_TRACE(option.name);
    EXPECT_EQ(read(env.configuration, option.kind, option.name), option.value);
    // An option answers to one getter only. Reading "debug" as an integer, for example, must raise
    // the undefined option error with its name instead of converting the value.
    for (Kind other : kinds) {
      if (other == option.kind) continue;
      EXPECT_EQ(error_text([&] { read(env.configuration, other, option.name); }),
                std::string("InvalidParameterError: Undefined option ") + option.name);
    }
  }
}

TEST(EnvironmentTest, OptionsCanBeChangedAndStayPerEnvironment) {
  Environment a;
  Environment b;
  // The name is not an accepted algorithm, yet storing it and reading it back as a plain string
  // both succeed, since neither step checks it. The values are passed as std::string and long so
  // that they arrive with the type they are read under.
  a.configuration.set_value("algorithm", std::string("not-an-algorithm"));
  a.configuration.set_value("smt-max-horizon", 7L);
  EXPECT_EQ(a.configuration.get_string_value("algorithm"), "not-an-algorithm");
  EXPECT_EQ(a.configuration.get_integer_value("smt-max-horizon"), 7);
  // The second environment must still answer with its defaults, which shows that option values are
  // not held in shared static storage.
  EXPECT_EQ(b.configuration.get_string_value("algorithm"), "ftp");
  EXPECT_EQ(b.configuration.get_integer_value("smt-max-horizon"), 100);
}

// Every option whose values are a fixed set of names is read as each of
// them and refused, when read as a choice, with any other, naming the value
// and the accepted ones; setting it takes any name.
TEST(EnvironmentTest, OptionsOfFixedNamesRefuseOtherNamesWhenRead) {
  // `list` selects the access path: list options are stored as vectors and read with get_choices,
  // the others as one string read with get_choice. The order of `accepted` matters, because the
  // expected error message lists the names in that order.
  struct Case {
    const char* name;
    bool list;
    std::vector<std::string> accepted;
  };
  const std::vector<Case> cases = {
      {"transformer",
       true,
       {"action-grounder", "bounder", "constant-promoter", "contains-compiler",
        "empty-conditions-compiler", "flattener", "forall-compiler", "free-var-params-compiler",
        "full-grounder", "intermediate-effects-compiler", "partial-order-compiler",
        "set-compiler", "temporal-uncertainty-compiler", "usertype-fluents-compiler"}},
      {"target", false, {"", "ltl", "pddl", "smv", "uppaal"}},
      {"input-format", false, {"", "smv", "uppaal"}},
      {"algorithm", false, {"ctp", "ftp", "iw", "rlftp", "smt", "smt-incr", "zovezud"}},
      {"zovezud-heuristic", false, {"blind", "hadd", "hff", "hlandmarks", "hmax"}},
      {"ftp-heuristic",
       true,
       {"blind", "hadd", "hff", "hlandmarks", "hmax", "hsize", "rldistance", "rlvalue"}},
      {"function",
       false,
       {"", "code-generate", "convert-to", "repl", "solve", "trace-to-plan", "transform",
        "validate"}},
  };
  Environment env;
  Configuration& c = env.configuration;
  for (const Case& option : cases) {
    SCOPED_TRACE(option.name);
    std::string listed;
    for (const std::string& value : option.accepted) {
      // This builds the tail of the error message while the values are tried. The first name gets
      // a leading space and later ones a comma, giving " '', 'smv', 'uppaal'" for "input-format".
      // An empty name still adds its quotes, so the text is no longer empty on the next round.
      listed += (listed.empty() ? " '" : ", '") + value + "'";
      if (option.list) {
        c.set_value(option.name, std::vector<std::string>{value});
        // The result holds just the value set in this round, so set_value replaces the earlier
        // list rather than adding to it.
        EXPECT_EQ(c.get_choices(option.name), std::vector<std::string>{value});
      } else {
        c.set_value(option.name, value);
        EXPECT_EQ(c.get_choice(option.name), value);
      }
    }
    const std::string expected = std::string("InvalidParameterError: Option ") + option.name +
                                 " does not accept the value 'hadd2'; accepted values:" + listed;
    if (option.list) {
      // A valid name comes first, so the list is refused because of its second item, and the
      // message must name that item and not the valid one. "hadd2" appears in none of the accepted
      // sets, though it begins with a name that some of them contain.
      const std::vector<std::string> misspelt{option.accepted.back(), "hadd2"};
      c.set_value(option.name, misspelt);
      // The plain getter still returns the misspelt list unchanged; the check belongs to
      // get_choices.
      EXPECT_EQ(c.get_vector_string_value(option.name), misspelt);
      EXPECT_EQ(error_text([&] { c.get_choices(option.name); }), expected);
    } else {
      c.set_value(option.name, std::string("hadd2"));
      EXPECT_EQ(c.get_string_value(option.name), "hadd2");
      EXPECT_EQ(error_text([&] { c.get_choice(option.name); }), expected);
    }
  }
}

// The short forms, groups and allowed values live on the command-line
// declaration, so they are observed through a parse.
std::vector<char*> argv_of(std::vector<std::string>& args) {
  // The pointers refer to the characters inside `args`, so that vector must outlive the result and
  // must not be changed while it is in use. The closing null follows the convention for argv and
  // is not counted in the argument count the callers pass.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return argv;
}

TEST(EnvironmentTest, ShortFormsReachTheirOptions) {
  Environment env;
  // -D and -x are switches without a value, the other short forms take the next argument, and one
  // long form is mixed in. The two positional arguments go to different places: "solve" becomes
  // the "function" option and "in.anml" ends up in `files`.
  std::vector<std::string> args = {"ridaz", "-l",    "3",      "-D", "-w", "0.8",           "-a",
                                   "iw",    "-e",    "0.5",    "-j", "2",  "--rlftp-gamma", "0.5",
                                   "-x",    "solve", "in.anml"};
  std::vector<char*> argv = argv_of(args);
  std::vector<std::string> files;
  // Zero means the parse succeeded. The assertion stops the test otherwise, since the values
  // checked below would say nothing.
  ASSERT_EQ(
      env.configuration.parse_from_command_line(static_cast<int>(args.size()), argv.data(), files),
      0);
  const Configuration& c = env.configuration;
  EXPECT_EQ(c.get_integer_value("logging-level"), 3);
  EXPECT_TRUE(c.get_boolean_value("debug"));
  EXPECT_DOUBLE_EQ(c.get_float_value("weight"), 0.8);
  EXPECT_EQ(c.get_string_value("algorithm"), "iw");
  // The epsilon is a string option, so it is compared as the text typed and not as a number.
  EXPECT_EQ(c.get_string_value("plan-epsilon"), "0.5");
  EXPECT_EQ(c.get_integer_value("ftp-diamond"), 2);
  EXPECT_DOUBLE_EQ(c.get_float_value("rlftp-gamma"), 0.5);
  EXPECT_TRUE(c.get_boolean_value("disable-shell"));
  EXPECT_EQ(c.get_string_value("function"), "solve");
  EXPECT_EQ(files, std::vector<std::string>{"in.anml"});
}

TEST(EnvironmentTest, AllowedValuesBindTheCommandLine) {
  Environment env;
  // "astar" is not an accepted algorithm. Unlike set_value, which takes any name, the command line
  // refuses it during the parse.
  std::vector<std::string> args = {"ridaz", "-a", "astar", "solve"};
  std::vector<char*> argv = argv_of(args);
  std::vector<std::string> files;
  // Both streams are captured to keep the parser's messages out of the test output. The captures
  // have to be ended below, but their text is dropped because only the status matters here.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_NE(
      env.configuration.parse_from_command_line(static_cast<int>(args.size()), argv.data(), files),
      0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
}

TEST(EnvironmentTest, HelpListsGroupsAndHelpTexts) {
  Environment env;
  std::vector<std::string> args = {"ridaz", "--help"};
  std::vector<char*> argv = argv_of(args);
  std::vector<std::string> files;
  testing::internal::CaptureStdout();
  // Asking for help returns 1, so a caller can tell it from a successful parse, which returns 0.
  EXPECT_EQ(
      env.configuration.parse_from_command_line(static_cast<int>(args.size()), argv.data(), files),
      1);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("solve options"), std::string::npos);
  EXPECT_NE(help.find("convert-to options"), std::string::npos);
  EXPECT_NE(help.find("--iw-disable-tuple-computation-in-initial-states"), std::string::npos);
  EXPECT_NE(help.find("Disables the tuple computation in the initial states."), std::string::npos);
  // This text must stay out of the help, while the other two group headings have to be present.
  EXPECT_EQ(help.find("generic options"), std::string::npos);
}

TEST(EnvironmentTest, TwoEnvironmentsShareNothing) {
  Environment a;
  Environment b;
  EXPECT_NE(a.model_factory, b.model_factory);
  // Nodes are unique within one factory, so equal constants have different addresses exactly
  // because the factories are separate. The same holds for the boolean types below.
  EXPECT_NE(a.expression_factory.make_boolean_constant(true),
            b.expression_factory.make_boolean_constant(true));
  EXPECT_NE(a.model_factory->make_boolean_type(), b.model_factory->make_boolean_type());
}

TEST(EnvironmentTest, MembersReachTheirEnvironment) {
  Environment env;
  // The addresses must be those of this very object, as the members keep references to it; an
  // environment that was copied or moved would break this.
  EXPECT_EQ(&env.model_factory->env, &env);
  EXPECT_EQ(&env.expression_factory.env, &env);
  EXPECT_EQ(&env.type_checker.env, &env);
  EXPECT_EQ(env.warning_manager.count(), 0u);
  // The factory can hand out a shared pointer to itself, and it has to refer to the same object
  // the environment holds.
  EXPECT_EQ(env.model_factory->get_shared_ptr(), env.model_factory);
}

TEST(EnvironmentTest, ModelObjectsMayOutliveTheirEnvironment) {
  auto env = std::make_unique<Environment>();
  std::shared_ptr<model::UserTypeImpl> robot = env->model_factory->make_user_type("Robot");
  std::shared_ptr<model::FluentImpl> at = env->model_factory->make_fluent("at", robot, {}, {});
  // A weak pointer observes the factory without keeping it alive, so the check after the reset can
  // tell whether anything else still owned it.
  std::weak_ptr<model::ModelFactory> factory = env->model_factory;
  env.reset();
  // The factory is gone although both model objects are still held, so neither of them owns it.
  EXPECT_TRUE(factory.expired());
  // Still readable; releasing them later must not reach the dead factory.
  EXPECT_EQ(at->name(), "at");
  // The fluent still points to the same type object. The cast brings the robot pointer to the base
  // type so that the addresses can be compared.
  EXPECT_EQ(at->type().get(), static_cast<model::TypeBase*>(robot.get()));
  // The fluent goes first while the type is still held here, and then the type itself, so each
  // destructor runs after the factory has died.
  at.reset();
  robot.reset();
}

TEST(VersionTest, IsOneStaticText) {
  const char* first = ridaz_version_string();
  EXPECT_STREQ(first, "Ridaz v0.0.1");
  // Comparing const char pointers with EXPECT_EQ compares addresses, so repeated calls must return
  // the same storage and not merely equal text.
  EXPECT_EQ(ridaz_version_string(), first);
}

}  // namespace
}  // namespace ridaz
