// Initial values as every planner reads them: a fluent without an initial
// value that the problem, or an action that may apply, reads is refused
// with one text; an action that reads what nothing ever gives a value never
// applies, and a fluent only assigned needs no value; of two initial values
// of one fluent the later one stands. Every configuration of every planner
// gives the same answer, and the validator accepts the plans.

#include <set>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

namespace ridaz_api_test {
namespace {

class InitialValuesTest : public ApiTest {
 protected:
  struct Configuration {
    std::string planner;
    std::string heuristic;  // none for the SMT planner
  };

  static std::vector<Configuration> configurations() {
    std::vector<Configuration> all;
    for (char const* h : {"blind", "hadd", "hff", "hmax", "hlandmarks"}) {
      all.push_back({"zovezud", h});
      all.push_back({"iw", h});
    }
    for (char const* h : {"blind", "hadd", "hff", "hmax", "hlandmarks", "hsize"}) {
      all.push_back({"ftp", h});
    }
    all.push_back({"smt", ""});
    return all;
  }

  // "plan" (validated, for time-triggered plans), "no plan", or the error
  // text of the call. Each run has an environment of its own: the order of
  // two initial values is the order in which their statements were first
  // made in the environment, which a file read before could have set.
  std::string outcome(std::string const& file, Configuration const& c) {
    ridaz_env own = ridaz_env_new();
    ridaz_env_set_string_option(own, "zovezud-heuristic",
                                c.planner == "ftp" || c.heuristic.empty() ? "hmax"
                                                                          : c.heuristic.c_str());
    if (c.planner == "ftp") {
      char const* list[] = {c.heuristic.c_str()};
      ridaz_env_set_vector_string_option(own, "ftp-heuristic", list, 1);
    }
    std::string answer;
    // A PDDL pair is named by its domain file, beside its problem file.
    std::string const pddl = "-domain.pddl";
    bool const is_pddl =
        file.size() > pddl.size() && file.compare(file.size() - pddl.size(), pddl.size(), pddl) == 0;
    std::string const problem_file = file.substr(0, file.size() - pddl.size()) + "-problem.pddl";
    ridaz_problem problem =
        is_pddl ? ridaz_parse_pddl(own, data_file(file).c_str(), data_file(problem_file).c_str())
                : ridaz_parse_anml(own, data_file(file).c_str());
    if (ridaz_problem_is_error(problem)) {
      answer = "parse: " + error();
    } else if (c.planner == "zovezud" || c.planner == "iw") {
      ridaz_reset_error_message();
      ridaz_potplan plan = c.planner == "iw" ? ridaz_do_iw_planning(problem)
                                             : ridaz_do_zovezud_planning(problem);
      answer = ridaz_potplan_is_error(plan) ? (error().empty() ? "no plan" : error()) : "plan";
      if (!ridaz_potplan_is_error(plan)) ridaz_potplan_destroy(plan);
    } else {
      ridaz_reset_error_message();
      ridaz_ttplan plan = c.planner == "ftp" ? ridaz_do_ftp_planning(problem)
                                             : ridaz_do_smt_planning(problem, 8);
      if (ridaz_ttplan_is_error(plan)) {
        answer = error().empty() ? "no plan" : error();
      } else {
        int const valid = ridaz_ttplan_validate(problem, plan);
        answer = valid < 0 ? "validator: " + error() : valid == 1 ? "plan" : "invalid plan";
        ridaz_ttplan_destroy(plan);
      }
    }
    if (!ridaz_problem_is_error(problem)) ridaz_problem_destroy(problem);
    ridaz_env_destroy(own);
    return answer;
  }

  static std::string error() {
    char const* text = ridaz_get_last_error_message();
    return text == nullptr ? "" : text;
  }

  struct Case {
    std::string file;
    std::string answer;
    // The planners asked; all when empty (the others fail on another
    // feature of the problem).
    std::set<std::string> planners = {};
  };

  void expect_all_answer(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
      for (Configuration const& configuration : configurations()) {
        if (!c.planners.empty() && c.planners.count(configuration.planner) == 0) continue;
        EXPECT_EQ(outcome(c.file, configuration), c.answer)
            << c.file << " " << configuration.planner << " " << configuration.heuristic;
      }
    }
  }
};

std::string const kNeeds = " has no initial value; the planners need one for every fluent they "
                           "read or write";

TEST_F(InitialValuesTest, AFluentUsedWithoutAnInitialValueIsRefusedByEveryPlanner) {
  expect_all_answer({
      {"errands.anml", "InvalidParameterError: Fluent watered" + kNeeds},
      {"../planners/smt/frames.anml", "InvalidParameterError: Fluent done" + kNeeds},
      {"initial_values/unvisited.anml", "InvalidParameterError: Fluent visited(yard)" + kNeeds},
  });
}

TEST_F(InitialValuesTest, WhatOnlyActionsThatNeverApplyReadOrWhatIsOnlyAssignedIsNoReason) {
  expect_all_answer({
      {"initial_values/unread_flag.anml", "plan"},
      {"../compilers/member_defaults.anml", "plan"},
      {"initial_values/unmeasured.anml", "plan"},
      {"initial_values/unweighed.anml", "plan"},
      {"../parsers/anml/contains.anml", "plan", {"zovezud", "iw"}},
      {"../parsers/pddl/transport-domain.pddl", "plan", {"smt"}},
  });
}

TEST_F(InitialValuesTest, OfTwoInitialValuesTheLaterStandsForEveryPlanner) {
  expect_all_answer({
      {"initial_values/later_value_enables.anml", "plan"},
      {"initial_values/later_value_blocks.anml", "no plan"},
  });
}

}  // namespace
}  // namespace ridaz_api_test
