// Every ANML fixture of the suite reads back from its own problem text as
// the same problem: the text of the problem read back is the text it was
// read from, and the two problems plan alike (metrics, which the text
// leaves out, aside).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "parsers/anml_parser.hpp"
#include "parsers/anml_problem_support.hpp"
#include "plans/plan.hpp"

namespace ridaz {
namespace test {
namespace {

// The fixtures of every test directory, in path order.
std::vector<std::filesystem::path> anml_fixtures() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(RIDAZ_TEST_DATA_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".anml") {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(AnmlRoundTripTest, EveryFixtureReadsBackFromItsText) {
  std::vector<std::string> refused;
  const std::vector<std::filesystem::path> fixtures = anml_fixtures();
  ASSERT_GE(fixtures.size(), 19u);
  for (const auto& path : fixtures) {
    const std::string name = std::filesystem::relative(path, RIDAZ_TEST_DATA_DIR).string();
    SCOPED_TRACE(name);
    // One environment per reading: the user types of a problem stay
    // registered in its environment, and a second reading would declare
    // their members again.
    Environment first_env;
    std::shared_ptr<model::ProblemInstanceImpl> first;
    try {
      std::ifstream in(path);
      first = AnmlParser(first_env).parse(in);
    } catch (const RidazError&) {
      refused.push_back(name);
      continue;
    }
    const std::string text = text_of(first);

    Environment second_env;
    std::istringstream in(text);
    std::shared_ptr<model::ProblemInstanceImpl> second;
    try {
      second = AnmlParser(second_env).parse(in);
    } catch (const RidazError& e) {
      ADD_FAILURE() << e.what() << "\nreading back:\n" << text;
      continue;
    }
    EXPECT_EQ(text_of(second), text);
    // Metrics are not part of the problem text: read back, a problem has
    // none, and the two can differ in what the planner accepts.
    if (first->metrics().empty()) {
      EXPECT_EQ(planned(second_env, second), planned(first_env, first));
    } else {
      EXPECT_TRUE(second->metrics().empty());
    }
  }
  // Only the fixture written to be refused is.
  EXPECT_EQ(refused, std::vector<std::string>{"api/broken.anml"});
}

// The text a reading prints is its normal form: read back and printed, it
// is the same text. Statements that are equal while still unread (the same
// names) but mean different things in different bodies must not trade
// places when the bodies come in another order.
TEST(AnmlRoundTripTest, TheFirstPrintIsANormalForm) {
  struct Case {
    std::string name;
    std::string text;
  };
  std::vector<Case> cases = {
      {"a quantified body before an action with the same statement",
       "type Room; instance Room k; fluent boolean clean(Room r);\n"
       "action b(Room r) { duration := 2; [start] not clean(r); [end] clean(r) := true; };\n"
       "action a() { duration := 3; forall (Room r) { [end] clean(r) := true; }; };\n"
       "[start] clean(k) := false; goal [end] clean(k);\n"},
      {"two actions sharing statements in other orders",
       "type Room; instance Room k, l; fluent boolean clean(Room r); fluent boolean busy;\n"
       "action d(Room r) { duration := 1; [start] not busy; [end] clean(r) := true;\n"
       "  [start] not clean(r); };\n"
       "action c(Room r) { duration := 2; [start] not clean(r); [end] clean(r) := true;\n"
       "  [all] not busy; };\n"
       "[start] busy := false; [start] clean(k) := false; [start] clean(l) := false;\n"
       "goal { [end] clean(l); [end] clean(k); };\n"},
      {"goals and blocks at the problem level",
       "fluent boolean p; fluent boolean q; fluent boolean r;\n"
       "action go() { duration := 1; [end] { q := true; p := true; }; };\n"
       "goal { [end] r; [end] q; };\n[start] { r := true; q := false; p := false; };\n"
       "goal [end] p;\n"},
  };
  const std::filesystem::path data(RIDAZ_TEST_DATA_DIR);
  for (const char* file : {"parsers/anml/types.anml", "planners/patrol.anml",
                           "planners/depot.anml", "compilers/delivery.anml", "api/rooms.anml",
                           "encoders/lamp.anml"}) {
    std::ifstream in(data / file);
    std::stringstream text;
    text << in.rdbuf();
    cases.push_back({file, text.str()});
  }
  for (const auto& entry : std::filesystem::directory_iterator(data / ".." / ".." / "examples")) {
    if (entry.path().extension() != ".anml") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    cases.push_back({entry.path().filename().string(), text.str()});
  }
  ASSERT_GE(cases.size(), 10u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    Environment first_env;
    std::istringstream written(c.text);
    const std::string printed = text_of(AnmlParser(first_env).parse(written));
    Environment second_env;
    std::istringstream again(printed);
    EXPECT_EQ(text_of(AnmlParser(second_env).parse(again)), printed);
  }
}

}  // namespace
}  // namespace test
}  // namespace ridaz
