// Plans one problem many times in one environment and reports what stays
// behind: resident memory and the environment's node and payload counts
// after some of the runs. A finished run should leave next to nothing, so
// the figures after the last run should be those after the first few.
//
//   repeated_plans_driver [--runs N] [--report N[,N...]] [--steps N]
//                         [--planner ftp|zovezud|iw] [--fresh-env]
//                         [--pddl FILE | --anml FILE]
//
// The problem is the chain of bench/make_chain_pddl.py with --steps steps
// (default 100): step i needs s_i at its start and gives s_(i+1) at its end.
// Defaults: 300 runs, reports after runs 1, 30, 100 and 300, FTP.
// --fresh-env plans each run in an environment of its own, for comparison.
// --pddl or --anml plans that file (a PDDL file holds domain and problem)
// instead of the chain.
// Every run must find a plan (of --steps steps for the chain), the same
// plan as the first run, else the driver stops with status 1.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flag_value.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/anml_parser.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/plan.hpp"

namespace {

std::string chain_pddl(unsigned long steps) {
  std::ostringstream os;
  os << "(define (domain chain)\n  (:requirements :strips :durative-actions)\n  (:predicates";
  for (unsigned long i = 0; i <= steps; ++i) os << " (s" << i << ")";
  os << ")\n";
  for (unsigned long i = 0; i < steps; ++i) {
    os << "  (:durative-action step" << i << "\n    :parameters ()\n"
       << "    :duration (= ?duration 1)\n    :condition (at start (s" << i << "))\n"
       << "    :effect (at end (s" << i + 1 << ")))\n";
  }
  os << ")\n(define (problem chain-" << steps << ")\n  (:domain chain)\n"
     << "  (:init (s0))\n  (:goal (s" << steps << ")))\n";
  return os.str();
}

// Resident set size in kB, from /proc/self/status.
long resident_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

std::shared_ptr<ridaz::Plan> plan_once(ridaz::Environment& env,
                                       std::shared_ptr<ridaz::model::ProblemInstanceImpl> const& p,
                                       std::string const& planner) {
  if (planner == "zovezud") return ridaz::zovezud::ZOvezudPlanner(env, p, 0, nullptr).solve();
  if (planner == "iw") return ridaz::iw::IWPlanner(env, p).solve();
  return ridaz::tp::ftp::FtpPlanner(env, p, nullptr).solve();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long runs = 300;
  unsigned long steps = 100;
  std::set<unsigned long> reports = {1, 30, 100, 300};
  std::string planner = "ftp";
  bool fresh = false;
  std::string file;
  bool anml = false;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    auto next = [&] { return flag_value(argc, argv, i); };
    if (arg == "--runs") {
      runs = std::stoul(next());
    } else if (arg == "--steps") {
      steps = std::stoul(next());
    } else if (arg == "--planner") {
      planner = next();
    } else if (arg == "--pddl" || arg == "--anml") {
      file = next();
      anml = arg == "--anml";
    } else if (arg == "--fresh-env") {
      fresh = true;
    } else if (arg == "--report") {
      reports.clear();
      std::stringstream list(next());
      for (std::string n; std::getline(list, n, ',');) reports.insert(std::stoul(n));
    } else {
      std::cerr << "unknown argument " << arg << "\n";
      return 2;
    }
  }
  std::string text = chain_pddl(steps);
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in) {
      std::cerr << "cannot read " << file << "\n";
      return 2;
    }
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  auto env = std::make_unique<ridaz::Environment>();
  auto parse = [&]() -> std::shared_ptr<ridaz::model::ProblemInstanceImpl> {
    std::istringstream in(text);
    if (anml) return ridaz::AnmlParser(*env).parse(in);
    ridaz::PddlParser parser(*env);
    return parser.parse(in);
  };
  std::shared_ptr<ridaz::model::ProblemInstanceImpl> problem = parse();
  std::printf("%-8s %10s %12s\n", "run", "rss_kb", "nodes");
  std::printf("%-8s %10ld %12lu\n", "parsed", resident_kb(),
              static_cast<unsigned long>(env->expression_factory.nodes().size()));
  std::string first_plan;
  for (unsigned long run = 1; run <= runs; ++run) {
    if (fresh) {
      problem.reset();
      env = std::make_unique<ridaz::Environment>();
      problem = parse();
    }
    std::shared_ptr<ridaz::Plan> plan = plan_once(*env, problem, planner);
    if (!plan || (file.empty() && plan->size() != steps)) {
      std::fprintf(stderr, "run %lu: no plan of %lu steps\n", run, steps);
      return 1;
    }
    // What a run leaves behind must not change what the next one finds.
    std::ostringstream text;
    plan->print(text);
    if (run == 1) first_plan = text.str();
    if (text.str() != first_plan) {
      std::fprintf(stderr, "run %lu: a plan other than the first run's\n", run);
      return 1;
    }
    plan.reset();
    if (reports.count(run) != 0) {
      std::printf("%-8lu %10ld %12lu\n", run, resident_kb(),
                  static_cast<unsigned long>(env->expression_factory.nodes().size()));
    }
  }
  problem.reset();
  std::printf("%-8s %10ld %12lu\n", "released", resident_kb(),
              static_cast<unsigned long>(env->expression_factory.nodes().size()));
  env.reset();
  std::printf("%-8s %10ld\n", "no env", resident_kb());
  return 0;
}
