// Runs the FTP planner in its default configuration on every domain and
// problem pair of a benchmark directory (the layout of
// ../shared/benchmarks/pddl: one directory per domain holding
// domain.pddl or domain-N.pddl and instance-N.pddl), each pair in a process
// of its own under a wall-time and a memory limit. Writes one CSV line per
// pair (pair, solved, time, makespan, expansions, peak memory) and prints,
// per domain and in all, the pairs solved beside the reference column of
// the directory's README ("instances solved within 10 s" by an established
// temporal planner), also for instances 1 to 5 alone.
//
//   ftp_pddl_driver [--time-limit SECONDS] [--memory-limit MB]
//                   [--heuristic NAME[,NAME...]] [--csv FILE] [--only TEXT]
//                   [--instances FIRST-LAST] [--jobs N] [--weak-equality]
//                   [--weight W] [--diamond N] [--trace DIR] [--no-static-pruning]
//                   [--plans DIR] [--stop-after N] [--cpu-time] BENCHMARK_DIR
//
// --only keeps the domain directories whose name contains TEXT; --instances
// keeps the instance numbers FIRST to LAST (a single number keeps one).
// --weak-equality, --weight and --diamond set those planner options
// (defaults: tree search, weight 0.5, one action opened per step).
// --trace writes each pair's log lines (without their times and speeds), the
// names of the planner's ground actions and of those its search tries, and
// its plan to DIR/<domain directory>-<instance>.txt, so that two builds can be
// told to search alike by a plain diff. --no-static-pruning has the grounder
// make the actions a static fact rules out too, as it did before it knew of
// them (the planner drops them itself).
// --plans writes each plan found to DIR/DOMAIN-instance-N.plan, so that runs
// can be compared plan by plan.
// --stop-after ends a pair's search once it has logged N expansions (the
// search logs every thousandth), status "stopped": a fixed amount of work
// for speed and instruction counts on pairs that take long to solve.
// Every pair's line and CSV row also give the expansions per second of its
// search, from its start to its last logged expansion count.
// --cpu-time measures every time (the limit, the times reported, the
// expansions per second) in CPU time of the pair's process instead of wall
// time: on a machine shared with other work, a stand-in for a quiet one.
// Defaults: 10 s, 4096 MB, the environment's own "ftp-heuristic", results.csv
// in the current directory, every instance, one pair at a time (--jobs runs N at once, each
// still in its own process; timings then share the machine). "solved" means a plan that the time-triggered
// plan validator accepts; time is the wall time (CPU time with --cpu-time) of
// building the planner and searching (parsing and validation excluded), in
// seconds.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/objects/problem_instance.hpp"
#include "parsers/concat_if_stream.hpp"
#include "parsers/pddl_parser.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/time_triggered_plan.hpp"

namespace {

struct Settings {
  double time_limit = 10.0;
  long memory_mb = 4096;
  std::vector<std::string> heuristics;  // empty: the environment's default
  std::string csv = "results.csv";
  std::string only;
  int first_instance = 1;
  int last_instance = 1000;
  std::string directory;
  int jobs = 1;
  bool weak_equality = false;  // the environment's default: tree search
  double weight = -1;          // negative: the environment's default
  long diamond = -1;           // "ftp-diamond"; negative: no openable sets
  std::string trace;           // empty: no trace files
  bool static_pruning = true;
  std::string plans;           // where plans are written; empty: nowhere
  unsigned long stop_after = 0;  // 0: search to the end
  bool cpu_time = false;         // times in CPU seconds of the pair's process
};

// Seconds on the clock the settings choose: CPU time of this process, or
// wall time.
double clock_seconds(bool cpu_time) {
  if (cpu_time) {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Pair {
  std::string domain_dir;  // the domain's directory name
  int instance = 0;
  std::string domain_file;
  std::string problem_file;
  std::string name() const { return domain_dir + "/instance-" + std::to_string(instance); }
};

struct Outcome {
  bool solved = false;
  std::string status = "unknown";  // solved, no-plan, invalid, timeout, memory, error
  double time = 0;
  std::string makespan;
  unsigned long expansions = 0;
  long peak_kb = 0;
  double rate = 0;     // expansions per second of search, when known
  std::string detail;  // the error's text, for errors
};

bool exists(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_directory(std::string const& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<Pair> find_pairs(Settings const& settings) {
  std::vector<Pair> pairs;
  for (std::string const& domain : list_directory(settings.directory)) {
    std::string const dir = settings.directory + "/" + domain;
    if (!settings.only.empty() && domain.find(settings.only) == std::string::npos) continue;
    for (int n = 1; n <= 1000; ++n) {
      std::string const problem = dir + "/instance-" + std::to_string(n) + ".pddl";
      if (!exists(problem)) {
        if (n > 1) break;
        continue;
      }
      if (n < settings.first_instance || n > settings.last_instance) continue;
      std::string domain_file = dir + "/domain-" + std::to_string(n) + ".pddl";
      if (!exists(domain_file)) domain_file = dir + "/domain.pddl";
      pairs.push_back(Pair{domain, n, domain_file, problem});
    }
  }
  return pairs;
}

// The README's reference column: per domain directory, the instances listed
// in the last cell of its table row.
std::map<std::string, std::set<int>> read_reference(std::string const& readme) {
  std::map<std::string, std::set<int>> reference;
  std::ifstream in(readme);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ipc-", 0) != 0) continue;
    std::size_t const name_end = line.find('|', 2);
    std::string name = line.substr(2, name_end - 2);
    name.erase(name.find_last_not_of(' ') + 1);
    std::size_t const open = line.rfind('[');
    std::size_t const close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::set<int>& solved = reference[name];
    std::istringstream numbers(line.substr(open + 1, close - open - 1));
    for (std::string item; std::getline(numbers, item, ',');) {
      if (item.find_first_not_of(' ') != std::string::npos) solved.insert(std::stoi(item));
    }
  }
  return reference;
}

// The child's progress, line by line straight into the pipe, so that a
// killed child still tells how far it came: "@SECONDS stage NAME" for each
// stage it enters and "@SECONDS TEXT" for each line the planner logs (the search logs its expansions
// every thousand states).
class ProgressBuffer : public std::streambuf {
 public:
  // Each line goes to `copy` too, when given, without its time and with the
  // search's speed cut out.
  ProgressBuffer(int fd, std::ostream* copy, unsigned long stop_after, bool cpu_time)
      : fd_(fd),
        copy_(copy),
        stop_after_(stop_after),
        cpu_time_(cpu_time),
        start_(clock_seconds(cpu_time)) {}

  void stage(std::string const& name) {
    line_ = "stage " + name;
    emit();
  }

 protected:
  int overflow(int c) override {
    if (c == '\n') {
      emit();
    } else if (c != EOF) {
      line_.push_back(static_cast<char>(c));
    }
    return c == EOF ? 0 : c;
  }

 private:
  void emit() {
    double const seconds = clock_seconds(cpu_time_) - start_;
    std::string const text = "@" + std::to_string(seconds) + " " + line_ + "\n";
    ssize_t written = write(fd_, text.data(), text.size());
    (void)written;
    if (copy_ != nullptr) *copy_ << without_speed(line_) << '\n';
    std::size_t const count = line_.find(kExpanded);
    if (stop_after_ != 0 && count != std::string::npos &&
        std::strtoul(line_.c_str() + count + std::strlen(kExpanded), nullptr, 10) >= stop_after_) {
      // Leaves at once, from inside the search: nothing after it matters.
      std::string const result = "= stopped " + std::to_string(seconds) + " - " +
                                 std::to_string(stop_after_) + "\n";
      written = write(fd_, result.data(), result.size());
      // _exit skips the destructors: the copy would lose its last lines.
      if (copy_ != nullptr) copy_->flush();
      _exit(0);
    }
    line_.clear();
  }

  static std::string without_speed(std::string line) {
    std::size_t const at = line.find(", Speed: ");
    if (at != std::string::npos) line.erase(at, line.find(" states/s", at) + 9 - at);
    return line;
  }

  static constexpr char const* kExpanded = "States expanded: ";
  int fd_;
  std::ostream* copy_;
  unsigned long stop_after_;
  bool cpu_time_;
  double start_;
  std::string line_;
};

// In the child: plan the pair and write "= status time makespan expansions"
// after its progress lines.
void run_child(Settings const& settings, Pair const& pair, int out) {
  std::string result = "error 0 - 0";
  std::ofstream trace;
  if (!settings.trace.empty()) {
    trace.open(settings.trace + "/" + pair.domain_dir + "-" + std::to_string(pair.instance) +
               ".txt");
  }
  ProgressBuffer progress_buffer(out, trace.is_open() ? &trace : nullptr, settings.stop_after,
                                 settings.cpu_time);
  std::ostream progress(&progress_buffer);
  ridaz::Log::reporting_level_ = ridaz::LogLevel::INFO;
  ridaz::Log::stream_ = &progress;
  try {
    progress_buffer.stage("parse");
    ridaz::Environment env;
    if (!settings.heuristics.empty()) {
      env.configuration.set_value("ftp-heuristic", settings.heuristics);
    }
    if (settings.weak_equality) env.configuration.set_value("weak-equality", true);
    if (settings.weight >= 0) env.configuration.set_value("weight", settings.weight);
    if (settings.diamond >= 0) env.configuration.set_value("ftp-diamond", settings.diamond);
    std::shared_ptr<ridaz::model::ProblemInstanceImpl> problem;
    {
      ridaz::PddlParser parser(env);
      ridaz::ConcatIfStream in({pair.domain_file, pair.problem_file});
      problem = parser.parse(*in.stream);
    }
    double const start = clock_seconds(settings.cpu_time);
    std::shared_ptr<ridaz::Plan> plan;
    unsigned long expansions = 0;
    {
      progress_buffer.stage("compile");
      ridaz::tp::ftp::FtpPlanner planner(env, problem, nullptr, settings.static_pruning);
      if (trace.is_open()) {
        trace << "ground actions:";
        for (auto const& entry : planner.problem->actions) trace << " " << entry.first;
        trace << "\n";
      }
      progress_buffer.stage("heuristic set-up");
      plan = planner.solve();
      expansions = planner.expansions_;
      if (trace.is_open()) {
        trace << "search actions:";
        for (auto const& action : planner.actions_) trace << " " << action->name();
        trace << "\n";
      }
    }
    progress_buffer.stage("validate");
    double const seconds = clock_seconds(settings.cpu_time) - start;
    std::ostringstream line;
    auto tt = std::dynamic_pointer_cast<ridaz::TimeTriggeredPlan>(plan);
    if (trace.is_open()) {
      trace << "expansions " << expansions << "\n";
      if (tt) {
        tt->print(trace);
      } else {
        trace << "no plan\n";
      }
    }
    if (!tt) {
      line << "no-plan " << seconds << " - " << expansions;
    } else {
      ridaz::rational makespan(0);
      for (auto const& entry : tt->steps) {
        for (auto const& step : entry.second) {
          makespan = std::max(makespan, step->start + step->duration);
        }
      }
      if (!settings.plans.empty()) {
        std::ofstream out(settings.plans + "/" + pair.domain_dir + "-instance-" +
                          std::to_string(pair.instance) + ".plan");
        tt->print(out);
      }
      bool const valid = ridaz::TTValidator(env, problem).check_validity(tt);
      line << (valid ? "solved " : "invalid ") << seconds << " "
           << static_cast<double>(makespan) << " " << expansions;
    }
    result = line.str();
  } catch (std::bad_alloc const&) {
    result = "memory 0 - 0";
  } catch (std::exception const& e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    result = "error 0 - 0 " + what;
  }
  ridaz::Log::stream_ = nullptr;
  ridaz::Log::reporting_level_ = ridaz::LogLevel::NONE;
  result = "= " + result + "\n";
  ssize_t written = write(out, result.data(), result.size());
  (void)written;
}

// One pair's process while it runs.
struct Running {
  std::size_t index;
  pid_t pid;
  int fd;
  std::chrono::steady_clock::time_point started;
  bool killed = false;
  std::string text;  // what the child wrote so far

  // Reads what is there without waiting: the pipe must not fill up while
  // the child logs its progress.
  void drain() {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  }
};

Running start_pair(Settings const& settings, Pair const& pair, std::size_t index) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
  std::cout.flush();
  pid_t const child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    close(fds[0]);
    rlimit memory;
    memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(settings.memory_mb) * 1024 * 1024;
    setrlimit(RLIMIT_AS, &memory);
    if (settings.cpu_time) {
      // SIGXCPU ends the process once it has had the limit and the same
      // margin as below for parsing and validation. The hard limit lies a
      // second beyond: reached at the same tick, it would send SIGKILL,
      // which tells nothing.
      rlimit cpu;
      cpu.rlim_cur = static_cast<rlim_t>(settings.time_limit + 3.0);
      cpu.rlim_max = cpu.rlim_cur + 1;
      setrlimit(RLIMIT_CPU, &cpu);
    }
    run_child(settings, pair, fds[1]);
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return Running{index, child, fds[0], std::chrono::steady_clock::now(), false, std::string()};
}

// The outcome once the process has ended (after `status` and `usage` came
// back from wait4).
Outcome finish_pair(Settings const& settings, Running& run, int status, rusage const& usage) {
  Outcome outcome;
  run.drain();
  close(run.fd);
  std::string const& text = run.text;
  outcome.peak_kb = usage.ru_maxrss;
  // Progress lines first, then the result line, if the child got there.
  std::string stage = "start";
  double stage_start = 0;
  double search_start = -1;
  double last_count_at = 0;
  std::string result;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("= ", 0) == 0) {
      result = line.substr(2);
      continue;
    }
    if (line.empty() || line[0] != '@') continue;
    std::size_t const space = line.find(' ');
    double const at = std::atof(line.c_str() + 1);
    std::string const what = space == std::string::npos ? "" : line.substr(space + 1);
    if (what.find("Start FTP") != std::string::npos) {
      stage = "search";
      stage_start = at;
      search_start = at;
    } else if (what.find("States expanded: ") != std::string::npos) {
      last_count_at = at;
      outcome.expansions = std::strtoul(
          what.c_str() + what.find("States expanded: ") + std::strlen("States expanded: "),
          nullptr, 10);
    } else if (what.rfind("stage ", 0) == 0) {
      stage = what.substr(std::strlen("stage "));
      stage_start = at;
    }
  }
  if (search_start >= 0 && last_count_at > search_start) {
    outcome.rate = static_cast<double>(outcome.expansions) / (last_count_at - search_start);
  }
  std::istringstream in(result);
  std::string makespan;
  if (in >> outcome.status >> outcome.time >> makespan >> outcome.expansions) {
    outcome.makespan = makespan == "-" ? "" : makespan;
    std::getline(in, outcome.detail);
  } else {
    bool const out_of_time = run.killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU);
    outcome.status = out_of_time ? "timeout" : "memory";
    // Where it stopped, and since when (seconds from the child's start);
    // expansions are known to the last thousand.
    std::ostringstream where;
    where << " in " << stage << " since " << stage_start << " s";
    outcome.detail = where.str();
  }
  if (outcome.status == "solved" && outcome.time > settings.time_limit) outcome.status = "timeout";
  outcome.solved = outcome.status == "solved";
  return outcome;
}

// Runs every pair, at most `jobs` at a time; outcomes in the pairs' order.
std::vector<Outcome> run_pairs(Settings const& settings, std::vector<Pair> const& pairs,
                               std::function<void(std::size_t, Outcome const&)> const& report) {
  std::vector<Outcome> outcomes(pairs.size());
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < pairs.size() || !running.empty()) {
    while (next < pairs.size() && running.size() < static_cast<std::size_t>(settings.jobs)) {
      running.push_back(start_pair(settings, pairs[next], next));
      ++next;
    }
    for (std::size_t i = 0; i < running.size();) {
      Running& run = running[i];
      run.drain();
      int status = 0;
      rusage usage;
      std::memset(&usage, 0, sizeof usage);
      if (wait4(run.pid, &status, WNOHANG, &usage) == run.pid) {
        outcomes[run.index] = finish_pair(settings, run, status, usage);
        report(run.index, outcomes[run.index]);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      double const elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
      // The limit covers the search; parsing and validation get a little
      // more. A limit on CPU time is the child's own; wall time then only
      // stops a process that cannot get the CPU at all.
      double const wall_limit =
          settings.cpu_time ? 20.0 * settings.time_limit + 60.0 : settings.time_limit + 2.0;
      if (!run.killed && elapsed > wall_limit) {
        kill(run.pid, SIGKILL);
        run.killed = true;
      }
      ++i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return outcomes;
}

bool parse_arguments(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    auto value = [&](char const* what) -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(std::string("missing value for ") + what);
      return argv[++i];
    };
    if (arg == "--time-limit") {
      settings.time_limit = std::stod(value("--time-limit"));
    } else if (arg == "--memory-limit") {
      settings.memory_mb = std::stol(value("--memory-limit"));
    } else if (arg == "--heuristic") {
      std::istringstream names(value("--heuristic"));
      for (std::string name; std::getline(names, name, ',');) {
        if (!name.empty()) settings.heuristics.push_back(name);
      }
    } else if (arg == "--csv") {
      settings.csv = value("--csv");
    } else if (arg == "--jobs") {
      settings.jobs = std::stoi(value("--jobs"));
    } else if (arg == "--weak-equality") {
      settings.weak_equality = true;
    } else if (arg == "--weight") {
      settings.weight = std::stod(value("--weight"));
    } else if (arg == "--diamond") {
      settings.diamond = std::stol(value("--diamond"));
    } else if (arg == "--trace") {
      settings.trace = value("--trace");
    } else if (arg == "--no-static-pruning") {
      settings.static_pruning = false;
    } else if (arg == "--cpu-time") {
      settings.cpu_time = true;
    } else if (arg == "--stop-after") {
      settings.stop_after = std::stoul(value("--stop-after"));
    } else if (arg == "--plans") {
      settings.plans = value("--plans");
    } else if (arg == "--only") {
      settings.only = value("--only");
    } else if (arg == "--instances") {
      std::string const range = value("--instances");
      std::size_t const dash = range.find('-');
      settings.first_instance = std::stoi(range.substr(0, dash));
      settings.last_instance =
          dash == std::string::npos ? settings.first_instance : std::stoi(range.substr(dash + 1));
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::runtime_error("unknown option " + arg);
    } else {
      settings.directory = arg;
    }
  }
  return !settings.directory.empty() && settings.time_limit > 0 && settings.memory_mb > 0 &&
         settings.jobs > 0 && settings.first_instance <= settings.last_instance;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  try {
    if (!parse_arguments(argc, argv, settings)) {
      std::cerr << "usage: " << argv[0]
                << " [--time-limit SECONDS] [--memory-limit MB] [--heuristic NAME[,NAME...]]"
                   " [--csv FILE] [--only TEXT] [--instances FIRST-LAST] [--jobs N]"
                   " [--weak-equality] [--weight W] [--diamond N] [--trace DIR]"
                   " [--no-static-pruning]"
                   " [--plans DIR] [--stop-after N] [--cpu-time] BENCHMARK_DIR\n";
      return 2;
    }
  } catch (std::exception const& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  // A missing output folder would otherwise lose every plan or trace silently
  // (each child's open fails and the run still looks complete).
  for (std::string const* folder : {&settings.plans, &settings.trace}) {
    if (!folder->empty() && !std::filesystem::is_directory(*folder)) {
      std::cerr << "no such directory: " << *folder << "\n";
      return 2;
    }
  }
  std::vector<Pair> const pairs = find_pairs(settings);
  auto const reference = read_reference(settings.directory + "/README.md");
  std::ofstream csv(settings.csv);
  if (!csv) {
    std::cerr << "cannot write " << settings.csv << "\n";
    return 2;
  }
  csv << "pair,solved,time,makespan,expansions,peak_memory_kb,status,expansions_per_s\n";

  struct Totals {
    int pairs = 0, solved = 0, reference = 0, solved_first5 = 0, reference_first5 = 0;
    double time = 0;
  };
  std::map<std::string, Totals> per_domain;
  Totals all;
  auto report = [&](std::size_t index, Outcome const& o) {
    std::cout << pairs[index].name() << ": " << o.status << " " << o.time << " s, "
              << o.expansions << " expansions (" << static_cast<long>(o.rate) << "/s), "
              << o.peak_kb / 1024 << " MB" << o.detail << std::endl;
  };
  std::vector<Outcome> const outcomes = run_pairs(settings, pairs, report);
  for (std::size_t index = 0; index < pairs.size(); ++index) {
    Pair const& pair = pairs[index];
    Outcome const& o = outcomes[index];
    csv << pair.name() << "," << (o.solved ? 1 : 0) << "," << o.time << "," << o.makespan << ","
        << o.expansions << "," << o.peak_kb << "," << o.status << ","
        << static_cast<long>(o.rate) << "\n";
    auto found = reference.find(pair.domain_dir);
    bool const ref = found != reference.end() && found->second.count(pair.instance) != 0;
    for (Totals* t : {&per_domain[pair.domain_dir], &all}) {
      ++t->pairs;
      t->solved += o.solved;
      t->reference += ref;
      if (pair.instance <= 5) {
        t->solved_first5 += o.solved;
        t->reference_first5 += ref;
      }
      if (o.solved) t->time += o.time;
    }
  }

  std::printf("\n%-66s %6s %9s %9s %9s %9s\n", "domain", "pairs", "solved", "reference",
              "solved1-5", "ref1-5");
  for (auto const& entry : per_domain) {
    Totals const& t = entry.second;
    std::printf("%-66s %6d %9d %9d %9d %9d\n", entry.first.c_str(), t.pairs, t.solved,
                t.reference, t.solved_first5, t.reference_first5);
  }
  std::printf("%-66s %6d %9d %9d %9d %9d\n", "total", all.pairs, all.solved, all.reference,
              all.solved_first5, all.reference_first5);
  std::printf("time limit %.1f s (%s), memory limit %ld MB, heuristic %s; time on solved pairs %.2f s\n",
              settings.time_limit, settings.cpu_time ? "CPU" : "wall", settings.memory_mb,
              settings.heuristics.empty() ? "(default)" : [&] {
                static std::string joined;
                for (auto const& h : settings.heuristics) joined += (joined.empty() ? "" : ",") + h;
                return joined.c_str();
              }(),
              all.time);
  return 0;
}
