/*
 * Checks a store of named, typed options: registering them with defaults, reading and replacing
 * values, refusing choices outside an allowed set, and filling the store from a command line. Most
 * tests share a fixture that registers options of five types and then act through setters or
 * through a parse. Access depends on both name and type, so a name used with the wrong type is
 * treated like an unknown one. Plain setters accept a value that is not allowed; get_choice,
 * get_choices and the parser are where it is refused. Failures are turned into text so that whole
 * messages can be compared, and one store accepts a single parse.
 */
#include "core/configuration.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace ridaz {
namespace {

// Runs the call and turns its outcome into a string. The specific type is caught first, and
// another standard exception gets a prefix, so an error of the wrong type cannot pass for the
// expected one even if its wording is the same.
std::string error_text(std::function<void()> const& f) {
  try {
    f();
  } catch (InvalidParameterError const& e) {
    return e.what();
  } catch (std::exception const& e) {
    return std::string("other error: ") + e.what();
  }
  return "no error";
}

// The same message is expected for a name that was never registered and for one registered with
// another type.
std::string undefined(std::string const& name) {
  return "InvalidParameterError: Undefined option " + name;
}

// argv for the parser, kept alive with its strings.
class CommandLine {
 public:
  // Not explicit, so a braced list can be passed straight to parse. The first string stands for
  // the program name, as in a real argv.
  CommandLine(std::initializer_list<std::string> args) : args_(args) {}
  // Leaves out the closing null pointer that argv() adds, following the convention of main.
  int argc() const { return static_cast<int>(args_.size()); }
  // Built on demand: copies of a line must not point into the original.
  char** argv() {
    // Without this a second call would append to the pointers of the first. The result stays valid
    // while this object lives and argv() is not called again.
    pointers_.clear();
    // Taking the address of the first character gives the writable char* that argv needs, and
    // std::string keeps a terminating zero after the text.
    for (auto& a : args_) pointers_.push_back(&a[0]);
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};

class ConfigurationTest : public ::testing::Test {
 protected:
  // One option of each value type, plus a string option with an empty allowed set. The letter is
  // the short name (-H, -w, -p), and 0 is passed for options without one. For the string and list
  // options the allowed values follow the default.
  ConfigurationTest() {
    config_.add_boolean_option("verbose", "Talk more", "generic", 0);
    config_.add_integer_option("smt-max-horizon", "Horizon bound", "solve", 100, 'H');
    config_.add_float_option("weight", "Heuristic weight", "solve", 1.0, 'w');
    config_.add_string_option("heuristic", "Heuristic", "solve", "hff", {"hff", "hadd", "hmax"}, 0);
    config_.add_string_option("free-text", "Any text", "generic", "", {}, 0);
    config_.add_vector_string_option("planners", "Planner list", "portfolio", {"ftp"},
                                     {"ftp", "zovezud", "iw"}, 'p');
  }

  // Takes the line by value, so the pointers are built into the strings of this copy, which lives
  // until the parse returns. The order in which argc() and argv() are evaluated does not matter,
  // because argc() counts the strings and not the pointers.
  int parse(CommandLine line) {
    return config_.parse_from_command_line(line.argc(), line.argv(), files_);
  }

  Configuration config_;
  std::vector<std::string> files_;
};

// Uses no fixture, so weight is unknown here. The two built-in options are also read with each
// other's type, which must fail like an unknown name.
TEST(Configuration, FreshStoreHoldsOnlyVersionAndFunction) {
  Configuration c;
  EXPECT_FALSE(c.get_boolean_value("version"));
  EXPECT_EQ(c.get_string_value("function"), "");
  EXPECT_EQ(error_text([&] { c.get_integer_value("weight"); }), undefined("weight"));
  EXPECT_EQ(error_text([&] { c.get_string_value("version"); }), undefined("version"));
  EXPECT_EQ(error_text([&] { c.get_boolean_value("function"); }), undefined("function"));
}

TEST_F(ConfigurationTest, DefaultsAreStored) {
  EXPECT_FALSE(config_.get_boolean_value("verbose"));
  EXPECT_EQ(config_.get_integer_value("smt-max-horizon"), 100);
  EXPECT_EQ(config_.get_float_value("weight"), 1.0);
  EXPECT_EQ(config_.get_string_value("heuristic"), "hff");
  EXPECT_EQ(config_.get_vector_string_value("planners"), std::vector<std::string>{"ftp"});
}

TEST_F(ConfigurationTest, SettersReplaceValues) {
  // The suffix makes the literal a long, which selects the integer setter rather than the one for
  // bool or double.
  config_.set_value("smt-max-horizon", 7L);
  EXPECT_EQ(config_.get_integer_value("smt-max-horizon"), 7);
  config_.set_value("verbose", true);
  EXPECT_TRUE(config_.get_boolean_value("verbose"));
  config_.set_value("weight", 0.25);
  EXPECT_EQ(config_.get_float_value("weight"), 0.25);
  config_.set_value("free-text", std::string("anything"));
  EXPECT_EQ(config_.get_string_value("free-text"), "anything");
  config_.set_value("planners", std::vector<std::string>{"iw", "zovezud"});
  EXPECT_EQ(config_.get_vector_string_value("planners"),
            (std::vector<std::string>{"iw", "zovezud"}));
}

// Storing and checking are separate steps: the value goes in as given, and a refusal comes when it
// is read as a choice.
TEST_F(ConfigurationTest, SettersDoNotCheckAllowedValues) {
  config_.set_value("heuristic", std::string("not-a-heuristic"));
  EXPECT_EQ(config_.get_string_value("heuristic"), "not-a-heuristic");
  config_.set_value("planners", std::vector<std::string>{"nope"});
  EXPECT_EQ(config_.get_vector_string_value("planners"), std::vector<std::string>{"nope"});
}

// A reader that acts on the value takes only the allowed ones (and the
// default), and names what is accepted; the value stays as set. Options
// without a set take any text.
TEST_F(ConfigurationTest, ChoicesRefuseValuesOutsideTheAllowedSet) {
  struct Case {
    const char* option;
    std::vector<std::string> value;  // one entry for a string option
    // Selects the accessor pair: get_choices with the list getter, or get_choice with the string
    // getter.
    bool list;
    const char* refused;  // empty: accepted
  };
  // The cases cover a near miss, a difference in letter case, and a bad word between two good
  // ones, where just the bad one is named. Accepted values are reported in sorted order, not as
  // registered: planners has ftp, zovezud, iw but the message says 'ftp', 'iw', 'zovezud'. An
  // empty list has nothing to refuse, and the empty function passes because it is the default.
  const std::vector<Case> cases = {
      {"heuristic", {"hfff"}, false,
       "InvalidParameterError: Option heuristic does not accept the value 'hfff'; accepted "
       "values: 'hadd', 'hff', 'hmax'"},
      {"heuristic", {"HFF"}, false,
       "InvalidParameterError: Option heuristic does not accept the value 'HFF'; accepted "
       "values: 'hadd', 'hff', 'hmax'"},
      {"planners", {"iw", "nope", "ftp"}, true,
       "InvalidParameterError: Option planners does not accept the value 'nope'; accepted "
       "values: 'ftp', 'iw', 'zovezud'"},
      {"function", {"plan"}, false,
       "InvalidParameterError: Option function does not accept the value 'plan'; accepted "
       "values: '', 'code-generate', 'convert-to', 'repl', 'solve', 'trace-to-plan', "
       "'transform', 'validate'"},
      {"heuristic", {"hmax"}, false, ""},
      {"planners", {}, true, ""},
      {"planners", {"zovezud", "iw"}, true, ""},
      {"function", {""}, false, ""},
      {"free-text", {"not-a-heuristic"}, false, ""},
  };
  for (const Case& c : cases) {
    // front() must not be called on an empty vector, and one of the cases is an empty list.
    SCOPED_TRACE(c.option + (c.value.empty() ? std::string() : " " + c.value.front()));
    const std::string refused = c.refused[0] == 0 ? "no error" : c.refused;
    if (c.list) {
      config_.set_value(c.option, c.value);
      EXPECT_EQ(error_text([&] { config_.get_choices(c.option); }), refused);
      // The plain getter still returns the value after a refusal, so reading a choice neither
      // resets nor corrects it.
      EXPECT_EQ(config_.get_vector_string_value(c.option), c.value);
    } else {
      config_.set_value(c.option, c.value.front());
      EXPECT_EQ(error_text([&] { config_.get_choice(c.option); }), refused);
      EXPECT_EQ(config_.get_string_value(c.option), c.value.front());
    }
  }
  // Values carry over between cases, and the last one set for heuristic is hmax.
  EXPECT_EQ(config_.get_choice("heuristic"), "hmax");
  EXPECT_EQ(error_text([&] { config_.get_choice("planners"); }), undefined("planners"));
  EXPECT_EQ(error_text([&] { config_.get_choices("heuristic"); }), undefined("heuristic"));
}

// A default outside the set (none chosen) is read without a refusal.
TEST_F(ConfigurationTest, TheDefaultStaysAcceptable) {
  // The default "" is not in the set, yet it is accepted on reading and listed in the refusal
  // below as ''.
  config_.add_string_option("target", "Target", "convert-to", "", {"pddl", "smv"}, 0);
  EXPECT_EQ(config_.get_choice("target"), "");
  config_.set_value("target", std::string("smv"));
  EXPECT_EQ(config_.get_choice("target"), "smv");
  config_.set_value("target", std::string("uml"));
  EXPECT_EQ(error_text([&] { config_.get_choice("target"); }),
            "InvalidParameterError: Option target does not accept the value 'uml'; accepted "
            "values: '', 'pddl', 'smv'");
}

TEST_F(ConfigurationTest, StringLiteralSetsTheStringOption) {
  // A literal is a char pointer, and C++ prefers the built-in conversion from pointer to bool over
  // building a std::string. Without an overload for char pointers this call would reach the
  // boolean setter; the next two checks show that verbose is not touched that way.
  config_.set_value("heuristic", "hadd");
  EXPECT_EQ(config_.get_string_value("heuristic"), "hadd");
  EXPECT_EQ(error_text([&] { config_.set_value("verbose", "x"); }), undefined("verbose"));
  EXPECT_FALSE(config_.get_boolean_value("verbose"));
  // The cast picks the char pointer overload. A null has to be reported there, since a std::string
  // cannot be built from it.
  EXPECT_EQ(error_text([&] { config_.set_value("heuristic", static_cast<char const*>(nullptr)); }),
            "InvalidParameterError: No text given for option heuristic");
}

TEST_F(ConfigurationTest, ReferencesSeeLaterWrites) {
  // These are references into the store and not copies, so the later writes must show through
  // them.
  std::string const& text = config_.get_string_value("heuristic");
  std::vector<std::string> const& list = config_.get_vector_string_value("planners");
  config_.set_value("heuristic", std::string("hmax"));
  config_.set_value("planners", std::vector<std::string>{"iw"});
  EXPECT_EQ(text, "hmax");
  EXPECT_EQ(list, std::vector<std::string>{"iw"});
  // Registering more options must not move the stored values.
  for (int i = 0; i < 200; ++i) {
    config_.add_string_option("extra-" + std::to_string(i), "", "generic", "", {}, 0);
  }
  // Equal addresses after 200 registrations mean the stored string stayed in place, which storage
  // that relocates its elements as it grows would not ensure.
  EXPECT_EQ(&text, &config_.get_string_value("heuristic"));
}

TEST_F(ConfigurationTest, WrongTypeOrUnknownNameIsUndefined) {
  // Every getter and setter against a name of each other type and an unknown one.
  std::vector<std::string> names = {"verbose",  "smt-max-horizon", "weight",
                                    "heuristic", "planners",       "unknown"};
  // Position matters: getter i, setter i and names[i] belong to the same type, and the loop below
  // relies on it. "unknown" is a sixth name with no partner, so it has to fail for every type.
  std::vector<std::function<void(std::string const&)>> getters = {
      [&](std::string const& n) { config_.get_boolean_value(n); },
      [&](std::string const& n) { config_.get_integer_value(n); },
      [&](std::string const& n) { config_.get_float_value(n); },
      [&](std::string const& n) { config_.get_string_value(n); },
      [&](std::string const& n) { config_.get_vector_string_value(n); },
  };
  std::vector<std::function<void(std::string const&)>> setters = {
      [&](std::string const& n) { config_.set_value(n, true); },
      [&](std::string const& n) { config_.set_value(n, 3L); },
      [&](std::string const& n) { config_.set_value(n, 3.5); },
      [&](std::string const& n) { config_.set_value(n, std::string("hadd")); },
      [&](std::string const& n) { config_.set_value(n, std::vector<std::string>{"iw"}); },
  };
  for (std::size_t type = 0; type < getters.size(); ++type) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(std::to_string(type) + " " + names[i]);
      // Of the 5 x 6 pairs, 5 match and 25 do not. A matching pair tries just the getter and skips
      // the setter, so the defaults checked after the loop are still in place.
      if (i == type) {
        EXPECT_EQ(error_text([&] { getters[type](names[i]); }), "no error");
        continue;
      }
      EXPECT_EQ(error_text([&] { getters[type](names[i]); }), undefined(names[i]));
      EXPECT_EQ(error_text([&] { setters[type](names[i]); }), undefined(names[i]));
    }
  }
  // Failed setters leave the store as it was.
  EXPECT_FALSE(config_.get_boolean_value("verbose"));
  EXPECT_EQ(config_.get_integer_value("smt-max-horizon"), 100);
  EXPECT_EQ(config_.get_float_value("weight"), 1.0);
  EXPECT_EQ(config_.get_string_value("heuristic"), "hff");
  EXPECT_EQ(config_.get_vector_string_value("planners"), std::vector<std::string>{"ftp"});
}

// Registering a name again throws, but by then the value has been replaced with the default of the
// new registration. A caller that catches the error therefore finds the earlier value gone.
TEST_F(ConfigurationTest, ReRegisteringResetsTheValueAndFails) {
  config_.set_value("verbose", true);
  config_.set_value("smt-max-horizon", 5L);
  std::string text = error_text([&] { config_.add_boolean_option("verbose", "h", "generic", 0); });
  // Searches for a part of the message, so the text around it is left open.
  EXPECT_NE(text.find(" is already added"), std::string::npos) << text;
  EXPECT_FALSE(config_.get_boolean_value("verbose"));
  text = error_text([&] { config_.add_integer_option("smt-max-horizon", "h", "solve", 3, 0); });
  EXPECT_NE(text.find(" is already added"), std::string::npos) << text;
  // 3 is the default of the second registration, neither the 5 that was set nor the original 100.
  EXPECT_EQ(config_.get_integer_value("smt-max-horizon"), 3);
}

TEST_F(ConfigurationTest, ParsesIntoTheStore) {
  // The first free word is the function, and the words after it are the input files. A return of 0
  // means the line was accepted.
  EXPECT_EQ(parse({"program", "--weight", "0.8", "solve", "a.anml", "b.anml"}), 0);
  // An exact comparison works if the parser converts the text to the same double as the literal,
  // the one nearest to 0.8.
  EXPECT_EQ(config_.get_float_value("weight"), 0.8);
  EXPECT_EQ(config_.get_string_value("function"), "solve");
  EXPECT_EQ(files_, (std::vector<std::string>{"a.anml", "b.anml"}));
}

TEST_F(ConfigurationTest, ParsesShortNamesFlagsAndLists) {
  // -v is the short name of the built-in version option, not of verbose, so both flags are given.
  // The list takes iw and zovezud and ends at --free-text, which takes the one string "x y"; that
  // leaves validate to be read as the function.
  EXPECT_EQ(parse({"program", "-H", "12", "-w", "2.5", "--verbose", "-v", "--heuristic", "hadd",
                   "-p", "iw", "zovezud", "--free-text", "x y", "validate"}),
            0);
  EXPECT_EQ(config_.get_integer_value("smt-max-horizon"), 12);
  EXPECT_EQ(config_.get_float_value("weight"), 2.5);
  EXPECT_TRUE(config_.get_boolean_value("verbose"));
  EXPECT_TRUE(config_.get_boolean_value("version"));
  EXPECT_EQ(config_.get_string_value("heuristic"), "hadd");
  EXPECT_EQ(config_.get_vector_string_value("planners"),
            (std::vector<std::string>{"iw", "zovezud"}));
  EXPECT_EQ(config_.get_string_value("free-text"), "x y");
  EXPECT_EQ(config_.get_string_value("function"), "validate");
  EXPECT_TRUE(files_.empty());
}

TEST_F(ConfigurationTest, HelpGoesToStandardOutput) {
  ::testing::internal::CaptureStdout();
  // The output is captured around this call alone and released before the checks, so that their
  // failure messages reach the console.
  int code = parse({"program", "--help"});
  std::string help = ::testing::internal::GetCapturedStdout();
  // Help also ends the run but has a code of its own: 1, different from success and from the parse
  // errors tested below.
  EXPECT_EQ(code, 1);
  EXPECT_NE(help.find("-H,--smt-max-horizon"), std::string::npos) << help;
  EXPECT_NE(help.find("Heuristic weight"), std::string::npos) << help;
  EXPECT_NE(help.find("solve options"), std::string::npos) << help;
  EXPECT_NE(help.find("portfolio options"), std::string::npos) << help;
  EXPECT_NE(help.find("Print version"), std::string::npos) << help;
  EXPECT_NE(help.find("Indicates the action to perform."), std::string::npos) << help;
  EXPECT_NE(help.find("The list of input files."), std::string::npos) << help;
  // The other groups appear under their names, while the generic options must not get such a
  // heading.
  EXPECT_EQ(help.find("generic options"), std::string::npos) << help;
}

TEST_F(ConfigurationTest, ParseErrorsReturnTheParsersExitCode) {
  // One line for each kind of mistake: an unknown option, a value outside the set, a bad word
  // after a good one in a list, text for a number, a missing value, and an unknown function.
  std::vector<CommandLine> bad = {
      {"program", "--no-such-option"},
      {"program", "--heuristic", "unknown"},
      {"program", "--planners", "ftp", "bogus"},
      {"program", "--weight", "heavy"},
      {"program", "--weight"},
      {"program", "fly"},
  };
  for (auto& line : bad) {
    // A new store for each line, because a store refuses a second parse and the lines after the
    // first would fail for that reason instead.
    Configuration config;
    config.add_float_option("weight", "", "solve", 1.0, 'w');
    config.add_string_option("heuristic", "", "solve", "hff", {"hff", "hadd"}, 0);
    config.add_vector_string_option("planners", "", "solve", {}, {"ftp", "iw"}, 0);
    std::vector<std::string> files;
    ::testing::internal::CaptureStderr();
    int code = config.parse_from_command_line(line.argc(), line.argv(), files);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string first = line.argv()[1];
    EXPECT_NE(code, 0) << first;
    // 1 is the code for help, so a caller can tell a request for help from a mistake.
    EXPECT_NE(code, 1) << first;
    EXPECT_FALSE(err.empty()) << first;
  }
}

TEST_F(ConfigurationTest, SecondParseIsRefused) {
  EXPECT_EQ(parse({"program", "solve", "a.anml"}), 0);
  std::vector<std::string> other;
  CommandLine line{"program", "solve", "b.anml"};
  std::string text = "no error";
  // Caught here and not through error_text, which would put its own prefix before the text of an
  // exception that is not an InvalidParameterError.
  try {
    config_.parse_from_command_line(line.argc(), line.argv(), other);
  } catch (std::exception const& e) {
    text = e.what();
  }
  // The refusal comes from registering the input files a second time on the same store, before the
  // new line is read.
  EXPECT_EQ(text, "input-files is already added");
  // Neither list changes: the new one stays empty, and the files of the first parse are kept.
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(files_, std::vector<std::string>{"a.anml"});
}

}  // namespace
}  // namespace ridaz
