// Throughput of the ANML front end (scanning, parsing and name resolution)
// on a generated file of n robots, places, actions and timed facts; the
// bytes-per-second counter is the figure to watch.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/anml_parser.hpp"

namespace {

// A logistics-like problem: a few actions over n places and n robots, with
// their initial facts, timed facts and goals. Most of the text is facts, as
// in large planning problems.
std::string generated_text(long n) {
  std::string text =
      "type Place;\n"
      "type Robot with {\n"
      "  fluent Place at;\n"
      "  fluent integer [0, 100] charge;\n"
      "};\n"
      "fluent boolean free(Place p);\n"
      "fluent boolean linked(Place a, Place b);\n"
      "action move(Robot r, Place from, Place to) {\n"
      "  duration := 5;\n"
      "  [start] r.at == from and free(to) and linked(from, to);\n"
      "  [start] free(to) := false;\n"
      "  [all] r.charge >= 10 - 2 * 3;\n"
      "  [end] r.at := to;\n"
      "  [end] free(from) := true;\n"
      "  [end] r.charge :-= 1;\n"
      "};\n"
      "action recharge(Robot r) :: (\"cost\", 2) {\n"
      "  duration :in [1, 4];\n"
      "  [all] r.charge < 100;\n"
      "  [end] r.charge := 100;\n"
      "};\n"
      ":: (\"metric\", \"minimize-action-cost\", 1);\n";
  for (long i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    const std::string next = std::to_string((i + 1) % n);
    text += "instance Place p" + k + ";\ninstance Robot r" + k + ";\n";
    text += "[start] r" + k + ".at := p" + k + ";\n";
    text += "[start] r" + k + ".charge := " + std::to_string(50 + i % 50) + "; // initial\n";
    text += "[start] linked(p" + k + ", p" + next + ") := true;\n";
    text += "[" + k + ".5] free(p" + k + ") := true;\n";
    text += "goal [end] r" + k + ".at == p" + next + ";\n";
  }
  return text;
}

void BM_ParseAnmlFile(benchmark::State& state) {
  const std::string text = generated_text(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / "ridaz_anml_parser_bench.anml").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  for (auto _ : state) {
    ridaz::Environment env;
    ridaz::AnmlParser parser(env);
    std::ifstream in(path, std::ios::binary);
    auto problem = parser.parse(in);
    benchmark::DoNotOptimize(problem.get());
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_ParseAnmlFile)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
