#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "planners/classical/h_add.hpp"
#include "planners/tp/phase_literals.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

// The additive relaxation of a temporal state on the phase-action
// relaxation: an action that is not open sits in its idle first phase, an
// open one in the phase its pending events give, and the phase goals ask
// every action back to its idle phase. States must be temporal states.
class HAdd : public ridaz::HAdd {
 public:
  // Copies the other arguments and takes the actions (a caller that keeps
  // its own list passes a copy).
  HAdd(Environment& env, PhaseFluentTable const& phase_fluents,
       Interpretation const& interpretation, Dnf const& goals,
       std::vector<ClassicalAction> actions);
  ~HAdd() override;
  // The recent lists point into this object's own map.
  HAdd(HAdd const&) = delete;
  HAdd& operator=(HAdd const&) = delete;

  using ridaz::HAdd::operator();

  // The problem's own goal fluents and those of its timed conditions:
  // phase fluents would make every phase action useful by themselves.
  std::vector<std::shared_ptr<model::FluentImpl>> subgoals(
      model::ExpressionFreeVars& walker) override;
  // The conditions the problem sets at other times than its end (deadlines,
  // windows, invariants). The relaxation has no time to cost them at, so
  // they are no goals of the estimate; but a plan needs the actions that
  // serve them as much as those serving the goals, so their fluents are
  // subgoals of useful_actions().
  void set_timed_conditions(std::vector<Node*> conditions);
  // The relaxer's phase actions of each action and the statements of the
  // action that mention its duration. No phase holds those statements, yet
  // an action that sets what a duration reads may decide when the step
  // ends: they are every phase's unviewed statements in useful_actions().
  void set_phase_sources(
      model::TemporallyAwareRelaxer::PhaseActionTable const& phases,
      model::TemporallyAwareRelaxer::DurationStatementTable const& durations);
  // The phase literals of every action, at cost 0: an open action's from
  // its pending events, every other action's idle one.
  void extra_initial_predicates(ridaz::SearchState const& state, std::vector<Node*>& out) override;
  // The same seeds by id, from ids kept per seed position: the idle seeds
  // are common to most states; an open action's state lacks two of them
  // and adds two others.
  void common_initial_ids(std::vector<std::uint32_t>& out) override;
  void initial_id_changes(ridaz::SearchState const& state, std::vector<std::uint32_t>& lacking,
                          std::vector<std::uint32_t>& added) override;

  PhaseFluentTable phase_fluents_;

 protected:
  void unviewed_statements(ClassicalAction const& action, std::vector<Node*>& out) override;

 private:
  // The relaxer's duration statements, and per phase action those of the
  // action it stands for (in that copy, whose entries stay in place).
  model::TemporallyAwareRelaxer::DurationStatementTable durations_;
  std::unordered_map<model::ActionImpl const*, std::vector<Node*> const*> source_statements_;
  PhaseLiterals literals_;
  std::vector<Node*> timed_conditions_;
  // The seeds of a state with no open action, one per phase fluent, and
  // where each fluent's seed stands.
  std::vector<Node*> idle_seeds_;
  std::unordered_map<Node*, std::size_t> seed_position_;
  // Per seed position: the ids of the idle seed, of the phase fluent and of
  // its negation, under the numbering `ids_numbering_`.
  std::vector<std::uint32_t> idle_ids_;
  std::vector<std::uint32_t> fluent_ids_;
  std::vector<std::uint32_t> negation_ids_;
  unsigned long ids_numbering_ = 0;
  // The open actions of the state being costed.
  SearchState::OpenActions open_;
  // Takes the ids above again when the numbering changed.
  void take_ids();
  // What an open action changes in the seeds, by action and pending
  // count: the idle ids it lacks and the ids it adds. Found once per pair
  // under a numbering, so that a state's changes take one lookup per open
  // action.
  struct OpenSeeds {
    bool known = false;
    std::uint32_t lacking[2] = {0, 0};
    std::uint32_t added[2] = {0, 0};
  };
  // Pending counts are the events an action has left, a handful; a larger
  // one is found each time rather than kept.
  static constexpr unsigned long kMostKept = 256;
  [[gnu::always_inline]] inline OpenSeeds const& open_seeds(
      std::shared_ptr<model::ActionImpl> const& action, unsigned long pending);
  [[gnu::noinline]] OpenSeeds const& find_open_seeds(
      std::shared_ptr<model::ActionImpl> const& action, unsigned long pending);
  // Keyed by address: the phase table keeps its actions alive, so an
  // address it holds is never another action's, and one it lacks never
  // becomes one of its.
  std::unordered_map<model::ActionImpl const*, std::vector<OpenSeeds>> open_seeds_;
  OpenSeeds uncached_;
  // The map's lists for recently met actions, one place per hash of the
  // address: a state is costed for each successor of an expansion, and
  // each time asks for the same few open actions, which then cost a load
  // and a compare instead of a hash lookup. The map's values stay where
  // they are as it grows; cleared with it.
  struct RecentSeeds {
    model::ActionImpl const* action = nullptr;
    std::vector<OpenSeeds>* seeds = nullptr;
  };
  static constexpr unsigned kRecentBits = 8;
  RecentSeeds recent_[std::size_t{1} << kRecentBits];
  [[gnu::always_inline]] inline std::vector<OpenSeeds>& seeds_of(model::ActionImpl const* action);
  // The place taken by `action`, its list found in the map.
  [[gnu::noinline]] void remember(RecentSeeds& recent, model::ActionImpl const* action);
};

}  // namespace tp
}  // namespace ridaz
