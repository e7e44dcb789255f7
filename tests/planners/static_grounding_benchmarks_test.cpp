// The planners' ground problems on the benchmark sets, with and without the
// grounding that leaves out what a static fact rules out: FTP on instances
// 1-2 of every domain of ../shared/benchmarks/pddl, ZOvezud on the first two
// instances of every domain of ../shared/benchmarks/classical. Each
// planner's problem may only lack some actions, the rest in the same order,
// and it searches the same actions (FTP under its default heuristic, whose
// relaxation drops more than FTP's own filter after grounding). The searches themselves are compared on small instances by the
// planners' own tests, and on these pairs by bench/static_grounding_check.sh.
//
// The benchmarks sit beside the source tree, or where RIDAZ_BENCHMARKS_DIR
// says; without them the tests are skipped. A pair whose chain without the
// pruning would meet too many combinations (freecell: tens of millions) is
// compared on the pruned chain's success alone for ZOvezud; for FTP, whose
// set-up of such pairs takes minutes either way, it is left out.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::ProblemInstanceImpl;

// Lifted combinations above which the unpruned chain is not run (at most
// minutes for all pairs; the sanitizers' build runs some ten times slower).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMostCombinations = 2e4;
#else
constexpr double kMostCombinations = 2e5;
#endif

bool exists(std::string const& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string benchmarks_dir() {
  if (char const* dir = std::getenv("RIDAZ_BENCHMARKS_DIR")) return dir;
  return std::string(RIDAZ_TEST_DATA_DIR) + "/../../../shared/benchmarks";
}

// The sub-directories of `dir`, sorted.
std::vector<std::string> domains_in(std::string const& dir) {
  std::vector<std::string> result;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return result;
  while (dirent* entry = readdir(handle.get())) {
    std::string const name = entry->d_name;
    if (name[0] != '.' && exists(dir + "/" + name + "/.")) result.push_back(name);
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::shared_ptr<ProblemInstanceImpl> read_pair(Environment& env, std::string const& domain,
                                               std::string const& problem) {
  PddlParser parser(env);
  ConcatIfStream in({domain, problem});
  return parser.parse(*in.stream);
}

// How many combinations of parameter values the lifted actions have.
double combinations(ProblemInstanceImpl const& problem) {
  double total = 0;
  for (auto const& entry : problem.actions) {
    double product = 1;
    for (auto const& parameter : entry.second->parameters()) {
      product *= static_cast<double>(problem.instances(parameter->type()).size());
    }
    total += product;
  }
  return total;
}

template <typename Map>
std::vector<std::string> names_of(Map const& actions) {
  std::vector<std::string> result;
  for (auto const& entry : actions) result.push_back(entry.first);
  return result;
}

struct Pair {
  std::string name;
  std::string domain;
  std::string problem;
};

// Instances 1 and 2 of each temporal domain (domain-N.pddl where a domain
// has one per instance).
std::vector<Pair> temporal_pairs(std::string const& root) {
  std::vector<Pair> pairs;
  for (std::string const& domain : domains_in(root)) {
    std::string const dir = root + "/" + domain;
    for (int n : {1, 2}) {
      std::string const problem = dir + "/instance-" + std::to_string(n) + ".pddl";
      if (!exists(problem)) continue;
      std::string domain_file = dir + "/domain-" + std::to_string(n) + ".pddl";
      if (!exists(domain_file)) domain_file = dir + "/domain.pddl";
      pairs.push_back({domain + " " + std::to_string(n), domain_file, problem});
    }
  }
  return pairs;
}

// The first two instances of each classical domain (dNN.pddl, pNN.pddl).
std::vector<Pair> classical_pairs(std::string const& root) {
  std::vector<Pair> pairs;
  for (std::string const& domain : domains_in(root)) {
    std::string const dir = root + "/" + domain;
    int found = 0;
    for (int n = 1; n <= 99 && found < 2; ++n) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%02d", n);
      std::string const problem = dir + "/p" + digits + ".pddl";
      if (!exists(problem)) continue;
      ++found;
      pairs.push_back({domain + " " + std::to_string(n), dir + "/d" + digits + ".pddl", problem});
    }
  }
  return pairs;
}

// The names of the ground actions, or the planner's error for a problem it
// does not take (both chains must give the same), and of the actions its
// search holds (after the heuristic's own pruning).
struct TemporalProblem {
  std::vector<std::string> ground_actions;
  std::vector<std::string> search_actions;
};

TemporalProblem ftp_problem(Pair const& pair, bool static_pruning, bool* feasible) {
  Environment env;
  auto problem = read_pair(env, pair.domain, pair.problem);
  *feasible = combinations(*problem) <= kMostCombinations;
  if (!*feasible) return {};
  try {
    tp::ftp::FtpPlanner planner(env, problem, nullptr, static_pruning);
    TemporalProblem result;
    result.ground_actions = names_of(planner.problem->actions);
    planner.initialize_heuristic();
    for (auto const& action : planner.actions_) result.search_actions.push_back(action->name());
    return result;
  } catch (RidazError const& error) {
    return {{error.what()}, {}};
  }
}

struct ClassicalProblem {
  std::vector<std::string> ground_actions;
  std::vector<std::string> search_actions;
};

ClassicalProblem zovezud_problem(Pair const& pair, bool static_pruning, bool* feasible) {
  Environment env;
  env.configuration.set_value("zovezud-heuristic", std::string("hff"));
  auto problem = read_pair(env, pair.domain, pair.problem);
  *feasible = combinations(*problem) <= kMostCombinations;
  if (!static_pruning && !*feasible) return {};
  zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr, static_pruning);
  ClassicalProblem result;
  result.ground_actions = names_of(planner.problem->actions);
  for (ClassicalAction const& action : planner.actions()) {
    result.search_actions.push_back(action.action()->name());
  }
  return result;
}

TEST(FtpStaticGroundingBenchmarksTest, TheGroundProblemIsTheSameOnTheFirstTwoInstances) {
  std::string const root = benchmarks_dir() + "/pddl";
  std::vector<Pair> const pairs = temporal_pairs(root);
  if (pairs.empty()) GTEST_SKIP() << "no benchmarks in " << root;
  std::vector<std::string> left_out;
  for (Pair const& pair : pairs) {
    SCOPED_TRACE(pair.name);
    bool feasible = true;
    TemporalProblem const pruned = ftp_problem(pair, true, &feasible);
    if (!feasible) {
      left_out.push_back(pair.name);
      continue;
    }
    EXPECT_FALSE(pruned.ground_actions.empty());
    TemporalProblem const all = ftp_problem(pair, false, &feasible);
    EXPECT_EQ(pruned.search_actions, all.search_actions);
    // What is left is a subsequence of the plain chain's actions, and what
    // is missing is none that the search holds.
    std::vector<std::string>::const_iterator at = all.ground_actions.begin();
    for (std::string const& name : pruned.ground_actions) {
      std::vector<std::string>::const_iterator const found =
          std::find(at, all.ground_actions.end(), name);
      ASSERT_NE(found, all.ground_actions.end()) << name;
      for (; at != found; ++at) {
        EXPECT_EQ(std::count(all.search_actions.begin(), all.search_actions.end(), *at), 0)
            << *at;
      }
      ++at;
    }
  }
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(left_out.size(), pairs.size() / 2);
#endif
  for (std::string const& name : left_out) std::cout << "left out: " << name << "\n";
}

TEST(ZOvezudStaticGroundingBenchmarksTest, TheGroundProblemLacksOnlyActionsThatNeverApply) {
  std::string const root = benchmarks_dir() + "/classical";
  std::vector<Pair> const pairs = classical_pairs(root);
  if (pairs.empty()) GTEST_SKIP() << "no benchmarks in " << root;
  for (Pair const& pair : pairs) {
    SCOPED_TRACE(pair.name);
    bool feasible = true;
    ClassicalProblem const pruned = zovezud_problem(pair, true, &feasible);
    EXPECT_FALSE(pruned.search_actions.empty());
    if (!feasible) continue;
    ClassicalProblem const all = zovezud_problem(pair, false, &feasible);
    EXPECT_EQ(pruned.search_actions, all.search_actions);
    // Names are unique and kept in the same order: what is left is a
    // subsequence of the plain chain's actions.
    std::vector<std::string>::const_iterator at = all.ground_actions.begin();
    for (std::string const& name : pruned.ground_actions) {
      at = std::find(at, all.ground_actions.end(), name);
      ASSERT_NE(at, all.ground_actions.end()) << name;
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
