// The planners: one planner per call, built on the problem's own
// environment and released before the call returns.

#include <memory>
#include <utility>

#include "api/call_frame.hpp"
#include "api/handles.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

using namespace ridaz::api;
using ridaz::model::ProblemInstanceImpl;

namespace {

using Heuristic = double (*)(ridaz_classical_state, ridaz_interpretation, void*);
using FluentIndex = ridaz::Interpretation;

// The C function and its user data as the planner's heuristic: two pointers,
// small enough for the callable to keep without an allocation.
class CallbackHeuristic {
 public:
  CallbackHeuristic(Heuristic function, void* user_data)
      : function_(function), user_data_(user_data) {}

  double operator()(const ridaz::SearchState* state, const FluentIndex& index) const {
    return function_(ridaz_classical_state{const_cast<ridaz::SearchState*>(state)},
                     ridaz_interpretation{const_cast<FluentIndex*>(&index)}, user_data_);
  }

 private:
  Heuristic function_;
  void* user_data_;
};

// A partial-order plan as a new handle; no plan is the error handle with the
// slot untouched.
ridaz_potplan potplan_handle(std::shared_ptr<ridaz::Plan> plan) {
  if (!plan) return ridaz_potplan{nullptr};
  std::shared_ptr<ridaz::POTPlan> pot = std::dynamic_pointer_cast<ridaz::POTPlan>(plan);
  if (!pot)
    throw ridaz::InternalError("The planner returned a plan that is not a partial-order plan");
  return make_handle<ridaz_potplan>(std::move(pot));
}

ridaz_ttplan ttplan_handle(std::shared_ptr<ridaz::Plan> plan) {
  if (!plan) return ridaz_ttplan{nullptr};
  auto tt = std::dynamic_pointer_cast<ridaz::TimeTriggeredPlan>(plan);
  if (!tt) throw ridaz::InternalError("The planner returned a plan that is not a time-triggered plan");
  return make_handle<ridaz_ttplan>(std::move(tt));
}

// Builds the planner on the problem's environment, solves and releases it.
template <typename Planner, typename... Args>
ridaz_potplan solve(ridaz_problem problem, Args&&... args) {
  std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
  Planner planner(p->env, p, std::forward<Args>(args)...);
  return potplan_handle(planner.solve());
}

using ridaz::iw::IWPlanner;
using ridaz::tp::ftp::FtpPlanner;
using ridaz::zovezud::ZOvezudPlanner;

ridaz_ttplan solve_ftp(ridaz_problem problem, FtpPlanner::HeuristicFunction heuristic) {
  std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
  FtpPlanner planner(p->env, p, std::move(heuristic));
  return ttplan_handle(planner.solve());
}

}  // namespace

extern "C" {

ridaz_ttplan ridaz_do_smt_planning(ridaz_problem problem, long horizon) {
  return guard([&] {
    std::shared_ptr<ProblemInstanceImpl> p = TO_CXX_PTR(problem);
    // Set before the planner is built and left set, whatever the outcome.
    p->env.configuration.set_value("smt-max-horizon", horizon);
    ridaz::SmtPlanner planner(p->env, p);
    return ttplan_handle(planner.solve());
  });
}

ridaz_potplan ridaz_do_zovezud_planning(ridaz_problem problem) {
  return guard([&] { return solve<ZOvezudPlanner>(problem, 0ul, nullptr); });
}

ridaz_potplan ridaz_do_zovezud_planning_with_custom_heuristic(ridaz_problem problem,
                                                              Heuristic heuristic,
                                                              void* user_data) {
  return guard([&] {
    TO_CXX_PTR(problem);  // a bad problem is the failure reported first
    // Refused here rather than at the first state the search evaluates.
    if (heuristic == nullptr) {
      throw ridaz::InvalidParameterError("A custom heuristic needs a heuristic function");
    }
    return solve<ZOvezudPlanner>(problem, 0ul, CallbackHeuristic(heuristic, user_data));
  });
}

ridaz_potplan ridaz_do_iw_planning(ridaz_problem problem) {
  return guard([&] { return solve<IWPlanner>(problem); });
}

ridaz_ttplan ridaz_do_ftp_planning(ridaz_problem problem) {
  return guard([&] { return solve_ftp(problem, FtpPlanner::HeuristicFunction()); });
}

ridaz_ttplan ridaz_do_ftp_planning_with_custom_heuristic(ridaz_problem problem,
                                                         Heuristic heuristic, void* user_data) {
  return guard([&] {
    TO_CXX_PTR(problem);  // a bad problem is the failure reported first
    if (heuristic == nullptr) {
      throw ridaz::InvalidParameterError("A custom heuristic needs a heuristic function");
    }
    return solve_ftp(problem, CallbackHeuristic(heuristic, user_data));
  });
}

}  // extern "C"
