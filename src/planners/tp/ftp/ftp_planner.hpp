#pragma once

// The forward event-based temporal planner. Its constructor compiles the
// problem (through the base) and cuts the plan and every ground action into
// events: the plan's start and end, the plan-level timed effects, timed
// conditions and goals, and per action its start, its end and the
// time-ordered list of the condition, effect and simulated-effect events it
// has pending while it runs. It also numbers the fluents that get an initial
// value and records each action's duration information. All of it is fixed
// for the planner's life; the search only reads it.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/event_instance.hpp"
#include "planners/tp/event_store.hpp"
#include "planners/tp/ftp/action_index.hpp"
#include "planners/tp/ftp/fluent_set.hpp"
#include "planners/tp/ftp/huge_page_allocator.hpp"
#include "planners/tp/ftp/search_state.hpp"
#include "planners/tp/ftp/span.hpp"
#include "planners/tp/ftp/span_store.hpp"
#include "planners/tp/state_operations.hpp"
#include "planners/tp/tp_planner.hpp"
#include "plans/bound.hpp"
#include "plans/temporal_network.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {

class ExpressionEvaluator;
class PlanReplay;

namespace model {
class ContainsCompiler;
class ExpressionFreeVars;
}

namespace tp {
namespace ftp {

class FtpPlanner : public TpPlanner {
 public:
  using DurationBounds = std::pair<Bound<rational>, Bound<rational>>;

  // `static_pruning`: as TpPlanner's.
  FtpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
             HeuristicFunction custom_heuristic, bool static_pruning = true);
  // Deletes every event; states, paths and networks that still name them
  // must be gone by then.
  ~FtpPlanner() override;

  std::string name() const override;
  // The base's search, handing over only a plan the validator accepts;
  // refused when the search ends without a plan after the validator
  // rejected one (see PlanReplay).
  std::shared_ptr<Plan> solve() override;
  std::shared_ptr<Plan> _solve(bool weak_equality) override;
  tp::SearchState* _initial_state() override;
  // The openable sets range over every action, pruned or not.
  bool opens_unlisted_actions() const override { return !openable_sets_.empty(); }

  // The fluent references the event reads or writes, computed once per
  // event; the reference stays valid for the planner's life.
  std::set<Node*> const& get_fluents(Event* event, model::ExpressionFreeVars& free_vars);

  // Checks or applies one event on a state the caller hands over: returns
  // the state, changed, or destroys it and returns null when a condition
  // fails or a value leaves its bounds.
  template <class T>
  SearchState<T>* check_and_apply(SearchState<T>* state, Event* event);
  // The same on a state the caller keeps, which is left changed in part
  // when this gives false.
  template <class T>
  bool apply_event(SearchState<T>& state, Event* event);
  // Whether every condition that must hold when the action opens holds.
  template <class T>
  bool is_applicable(SearchState<T> const* state, std::shared_ptr<model::ActionImpl> action);

  // The root of a search (double) or of a replay (rational), owned by the
  // caller; null when a condition due at time 0 fails on the initial values.
  template <class T>
  SearchState<T>* initial_state();
  // Opens the action in the state, in place: its pending events become the
  // state's last todo list (none when it has no pending event) and its own
  // constraints enter the network. Returns its start instance.
  template <class T>
  EventInstance add_action(SearchState<T>* state,
                           std::shared_ptr<model::ActionImpl> const& action);

  // Successors. None changes the state given; each returns a new state the
  // caller owns, or null when the step is impossible. `evaluate` asks for
  // the heuristics of the result (a dead end is then null as well).
  template <class T>
  SearchState<T>* get_new_state(SearchState<T>* state, EventInstance event_instance,
                                model::ExpressionFreeVars& free_vars, bool evaluate);
  template <class T>
  SearchState<T>* get_new_state(SearchState<T>* state, std::shared_ptr<model::ActionImpl> action,
                                model::ExpressionFreeVars& free_vars, bool evaluate);
  SearchState<double>* get_new_state(SearchState<double>* state,
                                     std::set<std::shared_ptr<model::ActionImpl>> const& actions,
                                     model::ExpressionFreeVars& free_vars, bool evaluate);

  // Orders the instance just applied against the path and the pending
  // instances of the state.
  template <class T>
  void add_temporal_constraints(SearchState<T>* state, EventInstance applied,
                                model::ExpressionFreeVars& free_vars);
  // Orders the start instance of the action just opened against the path
  // and the pending instances of the state.
  template <class T>
  void add_temporal_constraints_in_action_opening(SearchState<T>* state, EventInstance start,
                                                  model::ExpressionFreeVars& free_vars);
  // Whether the state's network forces two interfering effects onto one
  // instant. TemporalNetworkIsUnsat for an inconsistent network.
  template <class T>
  bool to_prune_for_temporal_reason(SearchState<T>* state, model::ExpressionFreeVars& free_vars);
  // Whether the two effect-like instances (a's id the lower) interfere and
  // the network can order them neither way by epsilon.
  template <class T>
  bool unorderable(typename SearchState<T>::Network const& tn, unsigned a, unsigned b,
                   model::ExpressionFreeVars& free_vars);

  // The plan of the caller's problem from a goal state of the search; the
  // state stays the caller's.
  std::shared_ptr<Plan> build_plan(SearchState<double>* goal);
  // Replays the events with exact times; a plan of the compiled problem.
  std::shared_ptr<TimeTriggeredPlan> get_plan_from_event_list(std::vector<Event*> const& events);

  // Whether effects at one offset from the two actions' starts touch a
  // common fluent.
  bool action_mutex_relation(std::shared_ptr<model::ActionImpl> a,
                             std::shared_ptr<model::ActionImpl> b,
                             model::ExpressionFreeVars& free_vars) const;

  // The one numbering of event instances as time points, shared by every
  // network of the planner.
  TNInterpreter<EventInstance> tn_interpreter_;
  Event* start_plan_ = nullptr;
  Event* end_plan_ = nullptr;
  // The option "plan-epsilon": the separation of ordered events.
  rational epsilon_;
  // Whether a condition of one happening and an effect of another that
  // interferes with it must be an epsilon apart (the problem's rule is
  // PDDL 2.1's), or may share an instant, the condition read first.
  bool reads_apart_from_writes_;
  // Initial values that a later one of the same fluent replaces: the
  // initial state skips them.
  std::unordered_set<Node*> replaced_initial_values_;
  // get_fluents() hands out these entries: every fluent set the planner
  // gives is a FluentSet.
  std::unordered_map<Event*, FluentSet> fluents_cache_;
  // The same sets by the number each event holds (less one).
  std::vector<FluentSet const*> fluent_slots_;
  // Actions with time points strictly inside their span on both sides:
  // their (lower, upper) duration bounds, an upper value of -1 meaning none.
  std::unordered_map<std::shared_ptr<model::ActionImpl>, DurationBounds> duration_bounds_;
  // What the planner lays out per action of the compiled problem, one row
  // per action in the order of the problem's table.
  struct ActionLayout {
    // Its START_ACTION event (owned), made side by side with its
    // END_ACTION event: a row a word shorter.
    Event* start = nullptr;
    Event* end() const noexcept { return start + 1; }
    // Its condition, effect and simulated-effect events in time order (owned).
    Span<Event*> events;
    // For an action without duration bounds: its duration constraints,
    // evaluated when it opens.
    Span<Node*> duration_constraints;
  };
  // The action's row; null for an action outside the compiled problem.
  ActionLayout const* layout_of(model::ActionImpl const& action) const;
  // The rows in the order of the problem's table.
  using ActionLayouts = std::vector<ActionLayout, HugePageAllocator<ActionLayout>>;
  ActionLayouts const& layouts() const { return layouts_; }
  // The row's parts, for an action of the compiled problem (InternalError
  // for any other).
  Span<Event*> action_events(std::shared_ptr<model::ActionImpl> const& action) const;
  std::pair<Event*, Event*> start_end_events(std::shared_ptr<model::ActionImpl> const& action) const;
  Span<Node*> duration_constraints(std::shared_ptr<model::ActionImpl> const& action) const;
  // Plan-level events timed from the plan's start, then from its end, each
  // in time order (owned).
  std::vector<Event*> global_start_events_;
  std::vector<Event*> global_end_events_;
  // The sets of actions that may be opened in one step.
  std::vector<std::set<std::shared_ptr<model::ActionImpl>>> openable_sets_;

  // States expanded by the last search, the goal included.
  unsigned long expansions_ = 0;

 protected:
  // The options the successor operations read, taken from the
  // configuration once per search (and once per replay, which changes some
  // of them) instead of at every expansion; outside a search they are read
  // at each call.
  struct SearchOptions {
    bool simultaneity;
    bool deordering;
    long diamond;
  };
  class SearchOptionsScope {
   public:
    explicit SearchOptionsScope(FtpPlanner& planner);
    ~SearchOptionsScope();
    SearchOptionsScope(SearchOptionsScope const&) = delete;
    SearchOptionsScope& operator=(SearchOptionsScope const&) = delete;

   private:
    FtpPlanner& planner_;
    SearchOptions options_;
    SearchOptions const* outer_;
  };
  bool option_simultaneity() const;
  bool option_deordering() const;
  long option_diamond() const;

  // The time-point id of a path node's instance.
  unsigned tn_id(StatePath const& node) {
    unsigned const id = node.tn_id();
    return id != StatePath::kNoId ? id : tn_interpreter_.get_id(node.event_instance());
  }

  // Whether the time point's instance is of an effect-like event; read
  // from a table filled as ids are numbered, without touching the key.
  bool effect_like_id(unsigned id) {
    if (id >= effect_like_ids_.size()) {
      std::size_t const numbered = tn_interpreter_.id_to_key.size();
      if (id >= numbered) tn_interpreter_.get_key(id);  // InternalError
      // Grown by push_back's doubling: keys are numbered at nearly every
      // opening, and an exact reserve would copy the table each time.
      for (std::size_t k = effect_like_ids_.size(); k < numbered; ++k) {
        effect_like_ids_.push_back(tn_interpreter_.id_to_key[k].first->is_effect_like());
      }
    }
    return effect_like_ids_[id] != 0;
  }
  // Per time-point id: 1 for an effect-like event's instance.
  std::vector<char> effect_like_ids_;

  // Whether the fluent sets of the two events share a reference.
  bool interfere(Event* a, Event* b, model::ExpressionFreeVars& free_vars);
  // get_fluents() with its summary.
  FluentSet const& fluent_set(Event* event, model::ExpressionFreeVars& free_vars) {
    return static_cast<FluentSet const&>(get_fluents(event, free_vars));
  }
  // The separation of a pending effect-like event after a condition-like
  // event of another happening that it interferes with: epsilon when the
  // problem's rule keeps the two apart (PDDL 2.1's); 0 otherwise, and
  // always under the rule that reads an instant's conditions first. The
  // events of one open action (`same_instance`: an applied or opening event
  // and one pending in the same action's list) keep the places their
  // offsets give them, and the plan's own events the times the problem
  // gives them.
  template <class T>
  T const& separation_after_read(Event* reader, Event* writer, bool same_instance,
                                 T const& zero, T const& epsilon,
                                 model::ExpressionFreeVars& free_vars);

  // What the openings tried from one expanded state share: the actions
  // open in it and one evaluator of its values, whose memo serves the
  // start conditions of every action. Its lists are the planner's spare
  // ones, given back when it goes: one view is made per expansion.
  struct ExpansionView {
    ExpansionView(FtpPlanner& planner, SearchState<double> const* state);
    ~ExpansionView();
    ExpansionView(ExpansionView const&) = delete;
    ExpansionView& operator=(ExpansionView const&) = delete;
    // Made at the first condition that needs one.
    ExpressionEvaluator& evaluator();
    FtpPlanner& planner;
    SearchState<double> const* state;
    std::vector<model::ActionImpl const*> open;
    std::unique_ptr<ExpressionEvaluator> evaluator_;
    // The state's effect-like points by (potential, id), and the potentials
    // that two or more of them share.
    std::vector<std::pair<double, unsigned>> effects;
    std::vector<double> shared_potentials;
    // The time-point ids of the state's pending instances, list after list
    // (StatePath::kNoId for one not numbered): every opening tried orders
    // its start against each of them, and a lookup per pair in the shared
    // numbering is mostly cache misses.
    std::vector<unsigned> pending_ids;
    // The summaries of the fluent sets of the state's effect-like pending
    // events, or-ed (worked out at the first opening): a start whose set
    // meets none of them is separated from none of them.
    std::uint64_t pending_effects = 0;
    bool pending_effects_known = false;
    // What dooms an opening (see doomed_opening), worked out at the first
    // opening: every one, or one separated by epsilon from any of these
    // pending events.
    bool doom_known = false;
    bool doom_always = false;
    std::vector<Event*> doom_if_separated;
  };
  // The lists of the last view, emptied, for the next.
  struct ViewLists {
    std::vector<model::ActionImpl const*> open;
    std::vector<std::pair<double, unsigned>> effects;
    std::vector<double> shared_potentials;
    std::vector<unsigned> pending_ids;
  };
  ViewLists view_lists_;
  // to_prune_for_temporal_reason() for a successor of the expanded state
  // made on that state's network while it recorded `changes`: only the
  // points the opening added or moved, and the groups of the expanded
  // state, are looked at.
  bool to_prune_opening(SearchState<double>* state, ExpansionView const& view,
                        SearchState<double>::Network::Journal const& changes,
                        model::ExpressionFreeVars& free_vars);
  // What opening an action reads of the planner's tables, found at its
  // first opening: one lookup per opening instead of four. Duration bounds that
  // no fluent decides are worked out then too, in both number forms, and
  // not evaluated again at every opening. An expansion opens hundreds of
  // actions, each read once between heuristic runs that push it out of the
  // caches, so what an opening reads per event sits here too rather than
  // behind the event's pointers.
  struct Opening {
    Event* start;
    Event* end;
    // Per event of the action, in time order.
    struct Step {
      Event* event;
      // Its place in double form: t(event) = t(anchor) + offset, the
      // anchor the start when from_start, else the end.
      double offset;
      bool from_start;
      // A condition closed at the action's start, in force from the
      // opening on rather than pending.
      bool in_force;
    };
    std::vector<Step> steps;
    bool pending = false;  // some step is not in force
    Span<Node*> const* constraints;  // to evaluate per opening; null: fixed
    Bound<rational> lower;
    Bound<rational> upper;  // value -1: none
    double lower_double;
    double upper_double;
    bool bounded;  // an upper bound
    // The refusal of a point before the start, for a variant whose
    // duration is read from the state and puts one there; null for most.
    InvalidParameterError const* before_start = nullptr;
    // The summaries of the start's fluents and of the pending effects'
    // fluents, or-ed; worked out at the first ordering that needs them.
    mutable std::uint64_t start_fluents = 0;
    mutable std::uint64_t own_effects = 0;
    mutable bool start_fluents_known = false;
    mutable bool own_effects_known = false;
  };
  template <class T>
  Opening const& opening_of(std::shared_ptr<model::ActionImpl> const& action,
                            SearchState<T> const& state);
  // Asks the memory system for the numbering's slots of the instances an
  // opening in `state` names: they lie anywhere in a table of millions,
  // and asked together the misses overlap instead of following each other.
  template <class T>
  void prefetch_ids(Opening const& opening, SearchState<T> const& state) const;
  // add_action() given the action's opening.
  template <class T>
  EventInstance add_action(SearchState<T>* state, Opening const& opening);
  // add_temporal_constraints_in_action_opening(), for a state whose first
  // lists are those of the view's state (an opening from the expanded
  // state) when `view` is not null.
  // `opening`, when not null, is the opened action's, whose pending
  // events are the state's last list when it has any.
  template <class T>
  void order_opening(SearchState<T>* state, EventInstance start,
                     model::ExpressionFreeVars& free_vars, ExpansionView* view,
                     Opening const* opening = nullptr);
  // Whether the start of an opening from the view's state, ordered after
  // the path and before every pending instance as order_opening orders it,
  // closes a cycle of constraints that the network cannot satisfy even
  // within its tolerance: the opening is then inconsistent whatever else
  // it adds, and is spared the making of its network.
  bool doomed_opening(ExpansionView& view, Opening const& opening,
                      model::ExpressionFreeVars& free_vars);
  void find_doom(ExpansionView& view);
  // Whether the start's fluents meet no pending effect's of the view.
  bool apart_from_view(ExpansionView& view, Opening const* opening, Event* start,
                       model::ExpressionFreeVars& free_vars);
  // Numbers the keys an opening in `state` numbers, in its order, for an
  // opening that is not made.
  void number_opening(SearchState<double> const& state, Opening const& opening,
                      ExpansionView const& view);
  // The conditions that must hold when the action opens, for the actions
  // of the compiled problem; null for any other action.
  std::vector<Node*> const* start_conditions_of(model::ActionImpl const& action) const;
  // The same conditions as the search tests them: literals that compare one
  // value slot with a node (boolean fluents, their negations, fluents equal
  // to an object or a truth value; values are hash-consed, so a pointer
  // comparison decides), and the rest for the evaluator.
  struct StartTest {
    std::vector<Node*> conditions;  // all of them, as written
    std::vector<std::pair<unsigned long, Node*>> literals;
    std::vector<Node*> rest;
    bool never = false;
    // The action's opening once known, for an action's test.
    mutable Opening const* opening = nullptr;
  };
  // Kept per action of the compiled problem; null for any other action.
  StartTest const* start_test_of(model::ActionImpl const& action);
  StartTest make_start_test(std::vector<Node*> const& conditions) const;
  // Opening, given the action's start test, and the expansion's view when
  // the state is the one expanded.
  template <class T>
  SearchState<T>* open_action(SearchState<T>* state, std::shared_ptr<model::ActionImpl> const& action,
                              StartTest const& start_test, model::ExpressionFreeVars& free_vars,
                              bool evaluate, ExpansionView* view);
  // The successor of an expanded state by applying `event_instance`, made
  // only to be valued and let go (its queue entry keeps the move).
  SearchState<double>* valued_successor(SearchState<double>* state, EventInstance event_instance,
                                        model::ExpressionFreeVars& free_vars);
  // A copy of `parent` holding its network (with `applied` taken off its
  // lists when not null), made in the spare state when there is one.
  SearchState<double>* sharing_copy(SearchState<double>& parent, Event* applied);
  // A valued successor the search is done with: kept as the spare, without
  // its network and path, when there is none yet.
  void recycle(std::unique_ptr<SearchState<double>>& state) noexcept;
  // Kept from one successor to the next, and from one search to the next:
  // it never holds a network, whose nodes belong to the search's pool.
  std::unique_ptr<SearchState<double>> spare_state_;
  // The path node of the last let-go successor that held it alone, with no
  // parent: the next valued successor's node.
  std::shared_ptr<StatePath> spare_path_;

 private:
  void build_global_events();
  // Refuses (InvalidParameterError) a problem that reads a fluent
  // application without an initial value, or narrows it to the actions
  // that may apply, with placeholders for what only they assign (see
  // UnvaluedFluents); true when the problem changed. Needs the fluent
  // numbering.
  bool settle_fluents_without_initial_value();
  void build_action_events();
  // An action with a point written from its end that lies before its start
  // whatever it lasts, at most `longest`, and FTP's refusal of it.
  struct BeforeStart {
    std::shared_ptr<model::ActionImpl> action;
    rational longest;
    InvalidParameterError error;
  };
  // Throws the refusal of the first action of `before_start` whose source
  // action (before compilers split it over ranges of its duration) has no
  // action without such a point.
  void refuse_points_before_start(std::vector<BeforeStart> const& before_start) const;
  // The refusals of the variants whose duration, read from the state, puts
  // a point before their start: whether the state ever gives them such a
  // duration is known only when one would open. One that would is not
  // opened, and a search that then finds no plan refuses the problem rather
  // than answer that none exists.
  std::unordered_map<model::ActionImpl const*, InvalidParameterError> read_before_start_;
  InvalidParameterError const* met_before_start_ = nullptr;
  void build_openable_sets();
  // Refuses a plan epsilon whose networks' tolerance, a hundredth of it,
  // would swallow a time the problem states (InvalidParameterError).
  void check_epsilon_against_times() const;
  // Where the time node lies, in both number forms: the one record of it
  // that every event at that node points to.
  EventTime const& event_time(Node* time_node);
  // The condition bodies that must hold when the action opens, in the
  // order of the action's expressions.
  std::vector<Node*> compute_start_conditions(model::ActionImpl const& action) const;
  void delete_events();
  // Where the event's interval begins, as the interference test times it.
  std::pair<bool, rational> opening_timing(Event const* e) const;
  // Runs the heuristics on a successor; false (and the state gone) for a
  // dead end.
  template <class T>
  bool evaluate_successor(std::unique_ptr<SearchState<T>>& state);
  // Whether the state has read the goals and has only effects at the
  // plan's very end left, if any: nothing is left to reach, and an effect
  // there may undo a goal that the heuristics would ask for again.
  template <class T>
  bool past_the_goals(SearchState<T> const& state) const;
  // Whether the problem has effects of its own at the plan's very end.
  bool effects_at_plan_end_ = false;
  // Whether those effects may meet the problem's own timed conditions or
  // windows. The plan's end is then where a replay of the plan puts it, 1
  // after its latest happening, which the search's end, only at least that
  // late, need not be: each plan found is scheduled so.
  bool end_meets_timed_conditions_ = false;
  // The compiler of the problem's windows, if any: its actions and timed
  // effects are no happenings of the caller's plan.
  std::shared_ptr<model::ContainsCompiler const> windows_;
  // Whether the event is a happening of the caller's plan: an action's end
  // or effect, or one of the problem's own timed effects.
  bool is_horizon_event(Event const* e) const;
  // Whether the event is of an action of a compiled window.
  bool window_action(Event const* e) const;
  // Whether the problem's timed effect only sets compiled windows' flags
  // (to `*value`, when given).
  bool window_effect(Event const* e, bool const* value) const;
  // Ties the replayed network's end to 1 (and epsilon) after one of its
  // happenings, the latest first, and the timed conditions that `events`
  // (the path) reads before the end effects to at most 1 after it; false
  // when none can be last.
  bool end_after_last_happening(SearchState<rational>& state, std::vector<Event*> const& events);
  // The plan of the caller's problem that the path's events make, its
  // applied events chained in the path's order or, deordered, ordered only
  // where they share a fluent; null when it has no schedule, or when the
  // validator rejects it: such a goal is no goal, and the search goes on.
  std::shared_ptr<Plan> replay_path(std::vector<Event*> const& events, bool deordered);
  // Whether the validator accepts the plan of the caller's problem.
  bool replays(std::shared_ptr<Plan> const& plan);
  // The replay of the plans of the current solve, made at its first plan.
  std::shared_ptr<PlanReplay> replay_;
  // Only the plan's events due at its very end are left.
  bool ends_with_plan_end_event(SearchState<double> const& state) const;

  SearchOptions const* search_options_ = nullptr;

  // Owns every event the tables above name.
  EventStore events_;
  // The times the events point to, one per time node (a map's entries stay
  // put as it grows).
  std::unordered_map<Node*, EventTime> event_times_;

  ActionLayout const& layout_at(std::shared_ptr<model::ActionImpl> const& action) const;
  ActionLayouts layouts_;
  ActionIndex layout_rows_;
  // What the rows' spans name: every action's events and duration
  // constraints, each action's in one run.
  SpanStore<Event*> layout_events_;
  SpanStore<Node*> layout_constraints_;
  // The conditions that must hold when an action of the compiled problem
  // opens, worked out at the first question: most ground actions are never
  // opened, so they are kept apart from the rows.
  mutable std::unordered_map<model::ActionImpl const*, std::vector<Node*>> start_conditions_;
  std::unordered_map<model::ActionImpl const*, StartTest> start_tests_;
  // The same tests for the conditions the events check, per condition.
  std::unordered_map<Node*, StartTest> condition_tests_;
  StartTest const& condition_test(Node* condition);
  // Whether the condition holds in the state: by its literals alone when
  // it has nothing else and every slot they read is set, otherwise by an
  // evaluator (the one `evaluator` holds, made there when null; a fresh one
  // when `evaluator` is null).
  bool holds(tp::SearchState const& state, Node* condition,
             std::unique_ptr<ExpressionEvaluator>* evaluator);
  // Whether every condition in force holds.
  bool conditions_hold(tp::SearchState const& state, ConditionSet const& active);
  // The body of an effect event as it is applied, worked out at the
  // event's first application.
  CompiledEffect const& compiled_effect(Event const* event);
  std::unordered_map<Event const*, CompiledEffect> compiled_effects_;

  // The openings made so far, in the order of first openings (a deque's
  // entries stay put), and each one's place there by action.
  std::deque<Opening> openings_;
  ActionIndex opening_rows_;
  // The time-point id of the plan's end, which every opening orders its
  // action's end against: kept once numbered, as ids never change.
  unsigned end_plan_id_ = StatePath::kNoId;
  // Whether some event may assign the fluent reference: the targets of
  // every effect and simulated effect, gathered at the first question.
  bool may_change(Node* fluent);
  // Whether every argument of the reference is an instance or a constant.
  bool fixed_reference(Node* reference) const;
  bool written_known_ = false;
  bool written_any_ = false;  // a target no reference can be told apart from
  std::unordered_set<Node*> written_;
};

extern template SearchState<double>* FtpPlanner::check_and_apply<double>(SearchState<double>*,
                                                                         Event*);
extern template SearchState<rational>* FtpPlanner::check_and_apply<rational>(
    SearchState<rational>*, Event*);
extern template bool FtpPlanner::is_applicable<double>(SearchState<double> const*,
                                                       std::shared_ptr<model::ActionImpl>);
extern template bool FtpPlanner::is_applicable<rational>(SearchState<rational> const*,
                                                         std::shared_ptr<model::ActionImpl>);

#define RIDAZ_FTP_DECLARE(T)                                                                   \
  extern template SearchState<T>* FtpPlanner::initial_state<T>();                              \
  extern template EventInstance FtpPlanner::add_action<T>(                                      \
      SearchState<T>*, std::shared_ptr<model::ActionImpl> const&);                             \
  extern template SearchState<T>* FtpPlanner::get_new_state<T>(                                \
      SearchState<T>*, EventInstance, model::ExpressionFreeVars&, bool);                       \
  extern template SearchState<T>* FtpPlanner::get_new_state<T>(                                \
      SearchState<T>*, std::shared_ptr<model::ActionImpl>, model::ExpressionFreeVars&, bool);  \
  extern template void FtpPlanner::add_temporal_constraints<T>(SearchState<T>*, EventInstance, \
                                                               model::ExpressionFreeVars&);    \
  extern template void FtpPlanner::add_temporal_constraints_in_action_opening<T>(              \
      SearchState<T>*, EventInstance, model::ExpressionFreeVars&);                             \
  extern template bool FtpPlanner::to_prune_for_temporal_reason<T>(SearchState<T>*,            \
                                                                   model::ExpressionFreeVars&)

RIDAZ_FTP_DECLARE(double);
RIDAZ_FTP_DECLARE(rational);
#undef RIDAZ_FTP_DECLARE

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
