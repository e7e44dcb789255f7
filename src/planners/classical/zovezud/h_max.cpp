/*
 * Scores a state by the layer count of the base heuristic plus a weight for outstanding landmarks
 * and goals. Goals are turned into slot tests once, at construction, and each evaluation falls
 * back on the lazy evaluator for those the tests cannot settle.
 */
#include "planners/classical/zovezud/h_max.hpp"

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "planners/classical/zovezud/lazy_evaluator.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace zovezud {

HMax::HMax(Environment& env, Interpretation const& interpretation, std::vector<Node*> const& goals,
           std::vector<Node*> const& landmarks, std::vector<ClassicalAction> const& actions)
    : ridaz::HMax(env, interpretation, goals, actions), landmarks_(landmarks) {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* goal : goals_) {
    auto tests = std::make_unique<std::vector<SlotTest>>();
    // A null entry is kept for a goal without tests, so that both vectors share their indices.
    if (!make_conjunction_tests(f, interpretation, goal, *tests)) tests.reset();
    goal_tests_.push_back(std::move(tests));
  }
}

HMax::~HMax() = default;

double HMax::operator()(ridaz::SearchState const& state) {
  double const layers = ridaz::HMax::operator()(state);
  // These two results are returned as they are, without the penalty.
  if (layers == 0.0 || layers == -1.0) return layers;
  auto const& search_state = static_cast<SearchState const&>(state);
  LazyEvaluator evaluator(env, interpretation_, state);
  model::ExpressionFactory& f = env.expression_factory;
  // With 3 landmarks, 1 achieved, and 2 goals, 4 are missing; one true goal leaves 3, so 2 layers
  // score 302.
  unsigned long missing =
      landmarks_.size() + goals_.size() - search_state.achieved_landmarks().size();
  for (std::size_t i = 0; i < goals_.size(); ++i) {
    if (goal_tests_[i]) {
      Verdict const verdict = judge_all(*goal_tests_[i], state.view());
      if (verdict == Verdict::HOLDS) --missing;
      if (verdict != Verdict::UNDECIDED) continue;
    }
    if (f.get_boolean_constant((*evaluator)(goals_[i]))) --missing;
  }
  return layers + 100.0 * static_cast<double>(missing);
}

}  // namespace zovezud
}  // namespace ridaz
