// The sets of actions that may be opened in one step: pairwise free of
// interference, up to the size the option "ftp-diamond" allows.

#include <map>
#include <utility>
#include <vector>

#include "core/configuration.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "plans/duration_bounds.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

// Builds the groups of actions that one search step may open together, by growing sets whose
// members are pairwise free of interference. build_openable_sets starts from every single action,
// extends each set with later candidates and appends every set it reaches to openable_sets_. Each
// extension asks action_mutex_relation, through a memo, whether two actions write a common fluent
// at the same offset from their starts. That test gets its offsets from opening_timing, so an
// interval's closing event is compared by where the interval begins.
bool FtpPlanner::action_mutex_relation(std::shared_ptr<model::ActionImpl> a,
                                       std::shared_ptr<model::ActionImpl> b,
                                       model::ExpressionFreeVars& free_vars) const {
  bool const debug = Log::reporting_level_ >= LogLevel::DEBUG;
  if (debug) Log(LogLevel::DEBUG) << "   -> Comparing actions " << a->name() << " and " << b->name();
  Span<Event*> const first = action_events(a);
  Span<Event*> const second = action_events(b);
  model::ExpressionFactory& f = env.expression_factory;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < first.size() && j < second.size()) {
    // Both timed by the first point of their interval, closing events too.
    Event* x = first[i];
    Event* y = second[j];
    std::pair<bool, rational> const tx = opening_timing(x);
    std::pair<bool, rational> const ty = opening_timing(y);
    // Offsets are comparable only when both count from the action's start, so an event timed
    // otherwise is stepped over without being compared.
    if (!tx.first) {
      ++i;
      if (!ty.first) ++j;
    } else if (!ty.first) {
      ++j;
    } else if (tx.second == ty.second) {
      // Only two effects can make the pair mutex; a condition at the same offset does not.
      if (x->kind() == EFFECT && y->kind() == EFFECT) {
        std::set<Node*> const fx = x->fluent(f, free_vars);
        std::set<Node*> const fy = y->fluent(f, free_vars);
        for (Node* reference : fx) {
          if (fy.count(reference) == 0) continue;
          if (debug) {
            Log(LogLevel::DEBUG) << "     -> They are mutex because of "
                                 << print_expression{reference} << " is affected at time ["
                                 << print_expression{x->expression()->child(0)->child(0)} << "]";
          }
          return true;
        }
      }
      ++i;
      ++j;
    } else if (tx.second < ty.second) {
      // The side with the smaller offset advances, which relies on both lists being ordered by
      // opening offset. With offsets 0, 5 against 3, 5, the 0 is passed, then the 3, and the two
      // 5s meet.
      ++i;
    } else {
      ++j;
    }
  }
  if (debug) Log(LogLevel::DEBUG) << "   -> They are NOT mutex!";
  return false;
}

// The flag tells whether the offset counts from the action's start; without it the offset must not
// be compared.
std::pair<bool, rational> FtpPlanner::opening_timing(Event const* e) const {
  EventTime const& t = e->time();
  // The closing event of an interval condition keeps its closing point;
  // the test times it by where the interval begins.
  if (e->kind() == CONDITION && e->start_time_point() != nullptr) {
    return timing(env.expression_factory, e->expression()->child(0)->child(0));
  }
  return std::make_pair(t.from_start, t.offset);
}

void FtpPlanner::build_openable_sets() {
  Configuration& options = env.configuration;
  // A negative value leaves the sets unbuilt, 0 sets no size limit, and a positive value is the
  // largest size.
  if (options.get_integer_value("ftp-diamond") < 0) return;
  if (Log::reporting_level_ >= LogLevel::INFO) {
    Log(LogLevel::INFO) << " -> FTP Diamond is enabled!";
  }
  std::vector<std::shared_ptr<model::ActionImpl>> const candidates(actions_.begin(),
                                                                   actions_.end());
  std::size_t const n = candidates.size();
  using Set = std::set<std::shared_ptr<model::ActionImpl>>;
  std::vector<std::pair<Set, std::size_t>> worklist;
  worklist.reserve(n);
  // The number beside a set is the first candidate it may still take. Adding only later ones
  // yields each combination once: {A, B} comes from {A}, never from {B}.
  for (std::size_t i = 0; i < n; ++i) worklist.emplace_back(Set{candidates[i]}, i + 1);
  long const bound = options.get_integer_value("ftp-diamond");

  model::ExpressionFreeVars free_vars(env);
  std::map<std::pair<model::ActionImpl*, model::ActionImpl*>, bool> mutex;
  auto interfering = [&](std::shared_ptr<model::ActionImpl> const& x,
                         std::shared_ptr<model::ActionImpl> const& y) {
    // Members always precede the candidate in the list, so a pair is only ever asked in this order
    // and one key suffices.
    auto key = std::make_pair(x.get(), y.get());
    auto found = mutex.find(key);
    if (found != mutex.end()) return found->second;
    bool const result = action_mutex_relation(x, y, free_vars);
    mutex.emplace(key, result);
    return result;
  };
  while (!worklist.empty()) {
    // Taken out by move because the pushes below may reallocate the worklist.
    std::pair<Set, std::size_t> entry = std::move(worklist.back());
    worklist.pop_back();
    openable_sets_.push_back(entry.first);
    // A set at the limit is kept but not extended. Three actions free of interference give 6 sets
    // with a limit of 2, and 7 with 0.
    if (bound != 0 && entry.first.size() >= static_cast<std::size_t>(bound)) continue;
    for (std::size_t idx = entry.second; idx < n; ++idx) {
      std::shared_ptr<model::ActionImpl> const& c = candidates[idx];
      bool rejected = false;
      // In the set's own order, which is by address.
      for (auto const& x : entry.first) {
        // The members are already pairwise free, so testing the newcomer against each one keeps
        // the whole set so.
        if (interfering(x, c)) {
          rejected = true;
          break;
        }
      }
      if (rejected) continue;
      Set grown = entry.first;
      grown.insert(c);
      worklist.emplace_back(std::move(grown), idx + 1);
    }
  }
  if (Log::reporting_level_ >= LogLevel::INFO) {
    Log(LogLevel::INFO) << " -> The compressed branching factor for action opening will be "
                        << openable_sets_.size() << ".";
  }
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
