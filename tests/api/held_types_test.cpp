// A type the caller holds, from a problem it released or made by itself, met
// by later readings in the same environment: every reading reads, prints as
// in a new environment (or with what the held type holds besides), and its
// text reads back.

#include <fstream>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

class HeldTypesTest : public ScratchDirTest {
 protected:
  std::string out_file() const { return path("out.anml"); }

  // The text of a problem, checked to read back as itself in a new
  // environment.
  std::string text_reading_back(ridaz_problem problem) {
    const std::string text = take(ridaz_problem_get_anml(problem));
    EXPECT_EQ(ridaz_dump_anml(problem, out_file().c_str()), 0) << slot();
    EXPECT_EQ(text_alone(out_file()), text) << "does not read back:\n" << text;
    return text;
  }

  // The types of the problem's instances of the `names` given, each
  // through ridaz_instance_get_type, for the caller to release.
  std::vector<ridaz_type> instance_types(ridaz_problem problem,
                                         const std::vector<std::string>& names) {
    std::vector<ridaz_type> types;
    for (const std::string& name : names) {
      ridaz_instance_iter it = ridaz_problem_get_instances(problem);
      for (ridaz_instance i = ridaz_instance_iter_next(it); !ridaz_instance_is_error(i);
           i = ridaz_instance_iter_next(it)) {
        ridaz_type type = ridaz_instance_get_type(i);
        ridaz_instance_destroy(i);
        if (name == ridaz_type_get_name(type)) {
          types.push_back(type);
          break;
        }
        ridaz_type_destroy(type);
      }
      ridaz_instance_iter_destroy(it);
    }
    EXPECT_EQ(types.size(), names.size()) << slot();
    return types;
  }

  // Reads `file` `times` times in the test's environment, each problem
  // released before the next reading: each reads, and prints `expected`,
  // which reads back.
  void expect_readings(const std::string& file, const std::string& expected, int times = 3) {
    for (int reading = 1; reading <= times; ++reading) {
      SCOPED_TRACE("reading " + std::to_string(reading));
      ridaz_problem problem = ridaz_parse_anml(env, file.c_str());
      ASSERT_FALSE(ridaz_problem_is_error(problem)) << slot();
      EXPECT_EQ(text_reading_back(problem), expected);
      ridaz_problem_destroy(problem);
    }
  }

  // The text of a problem made of the `types` alone.
  std::string text_of_types(std::vector<ridaz_type> types) {
    ridaz_problem made =
        ridaz_problem_new(env, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, types.data(),
                          static_cast<int>(types.size()), nullptr, 0);
    char* text = ridaz_problem_is_error(made) ? nullptr : ridaz_problem_get_anml(made);
    ridaz_problem_destroy(made);
    return text == nullptr ? "error: " + slot() : take(text);
  }

};

std::string fixture(const std::string& name) {
  return std::string(RIDAZ_TEST_DATA_DIR) + "/" + name;
}

// The caller takes types from a problem read from a file and releases it:
// every later reading of the file reads as in a new environment, and a
// problem made of the held types declares what their members name.
TEST_F(HeldTypesTest, AFileReadsAgainWhileTheCallerHoldsTypesOfIt) {
  struct Case {
    std::string file;
    std::vector<std::string> held;
    // The text of a problem of the held types alone, which reads back; where
    // empty, their actions name the file's declarations, which it lacks.
    std::string made;
  };
  const std::vector<Case> cases = {
      {"api/depot.anml", {"Robot"}, ""},
      {"planners/depot.anml", {"Robot"}, ""},
      {"compilers/delivery.anml", {"Robot"}, ""},
      {"compilers/delivery.anml", {"Robot", "Gripper", "Dock", "Room"}, ""},
      {"planners/flat_name_clash.anml", {"arm"}, ""},
      {"api/held_types/members_name_a_type.anml",
       {"A"},
       "type A with {\nfluent P p;\n};\ntype P;\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ", holding " + c.held.front());
    ridaz_env_destroy(env);
    env = ridaz_env_new();
    const std::string file = fixture(c.file);
    const std::string alone = text_alone(file);
    ridaz_problem first = ridaz_parse_anml(env, file.c_str());
    ASSERT_FALSE(ridaz_problem_is_error(first)) << slot();
    const std::vector<ridaz_type> held = instance_types(first, c.held);
    ridaz_problem_destroy(first);

    expect_readings(file, alone);
    const std::string made = text_of_types(held);
    EXPECT_EQ(made.find("error"), std::string::npos) << made;
    if (!c.made.empty()) {
      EXPECT_EQ(made, c.made);
      std::ofstream(out_file()) << made;
      EXPECT_EQ(text_alone(out_file()), made);
    }
    for (ridaz_type t : held) EXPECT_EQ(ridaz_type_destroy(t), 0);
  }
  EXPECT_EQ(slot(), "<empty>");
}

// The caller's own T with the member c, and a file that declares T with the
// member b: the first reading gives T both, and every later one, declaring
// members T holds, adds nothing and reads.
TEST_F(HeldTypesTest, ADeclarationOfMembersTheCallersTypeHoldsAddsNothing) {
  ridaz_type t = callers_t(env);
  const std::string both = "type T with {\nfluent boolean b;\nfluent boolean c;\n};\n";
  expect_readings(fixture("api/held_types/one_member.anml"), both + "\ninstance T t1;\n");
  EXPECT_EQ(text_of_types({t}), both + "\n");
  ridaz_type_destroy(t);
  EXPECT_EQ(slot(), "<empty>");
}

// A reading gives the caller's T a base: every later problem that holds T
// declares the base too, and its text reads back.
TEST_F(HeldTypesTest, ABaseAReadingGaveTheCallersTypeIsDeclaredWithIt) {
  for (bool with_member : {false, true}) {
    SCOPED_TRACE(with_member ? "T with the member c" : "T without members");
    ridaz_env_destroy(env);
    env = ridaz_env_new();
    ridaz_type t = with_member ? callers_t(env) : ridaz_user_type_new(env, "T");
    const std::string declared = with_member ? "type T < U with {\nfluent boolean c;\n};\ntype U;\n"
                                             : "type T < U;\ntype U;\n";
    expect_readings(fixture("api/held_types/base_declared_later.anml"), declared + "\n", 1);
    expect_readings(fixture("api/held_types/plain.anml"), declared + "\ninstance T t1;\n");
    EXPECT_EQ(text_of_types({t}), declared + "\n");
    ridaz_type_destroy(t);
  }
  EXPECT_EQ(slot(), "<empty>");
}

}  // namespace
}  // namespace ridaz_api_test
