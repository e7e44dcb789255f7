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
#include "model/types/user_type.hpp"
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

// A text read again where a problem of an earlier reading of it lives, or
// lived: that reading made some of its statements already (those that name
// no parameter of this one), and still they print in the order a new
// environment prints them in.
TEST(AnmlRereadTest, ATextReadAgainPrintsAsInANewEnvironment) {
  const std::vector<std::string> names = {
      "../../examples/house.anml", "planners/rooms.anml",      "planners/patrol.anml",
      "planners/sweep.anml",       "parsers/anml/actions.anml", "parsers/anml/goals.anml",
      "parsers/anml/types.anml",
  };
  for (const auto& name : names) {
    const std::string written = fixture(name);
    ASSERT_FALSE(written.empty()) << name;
    Environment fresh;
    const std::string text = text_of(read(fresh, written));
    for (bool keep_first : {true, false}) {
      SCOPED_TRACE(name + (keep_first ? ", first kept" : ", first released"));
      Environment env;
      auto first = read(env, written);
      if (!keep_first) first.reset();
      EXPECT_EQ(text_of(read(env, written)), text);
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
       "RedefinitionError: Type 'T' is declared again with other bases or members than the "
       "live type of that name"},
      {"type T with { fluent integer b; constant integer c;\n"
       "  action a() { duration := 1; [end] b := 1; }; };\ninstance T t1;\nt1.c := 3;\n",
       "RedefinitionError: Type 'T' is declared again with other bases or members than the "
       "live type of that name"},
      {"type T with { fluent boolean b; };\n",
       "RedefinitionError: Type 'T' is declared again with other bases or members than the "
       "live type of that name"},
      {"type T with { fluent boolean b; constant integer c;\n"
       "  action a() { duration := 1; [end] b := true; }; };\ninstance T t1;\nt1.c := 4;\n",
       "RedefinitionError: Constant 'c' of the live type 'T' is given other values than it "
       "holds"},
  };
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

// A type that an earlier reading declared with members, read again with the
// problem of that reading kept or released. While a live problem holds the
// type, its members are that problem's: a declaration that cannot share
// them is refused and the live problem plans as before. Once no problem
// holds it, the type is reachable only through its name, and the new
// reading declares it afresh, as a new environment would.
TEST(AnmlRereadTest, ATypeNoProblemHoldsIsDeclaredAfresh) {
  const std::string in_use =
      "RedefinitionError: Type 'Robot' is still in use by another problem of this environment, "
      "whose declarations its actions name: it cannot be declared again until that problem is "
      "released";
  struct Case {
    std::string name;
    std::string first;
    std::string second;  // empty: the first text again
    std::string kept;    // the refusal while the first problem lives; empty: read
  };
  const std::vector<Case> cases = {
      {"a type with a fluent", "type T with { fluent boolean b; };\n", "", ""},
      {"planners/depot.anml", fixture("planners/depot.anml"), "", in_use},
      {"nested types without members",
       "type T with { type N; type M < N; };\ninstance T t1;\nfluent T pick;\n"
       "[start] pick := t1;\n",
       "", ""},
      {"a nested type with a fluent",
       "type T with { type N with { fluent boolean b; }; };\ninstance T t1;\n", "", ""},
      {"actions reading a problem fluent and constant",
       "type Robot with {\n  fluent boolean done;\n"
       "  action work() { duration := 2; [start] power; [start] k > 1; [end] done := true; };\n"
       "};\nfluent boolean power;\nconstant integer k := 2;\ninstance Robot r1;\n"
       "[start] power := true;\n[start] r1.done := false;\ngoal [end] r1.done;\n",
       "", in_use},
      {"an action reading a problem instance",
       "type Place;\ninstance Place home;\n"
       "type Robot with {\n  fluent Place at;\n"
       "  action back() { duration := 1; [end] at := home; };\n};\n"
       "instance Place yard;\ninstance Robot r1;\n"
       "[start] r1.at := yard;\ngoal [end] r1.at == home;\n",
       "", in_use},
      {"a type declared with other members",
       "type T with { fluent boolean b; };\ninstance T t1;\n[start] t1.b := true;\n",
       "type T with { fluent integer b; };\ninstance T t1;\n[start] t1.b := 3;\n",
       "RedefinitionError: Type 'T' is declared again with other bases or members than the "
       "live type of that name"},
      {"a type declared with other bases", "type B;\ntype C;\ntype A < B;\ninstance A a1;\n",
       "type B;\ntype C;\ntype A < C;\ninstance A a1;\n",
       "RedefinitionError: Type 'A' is declared again with other bases or members than the "
       "live type of that name"},
      {"a type without members declared with one",
       "type T;\ninstance T t1;\nfluent boolean b;\n[start] b := true;\n",
       "type T with { fluent boolean b; };\ninstance T t1;\n[start] t1.b := true;\n",
       "RedefinitionError: Type 'T' is declared again with other bases or members than the "
       "live type of that name"},
  };
  for (const auto& c : cases) {
    const std::string& second_text = c.second.empty() ? c.first : c.second;
    // What a new environment makes of the second text.
    Environment fresh;
    auto alone = read(fresh, second_text);
    const std::string text = text_of(alone);
    const std::string plan = planned(fresh, alone);
    for (bool keep_first : {true, false}) {
      SCOPED_TRACE(c.name + (keep_first ? ", first kept" : ", first released"));
      Environment env;
      auto first = read(env, c.first);
      const std::string first_text = text_of(first);
      const std::string first_plan = planned(env, first);
      if (!keep_first) first.reset();
      const std::string expected = keep_first ? c.kept : "";
      try {
        auto second = read(env, second_text);
        EXPECT_EQ("", expected) << "read";
        EXPECT_EQ(text_of(second), text);
        EXPECT_EQ(planned(env, second), plan);
      } catch (const RidazError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
      }
      if (first) {
        EXPECT_EQ(text_of(first), first_text);
        EXPECT_EQ(planned(env, first), first_plan);
      }
    }
  }
}

// A type of an earlier reading that no problem holds any more but something
// else does (here the test, as a caller's handle would): a declaration
// updates it in place. The same declaration is the type as it is, another
// one adds its members beside the type's own, whose actions stay as they
// were resolved, and resolves its own; one of members the type holds adds
// nothing; a member of a name the type holds otherwise is refused, and the
// type is left as it was.
TEST(AnmlRereadTest, ATypeSomethingElseHoldsIsUpdatedInPlace) {
  const std::string declaration =
      "type T with {\n  fluent boolean b;\n"
      "  action a(T x) { duration := 1; [start] not x.b; [end] x.b := true; };\n};\n";
  const std::string first_text =
      declaration + "instance T t1;\n[start] t1.b := false;\ngoal [end] t1.b;\n";
  const std::string with_c =
      "type T with {\n  fluent boolean b;\n  fluent boolean c;\n"
      "  action a(T x) { duration := 1; [start] not x.b; [end] x.b := true; };\n};\n"
      "instance T t1;\n[start] t1.b := false;\n[start] t1.c := true;\ngoal [end] t1.b;\n";
  struct Case {
    std::string name;
    std::string second;
    std::string alone;  // what the type then holds, read in a new environment
    std::string error;
  };
  const std::string with_d =
      "type T with {\n  fluent boolean b;\n  fluent boolean c;\n"
      "  action a(T x) { duration := 1; [start] not x.b; [end] x.b := true; };\n"
      "  action d(T x) { duration := 2; [start] x.c; [end] x.b := true; };\n};\n"
      "instance T t1;\n[start] t1.b := false;\n[start] t1.c := true;\ngoal [end] t1.b;\n";
  const std::vector<Case> cases = {
      {"the same declaration", first_text, first_text, ""},
      {"members it holds",
       "type T with { fluent boolean b; };\n" + first_text.substr(declaration.size()), first_text,
       ""},
      {"an action, resolved as the type's own",
       "type T with {\n  fluent boolean c;\n"
       "  action d(T x) { duration := 2; [start] x.c; [end] x.b := true; };\n};\n"
       "instance T t1;\n[start] t1.b := false;\n[start] t1.c := true;\ngoal [end] t1.b;\n",
       with_d, ""},
      {"another member",
       "type T with { fluent boolean c; };\ninstance T t1;\n[start] t1.b := false;\n"
       "[start] t1.c := true;\ngoal [end] t1.b;\n",
       with_c, ""},
      {"a member of a name it holds", "type T with { fluent integer b; };\n", "",
       "RedefinitionError: Type 'T' is still held outside this environment's problems (by a "
       "handle, a plan or a planner), so a declaration adds its members to it in place, and "
       "this one cannot: Name 'b' already defined in this scope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env;
    auto first = read(env, first_text);
    const std::string first_print = text_of(first);
    const std::shared_ptr<model::UserTypeImpl> held = first->user_types.at("T");
    first.reset();
    try {
      auto second = read(env, c.second);
      EXPECT_EQ("", c.error) << "read";
      Environment fresh;
      auto alone = read(fresh, c.alone);
      EXPECT_EQ(text_of(second), text_of(alone));
      EXPECT_EQ(planned(env, second), planned(fresh, alone));
    } catch (const RidazError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    if (!c.error.empty()) {
      // Left as it was, the type is the first text's declaration again.
      EXPECT_EQ(text_of(read(env, first_text)), first_print);
    }
  }
}

// A reading that fails leaves no half-made declarations behind: once the
// first problem is released, the text reads again as in a new environment.
TEST(AnmlRereadTest, AFailedReadingLeavesTheTypesAsNoReadingHad) {
  const std::string depot = fixture("planners/depot.anml");
  std::string unknown_fluent = depot;
  const std::string written = "[end] where(c) := to;";
  unknown_fluent.replace(unknown_fluent.find(written), written.size(), "[end] there(c) := to;");
  const std::vector<std::string> failing = {
      depot + "goal [end] ;\n",  // fails in the grammar
      unknown_fluent,             // fails in name resolution
  };
  Environment fresh;
  auto alone = read(fresh, depot);
  const std::string text = text_of(alone);
  const std::string plan = planned(fresh, alone);
  for (const auto& bad : failing) {
    SCOPED_TRACE(bad.substr(bad.size() - 40));
    Environment env;
    read(env, depot).reset();
    EXPECT_THROW(read(env, bad), RidazError);
    try {
      auto again = read(env, depot);
      EXPECT_EQ(text_of(again), text);
      EXPECT_EQ(planned(env, again), plan);
    } catch (const RidazError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace ridaz
