// A conjunction nested in the conjunction of a durative action's condition
// or effect is read as part of it, at any depth: the problem is the one of
// the flat spelling, and every planner plans it with plans the validator
// accepts.

#include <string>

#include "api/api_fixture.hpp"
#include "api/every_planner.hpp"

namespace ridaz_api_test {
namespace {

// The spellings of one domain under tests/data/api/nested_and, each a
// NAME-domain.pddl beside a NAME-problem.pddl: "flat" writes one
// conjunction, the others nest some of its members one or two levels deep.
char const* const kSpellings[] = {"flat", "one-level", "two-levels", "effects"};

ridaz_problem read_spelling(ridaz_env env, std::string const& name) {
  std::string const base = data_file("nested_and/" + name);
  return ridaz_parse_pddl(env, (base + "-domain.pddl").c_str(),
                          (base + "-problem.pddl").c_str());
}

// The problem as ANML, read into an environment of its own.
std::string anml_of(std::string const& name) {
  ridaz_env own = ridaz_env_new();
  ridaz_problem problem = read_spelling(own, name);
  std::string text = ridaz_problem_is_error(problem)
                         ? std::string("parse: ") + ridaz_get_last_error_message()
                         : take(ridaz_problem_get_anml(problem));
  if (!ridaz_problem_is_error(problem)) ridaz_problem_destroy(problem);
  ridaz_env_destroy(own);
  return text;
}

class PddlNestedAndTest : public ApiTest {};

TEST_F(PddlNestedAndTest, EverySpellingIsTheProblemOfTheFlatOne) {
  std::string const flat = anml_of("flat");
  ASSERT_NE(flat.find("[start] free;"), std::string::npos) << flat;
  for (char const* name : kSpellings) EXPECT_EQ(anml_of(name), flat) << name;
}

TEST_F(PddlNestedAndTest, EveryPlannerPlansEverySpellingValidly) {
  for (char const* name : kSpellings) {
    for (PlannerConfiguration const& c : planner_configurations()) {
      EXPECT_EQ(planner_answer([name](ridaz_env own) { return read_spelling(own, name); }, c),
                "plan")
          << name << " " << c.planner << " " << c.heuristic;
    }
  }
}

}  // namespace
}  // namespace ridaz_api_test
