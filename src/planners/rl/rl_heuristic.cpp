#include "planners/rl/rl_heuristic.hpp"

#include <cmath>

#include "fdeep/fdeep.hpp"
#include "model/environment.hpp"
#include "planners/rl/rl_simulator.hpp"

namespace ridaz {
namespace tp {

RLHeuristic::RLHeuristic(Environment& env, ftp::RLSimulator& simulator,
                         std::string const& model_path, bool value_mode)
    : Heuristic(env),
      simulator_(simulator),
      state_size_(simulator.get_state_size()),
      gamma_(env.configuration.get_float_value("rlftp-gamma")),
      model_(std::make_unique<fdeep::model>(
          fdeep::load_model(model_path, true, fdeep::cout_logger, 0.0001f))),
      value_mode_(value_mode) {}

RLHeuristic::~RLHeuristic() = default;

double RLHeuristic::operator()(ridaz::SearchState const& state) {
  auto const& s = static_cast<ftp::SearchState<double> const&>(state);
  fdeep::tensor5 input(fdeep::shape5(1, 1, 1, 1, state_size_),
                       simulator_.get_state_as_float_vec(&s));
  return value_of(model_->predict_single_output({input}));
}

// Distance mode reads an output gamma^d as d steps to go, capped at the
// episode length M; a negative output -gamma^d as a state d steps from a
// failure, mapped above M so that it ranks behind every hopeful state.
double RLHeuristic::value_of(float output) const {
  double const v = output;
  if (value_mode_) return 2.0 - v;
  double const cap = static_cast<double>(simulator_.max_plan_size());
  auto steps = [&](double x) { return std::log(x) / std::log(gamma_); };
  auto capped = [&](double a) { return a < cap ? a : cap; };
  if (v == 0.0) return cap;
  if (v < 0.0) return 2.0 * cap - capped(steps(v > -1.0 ? -v : 1.0));
  return capped(steps(v < 1.0 ? v : 1.0));
}

double RLHeuristic::weight() const { return value_mode_ ? 1.0 : Heuristic::weight(); }

}  // namespace tp
}  // namespace ridaz
