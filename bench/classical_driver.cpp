// Runs the ZOvezud planner on a directory of classical PDDL pairs, one
// process per pair under CPU-time and address-space limits, and writes per
// instance: solved, parse / ground / set-up / search CPU seconds, expanded
// states, microseconds per expansion, plan length and the ground action
// counts. With the reference table of the directory's README.md at hand
// (rows "| domain | instance | solved | expanded | search s | µs/expansion |
// plan length | ground actions | ...") it prints the reference figures
// beside ours and the totals of both.
//
//   classical_driver [--time S] [--memory MB] [--heuristic NAME] [--jobs N]
//                    [--only DOMAIN[/INSTANCE]] [--first N] [--out FILE] [--trace DIR]
//                    [--iw] [--no-static-pruning] DIRECTORY
//
// --trace writes each pair's whole log, the names of the actions the search
// tries and its plan to DIR/<domain>-<instance>.txt, so that two builds can be
// told to search alike by a plain diff (no times are in there). --iw runs
// iterated width instead of the single best-first search. --first keeps the
// first N instances of each domain. --no-static-pruning has the grounder make
// the actions a static fact rules out too, as it did before it knew of them.
//
// Each child reports its progress to the parent through a pipe as soon as
// it knows it, so that a pair stopped by a limit still shows the phases it
// finished and a lower bound of its expansions (from the search's progress
// line every 1000 expansions).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "flag_value.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/classical/zovezud/zovezud_planner.hpp"
#include "planners/iw/iw_planner.hpp"
#include "plans/plan.hpp"
#include "plans/pot_plan.hpp"

namespace {

struct Options {
  double time_limit = 60.0;
  unsigned long memory_mb = 4096;
  std::string heuristic;  // empty: the planner's default
  unsigned jobs = 1;
  std::string only;
  std::string out;
  std::string trace;
  bool iw = false;
  bool static_pruning = true;
  int first = 0;  // 0: every instance
  std::string directory;
};

struct Pair {
  std::string domain;
  int instance;
  std::string domain_file;
  std::string problem_file;
};

// What a child reported: key -> value text, in the order of arrival.
using Report = std::map<std::string, std::string>;

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One "key value" line to the parent; a short write is as good as lost.
void report(int fd, std::string const &key, std::string const &value) {
  std::string const line = key + " " + value + "\n";
  ssize_t const written = write(fd, line.data(), line.size());
  (void)written;
}

std::string number(double value) {
  std::ostringstream os;
  os << std::setprecision(6) << value;
  return os.str();
}

// Receives the library's log lines and turns the few the driver needs into
// reports: the end of grounding (its CPU time), the search's progress every
// 1000 expansions and its final count of expanded states.
class LogScanner : public std::streambuf {
 public:
  // Every line goes to `copy` too, when given.
  LogScanner(int fd, std::ostream *copy) : fd_(fd), copy_(copy) {}

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    if (c == '\n') {
      scan();
      if (copy_ != nullptr) *copy_ << line_ << '\n';
      line_.clear();
    } else {
      line_.push_back(static_cast<char>(c));
    }
    return c;
  }

 private:
  void scan() {
    if (line_.find("Grounding completed!") != std::string::npos) {
      report(fd_, "grounded_at", number(cpu_seconds()));
    } else if (line_.find("INFO: Current depth: ") != std::string::npos) {
      expanded_ += 1000;
      report(fd_, "expanded_at_least", std::to_string(expanded_));
    } else {
      std::size_t const at = line_.find("DEBUG: Explored ");
      if (at != std::string::npos) {
        report(fd_, "expanded", line_.substr(at + 16, line_.find(' ', at + 16) - at - 16));
      }
    }
  }

  int fd_;
  std::ostream *copy_;
  std::string line_;
  unsigned long expanded_ = 0;
};

// The child's whole run; never returns.
[[noreturn]] void run_pair(Pair const &pair, Options const &options, int fd) {
  rlimit cpu{};
  cpu.rlim_cur = static_cast<rlim_t>(options.time_limit + 0.999);
  cpu.rlim_max = cpu.rlim_cur + 5;
  setrlimit(RLIMIT_CPU, &cpu);
  rlimit memory{};
  memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(options.memory_mb) * 1024 * 1024;
  setrlimit(RLIMIT_AS, &memory);

  std::ofstream trace;
  if (!options.trace.empty()) {
    trace.open(options.trace + "/" + pair.domain + "-" + std::to_string(pair.instance) + ".txt");
  }
  LogScanner scanner(fd, trace.is_open() ? &trace : nullptr);
  std::ostream log(&scanner);
  ridaz::Log::stream_ = &log;
  ridaz::Log::reporting_level_ = ridaz::LogLevel::DEBUG;
  int status = 0;
  try {
    ridaz::Environment env;
    if (!options.heuristic.empty()) {
      env.configuration.set_value("zovezud-heuristic", options.heuristic);
    }
    double const start = cpu_seconds();
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> problem;
    {
      ridaz::PddlParser parser(env);
      ridaz::ConcatIfStream in({pair.domain_file, pair.problem_file});
      problem = parser.parse(*in.stream);
    }
    double const parsed = cpu_seconds();
    report(fd, "parse", number(parsed - start));
    report(fd, "parsed_at", number(parsed));
    // Made and solved in one scope, destroyed after the search's clock stops.
    std::unique_ptr<ridaz::Planner> planner;
    if (options.iw) {
      planner = std::make_unique<ridaz::iw::IWPlanner>(env, problem, options.static_pruning);
    } else {
      planner = std::make_unique<ridaz::zovezud::ZOvezudPlanner>(env, problem, 0, nullptr,
                                                                 options.static_pruning);
    }
    double const ready = cpu_seconds();
    report(fd, "constructed_at", number(ready));
    report(fd, "ground_actions", std::to_string(planner->problem->actions.size()));
    if (auto const *zovezud = dynamic_cast<ridaz::zovezud::ZOvezudPlanner *>(planner.get())) {
      report(fd, "search_actions", std::to_string(zovezud->actions().size()));
      if (trace.is_open()) {
        trace << "search actions:";
        for (auto const &action : zovezud->actions()) trace << " " << action.action()->name();
        trace << "\n";
      }
    }
    std::shared_ptr<ridaz::Plan> plan = planner->solve();
    double const searched = cpu_seconds();
    if (trace.is_open()) {
      if (plan) {
        plan->print(trace);
      } else {
        trace << "no plan\n";
      }
    }
    report(fd, "search", number(searched - ready));
    if (plan) {
      auto pot = std::dynamic_pointer_cast<ridaz::POTPlan>(plan);
      report(fd, "plan_length", std::to_string(pot ? pot->steps.size() : 0));
    }
    report(fd, "solved", plan ? "1" : "0");
    report(fd, "end", number(searched));
  } catch (std::bad_alloc const &) {
    report(fd, "failure", "memory");
    status = 3;
  } catch (std::exception const &e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    report(fd, "failure", what);
    status = 4;
  }
  ridaz::Log::stream_ = nullptr;
  std::fflush(nullptr);
  _exit(status);
}

std::vector<Pair> find_pairs(Options const &options) {
  std::vector<Pair> pairs;
  DIR *top = opendir(options.directory.c_str());
  if (top == nullptr) {
    std::cerr << "cannot read " << options.directory << "\n";
    std::exit(2);
  }
  std::vector<std::string> domains;
  while (dirent *entry = readdir(top)) {
    std::string const name = entry->d_name;
    if (name[0] != '.' && entry->d_type == DT_DIR) domains.push_back(name);
  }
  closedir(top);
  std::sort(domains.begin(), domains.end());
  for (std::string const &domain : domains) {
    std::string const path = options.directory + "/" + domain;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) continue;
    std::vector<int> instances;
    while (dirent *entry = readdir(dir)) {
      std::string const name = entry->d_name;
      if (name.size() > 6 && name[0] == 'p' && name.substr(name.size() - 5) == ".pddl") {
        instances.push_back(std::atoi(name.substr(1, name.size() - 6).c_str()));
      }
    }
    closedir(dir);
    std::sort(instances.begin(), instances.end());
    if (options.first > 0 && instances.size() > static_cast<std::size_t>(options.first)) {
      instances.resize(static_cast<std::size_t>(options.first));
    }
    for (int instance : instances) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%02d", instance);
      Pair pair{domain, instance, path + "/d" + digits + ".pddl", path + "/p" + digits + ".pddl"};
      std::string const key = domain + "/" + std::to_string(instance);
      if (!options.only.empty() && options.only != domain && options.only != key) continue;
      pairs.push_back(pair);
    }
  }
  return pairs;
}

// domain/instance -> the README's cells of that row.
std::map<std::string, std::vector<std::string>> read_reference(std::string const &directory) {
  std::map<std::string, std::vector<std::string>> rows;
  std::ifstream in(directory + "/README.md");
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2 || line[0] != '|') continue;
    std::vector<std::string> cells;
    std::istringstream cells_in(line.substr(1));
    for (std::string cell; std::getline(cells_in, cell, '|');) {
      std::size_t const b = cell.find_first_not_of(' ');
      std::size_t const e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    if (cells.size() < 8 || cells[1].empty() ||
        !std::isdigit(static_cast<unsigned char>(cells[1][0]))) {
      continue;
    }
    rows[cells[0] + "/" + cells[1]] = cells;
  }
  return rows;
}

struct Running {
  pid_t pid;
  int fd;
  std::size_t index;
  std::chrono::steady_clock::time_point started;
  std::string output;
};

Report parse_report(std::string const &text) {
  Report result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t const space = line.find(' ');
    if (space == std::string::npos) continue;
    result[line.substr(0, space)] = line.substr(space + 1);
  }
  return result;
}

double value_of(Report const &r, std::string const &key, double otherwise = -1.0) {
  auto found = r.find(key);
  return found == r.end() || found->second.empty() ? otherwise : std::atof(found->second.c_str());
}

std::string cell(double value, int precision = 3) {
  if (value < 0) return "";
  std::ostringstream os;
  os << std::fixed << std::setprecision(precision) << value;
  return os.str();
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    auto next = [&] { return flag_value(argc, argv, i); };
    if (arg == "--time") {
      options.time_limit = std::atof(next().c_str());
    } else if (arg == "--memory") {
      options.memory_mb = std::strtoul(next().c_str(), nullptr, 10);
    } else if (arg == "--heuristic") {
      options.heuristic = next();
    } else if (arg == "--jobs") {
      options.jobs = std::max(1ul, std::strtoul(next().c_str(), nullptr, 10));
    } else if (arg == "--only") {
      options.only = next();
    } else if (arg == "--out") {
      options.out = next();
    } else if (arg == "--trace") {
      options.trace = next();
    } else if (arg == "--iw") {
      options.iw = true;
    } else if (arg == "--no-static-pruning") {
      options.static_pruning = false;
    } else if (arg == "--first") {
      options.first = std::atoi(next().c_str());
    } else if (!arg.empty() && arg[0] != '-') {
      options.directory = arg;
    } else {
      std::cerr << "usage: " << argv[0]
                << " [--time S] [--memory MB] [--heuristic NAME] [--jobs N]"
                   " [--only DOMAIN[/INSTANCE]] [--first N] [--out FILE] [--trace DIR] [--iw]"
                   " [--no-static-pruning] DIRECTORY\n";
      return 2;
    }
  }
  if (options.directory.empty()) {
    std::cerr << "no benchmark directory given\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<Pair> const pairs = find_pairs(options);
  auto const reference = read_reference(options.directory);
  std::vector<Report> reports(pairs.size());
  std::vector<Running> running;
  std::size_t next_pair = 0;
  std::cout.setf(std::ios::unitbuf);

  while (next_pair < pairs.size() || !running.empty()) {
    while (next_pair < pairs.size() && running.size() < options.jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
      }
      pid_t const pid = fork();
      if (pid == 0) {
        close(fds[0]);
        run_pair(pairs[next_pair], options, fds[1]);
      }
      close(fds[1]);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      running.push_back({pid, fds[0], next_pair, std::chrono::steady_clock::now(), {}});
      ++next_pair;
    }
    std::vector<pollfd> polled;
    for (Running const &r : running) polled.push_back({r.fd, POLLIN, 0});
    poll(polled.data(), polled.size(), 500);
    for (std::size_t k = 0; k < running.size();) {
      Running &r = running[k];
      char buffer[4096];
      ssize_t n;
      while ((n = read(r.fd, buffer, sizeof buffer)) > 0) r.output.append(buffer, n);
      // Beyond the CPU limit a child is killed by the kernel; a child that
      // waits instead of computing is stopped at twice the limit of wall time.
      double const wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
      if (wall > 2 * options.time_limit + 10) kill(r.pid, SIGKILL);
      int status = 0;
      if (n == 0 && waitpid(r.pid, &status, 0) == r.pid) {
        close(r.fd);
        Report rep = parse_report(r.output);
        if (WIFSIGNALED(status)) {
          int const sig = WTERMSIG(status);
          rep["failure"] = sig == SIGXCPU || sig == SIGKILL ? "time" : strsignal(sig);
        }
        rep["wall"] = number(wall);
        Pair const &p = pairs[r.index];
        // The child's report as it came, so that a run stopped half-way
        // still leaves its figures.
        std::cout << p.domain << " " << p.instance << ": "
                  << (rep["solved"] == "1" ? "solved" : "unsolved") << " "
                  << (rep.count("failure") ? rep["failure"] : "");
        for (auto const &entry : rep) std::cout << " " << entry.first << "=" << entry.second;
        std::cout << "\n";
        reports[r.index] = std::move(rep);
        running.erase(running.begin() + static_cast<long>(k));
        continue;
      }
      ++k;
    }
  }

  // The table: ours beside the reference.
  std::ofstream file;
  if (!options.out.empty()) file.open(options.out);
  std::ostream &out = options.out.empty() ? std::cout : file;
  out << "domain\tinstance\tsolved\tfailure\tparse_s\tground_s\tsetup_"
         "s\tsearch_s\texpanded"
         "\tus_per_expansion\tplan_length\tground_actions\tsearch_actions\tref_"
         "solved"
         "\tref_expanded\tref_us_per_expansion\tref_plan_length\tref_ground_"
         "actions"
         "\tratio_per_expansion\n";
  int solved = 0, ref_solved = 0, both = 0, rows = 0, solved_in_rows = 0;
  double both_search = 0.0, both_ref_search = 0.0;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    Report const &r = reports[i];
    Pair const &p = pairs[i];
    auto row = reference.find(p.domain + "/" + std::to_string(p.instance));
    std::vector<std::string> ref =
        row == reference.end() ? std::vector<std::string>(8) : row->second;
    ref.resize(8);
    double const parse = value_of(r, "parse");
    // Ground: from the end of parsing to the grounder's last line; set-up:
    // from there to the end of the planner's construction.
    double const parsed_at = value_of(r, "parsed_at");
    double const grounded_at = value_of(r, "grounded_at");
    double const constructed_at = value_of(r, "constructed_at");
    double const ground = parsed_at >= 0 && grounded_at >= 0 ? grounded_at - parsed_at : -1;
    double const setup =
        grounded_at >= 0 && constructed_at >= 0 ? constructed_at - grounded_at : -1;
    double const search = value_of(r, "search");
    double expanded = value_of(r, "expanded");
    std::string expanded_text = expanded >= 0 ? cell(expanded, 0) : "";
    if (expanded < 0 && value_of(r, "expanded_at_least") >= 0) {
      expanded_text = ">=" + cell(value_of(r, "expanded_at_least"), 0);
    }
    double const per = search >= 0 && expanded > 0 ? search / expanded * 1e6 : -1;
    bool const ok = r.count("solved") && r.at("solved") == "1";
    bool const ref_ok = ref[2] == "1";
    solved += ok;
    ref_solved += ref_ok;
    if (row != reference.end()) {
      ++rows;
      solved_in_rows += ok;
    }
    double ratio = -1;
    double const ref_per = ref[5].empty() ? -1 : std::atof(ref[5].c_str());
    if (ok && ref_ok) {
      ++both;
      both_search += search;
      both_ref_search += ref[4].empty() ? 0 : std::atof(ref[4].c_str());
      if (per > 0 && ref_per > 0 && search >= 0.05) {
        ratio = per / ref_per;
        ratios.push_back(ratio);
      }
    }
    out << p.domain << "\t" << p.instance << "\t" << (ok ? 1 : 0) << "\t"
        << (r.count("failure") ? r.at("failure") : "") << "\t" << cell(parse) << "\t"
        << cell(ground) << "\t" << cell(setup) << "\t" << cell(search) << "\t" << expanded_text
        << "\t" << cell(per, 1) << "\t" << (r.count("plan_length") ? r.at("plan_length") : "")
        << "\t" << (r.count("ground_actions") ? r.at("ground_actions") : "") << "\t"
        << (r.count("search_actions") ? r.at("search_actions") : "") << "\t" << ref[2] << "\t"
        << ref[3] << "\t" << ref[5] << "\t" << ref[6] << "\t" << ref[7] << "\t" << cell(ratio, 1)
        << "\n";
  }
  std::sort(ratios.begin(), ratios.end());
  std::cout << "solved: " << solved << " of " << pairs.size() << " pairs; of the " << rows
            << " in the reference table: " << solved_in_rows << " (reference " << ref_solved
            << ")\n"
            << "both solved: " << both << ", search s ours " << cell(both_search) << ", reference "
            << cell(both_ref_search) << "\n";
  if (!ratios.empty()) {
    std::cout << "time per expansion / reference over " << ratios.size()
              << " searches of at least 0.05 s: median " << cell(ratios[ratios.size() / 2], 1)
              << ", min " << cell(ratios.front(), 1) << ", max " << cell(ratios.back(), 1) << "\n";
  }
  return 0;
}
