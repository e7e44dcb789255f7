#pragma once

// What a planner configuration answers, through the C interface, on a
// problem read afresh.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/api_fixture.hpp"

#include "planners/planner_configuration.hpp"
#include "ridaz/api/ridaz.h"

namespace ridaz_api_test {

using ridaz::testing::PlannerConfiguration;
using ridaz::testing::planner_configurations;

// A call that plans in place of the configuration's own (FTP with a
// caller's heuristic, say).
using PlanCall = std::function<ridaz_ttplan(ridaz_problem)>;

// "plan" for a plan the validator accepts (a partial-order plan is scheduled
// first), "invalid plan", "no plan", or the text of the error. The problem is
// read by `read` into an environment of its own, so that no earlier reading
// or planning shapes it.
inline std::string planner_answer(std::function<ridaz_problem(ridaz_env)> const& read,
                                  PlannerConfiguration const& c, long smt_horizon = 8,
                                  PlanCall const& call = nullptr) {
  auto error = [] {
    char const* text = ridaz_get_last_error_message();
    return std::string(text == nullptr ? "" : text);
  };
  ridaz_env own = ridaz_env_new();
  ridaz_env_set_string_option(own, "zovezud-heuristic",
                              c.planner == "zovezud" || c.planner == "iw" ? c.heuristic.c_str()
                                                                          : "hmax");
  if (c.planner == "ftp") {
    char const* list[] = {c.heuristic.c_str()};
    ridaz_env_set_vector_string_option(own, "ftp-heuristic", list, 1);
  }
  ridaz_reset_error_message();
  std::string answer;
  ridaz_problem problem = read(own);
  if (ridaz_problem_is_error(problem)) {
    answer = "parse: " + error();
  } else {
    ridaz_ttplan plan{nullptr};
    if (call) {
      plan = call(problem);
    } else if (c.planner == "zovezud" || c.planner == "iw") {
      ridaz_potplan order = c.planner == "iw" ? ridaz_do_iw_planning(problem)
                                              : ridaz_do_zovezud_planning(problem);
      if (!ridaz_potplan_is_error(order)) {
        plan = ridaz_ttplan_from_potplan(order);
        ridaz_potplan_destroy(order);
      }
    } else {
      plan = c.planner == "ftp" ? ridaz_do_ftp_planning(problem)
                                : ridaz_do_smt_planning(problem, smt_horizon);
    }
    if (ridaz_ttplan_is_error(plan)) {
      answer = error().empty() ? "no plan" : error();
    } else {
      int const valid = ridaz_ttplan_validate(problem, plan);
      answer = valid < 0 ? "validator: " + error() : valid == 1 ? "plan" : "invalid plan";
      ridaz_ttplan_destroy(plan);
    }
    ridaz_problem_destroy(problem);
  }
  ridaz_env_destroy(own);
  return answer;
}

// One problem file and what the planners answer on it.
struct AnswerCase {
  std::string file;  // under tests/data/api; a PDDL pair by its domain file
  std::string answer;
  std::set<std::string> planners = {};  // all when empty
};

// Every configuration of the named planners answers as the case says. Each
// run has an environment of its own: the order of two initial values is the
// order in which their statements were first made in the environment, which
// a file read before could have set.
inline void expect_every_answer(std::vector<AnswerCase> const& cases) {
  std::string const pddl = "-domain.pddl";
  for (AnswerCase const& c : cases) {
    bool const is_pddl = c.file.size() > pddl.size() &&
                         c.file.compare(c.file.size() - pddl.size(), pddl.size(), pddl) == 0;
    std::string const domain = data_file(c.file);
    std::string const problem =
        data_file(c.file.substr(0, c.file.size() - pddl.size()) + "-problem.pddl");
    auto read = [&](ridaz_env own) {
      return is_pddl ? ridaz_parse_pddl(own, domain.c_str(), problem.c_str())
                     : ridaz_parse_anml(own, domain.c_str());
    };
    for (PlannerConfiguration const& configuration : planner_configurations()) {
      if (!c.planners.empty() && c.planners.count(configuration.planner) == 0) continue;
      EXPECT_EQ(planner_answer(read, configuration), c.answer)
          << c.file << " " << configuration.name();
    }
  }
}

}  // namespace ridaz_api_test
