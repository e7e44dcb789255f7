#include "planners/classical/initial_values.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compilers/features/action_duration_bounds.hpp"
#include "compilers/features/contains_compiler.hpp"
#include "compilers/features/variant_splitting_transformer.hpp"
#include "compilers/grounding/effect.hpp"
#include "core/configuration.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/anml_number.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/mentions_duration.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/dense_contains_walker.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/classical/unvalued_fluents.hpp"
#include "planners/tp/ftp/node_run.hpp"
#include "plans/duration_bounds.hpp"
#include "plans/plan_epsilon.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

// A place in an action's table: an exact time and its nearest double,
// which tells most unequal places apart without the exact arithmetic (equal
// rationals have equal doubles, and the rounding keeps their order).
struct Place {
  rational const* value;
  double approx;

  bool operator==(Place const& o) const {
    return value == o.value || (approx == o.approx && *value == *o.value);
  }
  bool operator<(Place const& o) const {
    if (value == o.value) return false;
    if (approx != o.approx) return approx < o.approx;
    return *value < *o.value;
  }
};

// The entries of a map met last, by key, before the map is asked: a ground
// problem's actions ask for the same handful of time nodes over and over,
// and a hash map's look-up (a division and a walk of its chain) costs more
// than the work it serves. Values must stay put in the map.
template <class V>
class RecentEntries {
 public:
  V* find(Node* key) const noexcept {
    Entry const& e = entries_[index(key)];
    return e.key == key ? e.value : nullptr;
  }
  void remember(Node* key, V* value) noexcept { entries_[index(key)] = Entry{key, value}; }

 private:
  static constexpr std::size_t kSize = 16;
  struct Entry {
    Node* key = nullptr;
    V* value = nullptr;
  };
  static std::size_t index(Node* key) noexcept {
    auto const address = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<std::size_t>((address >> 3) ^ (address >> 9)) & (kSize - 1);
  }
  Entry entries_[kSize];
};

// A time point with the facts about its offset that the events' layout
// asks of every action. The time is the planner's record, which its events
// point to.
struct TimePoint {
  EventTime const& time;
  bool positive;
  bool zero;
};

// What the actions' statements share: ground actions state their
// conditions and effects over a handful of intervals and time points, so
// the text of each interval and the time of each point are worked out once
// for all of them, not once per action.
class SharedTimes {
 public:
  using TimeOf = std::function<EventTime const&(Node*)>;
  explicit SharedTimes(TimeOf time_of) : time_of_(std::move(time_of)) {}

  std::string const& text(Node* interval) {
    if (std::string* recent = recent_texts_.find(interval)) return *recent;
    auto found = texts_.find(interval);
    if (found == texts_.end()) found = texts_.emplace(interval, expression_text(interval)).first;
    recent_texts_.remember(interval, &found->second);
    return found->second;
  }

  TimePoint const& point(Node* time_node) {
    if (TimePoint* recent = recent_points_.find(time_node)) return *recent;
    auto found = points_.find(time_node);
    if (found == points_.end()) {
      EventTime const& t = time_of_(time_node);
      found =
          points_.emplace(time_node, TimePoint{t, t.offset > zero, t.offset == zero}).first;
    }
    recent_points_.remember(time_node, &found->second);
    return found->second;
  }

  // The place of a point in an action's table when the action lasts
  // `duration` (`one` itself for most actions): its offset from the start,
  // or the duration less its offset from the end. Each end-anchored point
  // keeps its place for the last duration asked.
  Place place(EventTime const& t, rational const& duration) {
    if (t.from_start) return Place{&t.offset, t.offset_double};
    EndPlace* place = recent_end_places_.find(t.node);
    if (place == nullptr) {
      auto found = end_places_.find(t.node);
      if (found == end_places_.end()) {
        found = end_places_.emplace(t.node, EndPlace{duration, duration - t.offset, 0.0}).first;
        found->second.approx = static_cast<double>(found->second.place);
        found->second.for_one = &duration == &one;
        recent_end_places_.remember(t.node, &found->second);
        return Place{&found->second.place, found->second.approx};
      }
      place = &found->second;
      recent_end_places_.remember(t.node, place);
    }
    if (!(&duration == &one && place->for_one) && place->duration != duration) {
      place->duration = duration;
      place->place = duration - t.offset;
      place->approx = static_cast<double>(place->place);
    }
    place->for_one = &duration == &one;
    return Place{&place->place, place->approx};
  }

  // The place just after a start-anchored point, where an interval open at
  // that point begins: its offset and `epsilon`, summed once per point
  // rather than once per action.
  Place just_after(EventTime const& t, rational const& epsilon) {
    auto found = after_places_.find(t.node);
    if (found == after_places_.end()) {
      rational place = t.offset + epsilon;
      double const approx = static_cast<double>(place);
      found = after_places_.emplace(t.node, std::make_pair(std::move(place), approx)).first;
    }
    return Place{&found->second.first, found->second.second};
  }

  rational const zero{0};
  rational const one{1};

 private:
  struct EndPlace {
    rational duration;
    rational place;
    double approx;
    bool for_one = false;
  };

  TimeOf time_of_;
  std::unordered_map<Node*, std::string> texts_;
  RecentEntries<std::string> recent_texts_;
  std::unordered_map<Node*, TimePoint> points_;
  RecentEntries<TimePoint> recent_points_;
  std::unordered_map<Node*, EndPlace> end_places_;
  RecentEntries<EndPlace> recent_end_places_;
  std::unordered_map<Node*, std::pair<rational, double>> after_places_;
};

// The texts of assignment targets as the printer writes them: a fluent
// reference is its fluent's name, then its arguments' texts in parentheses,
// comma-separated. A problem has tens of thousands of initial values over a
// few hundred objects, so each argument is printed once for all of them.
class TargetTexts {
 public:
  explicit TargetTexts(model::ExpressionFactory& f) : f_(f) {}

  std::string operator()(Node* target) {
    if (!f_.is_fluent_reference(target)) return expression_text(target);
    std::string text = f_.get_fluent_from_reference(target)->name();
    if (target->num_children == 0) return text;
    text += '(';
    for (std::size_t i = 0; i < target->num_children; ++i) {
      if (i > 0) text += ", ";
      text += argument(target->child(i));
    }
    text += ')';
    return text;
  }

 private:
  std::string const& argument(Node* n) {
    auto found = arguments_.find(n);
    if (found == arguments_.end()) found = arguments_.emplace(n, expression_text(n)).first;
    return found->second;
  }

  model::ExpressionFactory& f_;
  std::unordered_map<Node*, std::string> arguments_;
};

// Orders texts held elsewhere by their content.
struct TextLess {
  bool operator()(std::string const* a, std::string const* b) const { return *a < *b; }
};

// Statements over one interval, keyed by the interval's text so that the
// events come out in a fixed order. Distinct interval nodes that print alike
// denote the same time and share one group (the first node met stands for
// them), so no statement is lost to a colliding key.
struct IntervalGroup {
  Node* interval;
  std::vector<Node*> bodies;
};

// An action's groups in ascending order of their texts. An action has a
// few intervals: a sorted list searched in place, which one object keeps
// (with its lists' room) from action to action, allocates far less than a
// tree made per action.
class IntervalGroups {
 public:
  using Entry = std::pair<std::string const*, IntervalGroup>;

  void add(std::string const& text, Node* interval, Node* body) {
    std::size_t at = 0;
    for (; at < used_; ++at) {
      std::string const* key = entries_[at].first;
      int const order = key == &text ? 0 : key->compare(text);
      if (order == 0) {
        entries_[at].second.bodies.push_back(body);
        return;
      }
      if (order > 0) break;
    }
    if (used_ == entries_.size()) entries_.emplace_back();
    Entry& fresh = entries_[used_];
    fresh.first = &text;
    fresh.second.interval = interval;
    fresh.second.bodies.clear();
    fresh.second.bodies.push_back(body);
    std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                entries_.begin() + static_cast<std::ptrdiff_t>(used_),
                entries_.begin() + static_cast<std::ptrdiff_t>(used_ + 1));
    ++used_;
  }

  // Adds the body to the group that the interval node itself stands for,
  // if there is one: the same node prints the same, so its text need not
  // be looked up. False when no group has that node.
  bool add_by_node(Node* interval, Node* body) {
    for (std::size_t i = 0; i < used_; ++i) {
      if (entries_[i].second.interval == interval) {
        entries_[i].second.bodies.push_back(body);
        return true;
      }
    }
    return false;
  }

  // Whether a group has that text.
  bool has(std::string const& text) const {
    for (std::size_t i = 0; i < used_; ++i) {
      if (entries_[i].first == &text || *entries_[i].first == text) return true;
    }
    return false;
  }

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const {
    return entries_.begin() + static_cast<std::ptrdiff_t>(used_);
  }

  void clear() { used_ = 0; }

 private:
  // The first used_ entries are the groups; those after them are spares.
  std::vector<Entry> entries_;
  std::size_t used_ = 0;
};

void add_to_group(IntervalGroups& groups, SharedTimes& shared, Node* interval, Node* body) {
  if (!groups.add_by_node(interval, body)) groups.add(shared.text(interval), interval, body);
}

Node* group_expression(model::ExpressionFactory& f, IntervalGroup const& group) {
  return f.make_temporal_expression(group.interval, f.make_and(group.bodies));
}

// Events by the time they are due, conditions before effects at one time.
// The events belong to the planner's store; the table only orders them. An
// action has a few times only: a list searched in place serves better than
// a tree. One table serves every action in turn and keeps its lists'
// room, so laying out a ground problem's actions allocates little. A
// place's value is held by the caller until the table is released, or by
// the table when made with `own`.
class TimeTable {
 public:
  Place own(rational value) {
    owned_.push_back(std::move(value));
    return Place{&owned_.back(), static_cast<double>(owned_.back())};
  }

  void add_condition(Place const& at, Event* e) { slot(at).conditions.push_back(e); }
  void add_effect(Place const& at, Event* e) { slot(at).effects.push_back(e); }

  // The events in time order, into `events` (emptied first).
  void release(std::vector<Event*>& events) {
    std::sort(slots_.begin(), slots_.begin() + used_,
              [](Slot const& a, Slot const& b) { return a.at < b.at; });
    events.clear();
    for (std::size_t i = 0; i < used_; ++i) {
      Slot& entry = slots_[i];
      events.insert(events.end(), entry.conditions.begin(), entry.conditions.end());
      events.insert(events.end(), entry.effects.begin(), entry.effects.end());
      entry.conditions.clear();
      entry.effects.clear();
    }
    used_ = 0;
    owned_.clear();
  }

 private:
  struct Slot {
    Place at;
    std::vector<Event*> conditions;
    std::vector<Event*> effects;
  };

  Slot& slot(Place const& at) {
    for (std::size_t i = 0; i < used_; ++i) {
      if (slots_[i].at == at) return slots_[i];
    }
    if (used_ == slots_.size()) slots_.push_back(Slot{at, {}, {}});
    slots_[used_].at = at;
    return slots_[used_++];
  }

  // The first used_ slots are in use; those after them are empty and kept
  // for their room.
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::deque<rational> owned_;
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

// Whether a duration constraint caps the duration at 0 (duration := 0,
// duration == 0, duration <= 0, alone or in a conjunction), told by the
// number written: such a step's end is laid out at its start. Most actions
// have none, and are told so without their bounds being read.
bool caps_at_zero(model::ExpressionFactory& f, Node* constraint) {
  if (f.is_and(constraint)) {
    for (Node* part : constraint->children()) {
      if (caps_at_zero(f, part)) return true;
    }
    return false;
  }
  if (!f.is_equals(constraint) && !f.is_assign(constraint) && !f.is_le(constraint)) return false;
  if (constraint->num_children != 2 || !f.is_duration_anchor(constraint->child(0))) return false;
  Node* bound = constraint->child(1);
  return (f.is_integer_constant(bound) || f.is_rational_constant(bound)) && f.is_zero(bound);
}

bool caps_at_zero(model::ExpressionFactory& f, std::vector<Node*> const& constraints) {
  for (Node* constraint : constraints) {
    if (caps_at_zero(f, constraint)) return true;
  }
  return false;
}

// Whether a condition over the interval must hold when its action opens:
// the interval is the start point, or begins closed at the start. The
// condition then rides on the start event, which this test alone checks:
// start + 0 is the start here too.
bool opens_at_start(model::ExpressionFactory& f, Node* interval) {
  if (!model::is_start_point(f, interval->child(0))) return false;
  return f.is_point_interval(interval) ||
         (!f.is_left_open_interval(interval) && !f.is_open_interval(interval));
}

// Whether a condition over the interval is checked by its action's start
// event: the interval is the start point itself.
bool rides_on_start(model::ExpressionFactory& f, SharedTimes& shared, Node* interval) {
  if (!f.is_point_interval(interval)) return false;
  TimePoint const& point = shared.point(interval->child(0));
  return point.time.from_start && point.zero;
}

// The action of the caller's problem that an action of the searched one
// stands for, before any compiler split it into variants over ranges of
// its duration.
model::ActionImpl const* unsplit_action(
    std::vector<std::shared_ptr<model::BasicTransformer>> const& transformers,
    std::shared_ptr<model::ActionImpl> action) {
  for (auto t = transformers.rbegin(); t != transformers.rend(); ++t) {
    auto splitting = std::dynamic_pointer_cast<model::VariantSplittingTransformer const>(*t);
    if (!splitting) continue;
    if (std::shared_ptr<model::ActionImpl> source = splitting->variants_.source_of(action)) {
      action = std::move(source);
    }
  }
  return action.get();
}

// The refusal of an action, named `name` as the caller wrote it, with a
// point that lies before its start: one written from the start with a
// negative offset (`start + -1`), or, when `longest` is given, one written
// from its end that lies before its start whatever it lasts (`end - 1` in
// an action at most `longest` long, less than 1). The search opens an
// action at its start and reads nothing of the state before it.
InvalidParameterError before_start_error(model::ExpressionFactory& f, std::string const& name,
                                         IntervalGroups const& conditions,
                                         IntervalGroups const& effects, rational const* longest) {
  InvalidParameterError error("FTP does not support a time point before its action's start: ");
  error << "action " << name;
  for (IntervalGroups const* groups : {&conditions, &effects}) {
    for (auto const& entry : *groups) {
      Node* interval = entry.second.interval;
      for (std::size_t i = 0; i < interval->num_children; ++i) {
        Node* time = interval->child(i);
        std::pair<bool, rational> const at = timing(f, time);
        Node* statement = f.make_temporal_expression(interval, entry.second.bodies.front());
        if (at.first && at.second < rational(0)) {
          error << ", " << print_expression{statement} << ": " << print_expression{time}
                << " lies before the action's start";
          return error;
        }
        if (at.first || longest == nullptr || at.second <= *longest) continue;
        // A length as plans write their times: 0.5, not 1/2.
        std::string const decimal =
            longest->denominator() == integer(1) ? std::string() : decimal_text(*longest);
        error << ", " << print_expression{statement} << ": " << print_expression{time}
              << " lies before the start of an action ";
        if (decimal.empty()) {
          error << *longest;
        } else {
          error << decimal;
        }
        error << " long";
        return error;
      }
    }
  }
  return error;
}

// Ground actions lie scattered over the heap, and so do their statements:
// laid out one after another, each action would wait for its body's list,
// then for the list's room, its statements and their bodies in turn.
// Asking for those of actions some places ahead, one level per distance,
// overlaps the misses; each level reads only what the level before asked
// for. Only hints.
template <class Actions>
void prefetch_ahead(Actions const& actions, std::size_t i) {
  constexpr std::size_t kList = 16;
  constexpr std::size_t kRoom = 12;
  constexpr std::size_t kStatements = 8;
  constexpr std::size_t kBodies = 4;
  std::size_t const n = actions.size();
  auto const body = [&](std::size_t k) -> model::ExpressionSet const& {
    return (actions.begin() + static_cast<std::ptrdiff_t>(k))->second->expressions;
  };
  if (i + kList < n) __builtin_prefetch(&body(i + kList));
  if (i + kRoom < n) {
    model::ExpressionSet const& list = body(i + kRoom);
    for (std::size_t at = 0; at < list.size(); at += 8) __builtin_prefetch(list.begin() + at);
  }
  if (i + kStatements < n) {
    for (Node* s : body(i + kStatements)) __builtin_prefetch(s);
  }
  if (i + kBodies < n) {
    for (Node* s : body(i + kBodies)) {
      if (s->num_children > 1) __builtin_prefetch(s->child(1));
    }
  }
}

// A row per ground action: it stays three words.
static_assert(sizeof(void*) != 8 || sizeof(FtpPlanner::ActionLayout) <= 24, "an action's row grew");

}  // namespace

FtpPlanner::FtpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                       HeuristicFunction custom_heuristic, bool static_pruning)
    : TpPlanner(env, problem, std::move(custom_heuristic), static_pruning),
      epsilon_(plan_epsilon(env.configuration)),
      reads_apart_from_writes_(this->problem->interference_rule() ==
                               model::InterferenceRule::kEpsilonApart) {
  try {
    build_global_events();
    if (settle_fluents_without_initial_value()) {
      // Its placeholders are initial values: the problem's own events are
      // made again.
      delete_events();
      interpretation_.clear();
      build_global_events();
    }
    replaced_initial_values_ = replaced_initial_values(env, *this->problem);
    build_action_events();
    check_epsilon_against_times();
    build_openable_sets();
  } catch (...) {
    delete_events();
    throw;
  }
}

FtpPlanner::~FtpPlanner() { delete_events(); }

bool FtpPlanner::settle_fluents_without_initial_value() {
  UnvaluedFluents const unvalued(
      env, *problem, [this](Node* reference) { return interpretation_.count(reference) != 0; });
  // Real domains leave a function undefined for arguments that only
  // actions no state lets open read (a fast elevator between floors it
  // never stops at): the search never opens those, but the relaxation of
  // the heuristics may still read the value they need, so they go too, as
  // every action that reads a value nobody gives. The other actions no
  // state lets open stay.
  std::unordered_set<model::ActionImpl const*> left_out = unvalued.reading_no_value();
  left_out.insert(unvalued.never_opening_reading_no_value().begin(),
                  unvalued.never_opening_reading_no_value().end());
  if (left_out.empty() && unvalued.only_assigned().empty()) return false;
  problem = unvalued.searched_problem(left_out);
  actions_.clear();
  for (auto const& entry : problem->actions) actions_.push_back(entry.second);
  return true;
}

void FtpPlanner::delete_events() {
  global_start_events_.clear();
  global_end_events_.clear();
  layouts_.clear();
  layout_rows_ = ActionIndex();
  layout_events_.clear();
  layout_constraints_.clear();
  start_conditions_.clear();
  start_plan_ = nullptr;
  end_plan_ = nullptr;
  fluent_slots_.clear();
  fluents_cache_.clear();
  events_.clear();
  event_times_.clear();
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

EventTime const& FtpPlanner::event_time(Node* time_node) {
  auto found = event_times_.find(time_node);
  if (found != event_times_.end()) return found->second;
  std::pair<bool, rational> t = timing(env.expression_factory, time_node);
  double const offset_double = static_cast<double>(t.second);
  return event_times_
      .emplace(time_node, EventTime{time_node, t.first, std::move(t.second), offset_double})
      .first->second;
}

std::set<Node*> const& FtpPlanner::get_fluents(Event* event,
                                               model::ExpressionFreeVars& free_vars) {
  if (std::uint32_t const slot = event->fluents_slot()) return *fluent_slots_[slot - 1];
  auto found = fluents_cache_.find(event);
  if (found == fluents_cache_.end()) {
    found = fluents_cache_.emplace(event, event->fluent(env.expression_factory, free_vars)).first;
  }
  // The map's nodes stay put, so the list may keep the set's address. Past
  // the numbers an event can hold, the map alone serves.
  if (fluent_slots_.size() < Event::kMaxFluentsSlot) {
    fluent_slots_.push_back(&found->second);
    event->set_fluents_slot(static_cast<std::uint32_t>(fluent_slots_.size()));
  }
  return found->second;
}

void FtpPlanner::build_global_events() {
  model::ExpressionFactory& f = env.expression_factory;
  start_plan_ = events_.make(START_PLAN, nullptr, nullptr, nullptr, 0, false, nullptr);
  end_plan_ = events_.make(END_PLAN, nullptr, nullptr, nullptr, 0, false, nullptr);

  SharedTimes shared(
      [this](Node* time_node) -> EventTime const& { return event_time(time_node); });
  IntervalGroups effects;
  IntervalGroups conditions;
  // Ordered by text, then by node: references that print alike still get a
  // number each. A list sorted once costs far less than a tree of a
  // problem's tens of thousands of initial values; a reference given two
  // values keeps one number.
  struct InitialValue {
    std::string text;
    std::uint64_t id;
    Node* reference;
    bool operator<(InitialValue const& o) const {
      int const order = text.compare(o.text);
      return order != 0 ? order < 0 : id < o.id;
    }
  };
  std::vector<InitialValue> initial_values;
  TargetTexts target_text(f);
  for (Node* s : problem->expressions) {
    TimedAssignment const found = find_timed_assignment(f, s);
    Node* assignment = found.assignment;
    if (assignment == nullptr) {
      if (!f.is_temporal_expression(s)) {
        InternalError error("Found a problem statement that is neither timed nor an effect: ");
        error << print_expression{s};
        throw error;
      }
      add_to_group(conditions, shared, s->child(0), s->child(1));
      continue;
    }
    if (model::is_initial_value_time(f, found.time)) {
      // The target as written: a reference to its fluent with its arguments.
      Node* reference = assignment->child(0);
      initial_values.push_back(InitialValue{target_text(reference), reference->id, reference});
      continue;
    }
    add_to_group(effects, shared, s->child(0), assignment);
  }
  std::sort(initial_values.begin(), initial_values.end());
  unsigned long number = 0;
  for (std::size_t i = 0; i < initial_values.size(); ++i) {
    if (i > 0 && initial_values[i].reference == initial_values[i - 1].reference) continue;
    interpretation_.emplace(initial_values[i].reference, number++);
  }

  TimeTable start_table;
  TimeTable end_table;
  auto add_condition = [&](EventTime const& t, Event* e) {
    if (t.from_start) {
      start_table.add_condition(start_table.own(t.offset), e);
    } else {
      end_table.add_condition(end_table.own(-t.offset), e);
    }
  };
  unsigned long p = 0;
  for (auto const& entry : effects) {
    Node* expression = group_expression(f, entry.second);
    EventTime const& t = event_time(entry.second.interval->child(0));
    if (!t.from_start && t.offset < rational(0)) {
      // The plan ends after its last happening: an effect after that end
      // has no time within the plan, and no plan with one can be judged.
      InvalidParameterError error("FTP does not support an effect after the plan's end: ");
      error << print_expression{
          f.make_temporal_expression(entry.second.interval, entry.second.bodies.front())};
      throw error;
    }
    Event* e = events_.make(EFFECT, expression, nullptr, nullptr, p++, false, nullptr, &t);
    if (t.from_start) {
      start_table.add_effect(start_table.own(t.offset), e);
    } else {
      end_table.add_effect(end_table.own(-t.offset), e);
    }
  }
  for (auto const& entry : conditions) {
    Node* interval = entry.second.interval;
    Node* expression = group_expression(f, entry.second);
    if (f.is_point_interval(interval)) {
      EventTime const& t = event_time(interval->child(0));
      Event* e = events_.make(CONDITION, expression, nullptr, nullptr, p++, false, nullptr, &t);
      add_condition(t, e);
      continue;
    }
    EventTime const& opening_time = event_time(interval->child(0));
    EventTime const& closing_time = event_time(interval->child(1));
    Event* o =
        events_.make(CONDITION, expression, nullptr, nullptr, p, true, nullptr, &opening_time);
    add_condition(opening_time, o);
    Event* k =
        events_.make(CONDITION, expression, nullptr, nullptr, p + 1, false, o, &closing_time);
    add_condition(closing_time, k);
    p += 2;
  }
  start_table.release(global_start_events_);
  end_table.release(global_end_events_);
  effects_at_plan_end_ = false;
  for (Event const* e : global_end_events_) {
    if (e->kind() == EFFECT && e->time().offset == rational(0)) effects_at_plan_end_ = true;
  }
  for (auto const& transformer : transformers) {
    auto windows = std::dynamic_pointer_cast<model::ContainsCompiler const>(transformer);
    if (windows) windows_ = windows;
  }
  // Only the caller's own end effects count: those closing a compiled
  // window at the end are not read after it.
  bool own_end_effects = false;
  for (Event const* e : global_end_events_) {
    if (e->kind() == EFFECT && e->time().offset == rational(0) && !window_effect(e, nullptr)) {
      own_end_effects = true;
    }
  }
  end_meets_timed_conditions_ = false;
  if (own_end_effects) {
    end_meets_timed_conditions_ = windows_ != nullptr;
    for (Event const* e : global_start_events_) {
      if (e->kind() == CONDITION && e->time().offset != rational(0)) end_meets_timed_conditions_ = true;
    }
  }
}

void FtpPlanner::build_action_events() {
  model::ExpressionFactory& f = env.expression_factory;
  // Ground problems have tens of thousands of actions: no rehashing.
  std::size_t const n = problem->actions.size();
  if (n >= ActionIndex::kNone) throw InternalError("Too many actions to lay out");
  layouts_.reserve(n);
  layout_rows_.reserve(n);
  // The events' expressions are mostly new nodes, about one for every two
  // or three statements of an action: the node table takes its final size
  // at once instead of doubling (and faulting in each table) on the way.
  // A low guess costs one doubling at the end; a high one, an emptier table.
  std::uint64_t statements = 0;
  for (auto const& action_entry : problem->actions) {
    statements += action_entry.second->expressions.size();
  }
  f.reserve_nodes(statements * 2 / 5);
  SharedTimes shared(
      [this](Node* time_node) -> EventTime const& { return event_time(time_node); });
  model::DenseContainsWalker has_duration(env, model::DURATION_ANCHOR);
  Node* const start_point = f.make_point_interval(f.make_start_anchor());
  std::vector<Node*> durations;
  IntervalGroups effects;
  IntervalGroups conditions;
  // Entries of the action's own list, which the events point to.
  std::map<std::string const*, std::shared_ptr<model::SimulatedEffectImpl> const*, TextLess>
      simulated_at;
  // The expressions of an action's events, made together in the order
  // they were made one by one: the start event's, then each effect
  // group's, then each condition group's.
  NodeRun run;
  std::vector<NodeRun::Ref> at_start;
  // Per condition group: the conjunction of its bodies once made for the
  // start event, which the group's own event then takes instead of asking
  // the node table for it again.
  std::vector<NodeRun::Ref> conjunctions;
  std::vector<NodeRun::Ref> effect_expressions;
  std::vector<NodeRun::Ref> condition_expressions;
  TimeTable table;
  std::vector<Event*> row;
  // The actions with a point before their start whatever they last.
  std::vector<BeforeStart> before_start;
  // The duration an action's events are laid out for when it is not 1; an
  // exact number is an allocation, made once here rather than per action.
  rational computed;
  std::size_t next = 0;
  for (auto const& action_entry : problem->actions) {
    prefetch_ahead(problem->actions, next++);
    std::shared_ptr<model::ActionImpl> const& a = action_entry.second;
    // Its row's slot is written once the action is laid out.
    layout_rows_.prefetch(a.get());
    durations.clear();
    effects.clear();
    conditions.clear();
    for (Node* s : a->expressions) {
      if (!f.is_temporal_expression(s)) {
        if (has_duration.contains(s)) {
          durations.push_back(s);
        } else if (f.is_assign(s)) {
          // An effect without a time happens at the action's start, and a
          // condition without one is read there.
          add_to_group(effects, shared, start_point, s);
        } else {
          add_to_group(conditions, shared, start_point, s);
        }
        continue;
      }
      Node* body = s->child(1);
      if (has_duration.contains(body)) {
        durations.push_back(body);
      } else if (f.is_assign(body)) {
        add_to_group(effects, shared, s->child(0), body);
      } else {
        add_to_group(conditions, shared, s->child(0), body);
      }
    }

    // The largest offsets on each side decide how the action's own events
    // are ordered against each other.
    rational const* max_start = &shared.zero;
    rational const* max_end = &shared.zero;
    // A point after the end (end + 2) lies as far from the start-anchored
    // points as the duration puts it, as a point before the end does.
    bool after_end = false;
    bool point_before_start = false;
    auto note = [&](TimePoint const& point) {
      if (!point.positive) {
        if (!point.zero) (point.time.from_start ? point_before_start : after_end) = true;
        return;
      }
      EventTime const& t = point.time;
      rational const*& max = t.from_start ? max_start : max_end;
      if (t.offset > *max) max = &t.offset;
    };
    for (auto const& entry : effects) note(shared.point(entry.second.interval->child(0)));
    // The last simulated effect stated at an interval rides on that
    // interval's effect event, if there is one.
    simulated_at.clear();
    for (auto const& se : a->simulated_effects()) {
      Node* interval = simulated_interval(f, *se);
      note(shared.point(interval->child(0)));
      simulated_at[&shared.text(interval)] = &se;
    }
    for (auto const& entry : conditions) {
      Node* interval = entry.second.interval;
      note(shared.point(interval->child(0)));
      if (!f.is_point_interval(interval)) note(shared.point(interval->child(1)));
    }
    if (point_before_start) {
      throw before_start_error(f, unsplit_action(transformers, a)->name(), conditions, effects,
                               nullptr);
    }

    run.clear();
    at_start.clear();
    conjunctions.clear();
    for (auto const& entry : conditions) {
      conjunctions.push_back(NodeRun::kNone);
      Node* interval = entry.second.interval;
      if (f.is_open_interval(interval) || f.is_left_open_interval(interval)) continue;
      TimePoint const& point = shared.point(interval->child(0));
      if (point.time.from_start && point.zero) {
        conjunctions.back() = run.conjunction(entry.second.bodies);
        at_start.push_back(conjunctions.back());
      }
    }
    NodeRun::Ref start_ref = NodeRun::kNone;
    if (!at_start.empty()) start_ref = run.timed(start_point, run.conjunction(at_start));
    effect_expressions.clear();
    for (auto const& entry : effects) {
      effect_expressions.push_back(
          run.timed(entry.second.interval, run.conjunction(entry.second.bodies)));
    }
    condition_expressions.clear();
    std::size_t group = 0;
    for (auto const& entry : conditions) {
      NodeRun::Ref const conjunction = conjunctions[group++];
      // A group checked at the start point is part of the start event and
      // has no event, nor expression, of its own.
      if (rides_on_start(f, shared, entry.second.interval)) {
        condition_expressions.push_back(NodeRun::kNone);
        continue;
      }
      condition_expressions.push_back(run.timed(
          entry.second.interval,
          conjunction != NodeRun::kNone ? conjunction : run.conjunction(entry.second.bodies)));
    }
    // The slots of its nodes are asked for now and read once the work
    // below is done, which then overlaps their misses.
    run.ask(f);

    ActionLayout layout;
    bool state_read = false;
    rational layout_upper(-1);
    bool places_before_start = false;
    Bound<rational> both_lower;
    Bound<rational> both_upper;
    // The duration the action's events are laid out for.
    rational const* d = &shared.one;
    // Only a positive offset replaces zero as a maximum.
    // A duration read from the state is laid out by the numbers written
    // beside it (the guard of a variant over a range of durations), and
    // read when the action starts.
    bool const both_sides = max_start != &shared.zero && (max_end != &shared.zero || after_end);
    bool const read_from_state = both_sides && model::written_duration_bounds(
                                                   f, durations, both_lower, both_upper);
    state_read = read_from_state;
    if (both_sides) {
      Bound<rational> const& lower = both_lower;
      Bound<rational> const& upper = both_upper;
      layout_upper = upper.value;
      if (read_from_state) {
        layout.duration_constraints = layout_constraints_.add(durations);
      } else {
        duration_bounds_.emplace(a, DurationBounds(lower, upper));
      }
      // An action that admits no duration never starts, so none of its
      // points lies anywhere.
      if (upper.value != rational(-1) && *max_end > upper.value &&
          model::admits_some_duration(lower, upper)) {
        before_start.push_back(BeforeStart{
            a, upper.value,
            before_start_error(f, unsplit_action(transformers, a)->name(), conditions, effects,
                               &upper.value)});
      }
      computed = upper.value != rational(-1) ? (lower.value + upper.value) / rational(2)
                                             : lower.value + rational(1);
      d = &computed;
    } else {
      layout.duration_constraints = layout_constraints_.add(durations);
      // Only a point off its anchor needs the duration to be placed, and
      // the end of a step of 0, which lies at its start.
      bool const offset = max_start != &shared.zero || max_end != &shared.zero || after_end;
      Bound<rational> lower;
      Bound<rational> upper;
      bool const numeric = (offset || caps_at_zero(f, durations)) && !durations.empty();
      if (numeric) state_read = model::written_duration_bounds(f, durations, lower, upper);
      if (state_read) layout_upper = upper.value;
      if (numeric && upper.value != rational(-1) && *max_end > upper.value &&
          model::admits_some_duration(lower, upper)) {
        before_start.push_back(BeforeStart{
            a, upper.value,
            before_start_error(f, unsplit_action(transformers, a)->name(), conditions, effects,
                               &upper.value)});
      }
      if (numeric && !lower.strict && !upper.strict && lower.value == upper.value) {
        // A point beyond the other anchor (start + 1 in an action half a
        // unit long) is laid out where it lies. So is the end of a step of
        // 0: its conditions are read with its start's, before the start's
        // effects, as an instant's conditions are.
        computed = lower.value;
        d = &computed;
      } else if (numeric && upper.value != rational(-1)) {
        // Within a range of durations its points keep one order (the
        // partial-order compiler splits an action where they would not):
        // any duration of the range lays them out in it.
        computed = (lower.value + upper.value) / rational(2);
        d = &computed;
      } else if (max_start != &shared.zero) {
        computed = *max_start + shared.one;
        d = &computed;
      } else if (max_end != &shared.zero) {
        computed = *max_end + shared.one;
        d = &computed;
      }
    }

    // An action met twice keeps its first row; the row's slot is written
    // here, with the nodes' slots on their way.
    bool const first_row =
        layout_rows_.insert(a.get(), static_cast<std::uint32_t>(layouts_.size()));
    run.make(f);
    Node* const start_expression = start_ref != NodeRun::kNone ? run[start_ref] : nullptr;
    events_.keep_together(2);
    layout.start = events_.make(START_ACTION, start_expression, &a, nullptr, 0, false, nullptr);
    events_.make(END_ACTION, nullptr, &a, nullptr, 0, false, nullptr);

    auto key = [&](EventTime const& t) {
      Place const place = shared.place(t, *d);
      if (place.approx < 0.0) places_before_start = true;
      return place;
    };
    unsigned long p = 1;
    group = 0;
    for (auto const& entry : effects) {
      Node* expression = run[effect_expressions[group++]];
      EventTime const& t = shared.point(entry.second.interval->child(0)).time;
      auto found = simulated_at.find(entry.first);
      std::shared_ptr<model::SimulatedEffectImpl> const* se = nullptr;
      if (found != simulated_at.end()) se = found->second;
      Event* e = events_.make(EFFECT, expression, &a, se, p++, false, nullptr, &t);
      table.add_effect(key(t), e);
    }
    group = 0;
    for (auto const& entry : conditions) {
      Node* interval = entry.second.interval;
      NodeRun::Ref const expression_ref = condition_expressions[group++];
      if (expression_ref == NodeRun::kNone) continue;  // part of START_ACTION
      Node* expression = run[expression_ref];
      if (f.is_point_interval(interval)) {
        EventTime const& t = shared.point(interval->child(0)).time;
        Event* e = events_.make(CONDITION, expression, &a, nullptr, p++, false, nullptr, &t);
        table.add_condition(key(t), e);
        continue;
      }
      EventTime const& opening_time = shared.point(interval->child(0)).time;
      EventTime const& closing_time = shared.point(interval->child(1)).time;
      // An open left end is passed just after its point, so the condition
      // is checked after what happens there. An interval whose ends meet
      // where the action is laid out (over a step of 0) holds no stretch:
      // it is read once at its instant, before what happens there.
      bool const open_start = f.is_open_interval(interval) || f.is_left_open_interval(interval);
      Place opening_key = key(opening_time);
      if (open_start && opening_key < key(closing_time)) {
        opening_key = opening_time.from_start
                          ? shared.just_after(opening_time, epsilon_)
                          : table.own(*opening_key.value + epsilon_);
      }
      Event* o =
          events_.make(CONDITION, expression, &a, nullptr, p, true, nullptr, &opening_time);
      table.add_condition(opening_key, o);
      Event* k = events_.make(CONDITION, expression, &a, nullptr, p + 1, false, o, &closing_time);
      table.add_condition(key(closing_time), k);
      p += 2;
    }
    // Simulated effects with no effect event of their own: those at an
    // interval without assignments, and every one but the last at an
    // interval with assignments.
    for (auto const& se : a->simulated_effects()) {
      Node* interval = simulated_interval(f, *se);
      std::string const& text = shared.text(interval);
      std::shared_ptr<model::SimulatedEffectImpl> const* last = simulated_at[&text];
      if (effects.has(text) && last != nullptr && *last == se) continue;
      EventTime const& t = shared.point(interval->child(0)).time;
      Event* e = events_.make(SIMULATED_EFFECT, nullptr, &a, &se, p++, false, nullptr, &t);
      table.add_effect(key(t), e);
    }
    if (state_read && places_before_start) {
      rational const* longest = layout_upper != rational(-1) ? &layout_upper : nullptr;
      read_before_start_.emplace(
          a.get(), before_start_error(f, unsplit_action(transformers, a)->name(), conditions,
                                      effects, longest));
    }
    table.release(row);
    layout.events = layout_events_.add(row);
    if (first_row) layouts_.push_back(std::move(layout));
  }
  f.index_pending_nodes();
  refuse_points_before_start(before_start);
}

void FtpPlanner::refuse_points_before_start(std::vector<BeforeStart> const& before_start) const {
  if (before_start.empty()) return;
  // A variant over durations that all put a point before the start is laid
  // out all the same: its network never admits it, and the action it was
  // split from still opens over its other durations. Only an action that
  // has none of those is refused, by its longest variant's reading.
  std::unordered_set<model::ActionImpl const*> refused;
  for (BeforeStart const& entry : before_start) refused.insert(entry.action.get());
  std::unordered_set<model::ActionImpl const*> usable;
  for (auto const& entry : problem->actions) {
    if (refused.count(entry.second.get()) == 0) {
      usable.insert(unsplit_action(transformers, entry.second));
    }
  }
  for (BeforeStart const& entry : before_start) {
    model::ActionImpl const* source = unsplit_action(transformers, entry.action);
    if (usable.count(source) != 0) continue;
    BeforeStart const* longest = &entry;
    for (BeforeStart const& other : before_start) {
      if (other.longest > longest->longest && unsplit_action(transformers, other.action) == source) {
        longest = &other;
      }
    }
    throw longest->error;
  }
}

FtpPlanner::ActionLayout const* FtpPlanner::layout_of(model::ActionImpl const& action) const {
  std::uint32_t const row = layout_rows_.find(&action);
  return row != ActionIndex::kNone ? &layouts_[row] : nullptr;
}

FtpPlanner::ActionLayout const& FtpPlanner::layout_at(
    std::shared_ptr<model::ActionImpl> const& action) const {
  ActionLayout const* layout = action != nullptr ? layout_of(*action) : nullptr;
  if (layout == nullptr) {
    InternalError error("Found no events for the action ");
    error << (action != nullptr ? action->name() : std::string("(none)"));
    throw error;
  }
  return *layout;
}

Span<Event*> FtpPlanner::action_events(
    std::shared_ptr<model::ActionImpl> const& action) const {
  return layout_at(action).events;
}

std::pair<Event*, Event*> FtpPlanner::start_end_events(
    std::shared_ptr<model::ActionImpl> const& action) const {
  ActionLayout const& layout = layout_at(action);
  return {layout.start, layout.end()};
}

Span<Node*> FtpPlanner::duration_constraints(
    std::shared_ptr<model::ActionImpl> const& action) const {
  return layout_at(action).duration_constraints;
}

std::vector<Node*> const* FtpPlanner::start_conditions_of(model::ActionImpl const& action) const {
  if (layout_of(action) == nullptr) return nullptr;
  auto found = start_conditions_.find(&action);
  if (found == start_conditions_.end()) {
    found = start_conditions_.emplace(&action, compute_start_conditions(action)).first;
  }
  // The map's entries stay put as it grows.
  return &found->second;
}

std::vector<Node*> FtpPlanner::compute_start_conditions(model::ActionImpl const& action) const {
  model::ExpressionFactory& f = env.expression_factory;
  std::vector<Node*> bodies;
  for (Node* s : action.expressions) {
    if (!f.is_temporal_expression(s)) {
      // A condition without a time is read at the start.
      if (!f.is_assign(s) && !model::mentions_duration(f, s)) bodies.push_back(s);
      continue;
    }
    if (f.is_assign(s->child(1))) continue;
    // A body that constrains the duration ([start] duration >= 1) is read
    // by the layout as a duration constraint, which the opening network
    // takes, not as a test of the state.
    if (opens_at_start(f, s->child(0)) && !model::mentions_duration(f, s->child(1))) {
      bodies.push_back(s->child(1));
    }
  }
  return bodies;
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
