// Planning problems whose one action has a very large start condition,
// through the C interface as a client would: the ANML text is written to a
// file, parsed in a fresh environment and planned with ZOvezud.
//
// - deep_or_chain/N: an or nested N deep, ((..((p or q) or p) or q) ..), over
//   two fluents: the normal forms must not recurse once per level.
// - flat_or/N: q0 or q1 or .. or qN-1 over N fluents, which the parser groups
//   to the right: the disjunctive normal form must not keep a form per
//   sub-disjunction.
//
// Reported: the time to parse and plan, and the peak resident memory of the
// run (peak_MB), measured from a reset of the process's high-water mark, so
// each case reads its own peak even when run after a larger one.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ridaz/api/ridaz.h"

namespace {

enum class Shape { kDeepChain, kFlat };

std::string leaf(Shape shape, long i) {
  if (shape == Shape::kFlat) return "q" + std::to_string(i);
  return i % 2 == 0 ? "p" : "q";
}

std::string problem_text(Shape shape, long size) {
  std::ostringstream os;
  const long fluents = shape == Shape::kFlat ? size : 2;
  for (long i = 0; i < fluents; ++i) os << "fluent boolean " << leaf(shape, i) << ";\n";
  os << "fluent boolean done;\n";
  os << "action go() {\n  duration := 1;\n  [start] ";
  if (shape == Shape::kFlat) {
    for (long i = 0; i < size; ++i) os << (i == 0 ? "" : " or ") << leaf(shape, i);
  } else {
    os << std::string(static_cast<std::size_t>(size - 1), '(') << leaf(shape, 0);
    for (long i = 1; i < size; ++i) os << " or " << leaf(shape, i) << ")";
  }
  os << ";\n  [end] done := true;\n};\n";
  // Only the last leaf holds, so the whole condition has to be read.
  for (long i = 0; i < fluents; ++i) {
    os << "[start] " << leaf(shape, i) << " := " << (i + 1 == fluents ? "true" : "false") << ";\n";
  }
  os << "[start] done := false;\ngoal [end] done;\n";
  return os.str();
}

// The process's peak resident set, in MB, since the last reset.
double peak_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1.0;
}

void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

void plan_once(const std::string& file) {
  ridaz_env env = ridaz_env_new();
  ridaz_problem problem = ridaz_parse_anml(env, file.c_str());
  if (ridaz_problem_is_error(problem)) throw std::runtime_error(ridaz_get_last_error_message());
  ridaz_reset_error_message();
  ridaz_potplan plan = ridaz_do_zovezud_planning(problem);
  if (ridaz_potplan_is_error(plan)) {
    const char* text = ridaz_get_last_error_message();
    throw std::runtime_error(text != nullptr ? text : "no plan");
  }
  ridaz_potplan_destroy(plan);
  ridaz_problem_destroy(problem);
  ridaz_env_destroy(env);
}

void plan_condition(benchmark::State& state, Shape shape) {
  char name[] = "/tmp/ridaz_large_condition_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    state.SkipWithError("cannot create a temporary file");
    return;
  }
  close(fd);
  std::ofstream(name) << problem_text(shape, state.range(0));
  double peak = 0;
  for (auto _ : state) {
    reset_peak();
    try {
      plan_once(name);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    const double now = peak_mb();
    if (now > peak) peak = now;
  }
  std::remove(name);
  state.counters["peak_MB"] = peak;
}

BENCHMARK_CAPTURE(plan_condition, deep_or_chain, Shape::kDeepChain)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan_condition, flat_or, Shape::kFlat)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
