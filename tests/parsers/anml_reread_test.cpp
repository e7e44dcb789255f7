// A text read twice in one environment, with the first problem kept or
// released: user types are one object per name in an environment, and a
// type stays alive as long as anything of the environment names it, so the
// second reading meets the first one's types with their members.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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

std::shared_ptr<model::ProblemInstanceImpl> read(Environment& env, const std::string& text) {
  std::istringstream in(text);
  return AnmlParser(env).parse(in);
}

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AnmlRereadTest, ATextReadsAgainInTheSameEnvironment) {
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a type without members", "type T;\nfluent boolean b;\ninstance T t1;\n"},
      {"a type with a fluent", "type T with { fluent boolean b; };\n"},
      {"an instance of a type with a fluent",
       "type T with { fluent boolean b; };\ninstance T t1;\n[start] t1.b := false;\n"
       "goal [end] t1.b;\n"},
      {"a type with an action, a constant and parameters",
       "type T with {\n  fluent boolean b;\n  constant integer c;\n"
       "  action a(T x, integer [0, 3] n) { duration := 1; [start] c > 0; [end] b := true;\n"
       "    [end] x.b := true; };\n};\n"
       "instance T t1;\nt1.c := 3;\n[start] t1.b := false;\ngoal [end] t1.b;\n"},
      {"planners/patrol.anml", fixture("planners/patrol.anml")},
      {"parsers/anml/types.anml", fixture("parsers/anml/types.anml")},
  };
  for (const auto& c : cases) {
    for (bool keep_first : {true, false}) {
      SCOPED_TRACE(c.name + (keep_first ? ", first kept" : ", first released"));
      Environment env;
      auto first = read(env, c.text);
      const std::string text = text_of(first);
      const std::string plan = planned(env, first);
      if (!keep_first) first.reset();
      std::shared_ptr<model::ProblemInstanceImpl> second;
      try {
        second = read(env, c.text);
      } catch (const RidazError& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      EXPECT_EQ(text_of(second), text);
      EXPECT_EQ(planned(env, second), plan);
      if (first) {
        EXPECT_EQ(text_of(first), text);
      }
    }
  }
}

// A live type declared again with other members is another type under the
// same name: refused, and the live type is left as it was.
TEST(AnmlRereadTest, ALiveTypeDeclaredOtherwiseIsRefused) {
  const std::string base =
      "type T with { fluent boolean b; constant integer c;\n"
      "  action a() { duration := 1; [end] b := true; }; };\n"
      "instance T t1;\nt1.c := 3;\n";
  struct Case {
    std::string text;
    std::string error;
  } const cases[] = {
      {"type T with { fluent boolean b; constant integer c;\n"
       "  action a() { duration := 1; [end] b := false; }; };\ninstance T t1;\nt1.c := 3;\n",
       "RedefinitionError: Type 'T' is declared again with other members than the live type "
       "of that name"},
      {"type T with { fluent integer b; constant integer c;\n"
       "  action a() { duration := 1; [end] b := 1; }; };\ninstance T t1;\nt1.c := 3;\n",
       "RedefinitionError: Type 'T' is declared again with other members than the live type "
       "of that name"},
      {"type T with { fluent boolean b; };\n",
       "RedefinitionError: Type 'T' is declared again with other members than the live type "
       "of that name"},
      {"type T with { fluent boolean b; constant integer c;\n"
       "  action a() { duration := 1; [end] b := true; }; };\ninstance T t1;\nt1.c := 4;\n",
       "RedefinitionError: Constant 'c' of the live type 'T' is given other values than it "
       "holds"},
  };
  // A type whose actions name the problem's own declarations depends on
  // the reading that made it; a later reading cannot share it.
  for (bool keep_first : {true, false}) {
    Environment env;
    const std::string depot = fixture("planners/depot.anml");
    auto first = read(env, depot);
    if (!keep_first) first.reset();
    try {
      read(env, depot);
      ADD_FAILURE() << "accepted";
    } catch (const RidazError& e) {
      EXPECT_EQ(std::string(e.what()),
                "RedefinitionError: Type 'Robot' is still alive from an earlier reading in this "
                "environment, and its actions name what that reading declared outside it: it "
                "cannot be declared again here");
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Environment env;
    auto first = read(env, base);
    const std::string before = text_of(first);
    try {
      read(env, c.text);
      ADD_FAILURE() << "accepted";
    } catch (const RidazError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(text_of(first), before);
    EXPECT_EQ(text_of(read(env, base)), before);
  }
}

}  // namespace
}  // namespace test
}  // namespace ridaz
