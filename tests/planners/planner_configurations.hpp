#pragma once

// The answer one planner configuration gives to a problem, in one text that
// tables of cases can compare.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/planner_configuration.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {

// "no plan"; the error text of a refusal; or the plan as time-triggered
// text after "valid: " or "invalid: ", as the validator judges it.
inline std::string planner_answer(Environment& env,
                                  std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                                  PlannerConfiguration const& c) {
  Configuration& options = env.configuration;
  if (c.planner == "ftp") {
    options.set_value("ftp-heuristic", std::vector<std::string>{c.heuristic});
  } else if (!c.heuristic.empty()) {
    options.set_value("zovezud-heuristic", c.heuristic);
  }
  options.set_value("smt-max-horizon", 8L);
  std::shared_ptr<Plan> plan;
  try {
    if (c.planner == "zovezud") {
      plan = zovezud::ZOvezudPlanner(env, problem, 0, nullptr).solve();
    } else if (c.planner == "iw") {
      plan = iw::IWPlanner(env, problem).solve();
    } else if (c.planner == "ftp") {
      plan = tp::ftp::FtpPlanner(env, problem, nullptr).solve();
    } else {
      plan = SmtPlanner(env, problem).solve();
    }
  } catch (RidazError const& e) {
    return e.what();
  }
  if (!plan) return "no plan";
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  if (!tt) tt = std::make_shared<TimeTriggeredPlan>(plan);
  std::ostringstream text;
  text << (TTValidator(env, problem).check_validity(tt) ? "valid: " : "invalid: ");
  tt->print(text);
  return text.str();
}

// The answer, with the start times of an SMT plan's steps left out: the
// solver may place a step anywhere its constraints allow, and two equal
// problems need not be given equal times.
inline std::string planner_answer_without_smt_times(
    Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
    PlannerConfiguration const& c) {
  std::string const text = planner_answer(env, problem, c);
  if (c.planner != "smt" || text.rfind("valid: ", 0) != 0) return text;
  std::istringstream lines(text.substr(std::string("valid: ").size()));
  std::string result = "valid: ";
  for (std::string line; std::getline(lines, line);) {
    result += line.substr(line.find(": ") + 2) + "\n";
  }
  return result;
}

}  // namespace testing
}  // namespace ridaz
