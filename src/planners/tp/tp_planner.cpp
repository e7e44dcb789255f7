#include "planners/tp/tp_planner.hpp"

#include <utility>

#include "compilers/contains_compiler.hpp"
#include "compilers/empty_conditions_compiler.hpp"
#include "compilers/flattener.hpp"
#include "compilers/forall_compiler.hpp"
#include "compilers/free_var_params_compiler.hpp"
#include "compilers/grounder.hpp"
#include "compilers/partial_order_compiler.hpp"
#include "compilers/set_compiler.hpp"
#include "compilers/temporal_uncertainty_compiler.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/problem_instance.hpp"
#include "model/user_type.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

TpPlanner::TpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                     HeuristicFunction custom_heuristic)
    : Planner(env, problem), custom_heuristic_(std::move(custom_heuristic)) {
  apply_transformers();
  for (auto const& entry : this->problem->actions) actions_.insert(entry.second);
}

TpPlanner::~TpPlanner() {
  custom_heuristic_ = nullptr;
  actions_.clear();
  heuristics_.clear();
  interpretation_.clear();
}

void TpPlanner::apply_transformers() {
  bool const custom = static_cast<bool>(custom_heuristic_);
  for (auto const& entry : problem->user_types) {
    model::UserTypeImpl const& user_type = *entry.second;
    if (user_type.actions.empty() && user_type.user_types.empty() && user_type.fluents.empty()) {
      continue;
    }
    if (custom) throw InternalError("Custom heuristic is not supported in non-flat problems!");
    apply_compiler<model::Flattener>();
    break;
  }
  if (problem->has_forall()) apply_compiler<model::ForallCompiler>();
  apply_compiler<model::FreeVarParamsCompiler>();
  if (problem->has_temporal_uncertainty()) apply_compiler<model::TemporalUncertaintyCompiler>();
  if (!problem->is_ground(true)) ground();
  if (problem->has_sets()) {
    if (custom) throw InternalError("Custom heuristic is not supported in problems with sets!");
    apply_compiler<model::SetCompiler>();
  }
  if (problem->has_contains()) apply_compiler<model::ContainsCompiler>();
  apply_compiler<model::EmptyConditionsCompiler>();
  apply_compiler<model::PartialOrderCompiler>();
  if (problem->has_continuous_change()) throw InternalError("Continuous change is not supported!");
  if (problem->has_processes()) throw InternalError("Processes are not supported!");
}

void TpPlanner::ground() {
  bool const prune = !env.configuration.get_boolean_value("disable-prune-actions");
  auto grounder = std::make_shared<model::Grounder>(problem, false, prune);
  if (!grounder->result_problem) grounder->do_computation();
  if (!grounder->result_problem->is_ground(true)) {
    throw InternalError("Not able to ground the problem!");
  }
  apply_transformer(grounder);
}

std::shared_ptr<Plan> TpPlanner::solve() {
  initialize_heuristic();
  bool const weak_equality = env.configuration.get_boolean_value("weak-equality");
  std::shared_ptr<Plan> plan = _solve(weak_equality);
  if (!weak_equality || plan) return plan;
  if (Log::reporting_level_ >= LogLevel::INFO) {
    Log(LogLevel::INFO) << "Weak Equality detected unsolvability. Resorting to tree-search!";
  }
  return _solve(false);
}

void TpPlanner::initialize_heuristic() {
  heuristics_.clear();
  std::vector<std::string> const& requested =
      env.configuration.get_vector_string_value("ftp-heuristic");
  std::set<std::string> names(requested.begin(), requested.end());
  if (custom_heuristic_) {
    heuristics_.push_back(std::make_shared<HCustom>(env, interpretation_, custom_heuristic_));
  }
  if (names.count("blind") != 0) heuristics_.push_back(nullptr);
}

bool TpPlanner::set_heuristics(SearchState* state) {
  double const g = state->g();
  if (heuristics_.empty()) {
    state->set_f(g, 0);
    return true;
  }
  for (std::size_t i = 0; i < heuristics_.size(); ++i) {
    Heuristic* heuristic = heuristics_[i].get();
    if (heuristic == nullptr) {
      state->set_f(g, i);
      continue;
    }
    double const h = (*heuristic)(*state);
    if (h == -1.0) {
      delete state;
      return false;
    }
    double const w = heuristic->weight();
    state->set_f(((1.0 - w) * g) + (w * h), i);
  }
  return true;
}

}  // namespace tp
}  // namespace ridaz
