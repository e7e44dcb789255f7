/*
 * Turns the open actions of a temporal state into the phase literals that the inherited additive
 * estimate starts from. The constructor fixes one idle seed per phase literal, and the position of
 * a literal is the common index into the seeds and the id tables. A state's seeds come either as
 * expressions or as ids; both ways start from the idle seeds and exchange two of them for each
 * open action. The id way calls take_ids() first, because the ids and all that is cached from them
 * hold for one numbering only. The rest tells the useful-action analysis about timed conditions
 * and durations.
 */
#include "planners/tp/h_add.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

HAdd::HAdd(Environment& env, PhaseFluentTable const& phase_fluents,
           Interpretation const& interpretation, Dnf const& goals,
           std::vector<ClassicalAction> actions)
    : ridaz::HAdd(env, interpretation, goals, std::move(actions)),
      phase_fluents_(phase_fluents),
      literals_(env.expression_factory, phase_fluents_) {
  idle_seeds_.reserve(literals_.all().size());
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    seed_position_.emplace(literal.fluent, idle_seeds_.size());
    // An action with idle fluent p0 and further phases p1 and p2 gives the seeds p0, not p1, not
    // p2.
    idle_seeds_.push_back(literal.idle ? literal.fluent : literal.negation);
  }
}

HAdd::~HAdd() = default;

std::vector<std::shared_ptr<model::FluentImpl>> HAdd::subgoals(model::ExpressionFreeVars& walker) {
  model::ExpressionFactory& f = env.expression_factory;
  // Fluents are matched by address, and the filter runs over the inherited subgoals and those of
  // the timed conditions alike.
  std::unordered_set<model::FluentImpl const*> phases;
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    phases.insert(f.get_fluent_from_reference(literal.fluent).get());
  }
  std::vector<std::shared_ptr<model::FluentImpl>> found = ridaz::HAdd::subgoals(walker);
  for (Node* condition : timed_conditions_) {
    for (Node* reference : walker(condition)) {
      found.push_back(f.get_fluent_from_reference(reference));
    }
  }
  std::vector<std::shared_ptr<model::FluentImpl>> result;
  for (auto& fluent : found) {
    if (phases.count(fluent.get()) == 0) result.push_back(std::move(fluent));
  }
  return result;
}

void HAdd::set_timed_conditions(std::vector<Node*> conditions) {
  timed_conditions_ = std::move(conditions);
}

void HAdd::set_phase_sources(
    model::TemporallyAwareRelaxer::PhaseActionTable const& phases,
    model::TemporallyAwareRelaxer::DurationStatementTable const& durations) {
  // The pointers kept here lead into durations_, so they must go before that table is replaced,
  // and be taken from the member rather than from the argument.
  source_statements_.clear();
  durations_ = durations;
  for (auto const& entry : durations_) {
    auto const found = phases.find(entry.first);
    if (found == phases.end()) continue;
    for (auto const& phase : found->second) source_statements_[phase.get()] = &entry.second;
  }
}

void HAdd::unviewed_statements(ClassicalAction const& action, std::vector<Node*>& out) {
  // A phase action, or a timed effect of the problem, holds no statement
  // of its own that its view leaves out.
  auto const found = source_statements_.find(action.action().get());
  if (found != source_statements_.end()) {
    out.insert(out.end(), found->second->begin(), found->second->end());
  }
}

void HAdd::extra_initial_predicates(ridaz::SearchState const& state, std::vector<Node*>& out) {
  // Every action idle, then the open ones moved to their phases: their two
  // decided fluents lose their idle seeds and get these instead.
  std::size_t const first = out.size();
  out.insert(out.end(), idle_seeds_.begin(), idle_seeds_.end());
  static_cast<tp::SearchState const&>(state).todo_sizes(open_);
  bool moved = false;
  for (auto const& open : open_) {
    if (!open.first) continue;
    auto const phase = PhaseLiterals::open_phase(phase_fluents_, *open.first, open.second);
    // Nulling instead of erasing keeps the positions valid for the open actions still to come. If
    // the action above is in phase p2, the seeds p0 and not p2 go, and p2 and not p0 are added,
    // while not p1 stays.
    out[first + seed_position_.at(phase.first)] = nullptr;
    out[first + seed_position_.at(phase.second)] = nullptr;
    out.push_back(phase.first);
    out.push_back(literals_.negation(phase.second));
    moved = true;
  }
  if (moved) out.erase(std::remove(out.begin() + first, out.end(), nullptr), out.end());
}

void HAdd::take_ids() {
  if (ids_numbering_ == numbering()) return;
  std::vector<PhaseLiterals::Literal> const& literals = literals_.all();
  idle_ids_.clear();
  fluent_ids_.clear();
  negation_ids_.clear();
  for (std::size_t i = 0; i < literals.size(); ++i) {
    idle_ids_.push_back(predicate_id(idle_seeds_[i]));
    fluent_ids_.push_back(predicate_id(literals[i].fluent));
    negation_ids_.push_back(predicate_id(literals[i].negation));
  }
  open_seeds_.clear();
  // These places point into the lists of open_seeds_, which the line above destroyed.
  for (RecentSeeds& recent : recent_) recent = RecentSeeds{};
  // Set last, so that a throw on the way makes the next call start over.
  ids_numbering_ = numbering();
}

std::vector<HAdd::OpenSeeds>& HAdd::seeds_of(model::ActionImpl const* action) {
  // The multiplier spreads the address's middle bits into the top ones.
  auto const bits = reinterpret_cast<std::uintptr_t>(action);
  // The shift by 56 leaves the top 8 bits, 0 to 255, one for each place. Two actions may share a
  // place: the later one takes it over, and the earlier one's list stays in the map. The action
  // must not be null, since an unused place would match it.
  std::size_t const place =
      static_cast<std::size_t>((std::uint64_t{bits} * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
  RecentSeeds& recent = recent_[place];
  if (recent.action != action) remember(recent, action);
  return *recent.seeds;
}

void HAdd::remember(RecentSeeds& recent, model::ActionImpl const* action) {
  recent.action = action;
  // Creates an empty list for an action met for the first time.
  recent.seeds = &open_seeds_[action];
}

HAdd::OpenSeeds const& HAdd::open_seeds(std::shared_ptr<model::ActionImpl> const& action,
                                        unsigned long pending) {
  // The pair met before, as most are: a place in the recent lists and a
  // flag; the rest is kept out of line, so that this part is inlined.
  if (pending < kMostKept) {
    std::vector<OpenSeeds> const& by_pending = seeds_of(action.get());
    if (pending < by_pending.size() && by_pending[pending].known) return by_pending[pending];
  }
  return find_open_seeds(action, pending);
}

HAdd::OpenSeeds const& HAdd::find_open_seeds(std::shared_ptr<model::ActionImpl> const& action,
                                             unsigned long pending) {
  OpenSeeds* kept = &uncached_;
  if (pending < kMostKept) {
    std::vector<OpenSeeds>& by_pending = seeds_of(action.get());
    // Asking for 3 pending events of a new action makes 4 entries, of which 0 to 2 stay unknown
    // until they are asked for. The growth may move the entries, so a reference returned earlier
    // for this action must not be used any more.
    if (pending >= by_pending.size()) by_pending.resize(pending + 1);
    kept = &by_pending[pending];
  } else {
    // Clears the known flag left by the previous pair, which would otherwise be returned as this
    // one's answer.
    uncached_ = OpenSeeds{};
  }
  OpenSeeds& seeds = *kept;
  if (seeds.known) return seeds;
  // A lookup that throws leaves the pair unknown: it throws again.
  auto const phase = PhaseLiterals::open_phase(phase_fluents_, action, pending);
  // The first fluent is the phase the action is in, the second its idle one. The common seeds hold
  // the first negated and the second as true, so both are taken out and their opposites added.
  std::size_t const current = seed_position_.at(phase.first);
  std::size_t const idle = seed_position_.at(phase.second);
  seeds.lacking[0] = idle_ids_[current];
  seeds.lacking[1] = idle_ids_[idle];
  seeds.added[0] = fluent_ids_[current];
  seeds.added[1] = negation_ids_[idle];
  seeds.known = true;
  return seeds;
}

void HAdd::common_initial_ids(std::vector<std::uint32_t>& out) {
  // Must come first, since idle_ids_ is empty or outdated until the current numbering has been
  // taken.
  take_ids();
  out.insert(out.end(), idle_ids_.begin(), idle_ids_.end());
}

void HAdd::initial_id_changes(ridaz::SearchState const& state, std::vector<std::uint32_t>& lacking,
                              std::vector<std::uint32_t>& added) {
  // Also drops cached pairs of an older numbering before open_seeds() can return them.
  take_ids();
  // The idle seeds are the common ones; an open action lacks its two and
  // adds those of its phase, as in extra_initial_predicates().
  static_cast<tp::SearchState const&>(state).todo_sizes(open_);
  for (auto const& open : open_) {
    if (!open.first) continue;
    // The reference is used up before the next lookup, which may overwrite or move what it refers
    // to. Two open actions give four ids in each list.
    OpenSeeds const& seeds = open_seeds(*open.first, open.second);
    lacking.push_back(seeds.lacking[0]);
    lacking.push_back(seeds.lacking[1]);
    added.push_back(seeds.added[0]);
    added.push_back(seeds.added[1]);
  }
}

}  // namespace tp
}  // namespace ridaz
