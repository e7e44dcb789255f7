#include "planners/tp/ftp/ftp_planner.hpp"

#include <map>
#include <utility>

#include "compilers/effect.hpp"
#include "core/configuration.hpp"
#include "core/errors.hpp"
#include "model/action.hpp"
#include "model/contains.hpp"
#include "model/environment.hpp"
#include "model/expression.hpp"
#include "model/expression_factory.hpp"
#include "model/expression_simplifier.hpp"
#include "model/fluent.hpp"
#include "model/free_vars.hpp"
#include "model/print_expression.hpp"
#include "model/problem_instance.hpp"
#include "plans/duration_bounds.hpp"
#include "plans/plan_epsilon.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// Statements over one interval, keyed by the interval's text so that the
// events come out in a fixed order. Distinct interval nodes that print alike
// denote the same time and share one group (the first node met stands for
// them), so no statement is lost to a colliding key.
struct IntervalGroup {
  Node* interval;
  std::vector<Node*> bodies;
};
using IntervalGroups = std::map<std::string, IntervalGroup>;

void add_to_group(IntervalGroups& groups, Node* interval, Node* body) {
  auto inserted = groups.emplace(expression_text(interval), IntervalGroup{interval, {}});
  inserted.first->second.bodies.push_back(body);
}

Node* group_expression(model::ExpressionFactory& f, IntervalGroup const& group) {
  return f.make_temporal_expression(group.interval, f.make_and(group.bodies));
}

// Events by the time they are due, conditions before effects at one time.
// Owns its events until they are released in that order, so a failure half
// way through a build leaks none.
class TimeTable {
 public:
  void add_condition(rational const& key, Event* e) { add(slots_[key].conditions, e); }
  void add_effect(rational const& key, Event* e) { add(slots_[key].effects, e); }

  std::vector<Event*> release() {
    std::vector<Event*> events;
    for (auto& entry : slots_) {
      for (auto& e : entry.second.conditions) events.push_back(e.release());
      for (auto& e : entry.second.effects) events.push_back(e.release());
    }
    slots_.clear();
    return events;
  }

 private:
  struct Slot {
    std::vector<std::unique_ptr<Event>> conditions;
    std::vector<std::unique_ptr<Event>> effects;
  };

  static void add(std::vector<std::unique_ptr<Event>>& list, Event* e) {
    std::unique_ptr<Event> owned(e);
    list.push_back(std::move(owned));
  }

  std::map<rational, Slot> slots_;
};

// The point interval at which a simulated effect happens. Callers may time
// one by its point alone; an interval with two ends has no single time.
Node* simulated_interval(model::ExpressionFactory& f, model::SimulatedEffectImpl const& se) {
  Node* timing = se.timing;
  if (timing == nullptr) throw InternalError("Found a simulated effect without timing");
  if (f.is_point_interval(timing)) return timing;
  if (model::expression_kind(timing) == model::INTERVAL) {
    InternalError error("Found a simulated effect over a non-punctual interval: ");
    error << print_expression{timing};
    throw error;
  }
  return f.make_point_interval(timing);
}

}  // namespace

FtpPlanner::FtpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                       HeuristicFunction custom_heuristic, bool static_pruning)
    : TpPlanner(env, problem, std::move(custom_heuristic), static_pruning),
      epsilon_(plan_epsilon(env.configuration)) {
  try {
    build_global_events();
    build_action_events();
    build_openable_sets();
  } catch (...) {
    delete_events();
    throw;
  }
}

FtpPlanner::~FtpPlanner() { delete_events(); }

void FtpPlanner::delete_events() {
  for (Event* e : global_start_events_) delete e;
  global_start_events_.clear();
  for (Event* e : global_end_events_) delete e;
  global_end_events_.clear();
  for (auto& entry : start_end_events_) {
    delete entry.second.first;
    delete entry.second.second;
  }
  start_end_events_.clear();
  for (auto& entry : action_events_) {
    for (Event* e : entry.second) delete e;
  }
  action_events_.clear();
  delete start_plan_;
  start_plan_ = nullptr;
  delete end_plan_;
  end_plan_ = nullptr;
  fluents_cache_.clear();
}

std::string FtpPlanner::name() const { return "FTP"; }

tp::SearchState* FtpPlanner::_initial_state() { return initial_state<double>(); }

FtpPlanner::SearchOptionsScope::SearchOptionsScope(FtpPlanner& planner)
    : planner_(planner), outer_(planner.search_options_) {
  Configuration const& options = planner.env.configuration;
  options_.simultaneity = options.get_boolean_value("simultaneity");
  options_.deordering = options.get_boolean_value("ftp-deordering");
  options_.diamond = options.get_integer_value("ftp-diamond");
  planner_.search_options_ = &options_;
}

FtpPlanner::SearchOptionsScope::~SearchOptionsScope() { planner_.search_options_ = outer_; }

bool FtpPlanner::option_simultaneity() const {
  if (search_options_ != nullptr) return search_options_->simultaneity;
  return env.configuration.get_boolean_value("simultaneity");
}

bool FtpPlanner::option_deordering() const {
  if (search_options_ != nullptr) return search_options_->deordering;
  return env.configuration.get_boolean_value("ftp-deordering");
}

long FtpPlanner::option_diamond() const {
  if (search_options_ != nullptr) return search_options_->diamond;
  return env.configuration.get_integer_value("ftp-diamond");
}

EventTime FtpPlanner::event_time(Node* time_node) {
  std::pair<bool, rational> t = timing(env.expression_factory, time_node);
  double const offset_double = static_cast<double>(t.second);
  return EventTime{time_node, t.first, std::move(t.second), offset_double};
}

std::set<Node*> const& FtpPlanner::get_fluents(Event* event,
                                               model::ExpressionFreeVars& free_vars) {
  if (std::set<Node*> const* cached = event->cached_fluents()) return *cached;
  auto found = fluents_cache_.find(event);
  if (found == fluents_cache_.end()) {
    found = fluents_cache_.emplace(event, event->fluent(env.expression_factory, free_vars)).first;
  }
  // The map's nodes stay put, so the event may keep the set's address.
  event->cache_fluents(&found->second);
  return found->second;
}

void FtpPlanner::build_global_events() {
  model::ExpressionFactory& f = env.expression_factory;
  start_plan_ = new Event(START_PLAN, nullptr, nullptr, nullptr, 0, false, nullptr);
  end_plan_ = new Event(END_PLAN, nullptr, nullptr, nullptr, 0, false, nullptr);

  model::ExpressionSimplifier simplify(env);
  IntervalGroups effects;
  IntervalGroups conditions;
  // Keyed by text, then by node: references that print alike still get a
  // number each.
  std::map<std::pair<std::string, std::uint64_t>, Node*> initial_values;
  for (Node* s : problem->expressions) {
    TimedAssignment const found = find_timed_assignment(f, s);
    Node* assignment = found.assignment;
    if (assignment == nullptr) {
      if (!f.is_temporal_expression(s)) {
        InternalError error("Found a problem statement that is neither timed nor an effect: ");
        error << print_expression{s};
        throw error;
      }
      add_to_group(conditions, s->child(0), s->child(1));
      continue;
    }
    if (f.is_start_anchor(found.time) || f.is_zero(simplify(found.time))) {
      // The target as written: a reference to its fluent with its arguments.
      Node* reference = assignment->child(0);
      initial_values.emplace(std::make_pair(expression_text(reference), reference->id), reference);
      continue;
    }
    add_to_group(effects, s->child(0), assignment);
  }
  unsigned long number = 0;
  for (auto const& entry : initial_values) interpretation_.emplace(entry.second, number++);

  TimeTable start_table;
  TimeTable end_table;
  auto add_condition = [&](EventTime const& t, Event* e) {
    if (t.from_start) {
      start_table.add_condition(t.offset, e);
    } else {
      end_table.add_condition(-t.offset, e);
    }
  };
  unsigned long p = 0;
  for (auto const& entry : effects) {
    Node* expression = group_expression(f, entry.second);
    EventTime t = event_time(entry.second.interval->child(0));
    Event* e = new Event(EFFECT, expression, nullptr, nullptr, p++, false, nullptr, t);
    if (t.from_start) {
      start_table.add_effect(t.offset, e);
    } else {
      end_table.add_effect(-t.offset, e);
    }
  }
  for (auto const& entry : conditions) {
    Node* interval = entry.second.interval;
    Node* expression = group_expression(f, entry.second);
    if (f.is_point_interval(interval)) {
      EventTime t = event_time(interval->child(0));
      Event* e = new Event(CONDITION, expression, nullptr, nullptr, p++, false, nullptr, t);
      add_condition(t, e);
      continue;
    }
    EventTime opening_time = event_time(interval->child(0));
    EventTime closing_time = event_time(interval->child(1));
    Event* o = new Event(CONDITION, expression, nullptr, nullptr, p, true, nullptr, opening_time);
    add_condition(opening_time, o);
    Event* k = new Event(CONDITION, expression, nullptr, nullptr, p + 1, false, o, closing_time);
    add_condition(closing_time, k);
    p += 2;
  }
  global_start_events_ = start_table.release();
  global_end_events_ = end_table.release();
}

void FtpPlanner::build_action_events() {
  model::ExpressionFactory& f = env.expression_factory;
  // Ground problems have tens of thousands of actions: no rehashing.
  std::size_t const n = problem->actions.size();
  action_events_.reserve(n);
  start_end_events_.reserve(n);
  duration_constraints_.reserve(n);
  start_conditions_.reserve(n);
  for (auto const& action_entry : problem->actions) {
    std::shared_ptr<model::ActionImpl> const& a = action_entry.second;
    model::CheckContainsWalker has_duration(env, model::DURATION_ANCHOR);
    std::vector<Node*> durations;
    IntervalGroups effects;
    IntervalGroups conditions;
    for (Node* s : a->expressions) {
      if (!f.is_temporal_expression(s)) {
        if (has_duration(s)) durations.push_back(s);
        continue;
      }
      Node* body = s->child(1);
      if (has_duration(body)) {
        durations.push_back(body);
      } else if (f.is_assign(body)) {
        add_to_group(effects, s->child(0), body);
      } else {
        add_to_group(conditions, s->child(0), body);
      }
    }

    // The largest offsets on each side decide how the action's own events
    // are ordered against each other.
    rational max_start(0);
    rational max_end(0);
    auto note = [&](std::pair<bool, rational> const& t) {
      rational& max = t.first ? max_start : max_end;
      if (t.second > max) max = t.second;
    };
    for (auto const& entry : effects) note(timing(f, entry.second.interval->child(0)));
    // The last simulated effect stated at an interval rides on that
    // interval's effect event, if there is one.
    std::map<std::string, std::shared_ptr<model::SimulatedEffectImpl>> simulated_at;
    for (auto const& se : a->simulated_effects()) {
      Node* interval = simulated_interval(f, *se);
      note(timing(f, interval->child(0)));
      simulated_at[expression_text(interval)] = se;
    }
    for (auto const& entry : conditions) {
      Node* interval = entry.second.interval;
      note(timing(f, interval->child(0)));
      if (!f.is_point_interval(interval)) note(timing(f, interval->child(1)));
    }

    rational d;
    if (max_start > rational(0) && max_end > rational(0)) {
      Bound<rational> lower{rational(0), false};
      Bound<rational> upper{rational(-1), false};
      for (Node* constraint : durations) update_duration_bound(f, constraint, lower, upper);
      duration_bounds_[a] = DurationBounds(lower, upper);
      d = upper.value != rational(-1) ? (lower.value + upper.value) / rational(2)
                                      : lower.value + rational(1);
    } else {
      duration_constraints_[a] = durations;
      d = max_start > rational(0) ? max_start + rational(1)
                        : (max_end > rational(0) ? max_end + rational(1) : rational(1));
    }

    std::vector<Node*> at_start;
    for (auto const& entry : conditions) {
      Node* interval = entry.second.interval;
      if (f.is_open_interval(interval) || f.is_left_open_interval(interval)) continue;
      std::pair<bool, rational> t = timing(f, interval->child(0));
      if (t.first && t.second == rational(0)) at_start.push_back(f.make_and(entry.second.bodies));
    }
    Node* start_expression = nullptr;
    if (!at_start.empty()) {
      start_expression = f.make_temporal_expression(f.make_point_interval(f.make_start_anchor()),
                                                    f.make_and(at_start));
    }
    start_end_events_[a] =
        std::make_pair(new Event(START_ACTION, start_expression, a, nullptr, 0, false, nullptr),
                       new Event(END_ACTION, nullptr, a, nullptr, 0, false, nullptr));

    TimeTable table;
    auto key = [&](EventTime const& t) { return t.from_start ? t.offset : d - t.offset; };
    unsigned long p = 1;
    for (auto const& entry : effects) {
      Node* expression = group_expression(f, entry.second);
      EventTime t = event_time(entry.second.interval->child(0));
      auto found = simulated_at.find(entry.first);
      std::shared_ptr<model::SimulatedEffectImpl> se;
      if (found != simulated_at.end()) se = found->second;
      Event* e = new Event(EFFECT, expression, a, se, p++, false, nullptr, t);
      table.add_effect(key(t), e);
    }
    for (auto const& entry : conditions) {
      Node* interval = entry.second.interval;
      Node* expression = group_expression(f, entry.second);
      if (f.is_point_interval(interval)) {
        EventTime t = event_time(interval->child(0));
        if (t.from_start && t.offset == rational(0)) continue;  // part of START_ACTION
        Event* e = new Event(CONDITION, expression, a, nullptr, p++, false, nullptr, t);
        table.add_condition(key(t), e);
        continue;
      }
      EventTime opening_time = event_time(interval->child(0));
      EventTime closing_time = event_time(interval->child(1));
      rational opening_key = key(opening_time);
      // An open left end is passed just after its point, so the condition
      // is checked after what happens there.
      if (f.is_open_interval(interval) || f.is_left_open_interval(interval)) {
        opening_key += epsilon_;
      }
      Event* o = new Event(CONDITION, expression, a, nullptr, p, true, nullptr, opening_time);
      table.add_condition(opening_key, o);
      Event* k = new Event(CONDITION, expression, a, nullptr, p + 1, false, o, closing_time);
      table.add_condition(key(closing_time), k);
      p += 2;
    }
    // Simulated effects with no effect event of their own: those at an
    // interval without assignments, and every one but the last at an
    // interval with assignments.
    for (auto const& se : a->simulated_effects()) {
      Node* interval = simulated_interval(f, *se);
      std::string const text = expression_text(interval);
      if (effects.count(text) != 0 && simulated_at[text] == se) continue;
      EventTime t = event_time(interval->child(0));
      Event* e = new Event(SIMULATED_EFFECT, nullptr, a, se, p++, false, nullptr, t);
      table.add_effect(key(t), e);
    }
    action_events_[a] = table.release();
    start_conditions_[a.get()] = compute_start_conditions(*a);
  }
}

std::vector<Node*> FtpPlanner::compute_start_conditions(model::ActionImpl const& action) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::vector<Node*> bodies;
  for (Node* s : action.expressions) {
    if (!f.is_temporal_expression(s) || f.is_assign(s->child(1))) continue;
    Node* interval = s->child(0);
    bool at_start;
    if (f.is_point_interval(interval)) {
      at_start = f.is_start_anchor(interval->child(0));
    } else {
      at_start = f.is_start_anchor(interval->child(0)) && !f.is_left_open_interval(interval) &&
                 !f.is_open_interval(interval);
    }
    if (at_start) bodies.push_back(s->child(1));
  }
  return bodies;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
