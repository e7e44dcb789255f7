#pragma once

// What a planner configuration answers, through the C interface, on a
// problem read afresh.

#include <functional>
#include <string>
#include <vector>

#include "planners/planner_configuration.hpp"
#include "ridaz/api/ridaz.h"

namespace ridaz_api_test {

using ridaz::testing::PlannerConfiguration;
using ridaz::testing::planner_configurations;

// "plan" for a plan the validator accepts (a partial-order plan is scheduled
// first), "invalid plan", "no plan", or the text of the error. The problem is
// read by `read` into an environment of its own, so that no earlier reading
// or planning shapes it.
inline std::string planner_answer(std::function<ridaz_problem(ridaz_env)> const& read,
                                  PlannerConfiguration const& c, long smt_horizon = 8) {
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
    if (c.planner == "zovezud" || c.planner == "iw") {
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

}  // namespace ridaz_api_test
