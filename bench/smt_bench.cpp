// The SMT planner.
//
// BM_SmtRelay: a generated family of growing size, a relay of N runners:
// runner i may start only once runner i-1 has finished, so a plan needs N
// sequential actions and about N + 2 horizons. Each iteration builds the
// planner in a fresh environment and solves; reported are the time to plan,
// the number of horizons tried and the time per horizon, which shows how the
// cost of one horizon grows with its length and the number of actions.
//
// BM_SmtSharedInstances: the smaller shared IPC instances (instance-1 of
// every domain under $RIDAZ_BENCHMARKS_DIR/pddl, default
// ../shared/benchmarks/pddl beside the repository), each planned with a
// horizon bound of 10 in a child process that is stopped after 20 seconds. Reported: the number
// solved and the number tried; one line per instance goes to stderr.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/smt/smt_planner.hpp"
#include "plans/plan.hpp"

namespace {

using namespace ridaz;
using namespace ridaz::model;

struct Relay {
  std::shared_ptr<BooleanTypeBase> boolean;
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  std::shared_ptr<ProblemInstanceImpl> problem;
};

Relay relay(Environment& env, long runners) {
  ModelFactory& mf = *env.model_factory;
  ExpressionFactory& f = env.expression_factory;
  Relay r;
  r.boolean = mf.make_boolean_type();
  auto start = [&](Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_start_anchor()), e);
  };
  auto end = [&](Node* e) {
    return f.make_temporal_expression(f.make_point_interval(f.make_end_anchor()), e);
  };
  Node* yes = f.make_boolean_constant(true);
  Node* no = f.make_boolean_constant(false);
  std::vector<Node*> done;
  for (long i = 0; i < runners; ++i) {
    r.fluents.push_back(mf.make_fluent("done_" + std::to_string(i), r.boolean, {}, {}));
    done.push_back(f.make_fluent_reference(r.fluents.back(), {}));
  }
  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::vector<Node*> expressions;
  for (long i = 0; i < runners; ++i) {
    std::vector<Node*> body{f.make_assign(f.make_duration_anchor(), f.make_integer_constant(integer(i % 3 + 1))),
                            end(f.make_assign(done[i], yes))};
    if (i > 0) body.push_back(start(done[i - 1]));
    actions.push_back(mf.make_action("run_" + std::to_string(i), {}, false, {}, body, {}));
    expressions.push_back(start(f.make_assign(done[i], no)));
  }
  expressions.push_back(end(done[runners - 1]));
  r.problem = mf.make_problem_instance(actions, r.fluents, {}, {}, {}, expressions, {}, {});
  return r;
}

unsigned long count_lines(std::string const& log, std::string const& marker) {
  unsigned long n = 0;
  for (auto at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) ++n;
  return n;
}

void BM_SmtRelay(benchmark::State& state) {
  long const runners = state.range(0);
  std::ostringstream log;
  int const level = Log::reporting_level_;
  std::ostream* stream = Log::stream_;
  Log::reporting_level_ = LogLevel::INFO;
  Log::stream_ = &log;
  unsigned long horizons = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<Environment>();
    env->configuration.set_value("smt-max-horizon", 4 * runners + 4);
    Relay r = relay(*env, runners);
    log.str("");
    state.ResumeTiming();
    auto begin = std::chrono::steady_clock::now();
    std::shared_ptr<Plan> plan;
    {
      SmtPlanner planner(*env, r.problem);
      plan = planner.solve();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.PauseTiming();
    if (!plan) state.SkipWithError("no plan");
    horizons += count_lines(log.str(), "[SMTPlanner] h: ");
    plan.reset();
    state.ResumeTiming();
  }
  Log::reporting_level_ = level;
  Log::stream_ = stream;
  state.counters["horizons"] =
      benchmark::Counter(static_cast<double>(horizons), benchmark::Counter::kAvgIterations);
  state.counters["ms/horizon"] = horizons == 0 ? 0.0 : 1000.0 * seconds / static_cast<double>(horizons);
}
BENCHMARK(BM_SmtRelay)->DenseRange(2, 10, 2)->Unit(benchmark::kMillisecond);

// 0 solved, 1 no plan, 2 failure; run in a child so that a slow instance
// can be stopped.
int plan_instance(std::string const& domain, std::string const& instance) {
  try {
    Environment env;
    PddlParser parser(env);
    ConcatIfStream in({domain, instance});
    auto problem = parser.parse(*in.stream);
    env.configuration.set_value("smt-max-horizon", 10L);
    SmtPlanner planner(env, problem);
    return planner.solve() ? 0 : 1;
  } catch (std::exception const& e) {
    std::cerr << "  " << e.what() << "\n";
    return 2;
  }
}

void BM_SmtSharedInstances(benchmark::State& state) {
  char const* root = std::getenv("RIDAZ_BENCHMARKS_DIR");
  std::filesystem::path dir = std::filesystem::path(root ? root : RIDAZ_SHARED_BENCHMARKS) / "pddl";
  std::vector<std::filesystem::path> domains;
  if (std::filesystem::is_directory(dir)) {
    for (auto const& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_directory()) domains.push_back(entry.path());
    }
  }
  std::sort(domains.begin(), domains.end());
  int solved = 0, tried = 0;
  for (auto _ : state) {
    solved = tried = 0;
    for (auto const& d : domains) {
      auto instance = d / "instance-1.pddl";
      auto domain = std::filesystem::exists(d / "domain.pddl") ? d / "domain.pddl" : d / "domain-1.pddl";
      if (!std::filesystem::exists(instance) || !std::filesystem::exists(domain)) continue;
      ++tried;
      auto begin = std::chrono::steady_clock::now();
      pid_t child = fork();
      if (child == 0) _exit(plan_instance(domain.string(), instance.string()));
      int status = 0;
      bool finished = false;
      while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
        if (waitpid(child, &status, WNOHANG) == child) {
          finished = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!finished) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      char const* outcome = !finished ? "timeout"
                            : !WIFEXITED(status) ? "crashed"
                            : WEXITSTATUS(status) == 0 ? "solved"
                            : WEXITSTATUS(status) == 1 ? "no plan within 10"
                                                      : "refused";
      if (finished && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++solved;
      std::cerr << d.filename().string() << ": " << outcome << " (" << s << " s)\n";
    }
  }
  state.counters["solved"] = solved;
  state.counters["tried"] = tried;
}
BENCHMARK(BM_SmtSharedInstances)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
