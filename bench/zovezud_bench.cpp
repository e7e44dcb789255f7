// ZOvezud on a generated family of ground problems of growing size: a
// corridor of N cells, a robot at cell 0 and a parcel at the far end to be
// fetched back to cell 0. Ground actions: moves between neighbours, and a
// pick and a drop per cell (4N - 2 in all); states: about N * (N + 1).
// Every iteration builds the planner (its compiler chain included) and
// solves in a fresh environment. Reported: time to plan per run, the number
// of expanded states and expansions per second, so that the growth of the
// per-expansion cost with the number of actions shows. Each relaxation is
// measured, and so is iterated width, which needs width 2 here: the way
// back visits cells already seen, new only together with the parcel held.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "plans/plan.hpp"

namespace {

using namespace ridaz;
using namespace ridaz::model;

// The problem and what must outlive it: fluents and types are held weakly.
struct Corridor {
  std::shared_ptr<UserTypeImpl> cell;
  std::shared_ptr<BooleanTypeBase> boolean;
  std::shared_ptr<ProblemInstanceImpl> problem;
};

Corridor corridor(Environment& env, long cells) {
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& f = env.expression_factory;
  Corridor c;
  c.cell = mf.make_user_type("Cell");
  c.boolean = mf.make_boolean_type();
  std::vector<std::shared_ptr<InstanceImpl>> instances;
  std::vector<Node*> at;
  for (long i = 0; i < cells; ++i) {
    instances.push_back(mf.make_instance("c" + std::to_string(i), c.cell));
    at.push_back(f.make_instance_reference(instances.back()));
  }
  auto pos = mf.make_fluent("pos", c.cell, {}, {});
  auto parcel = mf.make_fluent("parcel", c.cell, {}, {});
  auto carried = mf.make_fluent("carried", c.boolean, {}, {});
  Node* robot = f.make_fluent_reference(pos, {});
  Node* where = f.make_fluent_reference(parcel, {});
  Node* held = f.make_fluent_reference(carried, {});
  auto start = [&](Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_start_anchor()), e);
  };
  auto end = [&](Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_end_anchor()), e);
  };
  Node* one = f.make_assign(f.make_duration_anchor(), f.make_integer_constant(integer(1)));
  Node* yes = f.make_boolean_constant(true);
  Node* no = f.make_boolean_constant(false);

  std::vector<std::shared_ptr<ActionImpl>> actions;
  auto add = [&](std::string const& name, std::vector<Node*> const& body) {
    actions.push_back(mf.make_action(name, {}, false, {}, body, {}));
  };
  for (long i = 0; i < cells; ++i) {
    std::string const n = std::to_string(i);
    if (i + 1 < cells) {
      add("right_" + n,
          {one, start(f.make_equals(robot, at[i])), end(f.make_assign(robot, at[i + 1]))});
      add("left_" + std::to_string(i + 1),
          {one, start(f.make_equals(robot, at[i + 1])), end(f.make_assign(robot, at[i]))});
    }
    add("pick_" + n, {one, start(f.make_equals(robot, at[i])), start(f.make_equals(where, at[i])),
                      start(f.make_not(held)), end(f.make_assign(held, yes))});
    add("drop_" + n, {one, start(f.make_equals(robot, at[i])), start(held),
                      end(f.make_assign(held, no)), end(f.make_assign(where, at[i]))});
  }
  std::vector<Node*> expressions{
      start(f.make_assign(robot, at[0])), start(f.make_assign(where, at[cells - 1])),
      start(f.make_assign(held, no)), end(f.make_equals(where, at[0])), end(f.make_not(held))};
  c.problem = mf.make_problem_instance(actions, {pos, parcel, carried}, {}, instances, {c.cell},
                                       expressions, {}, {});
  return c;
}

// The DEBUG lines "Explored <n> states", summed: IW writes one per width.
unsigned long explored(std::string const& log) {
  std::string const marker = "Explored ";
  unsigned long total = 0;
  for (auto at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    total += std::stoul(log.substr(at + marker.size()));
  }
  return total;
}

enum class Search { BEST_FIRST, ITERATED_WIDTH };

void solve_corridor(benchmark::State& state, Search search, char const* heuristic) {
  long const cells = state.range(0);
  unsigned long expansions = 0;
  std::ostringstream log;
  int const level = Log::reporting_level_;
  std::ostream* stream = Log::stream_;
  Log::reporting_level_ = LogLevel::DEBUG;
  Log::stream_ = &log;
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<Environment>();
    env->configuration.set_value("zovezud-heuristic", heuristic);
    Corridor c = corridor(*env, cells);
    log.str("");
    state.ResumeTiming();
    std::shared_ptr<Plan> plan;
    if (search == Search::BEST_FIRST) {
      zovezud::ZOvezudPlanner planner(*env, c.problem, 0, nullptr);
      plan = planner.solve();
    } else {
      iw::IWPlanner planner(*env, c.problem);
      plan = planner.solve();
    }
    benchmark::DoNotOptimize(plan);
    state.PauseTiming();
    if (!plan) state.SkipWithError("no plan");
    expansions += explored(log.str());
    plan.reset();
    state.ResumeTiming();
  }
  Log::reporting_level_ = level;
  Log::stream_ = stream;
  state.counters["expanded"] =
      benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
  state.counters["expansions/s"] =
      benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
  state.counters["actions"] = static_cast<double>(4 * cells - 2);
}

#define RIDAZ_CORRIDOR_BENCH(name, search, heuristic, largest)                     \
  void name(benchmark::State& state) { solve_corridor(state, search, heuristic); } \
  BENCHMARK(name)->RangeMultiplier(2)->Range(4, largest)->Unit(benchmark::kMillisecond)

RIDAZ_CORRIDOR_BENCH(BM_ZOvezudBlindCorridor, Search::BEST_FIRST, "blind", 64);
RIDAZ_CORRIDOR_BENCH(BM_ZOvezudHMaxCorridor, Search::BEST_FIRST, "hmax", 32);
RIDAZ_CORRIDOR_BENCH(BM_ZOvezudHAddCorridor, Search::BEST_FIRST, "hadd", 64);
RIDAZ_CORRIDOR_BENCH(BM_ZOvezudHFFCorridor, Search::BEST_FIRST, "hff", 64);
RIDAZ_CORRIDOR_BENCH(BM_ZOvezudHLandmarksCorridor, Search::BEST_FIRST, "hlandmarks", 64);
RIDAZ_CORRIDOR_BENCH(BM_IWBlindCorridor, Search::ITERATED_WIDTH, "blind", 32);
RIDAZ_CORRIDOR_BENCH(BM_IWHAddCorridor, Search::ITERATED_WIDTH, "hadd", 32);

}  // namespace
