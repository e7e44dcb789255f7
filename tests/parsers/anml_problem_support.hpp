#ifndef RIDAZ_TESTS_PARSERS_ANML_PROBLEM_SUPPORT_HPP
#define RIDAZ_TESTS_PARSERS_ANML_PROBLEM_SUPPORT_HPP

// What the reader tests compare of a problem read from ANML: its text and
// what the ZOvezud planner makes of it.

#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/problem_printer.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "plans/plan.hpp"

namespace ridaz {
namespace test {

inline std::string text_of(const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
  std::ostringstream out;
  out << problem;
  return out.str();
}

// The plan's text, "no plan", or the refusal.
inline std::string planned(Environment& env,
                           const std::shared_ptr<model::ProblemInstanceImpl>& problem) {
  try {
    zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
    std::shared_ptr<Plan> plan = planner.solve();
    if (!plan) return "no plan";
    std::ostringstream out;
    plan->print(out);
    return out.str();
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace test
}  // namespace ridaz

#endif
