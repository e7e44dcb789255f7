#include "planners/iw/iw_planner.hpp"

#include <algorithm>

#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "compilers/lifting/forall_compiler.hpp"
#include "compilers/lifting/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/plan_replay.hpp"
#include "planners/classical/end_conditions.hpp"
#include "planners/classical/unsupported_features.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "plans/plan.hpp"

namespace ridaz {
namespace iw {

IWPlanner::IWPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
                     bool static_pruning)
    : Planner(env, problem), given_(std::move(problem)) {
  // Each width's planner reads the heuristic option; a value it does not
  // know is refused here, before the compilers and any search run.
  env.configuration.get_choice("zovezud-heuristic");
  // The searches of every width would refuse it too, but only once solving.
  refuse_conditions_before_the_end(env.expression_factory, *this->problem);
  refuse_metrics("IW", *this->problem);
  refuse_increments(env.expression_factory, *this->problem);
  refuse_durations_given_by_conditions("IW", env.expression_factory, *this->problem);
  // A user type that declares only constants needs no flattening.
  for (auto const& entry : this->problem->user_types) {
    model::UserTypeImpl const& user_type = *entry.second;
    if (!user_type.actions.empty() || !user_type.user_types.empty() || !user_type.fluents.empty()) {
      apply_compiler<model::Flattener>();
      break;
    }
  }
  if (this->problem->has_forall()) apply_compiler<model::ForallCompiler>();
  if (this->problem->has_temporal_uncertainty()) {
    apply_compiler<model::TemporalUncertaintyCompiler>();
  }
  if (!this->problem->is_ground(true)) {
    apply_compiler<model::Grounder>(false, true,
                                    static_pruning ? model::Grounder::StaticPruning::ANY_CONDITION
                                                   : model::Grounder::StaticPruning::NONE);
  }
  if (this->problem->has_continuous_change()) {
    throw InternalError("Continuous change is not supported!");
  }
  if (this->problem->has_processes()) throw InternalError("Processes are not supported!");
}

IWPlanner::~IWPlanner() = default;

std::string IWPlanner::name() const { return "IW"; }

std::shared_ptr<Plan> IWPlanner::solve() {
  // One planner serves every width: its set-up (the compilation, the
  // actions, the heuristic, the successor index) is the same for all, and
  // only the novelty table depends on the width. The landmark count keeps
  // what it learnt by state address, which a later search would reuse for
  // other states, so with it every width gets a planner of its own.
  bool const shared =
      env.configuration.get_choice("zovezud-heuristic") != "hlandmarks";
  auto make_planner = [this](unsigned long width) {
    return std::make_unique<zovezud::ZOvezudPlanner>(env, problem, width, nullptr);
  };
  // Plans are replayed as the caller's, against the caller's problem.
  PlanReplay replay(env, given_, name());
  zovezud::ZOvezudPlanner::Acceptance const accepted =
      [this, &replay](std::shared_ptr<Plan> const& plan) { return replay.accepts(map_back(plan)); };
  RIDAZ_LOG(LogLevel::INFO) << "Start IW(1)";
  std::unique_ptr<zovezud::ZOvezudPlanner> planner = make_planner(1);
  // The widths go up to the number of ground fluents the search sees: its
  // own compilers turn a set fluent into one boolean per element, so they
  // are counted on its problem, not on this one. A problem without any
  // fluent still has its one state, which is a plan or not: width 1 tells.
  unsigned long const widths =
      std::max<unsigned long>(1, planner->problem->all_ground_fluents(false).size());
  for (unsigned long width = 1; width <= widths; ++width) {
    if (width > 1) {
      RIDAZ_LOG(LogLevel::INFO) << "Start IW(" << width << ")";
      if (shared) {
        planner->set_width(width);
      } else {
        planner.reset();
        planner = make_planner(width);
      }
    }
    // A wider search may find a plan that the validator accepts where a
    // narrower one found only plans it rejects.
    std::shared_ptr<Plan> plan = planner->search(accepted);
    if (plan) return map_back(plan);
  }
  replay.refuse_rejected_step_view();
  return nullptr;
}

}  // namespace iw
}  // namespace ridaz
