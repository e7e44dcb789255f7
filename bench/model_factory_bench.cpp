// Costs of making, interning and destroying grounded problems. Each case is
// run for 10^3 to 10^5 fluents and actions, so that superlinear growth (for
// instance a registry scanned on every removal) shows in the fitted
// complexity.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace {

using namespace ridaz;
using namespace ridaz::model;

// A ground problem: n boolean fluents and n actions, the i-th action setting
// the i-th fluent at its start.
struct GroundProblem {
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::shared_ptr<ProblemInstanceImpl> problem;

  GroundProblem(Environment& env, long n) {
    ModelFactory& mf = *env.model_factory;
    ExpressionFactory& ef = env.expression_factory;
    auto boolean = mf.make_boolean_type();
    Node* at_start = ef.make_point_interval(ef.make_start_anchor());
    Node* yes = ef.make_boolean_constant(true);
    fluents.reserve(n);
    actions.reserve(n);
    std::vector<Node*> goals;
    goals.reserve(n);
    for (long i = 0; i < n; ++i) {
      const std::string suffix = std::to_string(i);
      fluents.push_back(mf.make_fluent("f" + suffix, boolean, {}, {}));
      Node* reference = ef.make_fluent_reference(fluents.back(), {});
      Node* effect = ef.make_temporal_expression(at_start, ef.make_assign(reference, yes));
      actions.push_back(mf.make_action("a" + suffix, {}, false, {}, {effect}, {}));
      goals.push_back(ef.make_equals(reference, yes));
    }
    problem = mf.make_problem_instance(actions, fluents, {}, {}, {}, goals, {}, {});
  }

  // Everything goes while the factory lives, so every object deregisters.
  void release() {
    problem.reset();
    actions.clear();
    fluents.clear();
  }
};

void BM_BuildInternAndDestroyGroundProblem(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    Environment env;
    GroundProblem ground(env, n);
    benchmark::DoNotOptimize(ground.problem.get());
    ground.release();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_BuildInternAndDestroyGroundProblem)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_DestroyGroundProblem(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Environment env;
      GroundProblem ground(env, n);
      state.ResumeTiming();
      ground.release();
      state.PauseTiming();
      // The environment (and its nodes) goes outside the measured span.
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_DestroyGroundProblem)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Enumerating the ground references of one fluent over n instances.
void BM_AllGroundFluents(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Environment env;
      ModelFactory& mf = *env.model_factory;
      auto robot = mf.make_user_type("Robot");
      std::vector<std::shared_ptr<InstanceImpl>> instances;
      instances.reserve(n);
      for (long i = 0; i < n; ++i)
        instances.push_back(mf.make_instance("r" + std::to_string(i), robot));
      auto at = mf.make_fluent("at", mf.make_boolean_type(), {},
                               {std::make_shared<ParameterImpl>("r", robot)});
      auto problem = mf.make_problem_instance({}, {at}, {}, instances, {robot}, {}, {}, {});
      state.ResumeTiming();
      benchmark::DoNotOptimize(problem->all_ground_fluents(false).size());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_AllGroundFluents)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
