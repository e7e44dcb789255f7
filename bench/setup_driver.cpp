// What a planner's set-up costs on one pair: the CPU seconds from the parsed
// pair to the planner ready to search (grounding, compiling and the
// planner's own pruning), the peak memory of the process by then, and the
// bytes a search state stores for its values (one pointer per slot without
// a layout; with its search's layout, the row of codes of the slots some
// action writes).
//
//   setup_driver classical|ftp DOMAIN PROBLEM [--dump FILE]
//
// Prints one line of name=value fields. ZOvezud and FTP run with the
// environment's default settings. --dump writes the planner's compiled
// problem to FILE: each action's name and a hash of its statements' text,
// in the problem's order, then a hash of the problem's own statements, so
// that two builds can be told to compile alike by a plain diff.

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <iostream>
#include <memory>
#include <string>

#include "model/environment.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace {

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

long peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void print_state(ridaz::SearchState const& state, std::size_t object_bytes) {
  ridaz::SearchStateLayout const* layout = state.layout();
  std::uint64_t fixed = 0;
  for (std::uint64_t i = 0; layout != nullptr && i < layout->size(); ++i) {
    fixed += layout->is_fixed(i) ? 1 : 0;
  }
  std::printf(" slots=%llu fixed=%llu bits=%u pointer_row_bytes=%llu row_bytes=%zu object_bytes=%zu",
              static_cast<unsigned long long>(state.size()),
              static_cast<unsigned long long>(fixed), layout ? layout->bits() : 64,
              static_cast<unsigned long long>(state.size() * sizeof(void*)),
              state.row().size(), object_bytes);
}

std::size_t statements_hash(ridaz::model::ExpressionSet const& statements) {
  std::ostringstream text;
  for (ridaz::Node* e : statements) text << ridaz::print_expression{e} << "\n";
  return std::hash<std::string>()(text.str());
}

void dump_problem(ridaz::model::ProblemInstanceImpl const& problem, std::string const& file) {
  std::ofstream out(file);
  for (auto const& entry : problem.actions) {
    out << entry.first << " " << std::hex << statements_hash(entry.second->expressions)
        << std::dec << "\n";
  }
  out << "problem " << std::hex << statements_hash(problem.expressions) << std::dec << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  bool const dump = argc == 6 && std::string(argv[4]) == "--dump";
  if (argc != 4 && !dump) {
    std::cerr << "usage: " << argv[0] << " classical|ftp DOMAIN PROBLEM [--dump FILE]\n";
    return 2;
  }
  std::string const kind = argv[1];
  try {
    ridaz::Environment env;
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> problem;
    {
      ridaz::PddlParser parser(env);
      ridaz::ConcatIfStream in({argv[2], argv[3]});
      problem = parser.parse(*in.stream);
    }
    double const parsed = cpu_seconds();
    if (kind == "classical") {
      ridaz::zovezud::ZOvezudPlanner planner(env, problem, 0, nullptr);
      std::printf("setup_s=%.3f peak_kb=%ld actions=%zu", cpu_seconds() - parsed, peak_kb(),
                  planner.actions().size());
      if (dump) dump_problem(*planner.problem, argv[5]);
      std::unique_ptr<ridaz::zovezud::SearchState> state = planner.initial_state();
      print_state(*state, sizeof(ridaz::zovezud::SearchState));
    } else if (kind == "ftp") {
      ridaz::tp::ftp::FtpPlanner planner(env, problem, nullptr);
      std::printf("setup_s=%.3f peak_kb=%ld actions=%zu", cpu_seconds() - parsed, peak_kb(),
                  planner.problem->actions.size());
      if (dump) dump_problem(*planner.problem, argv[5]);
      std::unique_ptr<ridaz::tp::ftp::SearchState<double>> root(planner.initial_state<double>());
      if (root) {
        planner.store_compactly(*root);
        print_state(*root, sizeof(ridaz::tp::ftp::SearchState<double>));
      }
    } else {
      std::cerr << "unknown planner: " << kind << "\n";
      return 2;
    }
    std::printf("\n");
  } catch (std::exception const& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
