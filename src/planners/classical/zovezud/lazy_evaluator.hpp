#pragma once

#include <optional>

#include "planners/classical/heuristic.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace zovezud {

// An evaluator of one state, made on first use: most states of a search are
// judged by slot tests alone and never need one.
class LazyEvaluator {
 public:
  LazyEvaluator(Environment& env, Interpretation const& interpretation,
                ridaz::SearchState const& state)
      : env_(env), interpretation_(interpretation), state_(state) {}

  ExpressionEvaluator& operator*() {
    if (!evaluator_) evaluator_.emplace(env_, interpretation_, state_);
    return *evaluator_;
  }

 private:
  Environment& env_;
  Interpretation const& interpretation_;
  ridaz::SearchState const& state_;
  std::optional<ExpressionEvaluator> evaluator_;
};

}  // namespace zovezud
}  // namespace ridaz
