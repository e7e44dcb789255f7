// Throughput of the PDDL front end (scanning, parsing, name resolution and
// the completion of the initial state) on real domain and problem files.
//
// The pairs come from the directory named by RIDAZ_PDDL_BENCH_DIR (default
// ../shared/benchmarks/pddl relative to the working directory): the largest
// problem files there, and driverlog-time-hand-coded instance 10, whose
// completion adds a hundred thousand facts to a small text. Each iteration
// parses in a fresh environment. Reported: bytes per second over both
// files, and the problem's top-level expressions ("expressions", the facts
// added by the completion among them), to which the time grows linearly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"

namespace {

namespace fs = std::filesystem;

struct Pair {
  std::string name;
  std::string domain;
  std::string problem;
  std::uintmax_t bytes;
};

std::string benchmark_dir() {
  const char* dir = std::getenv("RIDAZ_PDDL_BENCH_DIR");
  return dir != nullptr ? dir : "../shared/benchmarks/pddl";
}

// The domain of an instance: its own domain-N.pddl, else the directory's.
std::string domain_of(const fs::path& instance) {
  const std::string number = instance.stem().string().substr(std::string("instance-").size());
  const fs::path own = instance.parent_path() / ("domain-" + number + ".pddl");
  return fs::exists(own) ? own.string() : (instance.parent_path() / "domain.pddl").string();
}

Pair pair_of(const fs::path& instance) {
  const std::string domain = domain_of(instance);
  return {instance.parent_path().filename().string() + "/" + instance.filename().string(), domain,
          instance.string(), fs::file_size(domain) + fs::file_size(instance)};
}

std::vector<Pair> chosen_pairs() {
  std::vector<Pair> all;
  const fs::path root = benchmark_dir();
  std::error_code error;
  if (!fs::is_directory(root, error)) return all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file() && file.rfind("instance-", 0) == 0) all.push_back(pair_of(entry.path()));
  }
  std::sort(all.begin(), all.end(), [](const Pair& a, const Pair& b) { return a.bytes > b.bytes; });
  std::vector<Pair> chosen(all.begin(), all.begin() + std::min<std::size_t>(3, all.size()));
  const fs::path driverlog = root / "ipc-2002-driverlog-time-hand-coded" / "instance-10.pddl";
  if (fs::exists(driverlog)) chosen.push_back(pair_of(driverlog));
  return chosen;
}

void parse_pair(benchmark::State& state, const Pair& pair) {
  std::size_t expressions = 0;
  for (auto _ : state) {
    ridaz::Environment env;
    ridaz::PddlParser parser(env);
    ridaz::ConcatIfStream files({pair.domain, pair.problem});
    files.stream->unsetf(std::ios::skipws);
    auto problem = parser.parse(*files.stream);
    expressions = problem->expressions.size();
    benchmark::DoNotOptimize(problem.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(pair.bytes));
  state.counters["expressions"] = static_cast<double>(expressions);
}

const bool registered = [] {
  for (const Pair& pair : chosen_pairs()) {
    benchmark::RegisterBenchmark(("BM_ParsePddl/" + pair.name).c_str(),
                                 [pair](benchmark::State& state) { parse_pair(state, pair); })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
