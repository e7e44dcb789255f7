#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planners/classical/bucket_queue.hpp"
#include "planners/classical/classical_action.hpp"
#include "planners/classical/cost_buckets.hpp"
#include "planners/classical/heuristic.hpp"
#include "planners/classical/lookup_trial.hpp"
#include "planners/classical/relaxation_memo.hpp"
#include "planners/classical/relaxed_plan_counts.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

class ExpressionEvaluator;

namespace model {
class ActionImpl;
class ExpressionFreeVars;
class FluentImpl;
}  // namespace model

// The additive relaxation over predicates: deletions are ignored, every
// predicate costs its cheapest achievement, an action costs 1 plus the
// summed costs of its cheapest condition disjunct, and a state costs the
// summed costs of its cheapest goal disjunct (-1 when no disjunct can be
// reached). Run once on the initial state with collection on, it also tells
// which actions are reachable, and useful_actions() which ones touch
// fluents that matter to the goals; the planners prune their actions to both.
//
// The predicates and actions are numbered once, so that a run works on flat
// arrays: no hashing, sorting or allocation per state once the scratch has
// grown to its size.
class HAdd : public Heuristic {
 public:
  using Dnf = ClassicalAction::Dnf;
  using CostTable = std::unordered_map<Node*, double>;
  using ActionSet = std::unordered_set<std::shared_ptr<model::ActionImpl>>;

  // Copies the interpretation and goals and takes the actions (a caller
  // that keeps its own list passes a copy); no relaxation runs here.
  HAdd(Environment& env, Interpretation const& interpretation, Dnf const& goals,
       std::vector<ClassicalAction> actions);
  ~HAdd() override;

  // The relaxation of one state; with `collect` the actions found applicable
  // join reachable(). Always runs.
  double operator()(SearchState const& state, bool collect);
  // The estimate of a state (estimate_of() of its run), answered from the
  // memo when a state with the same seeds was valued since the predicates
  // were last numbered.
  double operator()(SearchState const& state) override;
  // The memory the memo of estimates may take; 0 turns it off. Results are
  // the same at any capacity.
  void set_memo_capacity(std::size_t bytes) { memo_.set_capacity(bytes); }
  RelaxationMemo const& memo() const { return memo_; }
  // How the seeds' key is tried (see seeds_key_); results are the same
  // whether it is written or not.
  void set_seeds_key_trial(LookupTrial const& trial) { seeds_key_ = trial; }

  // The subgoal fluents: those the goal literals mention, duplicates kept.
  virtual std::vector<std::shared_ptr<model::FluentImpl>> subgoals(
      model::ExpressionFreeVars& walker);
  // The costs a run starts from, as a table: simple predicates true in the
  // state at 0, every other condition or goal literal at 0 or 1 by its value
  // in the state, and a subclass's extra predicates at 0.
  CostTable initial_predicates_cost(SearchState const& state, ExpressionEvaluator& evaluator);

  // (index of the cheapest costed disjunct, its cost); (0, -1) when no
  // disjunct can be costed, (0, 0) for no disjunct at all.
  std::pair<std::size_t, double> cost(CostTable const& table, Dnf const& dnf) const;
  // The actions writing some fluent relevant to the goals, relevance
  // spreading backwards through what such actions read: their conditions,
  // the values and arguments of their effects, and their unviewed
  // statements.
  ActionSet useful_actions();
  // Every action some collecting run found applicable; it only grows.
  ActionSet const& reachable() const { return reachable_; }
  // From now on only the reachable actions are costed. A relaxation that
  // cannot reach an action from the states of the collecting runs cannot
  // reach it from any state those states lead to either, so the estimates
  // of such states stay the same; the caller promises to ask only about
  // them. Kept to every action when some action's condition has a literal
  // that its predicates do not index, where that argument would not hold.
  void restrict_to_reachable();

 protected:
  // The action whose cheapest disjunct gave the predicate its cost in the
  // last run, with that disjunct's index; null when the predicate had no
  // supporter. Only predicates that some condition or goal reads are
  // followed: the others cannot change an estimate.
  std::pair<ClassicalAction const*, std::size_t> best_supporter(Node* predicate);
  // The summed cost of the distinct actions of the relaxed plan that the
  // best supporters of the last run form back from its cheapest goal
  // disjunct: an action serving several goals counts once.
  double relaxed_plan_cost();
  // The statements of the action's step that its view holds neither as
  // conditions nor as effects, but whose fluents matter to the step as its
  // conditions' do: by default its duration statements. A relaxation whose
  // actions stand for parts of other actions names what those read.
  virtual void unviewed_statements(ClassicalAction const& action, std::vector<Node*>& out);
  // The estimate given for a state whose run gave `additive` (the run's
  // tables still at hand): `additive` itself by default.
  virtual double estimate_of(double additive);
  // Predicates that a run also starts from at cost 0, beyond those the
  // state's slots and evaluation decide: a subclass relaxing more than the
  // state holds (phases of temporal actions) adds them; none by default.
  virtual void extra_initial_predicates(SearchState const& state, std::vector<Node*>& out);
  // The same seeds as ids (kNone for one the tables lack), which is what a
  // run reads: by default the predicates above, looked up one by one. A
  // subclass with many fixed seeds may keep their ids instead, taken again
  // whenever numbering() changes.
  virtual void extra_initial_ids(SearchState const& state, std::vector<std::uint32_t>& out);
  // Seeds that most states share, as ids, taken again whenever numbering()
  // changes: the ordered run starts from tables in which they are already
  // settled at cost 0, instead of settling each of them in every run.
  // None by default.
  virtual void common_initial_ids(std::vector<std::uint32_t>& out);
  // A state's seeds beyond its slots and evaluations as changes to the
  // common ones: those it lacks and those it adds (kNone entries are
  // skipped). By default it lacks none and adds extra_initial_ids().
  virtual void initial_id_changes(SearchState const& state, std::vector<std::uint32_t>& lacking,
                                  std::vector<std::uint32_t>& added);
  // Changes each time the predicates are numbered (restrict_to_reachable()
  // numbers them again).
  unsigned long numbering() const { return numbering_; }
  // Set by the FF heuristics, which walk the supporters of a run: the runs
  // then keep the pass order that decides ties between supporters.
  bool keeps_supporters_ = false;
  // Whether the runs that keep supporters settle the predicates in order
  // of cost instead of by passes (same supporters; see SupportTally).
  bool sweeps_supporters() const { return supported_exact_; }
  // How many supporters' runs were brought from a reference's tables.
  unsigned long runs_from_swept_reference() const { return swept_reference_.stats.used; }
  // How many of those started from the tables before the last state's
  // moves away from the common seeds.
  unsigned long swept_restores() const { return swept_restores_; }

  Dnf goals_;
  std::size_t chosen_goal_disjunct_ = 0;
  Interpretation interpretation_;
  // Never changed after construction: the numbered tables point into it.
  std::vector<ClassicalAction> actions_;
  ActionSet reachable_;

  // The numbered form. A predicate is any literal of a condition or goal
  // disjunct, any predicate indexing an action, and the true constant.
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
  std::uint32_t predicate_id(Node* predicate) const;
  // Disjunct d spans the literal ids literals_[disjuncts_[d] ..
  // disjuncts_[d + 1]); the disjuncts of each costed action, then those of
  // the goals, are consecutive, and a last entry closes the final one.
  std::vector<std::uint32_t> literals_;
  std::vector<std::uint32_t> disjuncts_;
  std::uint32_t goal_first_disjunct_ = 0;
  std::uint32_t goal_end_disjunct_ = 0;
  // Per costed action (in action order): its position in actions_ and the
  // range of its disjuncts.
  struct CostedAction {
    std::uint32_t action;
    std::uint32_t first_disjunct;
    std::uint32_t end_disjunct;
  };
  std::vector<CostedAction> costed_;
  // The last run's supporters by predicate id: (costed action, disjunct)
  // or kNone.
  std::vector<std::uint32_t> supporter_action_;
  std::vector<std::uint32_t> supporter_disjunct_;

 private:
  // Numbers the predicates of the costed actions and of the goals.
  void build(std::vector<std::uint32_t> const& costed);
  std::uint32_t number(Node* predicate);
  // Everything a run reads of the state: the extra seeds as changes to
  // the common ones (lacking_ids_, added_ids_), then per slot entry its
  // seed (slot_ids_) and the evaluated literals' costs (evaluated_costs_).
  // With `keyed`, the seeds are written as the memo's key too.
  void take_extra_seeds(SearchState const& state);
  void take_slot_seeds(SearchState const& state, bool keyed);
  // The memo's first key of a state whose extra seeds were taken: its
  // stored values and those seeds.
  void write_values_key(SearchState const& state);
  // The extra seeds as the end of a key, and the most bytes that takes.
  void put_extra_seeds(char*& out);
  std::size_t extra_seeds_key_bytes() const;
  // The run from the seeds taken; sets chosen_goal_disjunct_. With
  // slot_seeds_due_, it takes the slots' seeds itself once it needs them.
  double run(SearchState const& state, bool collect);
  bool slot_seeds_due_ = false;
  std::vector<std::uint32_t> slot_ids_;
  std::vector<double> evaluated_costs_;
  std::vector<std::uint32_t> sorted_ids_;
  // The estimates (with their goal disjuncts) of the states valued since
  // the last numbering, by their seeds: a run's result is a function of
  // its seeds and the numbered tables alone. Each is kept under the
  // state's stored values too (with its extra seeds), which decide its
  // seeds and are found without reading a slot. A hit leaves every table as
  // it was. The start tables of later runs follow their own last state
  // (slot_seeds_, restore_disjunct_adds()). The reference and its counts
  // stay as they were, which may send a later run another way than after
  // the skipped run, but every way gives the least costs and the first
  // cheapest goal disjunct. The supporters are not redone: only
  // estimate_of() reads them, whose result (FF's count) is what the memo
  // keeps, and those of another state are not claimed
  // (supporters_recorded_ is cleared). Collecting runs never use the
  // memo: they also gather the reachable actions.
  static constexpr std::size_t kMemoBytes = std::size_t{32} << 20;
  RelaxationMemo memo_{kMemoBytes};
  // Whether the seeds' key is still written for a state the values' key
  // missed: where states of other values hardly ever share their seeds,
  // those keys cost their writing and fill the memo for nothing, and the
  // memo then drops the entries that do hit sooner. Decided on trials
  // made after the memo's own (each is a final lookup of the memo).
  LookupTrial seeds_key_{8192, 64};
  // The ids the costed action adds, added_pool_[first .. second), asked of
  // the action once, when first costed.
  std::pair<std::uint32_t, std::uint32_t> added_by(std::uint32_t costed);
  std::pair<std::uint32_t, std::uint32_t> find_added(std::uint32_t costed);
  // The cheapest of the disjuncts [first, end) under the current costs:
  // (its index from first, its cost), cost -1 when none is costed and
  // (0, 0) for no disjunct.
  std::pair<std::uint32_t, double> cheapest(std::uint32_t first, std::uint32_t end) const;
  // Queues the actions indexed under the predicate for the coming pass.
  void schedule(std::uint32_t predicate);
  // The passes from the seeds in frontier_ until no cost improves; they
  // record supporters and, with `collect`, the reachable actions.
  // With `common_scheduled`, scheduled_ holds the first pass's actions of
  // the common seeds the state has.
  void run_passes(bool collect, bool common_scheduled);
  // The same costs from the seeds in frontier_, each predicate settled once
  // in order of cost and each action disjunct costed once, when its last
  // literal settles; records neither supporters nor reachable actions.
  // Gives what cheapest() gives for the goals. With `complete` it goes on
  // after the goals until every reachable predicate is settled.
  // With `filtered`, the add lists are those of disjunct_adds_.
  // It starts by firing the action disjuncts of `ready` that have no
  // unsettled literal.
  std::pair<std::uint32_t, double> run_ordered(bool complete, bool filtered,
                                               std::vector<std::uint32_t> const& ready);
  template <bool kFiltered>
  std::pair<std::uint32_t, double> run_ordered_with(bool complete,
                                                    std::vector<std::uint32_t> const& ready);
  // The slots' seeds settled in advance, for the runs that stop once the
  // goals are settled (a complete run settles every seed, for the
  // reference). Each seed occurs in many disjuncts, and a state's seeds
  // differ from the last costed state's in few slots: the start tables are
  // kept with the last state's seeds settled (at 0, marked -1), and only
  // the slots that changed move. Taken from the common tables (filtered
  // lists included) under numbering `presettled_numbering_`.
  void reset_presettled();
  // Slot entry `entry` now seeds `id` (kNone: nothing).
  void move_slot_seed(std::size_t entry, std::uint32_t id);
  // Predicate `p` into the bucket of its whole `cost` in `store`, grown as
  // needed; `buckets` and `count` are the caller's copies of its data and
  // size, kept in locals so that its hot loop does not reload them.
  static void push_bucket(std::vector<std::vector<std::uint32_t>>& store,
                          std::vector<std::uint32_t>*& buckets, std::size_t& count, double cost,
                          std::uint32_t p);
  // Start tallies with no seed settled but the common ones (when the runs
  // take them so): per disjunct its literal count, less the common seeds
  // among them; and the goal literals left unsettled.
  template <class T>
  void start_tallies(std::vector<T>& tallies, std::size_t& goals_left) const;
  // The first cheapest goal disjunct (its place among the goal's, and its
  // cost; -1 if none) by the tallies of a run in order of cost: a goal
  // literal still unsettled was never reached.
  template <class T>
  std::pair<std::uint32_t, double> cheapest_settled_goal(std::vector<T> const& tallies) const;
  // The start tallies of a run kept with the slots' seeds settled, as a
  // seed moves from `before` to `id` (either kNone): the action disjuncts
  // it unsettles leave the ready list (`at`: where each stands in it), those
  // it settles join it, and the unsettled goal literals are counted.
  template <class T>
  void move_start_seed(std::uint32_t before, std::uint32_t id, std::vector<T>& tallies,
                       std::vector<std::uint32_t>& ready, std::vector<std::uint32_t>& at,
                       std::size_t& goals_left) const;
  // The common seeds' tables under the current numbering; whether the
  // ordered run may start from them (no common seed is also decided by a
  // slot or an evaluation, which could give it another cost).
  void prepare_common_seeds();
  // The seeds of a state when the common ones are not taken as settled:
  // into costs_ and frontier_, as the slots' seeds.
  void seed_every_extra();
  // Whether the last run recorded supporters (only the passes do).
  bool supporters_recorded_ = false;
  // Whether run_ordered() gives run_passes()'s costs: every action has a
  // disjunct and is indexed under every literal of its disjuncts, so the
  // passes reach the least costs, which the ordered run computes.
  bool ordered_exact_ = false;

  Node* const true_;
  Node* const false_;
  // The condition and goal literals that the state decides only by
  // evaluation, found once since simplicity depends on the node alone; of
  // every action, costed or not, since their evaluation may fail.
  std::vector<Node*> evaluated_predicates_;
  std::vector<std::uint32_t> evaluated_ids_;

  std::unordered_map<Node*, std::uint32_t> ids_;
  std::vector<Node*> predicates_;
  // Actions indexed by predicate id: index_[index_begin_[p] .. index_begin_[p + 1]).
  std::vector<std::uint32_t> index_begin_;
  std::vector<std::uint32_t> index_;
  // The state slots that decide a predicate: the ids of `reference`, of its
  // negation, and of its equalities to instances (sorted by instance node).
  struct SlotPredicates {
    unsigned long slot;
    std::uint32_t holds;
    std::uint32_t fails;
    std::vector<std::pair<Node*, std::uint32_t>> equals;
  };
  std::vector<SlotPredicates> slots_;
  std::vector<std::uint32_t> added_pool_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> added_range_;

  // Scratch of a run.
  std::vector<double> costs_;
  std::vector<double> pending_;
  std::vector<unsigned long> pending_pass_;
  std::vector<std::uint32_t> frontier_;
  std::vector<std::uint32_t> updated_;
  // Bit i: costed action i is to be costed in the coming pass; scanned in
  // order, which keeps the ties between supporters falling the same way.
  std::vector<std::uint64_t> scheduled_;
  unsigned long pass_number_ = 0;
  unsigned long numbering_ = 0;
  // The ordered run's tables: the disjuncts (the goals' too) in which each
  // predicate occurs (once per occurrence), occurrences_[occurrence_begin_[p] ..
  // occurrence_begin_[p + 1]); each action disjunct's costed action; and
  // its scratch: literals still unsettled and the predicates waiting by
  // cost.
  std::vector<std::uint32_t> occurrence_begin_;
  std::vector<std::uint32_t> occurrences_;
  std::vector<std::uint32_t> disjunct_action_;
  // Per disjunct, goals included: the sum of its settled literals' costs
  // and how many of its literals are still unsettled. For the filtered
  // ordered run, an action disjunct's add list: most add one predicate,
  // whose id sits here (in what would be padding), so that firing the
  // disjunct reads no other table; kManyAdds sends it to disjunct_adds_.
  struct Tally {
    double sum = 0.0;
    std::uint32_t unsettled = 0;
    std::uint32_t adds = kManyAdds;
  };
  static constexpr std::uint32_t kManyAdds = std::uint32_t{1} << 31;
  std::vector<Tally> tallies_;
  CostBuckets buckets_;
  // Whether a predicate is a literal of a goal disjunct; how many are.
  std::vector<char> goal_literal_;
  std::size_t goal_literals_ = 0;
  std::vector<Node*> extra_;
  std::vector<std::uint32_t> extra_ids_;
  // The common seeds (distinct ids) and the run's start they give: costs
  // (0 for them, else uncosted), unsettled literals per action disjunct,
  // the action disjuncts then left without one, the goal literals not yet
  // settled, the first pass's schedule and per action how many common seeds
  // schedule it; prepared under numbering `common_numbering_`. Per state,
  // the seeds lacked and added, a mark per predicate of those lacked, and
  // the actions whose count a lacked seed lowered for the state.
  std::vector<std::uint32_t> common_ids_;
  // Per predicate, whether it is a common seed.
  std::vector<char> common_seed_;
  bool common_usable_ = false;
  unsigned long common_numbering_ = 0;
  std::vector<double> common_costs_;
  std::vector<Tally> common_tallies_;
  std::vector<std::uint64_t> common_scheduled_;
  std::vector<std::uint32_t> common_schedulers_;
  std::vector<std::uint32_t> unscheduled_;
  std::vector<std::uint32_t> common_ready_;
  // The start of the runs with the slots' seeds settled in advance (see
  // reset_presettled()).
  unsigned long presettled_numbering_ = 0;
  std::vector<double> presettled_costs_;
  std::vector<Tally> presettled_tallies_;
  std::size_t presettled_goals_left_ = 0;
  // The action disjuncts left without an unsettled literal, in no order,
  // and where each stands in the list (kNone: not in it).
  std::vector<std::uint32_t> presettled_ready_;
  std::vector<std::uint32_t> ready_position_;
  // Per slot entry, the seed settled in advance, or kNone.
  std::vector<std::uint32_t> slot_seeds_;
  std::size_t common_goals_left_ = 0;
  std::vector<std::uint32_t> lacking_ids_;
  std::vector<std::uint32_t> added_ids_;
  std::vector<unsigned long> lacking_run_;
  unsigned long lacking_mark_ = 0;
  // The add lists without the common seeds, which cost 0 in every state
  // that has them, where no action can lower them: in a temporal relaxation
  // much of what an action adds is some phase's idle literal. Per costed
  // action its range in filtered_pool_; the actions adding each common
  // seed, common_adders_[common_adders_begin_[p] .. common_adders_begin_[p + 1]);
  // and the run's mark on the actions adding a common seed the state lacks,
  // which take their whole list instead. Taken under numbering
  // `filtered_numbering_` (0: not taken); used by a run when filtered_adds_.
  void prepare_filtered_adds();
  // What costed action k adds that the run must look at: [first, returned).
  std::uint32_t const* adds_of(std::uint32_t k, std::uint32_t const*& first);
  bool filtered_adds_ = false;
  unsigned long filtered_numbering_ = 0;
  std::vector<std::uint32_t> filtered_pool_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> filtered_range_;
  std::vector<std::uint32_t> common_adders_begin_;
  std::vector<std::uint32_t> common_adders_;
  std::vector<unsigned long> lacks_mark_;
  unsigned long lacks_stamp_ = 0;
  // The ordered run's add lists per action disjunct, so that firing one
  // reads its list without going through its action: ranges in
  // ordered_pool_, which holds each action's filtered list and, after it,
  // its whole list when that differs. The disjuncts of an action adding a
  // common seed the state lacks point at the whole list for that run
  // (logged in ordered_overrides_ and put back before the next run), and
  // their tallies of the run send them here. A one-predicate filtered list
  // is also in common_tallies_ (Tally::adds).
  std::vector<std::uint32_t> ordered_pool_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> disjunct_adds_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> whole_adds_;
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> ordered_overrides_;
  void restore_disjunct_adds();
  // The goal literals the last ordered run left unsettled.
  std::size_t goals_left_ = 0;

  // Runs from a reference. A search evaluates many states that share their
  // values and differ only in a few seeds (the successors that open an
  // action); their costs differ from those of one complete ordered run in
  // few predicates. The reference is that run, with what it started from;
  // a state with its values is costed by spreading the seeds it adds and
  // undoing those it lacks (the predicates whose every cheapest support
  // needs them are costed again), then the reference is restored. Where the
  // state has a common seed that the reference lacks or the reverse, the
  // reference moves to the common seed for good first: what its states
  // share stays in it. Costs are the least ones either way, so the
  // estimates are those of a full run.
  // What a kept run was made for (an ordered run's here, a supporters'
  // run's below): the state's values under one numbering, the seeds by
  // value and evaluation (the same for every state with these values;
  // uncosted for none) with the ids that have one, and whether each
  // predicate was an extra seed at 0.
  struct ReferenceHead {
    bool valid = false;
    unsigned long numbering = 0;
    SearchStateLayout const* layout = nullptr;
    SearchState::Row row;
    std::vector<double> base_seeds;
    std::vector<std::uint32_t> base_ids;
    std::vector<char> extra;
  };
  // `extra` as the state taken has it: the common seeds but those lacked,
  // and those added; the ids lacked, then those added, appended to
  // `changed`.
  void take_extra_flags(std::vector<char>& extra, std::vector<std::uint32_t>& changed) const;
  struct Reference : ReferenceHead {
    // The complete run's costs.
    std::vector<double> costs;
    // The extra seeds that differ from the common ones.
    std::vector<std::uint32_t> extra_changes;
    // Per disjunct, goals included: the summed costs of its reached
    // literals and how many are unreached (as `unsettled`). A walk keeps
    // them in step with the costs it changes, so that a disjunct's cost is
    // read, not summed again over its literals.
    std::vector<Tally> tallies;
    // How many predicates its run had settled when the goals all were.
    std::size_t settled_for_goals = 0;
  };
  // Whether the runs from references pay: references kept, runs tried,
  // given up and used; off for good once they do not.
  struct ReferenceStats {
    unsigned long kept = 0;
    unsigned long tried = 0;
    unsigned long given_up = 0;
    unsigned long used = 0;
    bool off = false;
  };
  ReferenceStats reference_stats_;
  // Set by the last ordered run: the predicates it settled until every
  // goal literal was (all it settled, when some never was).
  std::size_t settled_for_goals_ = 0;
  Reference reference_;
  // Whether states may be costed from the reference: whole action costs of
  // at least 1, which keep every cheapest support below what it supports.
  bool reference_usable_ = false;
  // The costed actions adding each predicate:
  // adders_[adders_begin_[p] .. adders_begin_[p + 1]).
  std::vector<std::uint32_t> adders_begin_;
  std::vector<std::uint32_t> adders_;
  // Per action disjunct, its action's range in added_pool_ (every list is
  // taken by then), or in ordered_pool_ when reference_filtered_: the
  // walks read it without going through the action.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reference_adds_;
  // Scratch of a run from the reference: marks by predicate (a number per
  // run), the costs changed with their reference values, and the queue.
  unsigned long reference_run_ = 0;
  std::vector<unsigned long> lacked_mark_;
  std::vector<unsigned long> added_mark_;
  std::vector<unsigned long> seen_mark_;
  std::vector<unsigned long> affected_mark_;
  std::vector<unsigned long> settled_mark_;
  std::vector<unsigned long> logged_mark_;
  std::vector<unsigned long> tally_logged_;
  std::vector<std::uint32_t> affected_;
  std::vector<std::pair<std::uint32_t, double>> undo_;
  BucketQueue queue_;
  // A seed that differs between the reference and the state: its value in
  // each, and whether the state has the common seed's value there.
  struct SeedChange {
    std::uint32_t id;
    double before;
    double after;
    bool to_common;
  };
  std::vector<SeedChange> rebase_changes_;
  std::vector<SeedChange> seed_changes_;
  // The reference's tallies a walk changed, as they were; and per
  // predicate, the run that changed its seed and where that change stands.
  std::vector<std::pair<std::uint32_t, Tally>> tally_undo_;
  std::vector<unsigned long> changed_mark_;
  std::vector<std::uint32_t> change_index_;
  // The seeds that differ between the reference and the state whose seeds
  // are marked `state_run` (lacked_mark_, added_mark_), as seed_changes_.
  void take_seed_changes(unsigned long state_run);
  // Brings the reference's costs and tallies to those of its seeds changed
  // by `changes`, logging what it changes for the undo (under a new
  // reference_run_); false when that takes more than `budget` steps.
  bool walk_seed_changes(std::vector<SeedChange> const& changes, std::size_t& budget);
  // Whether the runs that are not collecting are complete ordered runs,
  // kept as references.
  bool complete_runs(bool collect) const;
  // Whether `state` has the reference's values.
  bool shares_reference_values(SearchState const& state) const;
  // Whether a run for `state` starts from the reference (it may still
  // fall back on a full run).
  bool from_reference(SearchState const& state) const;
  // Whether `state` has the reference's values and its seeds differ from
  // the reference's in few predicates; then its result, in `result`.
  bool run_from_reference(SearchState const& state, std::pair<std::uint32_t, double>& result);
  // Keeps the complete ordered run just made (costs_, the extra seeds in
  // lacking_ids_ and added_ids_; operator() has set the base seeds) as the
  // reference, for states with the values of `state`.
  void keep_reference(SearchState const& state);
  // The cost an action disjunct gives its added predicates under the
  // reference's costs.
  double disjunct_cost(std::uint32_t d) const;
  // Sets a reference cost, the tallies of the disjuncts it occurs in
  // following (logged for the undo).
  void set_reference_cost(std::uint32_t p, double cost);
  // Puts the reference's costs and tallies back as they were before the walk.
  void restore_reference();
  // Calls visit(q, cost) for every predicate q added by an action disjunct
  // in which p occurs, with the finite cost that disjunct gives under the
  // reference's costs.
  template <class Visit>
  void through_disjuncts_of(std::uint32_t p, Visit visit);
  // Lowers a reference cost (logged for the undo) and queues the predicate.
  void lower(std::uint32_t p, double cost);
  // Settles the queued predicates in order of cost, lowering what they
  // support, each marked `settled` in settled_mark_; false when that takes
  // more than `budget` steps.
  bool spread(std::size_t& budget, unsigned long settled);
  // Puts the reference back after a walk that went beyond its budget.
  void give_up_reference_run();
  void prepare_reference_tables();
  // The runs that keep supporters (FF), when their passes can be replaced:
  // the predicates are settled in order of cost, as by the ordered run,
  // and each keeps the support the passes would have left it. The passes
  // give a predicate its least cost in the first pass that can reach it,
  // which is one more than the latest pass among the literals of its
  // cheapest supports (seeds: pass 0); in that pass the first action in
  // order reaching the cost supports it, with its first cheapest disjunct.
  // Costs are whole numbers, so that is the least (cost, pass, disjunct)
  // among the supports: disjuncts are numbered in action order.
  struct SupportTally {
    double sum = 0.0;
    std::uint32_t unsettled = 0;
    // The latest pass among the settled literals.
    std::uint32_t pass = 0;
  };
  // Whether the supporters' run gives the passes' supporters: the ordered
  // run gives their costs, every action costs a whole number of at least
  // 1, and an action with an empty disjunct is costed in every pass.
  bool supported_exact_ = false;
  unsigned long supported_numbering_ = 0;
  // The tallies a run starts from: the common seeds settled (when the runs
  // take them so) and the last run's slot seeds (per slot entry, kNone for
  // none), which most states share; the action disjuncts then left without
  // an unsettled literal, in no order, with where each stands in that list
  // (kNone: not in it); and the goal literals still unsettled.
  std::vector<SupportTally> supported_start_;
  std::vector<std::uint32_t> supported_slot_seeds_;
  std::vector<std::uint32_t> supported_ready_;
  std::vector<std::uint32_t> supported_ready_at_;
  std::size_t supported_goals_start_ = 0;
  // Slot entry `entry` now seeds `id` (kNone: nothing) in the start tallies.
  void move_supported_seed(std::size_t entry, std::uint32_t id);
  // Scratch of a run: the tallies, per predicate its best support so far as
  // (pass << 32 | disjunct) (seeds: pass 0, no disjunct), the buckets by
  // cost, where the run stopped and how many goal literals are unsettled.
  std::vector<SupportTally> supported_tallies_;
  std::vector<std::uint64_t> supports_;
  std::vector<std::vector<std::uint32_t>> supported_buckets_;
  std::size_t supported_bucket_ = 0;
  std::size_t supported_position_ = 0;
  std::size_t supported_goals_left_ = 0;
  bool supported_unfinished_ = false;
  // Whether the last run was a supporters' run: its supports are read from
  // supports_ (those of the settled predicates), not the supporter tables.
  bool swept_ = false;
  // The supporting disjunct of a predicate in the last supporters' run,
  // settling the rest of the run first if it stopped at the goals; kNone
  // for a seed or a predicate never reached.
  std::uint32_t swept_support(std::uint32_t p);
  // relaxed_plan_cost() after a supporters' run.
  double swept_plan_cost();
  // With one goal disjunct, the relaxed plan of the swept tables, counted
  // once they are walked from a run and then kept in step with the walks
  // that bring them from one state to the next (set_swept_key() tells it
  // which supporters may have changed): a walk changes few supporters,
  // while the plan spans many.
  RelaxedPlanCounts swept_plan_;
  void prepare_supported();
  // Whether the supporters' run serves this numbering (prepared once).
  bool supported_usable();
  // Starts a supporters' run: its tallies from the start tables.
  void start_supported();
  // A common seed the state lacks is unsettled in the run's tallies.
  void unsettle_supported(std::uint32_t id);
  // The run from the seeds in frontier_ and the start tallies (costs_
  // holds every seed, those settled in advance marked -1), until the goal
  // literals are settled; the cheapest goal disjunct.
  std::pair<std::uint32_t, double> run_supported();
  // Settles predicates until the goal literals are settled or, with
  // `complete`, every reachable one is; `starting`, from the seeds in
  // frontier_ and the disjuncts ready at the start.
  void settle_supported(bool complete, bool starting);

  // The walks' add lists without the common seeds: a common seed the
  // reference and the state both have costs 0, which no action lowers and
  // no seed change raises. Per action disjunct its filtered range in
  // ordered_pool_; a walk points the disjuncts of the actions adding a
  // common seed that the reference or the state lacks at their whole lists
  // (whole_adds_), logged in reference_overrides_ and put back when the
  // next walk starts. Used when the runs take the common seeds as settled
  // (reference_filtered_).
  bool reference_filtered_ = false;
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>>
      reference_overrides_;
  void prepare_reference_filter();
  // The whole lists for the adders of the common seeds that cost more than
  // 0 in the reference or after `changes`.
  void unfilter_lacked_seeds(std::vector<SeedChange> const& changes);

  // The ordered run's scratch: the action disjuncts that a settled
  // predicate leaves without an unsettled literal, fired once its
  // occurrences are walked; as long as the most occurrences met so far.
  std::vector<std::uint32_t> ready_now_;

  // Supporters' runs from a reference (h_add_supported_reference.cpp). A
  // search costs many states that share their values and differ from the
  // last costed one in a few extra seeds. The tables of the last complete
  // supporters' run (costs_, supports_) are kept as they stand for that
  // state; the next state with the same values has them brought to its own
  // seeds in place, touching only the predicates whose cost, pass or
  // support can change, and becomes the reference in turn. Each predicate
  // ends with the least (cost, pass, disjunct) among its supports, as in a
  // fresh run, so the estimates are the same.
  struct SweptReference : ReferenceHead {
    // The ids whose extra flag differs from common_seed_.
    std::vector<std::uint32_t> off_common;
    // Whether the goal tallies below follow the tables: taken once the
    // reference's run is complete, then kept in step with every change.
    bool goals_ready = false;
    // Per goal disjunct, the summed costs of its reached literals and how
    // many are unreached.
    std::vector<double> goal_sums;
    std::vector<std::uint32_t> goal_unreached;
    // Per predicate, the goal disjuncts it occurs in (once per occurrence):
    // goal_occurrences[goal_occurrence_begin[p] .. goal_occurrence_begin[p + 1]).
    std::vector<std::uint32_t> goal_occurrence_begin;
    std::vector<std::uint32_t> goal_occurrences;
    // Off for good once the walks mostly give up.
    ReferenceStats stats;
  };
  SweptReference swept_reference_;
  // A predicate's (cost, pass << 32 | disjunct) in the swept tables.
  struct SweptKey {
    double cost;
    std::uint64_t support;
  };
  // The walks' tables: per predicate its key, cost and support side by
  // side, read as they are stored. A run leaves its own tables (costs_
  // marked, supports_); they are taken as keys once, before the first walk
  // from them, which pays where many states are walked from one run.
  std::vector<SweptKey> swept_keys_;
  bool swept_keyed_ = false;
  void key_swept_tables();
  // The supporting disjunct of p in the swept tables as they stand (keys or
  // the run's own), kNone for a seed or a predicate not reached.
  std::uint32_t swept_supporter(std::uint32_t p) const;
  // Per predicate: a number per state (marks of the seeds it lacks and
  // adds), and per walk step (settled, decided, affected).
  unsigned long swept_stamp_ = 0;
  std::vector<unsigned long> swept_state_mark_;
  std::vector<unsigned long> swept_step_mark_;
  std::vector<unsigned long> swept_affected_;
  struct SweptChange {
    std::uint32_t id;
    double before;
    double after;
  };
  // The changes of the state taken: those back to the common seeds, and
  // (swept_moves_) those away from them.
  std::vector<SweptChange> swept_changes_;
  std::vector<SweptChange> swept_moves_;
  std::vector<std::uint32_t> swept_raised_;
  std::vector<std::uint32_t> swept_resupport_;
  BucketQueue swept_queue_;
  // Whether supporters' runs are kept as references.
  bool swept_references_on() const { return !swept_reference_.stats.off; }
  // Keeps the supporters' run just made as the reference, for the state
  // whose seeds were taken (it is completed when first used).
  void keep_swept_reference(SearchState const& state);
  // Whether `state` was costed from the reference (then the reference is
  // its run); the cheapest goal disjunct in `result`.
  bool supported_from_reference(SearchState const& state,
                                std::pair<std::uint32_t, double>& result);
  // The extra seeds of the state taken, against the reference's: the
  // changes into swept_changes_ and swept_moves_, and the reference's flags
  // moved to them, those away from the common seeds listed in swept_flags_.
  void take_swept_changes();
  // Marks the state's lacked and added extra seeds (swept_state_stamp_),
  // which swept_state_extra() reads as the state's flags.
  void mark_swept_state();
  bool swept_state_extra(std::uint32_t id) const;
  unsigned long swept_state_stamp_ = 0;
  // Whether the marked state is fewer seed changes away from the tables
  // before the last state's moves than from the tables as they stand.
  bool restoring_pays() const;
  unsigned long swept_restores_ = 0;
  // A state's seeds away from the common ones are walked with an undo log,
  // and the reference goes back to its own seeds before the next walk:
  // siblings differ from their parent in the action each opens, and from
  // each other in two. Those back to the common seeds stay: what its
  // states share stays in the reference. Per predicate changed, its
  // entries as they were; the log's number marks those logged.
  struct SweptUndo {
    std::uint32_t id;
    SweptKey key;
  };
  std::vector<SweptUndo> swept_undo_;
  std::vector<unsigned long> swept_logged_;
  unsigned long swept_log_ = 0;
  bool swept_logging_ = false;
  std::vector<std::uint32_t> swept_flags_;
  // Whether the tables and flags are the last state's, to be put back.
  bool swept_restore_due_ = false;
  void restore_swept_reference();
  // The goal tallies of the complete tables, taken anew.
  void take_swept_goals();
  SweptKey swept_key(std::uint32_t p) const;
  void set_swept_key(std::uint32_t p, SweptKey key);
  double swept_seed(std::uint32_t p) const;
  // The support action disjunct d offers under the swept tables; false if
  // some literal is unreached.
  bool swept_offer(std::uint32_t d, SweptKey& key) const;
  // The least support of p (its seed included); cost uncosted for none.
  // With `unaffected`, disjuncts with a literal affected in step `step` are
  // skipped.
  SweptKey least_swept_support(std::uint32_t p, bool unaffected, unsigned long step) const;
  // Calls visit(q, key) for every predicate q added by an action disjunct
  // in which p occurs, with the support that disjunct offers (if any).
  template <class Visit>
  void through_swept_offers(std::uint32_t p, Visit visit);
  // Settles the queued predicates in order of cost, offering what they
  // support; false when that takes more than `budget` steps.
  bool spread_swept(std::size_t& budget, unsigned long step);
  // Brings the tables to the seeds of `changes`: the gains spread
  // first, then the losses are undone; false when that takes more than
  // `budget` steps (the tables are then left to a fresh run).
  bool walk_swept_changes(std::vector<SweptChange> const& changes, std::size_t& budget);

  // Scratch of the relaxed-plan walk: predicate ids to follow, and the walk
  // that last visited each predicate and took each costed action into the plan.
  std::vector<std::uint32_t> plan_stack_;
  std::vector<unsigned long> plan_visited_;
  std::vector<unsigned long> in_plan_;
  unsigned long walk_ = 0;
};

inline std::pair<std::uint32_t, std::uint32_t> HAdd::added_by(std::uint32_t costed) {
  std::pair<std::uint32_t, std::uint32_t> const range = added_range_[costed];
  return range.first != kNone ? range : find_added(costed);
}

inline std::uint32_t const* HAdd::adds_of(std::uint32_t k, std::uint32_t const*& first) {
  // Without the common seeds the list gives the same updates in the same
  // order, unless the state lacks one of those it adds.
  if (filtered_adds_ && lacks_mark_[k] != lacks_stamp_) {
    std::pair<std::uint32_t, std::uint32_t> const range = filtered_range_[k];
    first = filtered_pool_.data() + range.first;
    return filtered_pool_.data() + range.second;
  }
  std::pair<std::uint32_t, std::uint32_t> const range = added_by(k);
  first = added_pool_.data() + range.first;
  return added_pool_.data() + range.second;
}

inline void HAdd::push_bucket(std::vector<std::vector<std::uint32_t>>& store,
                              std::vector<std::uint32_t>*& buckets, std::size_t& count,
                              double cost, std::uint32_t p) {
  auto const b = static_cast<std::size_t>(static_cast<std::int64_t>(cost));
  if (b >= count) {
    store.resize(b + 1);
    buckets = store.data();
    count = store.size();
  }
  buckets[b].push_back(p);
}

template <class T>
void HAdd::start_tallies(std::vector<T>& tallies, std::size_t& goals_left) const {
  tallies.assign(goal_end_disjunct_, T{});
  for (std::uint32_t d = 0; d < goal_end_disjunct_; ++d) {
    tallies[d].unsettled = disjuncts_[d + 1] - disjuncts_[d];
  }
  goals_left = goal_literals_;
  if (!common_usable_) return;
  for (std::uint32_t const id : common_ids_) {
    for (std::uint32_t i = occurrence_begin_[id]; i < occurrence_begin_[id + 1]; ++i) {
      --tallies[occurrences_[i]].unsettled;
    }
    if (goal_literal_[id]) --goals_left;
  }
}

template <class T>
std::pair<std::uint32_t, double> HAdd::cheapest_settled_goal(std::vector<T> const& tallies) const {
  std::uint32_t best = 0;
  double best_cost = goal_first_disjunct_ == goal_end_disjunct_ ? 0.0 : -1.0;
  for (std::uint32_t d = goal_first_disjunct_; d < goal_end_disjunct_; ++d) {
    T const& tally = tallies[d];
    if (tally.unsettled != 0 || tally.sum == -1.0) continue;
    if (best_cost == -1.0 || tally.sum < best_cost) {
      best = d - goal_first_disjunct_;
      best_cost = tally.sum;
    }
  }
  return {best, best_cost};
}

template <class T>
void HAdd::move_start_seed(std::uint32_t before, std::uint32_t id, std::vector<T>& tallies,
                           std::vector<std::uint32_t>& ready, std::vector<std::uint32_t>& at,
                           std::size_t& goals_left) const {
  std::uint32_t const action_disjuncts = goal_first_disjunct_;
  if (before != kNone) {
    for (std::uint32_t i = occurrence_begin_[before]; i < occurrence_begin_[before + 1]; ++i) {
      std::uint32_t const d = occurrences_[i];
      if (tallies[d].unsettled++ != 0 || d >= action_disjuncts) continue;
      // Out of the ready list, its last entry taking its place.
      std::uint32_t const place = at[d];
      std::uint32_t const last = ready.back();
      ready[place] = last;
      at[last] = place;
      ready.pop_back();
      at[d] = kNone;
    }
    if (goal_literal_[before]) ++goals_left;
  }
  if (id != kNone) {
    for (std::uint32_t i = occurrence_begin_[id]; i < occurrence_begin_[id + 1]; ++i) {
      std::uint32_t const d = occurrences_[i];
      if (--tallies[d].unsettled != 0 || d >= action_disjuncts) continue;
      at[d] = static_cast<std::uint32_t>(ready.size());
      ready.push_back(d);
    }
    if (goal_literal_[id]) --goals_left;
  }
}

}  // namespace ridaz
