// Grounding a generated logistics problem: move(r, from, to) over R robots
// and L locations gives R * L * L ground actions (10^5 for 10 robots and 100
// locations), none of them pruned. Each iteration grounds in a fresh
// environment, so no node made by an earlier run is found already interned.
// Reported: time per run and the process's peak resident memory.
// The second benchmark adds a first condition over a constant, road(from,
// to), true only between neighbouring locations: most pairs of locations
// are dropped, each for all the robots at once.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "compilers/grounding/grounder.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"

namespace {

using namespace ridaz;
using namespace ridaz::model;

// at(r, l), blocked(l), a distance for every pair of locations, and
//   move(r, from, to) {
//     duration := dist(from, to);
//     [start] at(r, from); [start] at(r, from) := false;
//     [all] not blocked(to); [end] at(r, to) := true;
//   }
std::shared_ptr<ProblemInstanceImpl> logistics(Environment& env, long robots, long locations,
                                               bool roads = false) {
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& f = env.expression_factory;
  auto robot = mf.make_user_type("robot");
  auto location = mf.make_user_type("location");
  std::vector<std::shared_ptr<InstanceImpl>> instances;
  std::vector<Node*> places;
  for (long i = 0; i < robots; ++i) instances.push_back(mf.make_instance("r" + std::to_string(i), robot));
  for (long i = 0; i < locations; ++i) {
    instances.push_back(mf.make_instance("l" + std::to_string(i), location));
    places.push_back(f.make_instance_reference(instances.back()));
  }
  auto boolean = mf.make_boolean_type();
  auto at = mf.make_fluent("at", boolean, {},
                           {std::make_shared<ParameterImpl>("r", robot),
                            std::make_shared<ParameterImpl>("l", location)});
  auto blocked =
      mf.make_fluent("blocked", boolean, {}, {std::make_shared<ParameterImpl>("l", location)});
  auto distances = std::make_shared<FunctionValueImpl>();
  for (long a = 0; a < locations; ++a) {
    for (long b = 0; b < locations; ++b) {
      distances->add_assignment({places[a], places[b]}, f.make_integer_constant(integer(1 + (a + b) % 7)));
    }
  }
  auto dist = mf.make_constant("dist", mf.make_integer_type(integer(1), integer(7)), {},
                               {std::make_shared<ParameterImpl>("a", location),
                                std::make_shared<ParameterImpl>("b", location)},
                               {{"", distances}});

  auto links = std::make_shared<FunctionValueImpl>();
  for (long a = 0; roads && a < locations; ++a) {
    for (long b = 0; b < locations; ++b) {
      links->add_assignment({places[a], places[b]},
                            f.make_boolean_constant(a - b == 1 || b - a == 1));
    }
  }
  auto road = mf.make_constant("road", boolean, {},
                               {std::make_shared<ParameterImpl>("a", location),
                                std::make_shared<ParameterImpl>("b", location)},
                               {{"", links}});

  auto r = std::make_shared<ParameterImpl>("r", robot);
  auto from = std::make_shared<ParameterImpl>("from", location);
  auto to = std::make_shared<ParameterImpl>("to", location);
  Node* rr = f.make_parameter_reference(r);
  Node* rf = f.make_parameter_reference(from);
  Node* rt = f.make_parameter_reference(to);
  Node* start = f.make_point_interval(f.make_start_anchor());
  Node* end = f.make_point_interval(f.make_end_anchor());
  Node* all = f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor());
  // Made first, so that it comes first in the body.
  Node* on_road =
      roads ? f.make_temporal_expression(start, f.make_constant_reference(road, {rf, rt}))
            : nullptr;
  std::vector<Node*> body = {
      f.make_assign(f.make_duration_anchor(), f.make_constant_reference(dist, {rf, rt})),
      f.make_temporal_expression(start, f.make_fluent_reference(at, {rr, rf})),
      f.make_temporal_expression(
          start, f.make_assign(f.make_fluent_reference(at, {rr, rf}), f.make_boolean_constant(false))),
      f.make_temporal_expression(all, f.make_not(f.make_fluent_reference(blocked, {rt}))),
      f.make_temporal_expression(
          end, f.make_assign(f.make_fluent_reference(at, {rr, rt}), f.make_boolean_constant(true))),
  };
  if (roads) body.push_back(on_road);
  auto move = mf.make_action("move", {}, false, {r, from, to}, body, {});
  std::vector<std::shared_ptr<ConstantImpl>> constants = {dist};
  if (roads) constants.push_back(road);
  return mf.make_problem_instance({move}, {at, blocked}, constants, instances, {location, robot},
                                  {}, {}, {});
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ground(benchmark::State& state, bool roads) {
  const long robots = 10;
  const long locations = state.range(0);
  std::size_t ground_actions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<Environment>();
    auto problem = logistics(*env, robots, locations, roads);
    auto grounder = std::make_unique<Grounder>(problem, false, true);
    state.ResumeTiming();

    grounder->do_computation();
    ground_actions = grounder->result_problem->actions.size();

    state.PauseTiming();
    grounder.reset();
    problem.reset();
    env.reset();
    state.ResumeTiming();
  }
  state.counters["ground_actions"] = static_cast<double>(ground_actions);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
  state.SetComplexityN(static_cast<long>(ground_actions));
}

void BM_GroundActions(benchmark::State& state) { ground(state, false); }

void BM_GroundActionsOnRoads(benchmark::State& state) { ground(state, true); }

}  // namespace

// 10 * L^2 ground actions: 10^3, 10^4 and 10^5.
BENCHMARK(BM_GroundActions)->Arg(10)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// 10 * 2 * (L - 1) ground actions out of 10 * L^2 combinations.
BENCHMARK(BM_GroundActionsOnRoads)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
