// Steps per second of the RL simulator on a shared benchmark instance
// (driverlog, IPC 2002, first instance; RIDAZ_BENCHMARKS_DIR overrides the
// benchmarks' root). A learner's random walk: from each state a numbered
// action is drawn among those that make sense (an action that is not
// running and may start, or a todo list) until one gives a successor; an
// episode ends when the simulator says done or no number gives one. Every
// step call counts, the ones without successor included. With the vector
// variant each reached state is also encoded with every part on, as a
// learner reads it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/environment.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/rl/rl_simulator.hpp"

namespace {

using namespace ridaz;
using tp::ftp::RLSimulator;

std::filesystem::path instance_dir() {
  char const* root = std::getenv("RIDAZ_BENCHMARKS_DIR");
  return std::filesystem::path(root ? root : RIDAZ_SHARED_BENCHMARKS) / "pddl" /
         "ipc-2002-driverlog-time-simple-automatic";
}

void run(benchmark::State& bench, bool encode) {
  std::filesystem::path const dir = instance_dir();
  if (!std::filesystem::exists(dir / "instance-1.pddl")) {
    bench.SkipWithError("benchmark instance not found");
    return;
  }
  Environment env;
  PddlParser parser(env);
  ConcatIfStream in({(dir / "domain.pddl").string(), (dir / "instance-1.pddl").string()});
  auto problem = parser.parse(*in.stream);
  env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"blind"});
  RLSimulator sim(env, problem, 200, true, true, true, true, false, true, true, true, true, true,
                  1000);
  unsigned long const n = sim.actions_.size();
  std::mt19937 random(1);
  unsigned long steps = 0;
  unsigned long successors = 0;
  unsigned long episodes = 0;
  std::size_t entries = 0;
  RLSimulator::StatePtr state;
  for (auto _ : bench) {
    if (!state || sim.done(state)) {
      state = sim.initial_state();
      sim.reset();
      ++episodes;
      if (!state) {
        bench.SkipWithError("no initial state");
        return;
      }
    }
    std::vector<unsigned long> numbers;
    unsigned long const lists = state->todo_.size();
    for (unsigned long a = 0; a < n + lists; ++a) {
      if (a >= n || (!sim.is_running(state, a) && sim.is_applicable(state, a))) {
        numbers.push_back(a);
      }
    }
    std::shuffle(numbers.begin(), numbers.end(), random);
    RLSimulator::StatePtr next;
    for (unsigned long a : numbers) {
      ++steps;
      next = sim.step(state, a, false);
      if (next) break;
    }
    if (next) {
      ++successors;
      if (encode) entries += sim.get_state_as_float_vec(next).size();
      sim.reward(state, next);
    }
    state = next;
  }
  benchmark::DoNotOptimize(entries);
  bench.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps),
                                                 benchmark::Counter::kIsRate);
  bench.counters["successors/s"] = benchmark::Counter(static_cast<double>(successors),
                                                      benchmark::Counter::kIsRate);
  bench.counters["actions"] = static_cast<double>(n);
  bench.counters["episodes"] = static_cast<double>(episodes);
}

void BM_SimulatorSteps(benchmark::State& bench) { run(bench, false); }
void BM_SimulatorStepsWithVector(benchmark::State& bench) { run(bench, true); }

BENCHMARK(BM_SimulatorSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimulatorStepsWithVector)->Unit(benchmark::kMicrosecond);

}  // namespace
