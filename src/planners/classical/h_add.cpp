#include "planners/classical/h_add.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <type_traits>
#include <utility>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/mentions_duration.hpp"
#include "model/objects/action.hpp"
#include "model/walkers/free_vars.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

// A fluent reference whose arguments are all leaves other than fluent
// references (instances, constants): its only free variable is itself. Most
// ground literals are made of these, and telling so needs no walk.
bool is_plain_reference(model::ExpressionFactory& f, Node* n) {
  if (!f.is_fluent_reference(n)) return false;
  for (Node* argument : n->children()) {
    if (argument->num_children != 0 || f.is_fluent_reference(argument)) return false;
  }
  return true;
}

// The plain reference a literal reads, when it is one or the negation of
// one; null otherwise.
Node* plain_literal_reference(model::ExpressionFactory& f, Node* literal) {
  Node* reference = f.is_not(literal) ? literal->child(0) : literal;
  return is_plain_reference(f, reference) ? reference : nullptr;
}

// A predicate the state answers by one slot: a boolean fluent, its
// negation, or a fluent equal to an instance, over at most one reference.
bool is_simple(model::ExpressionFactory& f, model::ExpressionFreeVars& walker, Node* p) {
  // The shapes below over a plain reference have it as their one reference.
  if (plain_literal_reference(f, p) != nullptr) return true;
  if (f.is_equals(p) && is_plain_reference(f, p->child(0)) &&
      f.is_instance_reference(p->child(1))) {
    return true;
  }
  if (walker(p).size() > 1) return false;
  if (f.is_fluent_reference(p)) return true;
  if (f.is_not(p)) return f.is_fluent_reference(p->child(0));
  return f.is_equals(p) && f.is_fluent_reference(p->child(0)) &&
         f.is_instance_reference(p->child(1));
}

// A table of tallies copied as bytes: with its member initialisers a
// tally is not trivial, and assign() would copy it member by member.
template <class Tally>
void copy_tallies(std::vector<Tally> const& from, std::vector<Tally>& to) {
  static_assert(std::is_trivially_copyable<Tally>::value, "copied as bytes");
  to.resize(from.size());
  if (!from.empty()) std::memcpy(to.data(), from.data(), from.size() * sizeof(Tally));
}

constexpr double kUncosted = std::numeric_limits<double>::infinity();
// The true constant is numbered first: the actions indexed under it are
// costed on every pass.
constexpr std::uint32_t kTrue = 0;

}  // namespace

HAdd::HAdd(Environment& env, Interpretation const& interpretation, Dnf const& goals,
           std::vector<ClassicalAction> actions)
    : Heuristic(env),
      goals_(goals),
      interpretation_(interpretation),
      actions_(std::move(actions)),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)) {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionFreeVars walker(env);
  std::unordered_set<Node*> seen;
  auto consider = [&](Node* p) {
    if (seen.insert(p).second && !is_simple(f, walker, p)) evaluated_predicates_.push_back(p);
  };
  for (ClassicalAction const& action : actions_) {
    for (Node* p : action.predicates_conditions()) consider(p);
  }
  for (auto const& disjunct : goals_) {
    for (Node* p : disjunct) consider(p);
  }
  std::vector<std::uint32_t> every(actions_.size());
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint32_t>(i);
  build(every);
}

HAdd::~HAdd() = default;

std::uint32_t HAdd::number(Node* predicate) {
  auto inserted = ids_.emplace(predicate, static_cast<std::uint32_t>(predicates_.size()));
  if (inserted.second) predicates_.push_back(predicate);
  return inserted.first->second;
}

std::uint32_t HAdd::predicate_id(Node* predicate) const {
  auto found = ids_.find(predicate);
  return found == ids_.end() ? kNone : found->second;
}

void HAdd::build(std::vector<std::uint32_t> const& costed) {
  model::ExpressionFactory& f = env.expression_factory;
  ++numbering_;
  ids_.clear();
  predicates_.clear();
  literals_.clear();
  disjuncts_.clear();
  costed_.clear();
  number(true_);

  auto add_disjuncts = [&](Dnf const& dnf) {
    for (auto const& disjunct : dnf) {
      disjuncts_.push_back(static_cast<std::uint32_t>(literals_.size()));
      for (Node* literal : disjunct) literals_.push_back(number(literal));
    }
  };
  // (predicate id, costed action) for the index.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
  for (std::uint32_t action : costed) {
    ClassicalAction const& a = actions_[action];
    auto const k = static_cast<std::uint32_t>(costed_.size());
    auto const first = static_cast<std::uint32_t>(disjuncts_.size());
    add_disjuncts(a.dnf_condition());
    costed_.push_back({action, first, static_cast<std::uint32_t>(disjuncts_.size())});
    auto const& predicates = a.predicates_conditions();
    if (predicates.empty()) {
      keys.emplace_back(number(a.condition()), k);
      continue;
    }
    for (Node* p : predicates) keys.emplace_back(number(p), k);
  }
  goal_first_disjunct_ = static_cast<std::uint32_t>(disjuncts_.size());
  add_disjuncts(goals_);
  goal_end_disjunct_ = static_cast<std::uint32_t>(disjuncts_.size());
  disjuncts_.push_back(static_cast<std::uint32_t>(literals_.size()));
  for (Node* p : evaluated_predicates_) number(p);

  // The index, each predicate's actions in action order.
  std::size_t const n = predicates_.size();
  index_begin_.assign(n + 1, 0);
  for (auto const& key : keys) ++index_begin_[key.first + 1];
  for (std::size_t p = 0; p < n; ++p) index_begin_[p + 1] += index_begin_[p];
  index_.assign(keys.size(), 0);
  std::vector<std::uint32_t> fill(index_begin_.begin(), index_begin_.end() - 1);
  for (auto const& key : keys) index_[fill[key.first]++] = key.second;

  evaluated_ids_.clear();
  for (Node* p : evaluated_predicates_) evaluated_ids_.push_back(predicate_id(p));

  // The slots that decide predicates: what the state's value of a slot
  // makes true at cost 0.
  std::unordered_map<unsigned long, std::size_t> slot_entries;
  slots_.clear();
  auto entry_of = [&](unsigned long slot) -> SlotPredicates& {
    auto found = slot_entries.emplace(slot, slots_.size());
    if (found.second) slots_.push_back({slot, kNone, kNone, {}});
    return slots_[found.first->second];
  };
  for (std::size_t id = 0; id < n; ++id) {
    Node* p = predicates_[id];
    auto const i = static_cast<std::uint32_t>(id);
    if (f.is_fluent_reference(p)) {
      auto slot = interpretation_.find(p);
      if (slot != interpretation_.end()) entry_of(slot->second).holds = i;
    } else if (f.is_not(p) && f.is_fluent_reference(p->child(0))) {
      auto slot = interpretation_.find(p->child(0));
      if (slot != interpretation_.end()) entry_of(slot->second).fails = i;
    } else if (f.is_equals(p) && f.is_fluent_reference(p->child(0)) &&
               f.is_instance_reference(p->child(1))) {
      auto slot = interpretation_.find(p->child(0));
      if (slot != interpretation_.end()) entry_of(slot->second).equals.emplace_back(p->child(1), i);
    }
  }
  for (SlotPredicates& entry : slots_) std::sort(entry.equals.begin(), entry.equals.end());
  std::sort(slots_.begin(), slots_.end(),
            [](SlotPredicates const& a, SlotPredicates const& b) { return a.slot < b.slot; });

  costs_.assign(n, 0.0);
  pending_.assign(n, 0.0);
  pending_pass_.assign(n, 0);
  supporter_action_.assign(n, kNone);
  supporter_disjunct_.assign(n, 0);
  scheduled_.assign((costed_.size() + 63) / 64, 0);

  // The ordered run's tables, and whether it is exact here.
  ordered_exact_ = true;
  disjunct_action_.assign(goal_first_disjunct_, kNone);
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    CostedAction const& c = costed_[k];
    if (c.first_disjunct == c.end_disjunct) ordered_exact_ = false;
    for (std::uint32_t d = c.first_disjunct; d < c.end_disjunct; ++d) disjunct_action_[d] = k;
  }
  occurrence_begin_.assign(n + 1, 0);
  for (std::uint32_t i = 0; i < disjuncts_[goal_end_disjunct_]; ++i) {
    ++occurrence_begin_[literals_[i] + 1];
  }
  for (std::size_t p = 0; p < n; ++p) occurrence_begin_[p + 1] += occurrence_begin_[p];
  occurrences_.assign(occurrence_begin_[n], 0);
  // The ordered run lists the disjuncts a settled predicate makes ready in
  // ready_now_, at most one per occurrence.
  std::uint32_t most_occurrences = 0;
  for (std::size_t p = 0; p < n; ++p) {
    most_occurrences = std::max(most_occurrences, occurrence_begin_[p + 1] - occurrence_begin_[p]);
  }
  ready_now_.assign(most_occurrences, 0);
  std::vector<std::uint32_t> next(occurrence_begin_.begin(), occurrence_begin_.end() - 1);
  for (std::uint32_t d = 0; d < goal_end_disjunct_; ++d) {
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      occurrences_[next[literals_[i]]++] = d;
    }
  }
  // The passes cost an action again only when a predicate it is indexed
  // under improves: each literal must index its action.
  for (std::uint32_t d = 0; d < goal_first_disjunct_ && ordered_exact_; ++d) {
    std::uint32_t const k = disjunct_action_[d];
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      std::uint32_t const p = literals_[i];
      if (!std::binary_search(index_.begin() + index_begin_[p],
                              index_.begin() + index_begin_[p + 1], k)) {
        ordered_exact_ = false;
        break;
      }
    }
  }
  tallies_.assign(goal_end_disjunct_, Tally{});
  goal_literal_.assign(n, 0);
  goal_literals_ = 0;
  for (std::uint32_t i = disjuncts_[goal_first_disjunct_]; i < disjuncts_[goal_end_disjunct_]; ++i) {
    if (!goal_literal_[literals_[i]]) ++goal_literals_;
    goal_literal_[literals_[i]] = 1;
  }
  reference_.valid = false;
  memo_.clear();
  reference_usable_ = ordered_exact_;
  for (CostedAction const& c : costed_) {
    double const cost = actions_[c.action].cost();
    if (!(cost >= 1.0) || cost != static_cast<double>(static_cast<long long>(cost))) {
      reference_usable_ = false;
    }
  }
  // The added predicates are numbered again, when next asked for.
  added_pool_.clear();
  added_range_.assign(costed_.size(), {kNone, kNone});
}

void HAdd::restrict_to_reachable() {
  // Every literal a condition's cost reads must index the action, so that
  // the action is costed again whenever the literal improves: else the
  // run from a state could miss actions the collecting runs found.
  for (ClassicalAction const& action : actions_) {
    auto const& predicates = action.predicates_conditions();
    std::unordered_set<Node*> keys(predicates.begin(), predicates.end());
    if (predicates.empty()) keys.insert(action.condition());
    for (auto const& disjunct : action.dnf_condition()) {
      for (Node* literal : disjunct) {
        if (keys.count(literal) == 0) return;
      }
    }
  }
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (reachable_.count(actions_[i].action()) != 0) kept.push_back(static_cast<std::uint32_t>(i));
  }
  build(kept);
}

std::pair<ClassicalAction const*, std::size_t> HAdd::best_supporter(Node* predicate) {
  std::uint32_t const id = predicate_id(predicate);
  if (supporters_recorded_ && swept_ && id != kNone) {
    std::uint32_t const d = swept_support(id);
    if (d == kNone) return {nullptr, 0};
    CostedAction const& supporter = costed_[disjunct_action_[d]];
    return {&actions_[supporter.action], d - supporter.first_disjunct};
  }
  if (!supporters_recorded_ || id == kNone || supporter_action_[id] == kNone) return {nullptr, 0};
  return {&actions_[costed_[supporter_action_[id]].action], supporter_disjunct_[id]};
}

std::pair<std::uint32_t, std::uint32_t> HAdd::find_added(std::uint32_t costed) {
  auto const first = static_cast<std::uint32_t>(added_pool_.size());
  for (Node* p : actions_[costed_[costed].action].predicates_added(false)) {
    // A predicate no condition or goal reads cannot change an estimate.
    std::uint32_t const id = predicate_id(p);
    if (id != kNone) added_pool_.push_back(id);
  }
  added_range_[costed] = {first, static_cast<std::uint32_t>(added_pool_.size())};
  return added_range_[costed];
}

HAdd::CostTable HAdd::initial_predicates_cost(SearchState const& state,
                                              ExpressionEvaluator& evaluator) {
  model::ExpressionFactory& f = env.expression_factory;
  CostTable costs;
  costs.reserve(interpretation_.size() + evaluated_predicates_.size());
  for (auto const& entry : interpretation_) {
    Node* value = state.value(entry.second);
    if (value == true_) {
      costs[entry.first] = 0.0;
    } else if (value == false_) {
      costs[f.make_not(entry.first)] = 0.0;
    } else if (f.is_instance_reference(value)) {
      costs[f.make_equals(entry.first, value)] = 0.0;
    }
  }
  for (Node* p : evaluated_predicates_) {
    costs[p] = f.get_boolean_constant(evaluator(p)) ? 0.0 : 1.0;
  }
  std::vector<Node*> extra;
  extra_initial_predicates(state, extra);
  for (Node* p : extra) costs[p] = 0.0;
  return costs;
}

std::pair<std::size_t, double> HAdd::cost(CostTable const& table, Dnf const& dnf) const {
  if (dnf.empty()) return {0, 0.0};
  std::size_t best = 0;
  double best_cost = -1.0;
  for (std::size_t i = 0; i < dnf.size(); ++i) {
    double sum = 0.0;
    bool costed = true;
    for (Node* literal : dnf[i]) {
      auto found = table.find(literal);
      if (found == table.end()) {
        costed = false;
        break;
      }
      sum += found->second;
    }
    if (!costed || sum == -1.0) continue;
    if (best_cost == -1.0 || sum < best_cost) {
      best = i;
      best_cost = sum;
    }
  }
  return {best, best_cost};
}

std::pair<std::uint32_t, double> HAdd::cheapest(std::uint32_t first, std::uint32_t end) const {
  std::uint32_t best = 0;
  double best_cost = first == end ? 0.0 : -1.0;
  for (std::uint32_t d = first; d < end; ++d) {
    double sum = 0.0;
    bool costed = true;
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      double const c = costs_[literals_[i]];
      if (c == kUncosted) {
        costed = false;
        break;
      }
      sum += c;
    }
    if (!costed || sum == -1.0) continue;
    if (best_cost == -1.0 || sum < best_cost) {
      best = d - first;
      best_cost = sum;
    }
  }
  return {best, best_cost};
}

void HAdd::schedule(std::uint32_t predicate) {
  for (std::uint32_t i = index_begin_[predicate]; i < index_begin_[predicate + 1]; ++i) {
    std::uint32_t const k = index_[i];
    scheduled_[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
}

double HAdd::estimate_of(double additive) { return additive; }

double HAdd::operator()(SearchState const& state) {
  if (goals_.empty()) return 0.0;
  take_extra_seeds(state);
  if (memo_.capacity() == 0 || !memo_.pays()) {
    // Taken by the run if it needs them: a run from the reference does not.
    slot_seeds_due_ = true;
    return estimate_of(run(state, false));
  }
  // First by the stored values, which are quick to write; then by the
  // seeds they give, which states with other values may share.
  write_values_key(state);
  RelaxationMemo::Result const* hit = memo_.find(false);
  slot_seeds_due_ = false;
  if (hit == nullptr && from_reference(state)) {
    // The seeds' key is skipped: the run from the reference reads no slot,
    // and states with these values hardly ever share their seeds with
    // states of other values. The miss counts as the final one.
    slot_seeds_due_ = true;
    hit = memo_.find();
  } else if (hit == nullptr && seeds_key_.pays()) {
    memo_.hold_key();
    take_slot_seeds(state, true);
    hit = memo_.find();
    seeds_key_.count(hit != nullptr);
    if (hit != nullptr) memo_.insert(RelaxationMemo::Result(*hit));
  } else if (hit == nullptr) {
    // Kept under the values' key alone; the run takes the slots' seeds.
    slot_seeds_due_ = true;
  }
  if (hit != nullptr) {
    chosen_goal_disjunct_ = hit->disjunct;
    supporters_recorded_ = false;
    return hit->value;
  }
  double const estimate = estimate_of(run(state, false));
  memo_.insert({static_cast<std::uint32_t>(chosen_goal_disjunct_), estimate});
  return estimate;
}

double HAdd::operator()(SearchState const& state, bool collect) {
  if (goals_.empty()) return 0.0;
  take_extra_seeds(state);
  slot_seeds_due_ = false;
  take_slot_seeds(state, false);
  return run(state, collect);
}

void HAdd::take_extra_seeds(SearchState const& state) {
  if (common_numbering_ != numbering_) prepare_common_seeds();
  lacking_ids_.clear();
  added_ids_.clear();
  initial_id_changes(state, lacking_ids_, added_ids_);
}

void HAdd::write_values_key(SearchState const& state) {
  // The state's values as stored: equal rows of one layout are equal
  // values, which decide every slot's seed and every evaluation. Copying
  // the row is far cheaper than reading each slot's seed.
  SearchStateLayout const* const layout = state.layout();
  SearchState::Row const& row = state.row();
  std::size_t const most = 1 + sizeof layout + row.size() + extra_seeds_key_bytes();
  char* out = memo_.start_key(most);
  *out++ = 'v';
  std::memcpy(out, &layout, sizeof layout);
  out += sizeof layout;
  RelaxationMemo::put(out, static_cast<std::uint32_t>(row.size()));
  if (!row.empty()) std::memcpy(out, row.data(), row.size());
  out += row.size();
  put_extra_seeds(out);
  memo_.end_key(out);
}

std::size_t HAdd::extra_seeds_key_bytes() const {
  return (lacking_ids_.size() + added_ids_.size() + 2) * RelaxationMemo::kMostBytes;
}

void HAdd::put_extra_seeds(char*& out) {
  // Counted and sorted: the same open actions met in another order seed
  // the same predicates, and the least costs, the first cheapest goal
  // disjunct and the supporters (ties fall by action order, whatever the
  // order of the seeds) do not depend on that order.
  // The ids are written whole, four bytes each after their count: ids are
  // large numbers, which put() would split byte by byte. A state has few,
  // most often in order already: sorted by insertion, in the key itself.
  constexpr std::size_t kInsertionMost = 32;
  constexpr std::size_t kIdBytes = sizeof(std::uint32_t);
  for (std::vector<std::uint32_t> const* ids : {&lacking_ids_, &added_ids_}) {
    std::size_t const n = ids->size();
    RelaxationMemo::put(out, static_cast<std::uint32_t>(n));
    if (n > kInsertionMost) {
      sorted_ids_.assign(ids->begin(), ids->end());
      std::sort(sorted_ids_.begin(), sorted_ids_.end());
      std::memcpy(out, sorted_ids_.data(), n * kIdBytes);
      out += n * kIdBytes;
      continue;
    }
    // The key's bytes need not be aligned: each id is moved by memcpy,
    // which compiles to a plain load or store.
    char* const sorted = out;
    std::uint32_t const* const from = ids->data();
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t const v = from[i];
      std::size_t j = i;
      for (; j > 0; --j) {
        std::uint32_t before;
        std::memcpy(&before, sorted + (j - 1) * kIdBytes, kIdBytes);
        if (before <= v) break;
        std::memcpy(sorted + j * kIdBytes, &before, kIdBytes);
      }
      std::memcpy(sorted + j * kIdBytes, &v, kIdBytes);
    }
    out += n * kIdBytes;
  }
}

void HAdd::take_slot_seeds(SearchState const& state, bool keyed) {
  // With `keyed`, the seeds are also written as the memo's key: a slot's
  // seed as its place among the entry's predicates (0: none), which most
  // often takes one byte. The key has room for every number first.
  char* out = nullptr;
  if (keyed) {
    std::size_t const numbers = slots_.size() + evaluated_predicates_.size();
    out = memo_.start_key(1 + numbers * RelaxationMemo::kMostBytes + extra_seeds_key_bytes());
    *out++ = 's';
  }
  slot_ids_.resize(slots_.size());
  for (std::size_t e = 0; e < slots_.size(); ++e) {
    SlotPredicates const& entry = slots_[e];
    Node* value = state.value(entry.slot);
    std::uint32_t id = kNone;
    std::uint32_t code = 0;
    if (value == true_) {
      id = entry.holds;
      code = 1;
    } else if (value == false_) {
      id = entry.fails;
      code = 2;
    } else if (!entry.equals.empty()) {
      auto found = std::lower_bound(entry.equals.begin(), entry.equals.end(),
                                    std::make_pair(value, std::uint32_t{0}));
      if (found != entry.equals.end() && found->first == value) {
        id = found->second;
        code = 3 + static_cast<std::uint32_t>(found - entry.equals.begin());
      }
    }
    if (id == kNone) code = 0;
    slot_ids_[e] = id;
    if (keyed) RelaxationMemo::put(out, code);
  }
  evaluated_costs_.resize(evaluated_predicates_.size());
  if (!evaluated_predicates_.empty()) {
    model::ExpressionFactory& f = env.expression_factory;
    ExpressionEvaluator evaluator(env, interpretation_, state);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < evaluated_predicates_.size(); ++i) {
      bool const holds = f.get_boolean_constant(evaluator(evaluated_predicates_[i]));
      evaluated_costs_[i] = holds ? 0.0 : 1.0;
      // Seven to a byte, as put() takes them.
      bits |= static_cast<std::uint32_t>(holds) << (i % 7);
      if (keyed && (i % 7 == 6 || i + 1 == evaluated_predicates_.size())) {
        RelaxationMemo::put(out, bits);
        bits = 0;
      }
    }
  }
  if (!keyed) return;
  put_extra_seeds(out);
  memo_.end_key(out);
}

bool HAdd::complete_runs(bool collect) const {
  return !collect && !keeps_supporters_ && ordered_exact_ && reference_usable_ &&
         !reference_stats_.off;
}

double HAdd::run(SearchState const& state, bool collect) {
  bool const ordered = !collect && !keeps_supporters_ && ordered_exact_;
  bool const from_common = common_usable_;
  bool const complete = complete_runs(collect);
  // The runs that keep supporters settle predicates in order of cost too,
  // when that gives the passes' supporters.
  bool const supported = !ordered && !collect && supported_usable();
  if (supported && swept_references_on()) {
    std::pair<std::uint32_t, double> reused;
    if (supported_from_reference(state, reused)) {
      swept_ = true;
      supporters_recorded_ = true;
      chosen_goal_disjunct_ = reused.first;
      return reused.second;
    }
  }
  swept_ = supported;
  supported_unfinished_ = false;
  if (complete) {
    std::pair<std::uint32_t, double> reused;
    if (run_from_reference(state, reused)) {
      supporters_recorded_ = false;
      chosen_goal_disjunct_ = reused.first;
      return reused.second;
    }
  }
  // The tables change from here: a supporters' reference is kept again
  // only after a supporters' run.
  swept_reference_.valid = false;
  if (slot_seeds_due_) {
    slot_seeds_due_ = false;
    take_slot_seeds(state, false);
  }
  // A collecting run may meet actions that no state's run costs: it takes
  // them as they come, without the filtered lists made for all at once.
  filtered_adds_ = from_common && !collect;
  if (filtered_adds_) {
    if (filtered_numbering_ != numbering_) prepare_filtered_adds();
    ++lacks_stamp_;
    restore_disjunct_adds();
  }
  // A run that stops at the goals starts with the slots' seeds settled.
  bool const presettled = ordered && !complete;
  if (presettled && presettled_numbering_ != numbering_) reset_presettled();
  if (!presettled) {
    if (from_common) {
      costs_.assign(common_costs_.begin(), common_costs_.end());
    } else {
      costs_.assign(predicates_.size(), kUncosted);
    }
  }
  frontier_.clear();
  for (std::size_t e = 0; e < slots_.size(); ++e) {
    std::uint32_t const id = slot_ids_[e];
    if (presettled) {
      if (id != slot_seeds_[e]) move_slot_seed(e, id);
      continue;
    }
    if (supported) {
      // Settled in the start tallies, and marked so (at 0) in the costs.
      if (id != supported_slot_seeds_[e]) move_supported_seed(e, id);
      if (id != kNone) costs_[id] = -1.0;
      continue;
    }
    if (id == kNone) continue;
    costs_[id] = 0.0;
    frontier_.push_back(id);
  }
  if (presettled) costs_.assign(presettled_costs_.begin(), presettled_costs_.end());
  if (supported) start_supported();
  for (std::size_t i = 0; i < evaluated_ids_.size(); ++i) {
    std::uint32_t const id = evaluated_ids_[i];
    if (id == kNone) continue;
    costs_[id] = evaluated_costs_[i];
    frontier_.push_back(id);
  }
  // The seeds by value and evaluation, before the extra ones join them.
  if (complete) {
    reference_.valid = false;
    if (reference_.base_seeds.size() != predicates_.size()) {
      reference_.base_seeds.assign(predicates_.size(), kUncosted);
    } else {
      for (std::uint32_t const id : reference_.base_ids) reference_.base_seeds[id] = kUncosted;
    }
    reference_.base_ids = frontier_;
    for (std::uint32_t const id : frontier_) reference_.base_seeds[id] = costs_[id];
  }
  // After the filtered lists: their one-predicate lists are in the tallies.
  if (presettled) {
    copy_tallies(presettled_tallies_, tallies_);
    goals_left_ = presettled_goals_left_;
  } else if (ordered) {
    // assign(): a kept reference may have taken the scratch's memory.
    copy_tallies(common_tallies_, tallies_);
    goals_left_ = common_goals_left_;
  }
  if (from_common) {
    // A common seed the state lacks is unsettled again, as if it had never
    // been a seed; for the passes, the actions only it scheduled are not
    // scheduled in the first pass.
    bool const passes = !ordered && !supported;
    if (passes) std::copy(common_scheduled_.begin(), common_scheduled_.end(), scheduled_.begin());
    unscheduled_.clear();
    for (std::uint32_t const id : lacking_ids_) {
      if (id == kNone || costs_[id] != 0.0) continue;
      costs_[id] = kUncosted;
      if (filtered_adds_) {
        for (std::uint32_t i = common_adders_begin_[id]; i < common_adders_begin_[id + 1]; ++i) {
          std::uint32_t const k = common_adders_[i];
          lacks_mark_[k] = lacks_stamp_;
          if (!ordered) continue;
          for (std::uint32_t d = costed_[k].first_disjunct; d < costed_[k].end_disjunct; ++d) {
            ordered_overrides_.emplace_back(d, disjunct_adds_[d]);
            disjunct_adds_[d] = whole_adds_[k];
            tallies_[d].adds = kManyAdds;
          }
        }
      }
      if (supported) {
        unsettle_supported(id);
        continue;
      }
      if (!ordered) {
        for (std::uint32_t i = index_begin_[id]; i < index_begin_[id + 1]; ++i) {
          std::uint32_t const k = index_[i];
          unscheduled_.push_back(k);
          if (--common_schedulers_[k] == 0) scheduled_[k >> 6] &= ~(std::uint64_t{1} << (k & 63));
        }
        continue;
      }
      for (std::uint32_t i = occurrence_begin_[id]; i < occurrence_begin_[id + 1]; ++i) {
        ++tallies_[occurrences_[i]].unsettled;
      }
      if (goal_literal_[id]) ++goals_left_;
    }
    for (std::uint32_t const k : unscheduled_) ++common_schedulers_[k];
    for (std::uint32_t const id : added_ids_) {
      // At 0 already, or settled there in advance (as -1).
      if (id == kNone || costs_[id] <= 0.0) continue;
      costs_[id] = 0.0;
      frontier_.push_back(id);
    }
  } else {
    seed_every_extra();
  }

  supporters_recorded_ = !ordered;
  std::pair<std::uint32_t, double> result;
  if (ordered) {
    result = run_ordered(complete, filtered_adds_, presettled ? presettled_ready_ : common_ready_);
    if (complete) keep_reference(state);
  } else if (supported) {
    result = run_supported();
    if (swept_references_on()) keep_swept_reference(state);
  } else {
    std::fill(supporter_action_.begin(), supporter_action_.end(), kNone);
    run_passes(collect, from_common);
    result = cheapest(goal_first_disjunct_, goal_end_disjunct_);
  }
  chosen_goal_disjunct_ = result.first;
  return result.second;
}

void HAdd::run_passes(bool collect, bool common_scheduled) {
  for (bool first = true;; first = false) {
    // The actions to cost again: those indexed under the true constant and
    // those whose conditions mention a predicate improved by the last pass
    // (in the first pass, a seed; the caller may have scheduled those of
    // the common seeds already).
    ++pass_number_;
    if (!first || !common_scheduled) std::fill(scheduled_.begin(), scheduled_.end(), 0);
    schedule(kTrue);
    for (std::uint32_t p : frontier_) schedule(p);
    frontier_.clear();
    updated_.clear();

    for (std::size_t word = 0; word < scheduled_.size(); ++word) {
      for (std::uint64_t bits = scheduled_[word]; bits != 0; bits &= bits - 1) {
        auto const k = static_cast<std::uint32_t>(word * 64 + __builtin_ctzll(bits));
        CostedAction const& costed = costed_[k];
        std::pair<std::uint32_t, double> const best =
            cheapest(costed.first_disjunct, costed.end_disjunct);
        if (best.second == -1.0) continue;
        ClassicalAction const& action = actions_[costed.action];
        if (collect) reachable_.insert(action.action());
        double const candidate = action.cost() + best.second;
        std::uint32_t const* first = nullptr;
        std::uint32_t const* const end = adds_of(k, first);
        for (; first != end; ++first) {
          std::uint32_t const p = *first;
          bool const this_pass = pending_pass_[p] == pass_number_;
          if (!((this_pass ? pending_[p] : costs_[p]) > candidate)) continue;
          if (!this_pass) updated_.push_back(p);
          pending_[p] = candidate;
          pending_pass_[p] = pass_number_;
          supporter_action_[p] = k;
          supporter_disjunct_[p] = best.first;
          frontier_.push_back(p);
        }
      }
    }
    // Every action of a pass reads the costs of the pass's start.
    for (std::uint32_t p : updated_) costs_[p] = pending_[p];
    if (frontier_.empty()) break;
  }

}

void HAdd::prepare_common_seeds() {
  common_numbering_ = numbering_;
  std::size_t const n = predicates_.size();
  common_ids_.clear();
  common_initial_ids(common_ids_);
  common_ids_.erase(std::remove(common_ids_.begin(), common_ids_.end(), kNone), common_ids_.end());
  std::sort(common_ids_.begin(), common_ids_.end());
  common_ids_.erase(std::unique(common_ids_.begin(), common_ids_.end()), common_ids_.end());
  common_seed_.assign(n, 0);
  for (std::uint32_t const id : common_ids_) common_seed_[id] = 1;
  lacking_run_.assign(n, 0);
  lacking_mark_ = 0;

  // A common seed that a slot or an evaluation also decides could start at
  // another cost: then every seed is settled in the run, as any other.
  std::vector<char> decided(n, 0);
  for (SlotPredicates const& entry : slots_) {
    if (entry.holds != kNone) decided[entry.holds] = 1;
    if (entry.fails != kNone) decided[entry.fails] = 1;
    for (auto const& equal : entry.equals) decided[equal.second] = 1;
  }
  for (std::uint32_t const id : evaluated_ids_) {
    if (id != kNone) decided[id] = 1;
  }
  common_usable_ = !common_ids_.empty();
  for (std::uint32_t const id : common_ids_) {
    if (decided[id]) common_usable_ = false;
  }

  std::uint32_t const action_disjuncts = goal_first_disjunct_;
  common_costs_.assign(n, kUncosted);
  // The common seeds settle at cost 0: nothing to add to the sums.
  start_tallies(common_tallies_, common_goals_left_);
  if (common_usable_) {
    for (std::uint32_t const id : common_ids_) common_costs_[id] = 0.0;
  }
  common_ready_.clear();
  for (std::uint32_t d = 0; d < action_disjuncts; ++d) {
    if (common_tallies_[d].unsettled == 0) common_ready_.push_back(d);
  }
  // The first pass's schedule from the common seeds, and per action how
  // many of them (with repeats) schedule it.
  common_scheduled_.assign(scheduled_.size(), 0);
  common_schedulers_.assign(costed_.size(), 0);
  if (common_usable_) {
    for (std::uint32_t const id : common_ids_) {
      for (std::uint32_t i = index_begin_[id]; i < index_begin_[id + 1]; ++i) {
        std::uint32_t const k = index_[i];
        ++common_schedulers_[k];
        common_scheduled_[k >> 6] |= std::uint64_t{1} << (k & 63);
      }
    }
  }
}

void HAdd::prepare_filtered_adds() {
  filtered_numbering_ = numbering_;
  std::size_t const n = predicates_.size();
  std::vector<char> const& common = common_seed_;
  filtered_pool_.clear();
  filtered_range_.assign(costed_.size(), {0, 0});
  common_adders_begin_.assign(n + 1, 0);
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(k);
    auto const first = static_cast<std::uint32_t>(filtered_pool_.size());
    for (std::uint32_t i = added.first; i < added.second; ++i) {
      std::uint32_t const p = added_pool_[i];
      if (common[p]) {
        ++common_adders_begin_[p + 1];
      } else {
        filtered_pool_.push_back(p);
      }
    }
    filtered_range_[k] = {first, static_cast<std::uint32_t>(filtered_pool_.size())};
  }
  for (std::size_t p = 0; p < n; ++p) common_adders_begin_[p + 1] += common_adders_begin_[p];
  common_adders_.assign(common_adders_begin_[n], 0);
  std::vector<std::uint32_t> fill(common_adders_begin_.begin(), common_adders_begin_.end() - 1);
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(k);
    for (std::uint32_t i = added.first; i < added.second; ++i) {
      std::uint32_t const p = added_pool_[i];
      if (common[p]) common_adders_[fill[p]++] = k;
    }
  }
  lacks_mark_.assign(costed_.size(), 0);
  lacks_stamp_ = 0;

  ordered_pool_.clear();
  whole_adds_.assign(costed_.size(), {0, 0});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> filtered(costed_.size());
  for (std::uint32_t k = 0; k < costed_.size(); ++k) {
    std::pair<std::uint32_t, std::uint32_t> const range = filtered_range_[k];
    auto const first = static_cast<std::uint32_t>(ordered_pool_.size());
    ordered_pool_.insert(ordered_pool_.end(), filtered_pool_.begin() + range.first,
                         filtered_pool_.begin() + range.second);
    filtered[k] = {first, static_cast<std::uint32_t>(ordered_pool_.size())};
    whole_adds_[k] = filtered[k];
    std::pair<std::uint32_t, std::uint32_t> const added = added_by(k);
    if (added.second - added.first == range.second - range.first) continue;
    auto const whole = static_cast<std::uint32_t>(ordered_pool_.size());
    ordered_pool_.insert(ordered_pool_.end(), added_pool_.begin() + added.first,
                         added_pool_.begin() + added.second);
    whole_adds_[k] = {whole, static_cast<std::uint32_t>(ordered_pool_.size())};
  }
  disjunct_adds_.assign(goal_first_disjunct_, {0, 0});
  for (std::uint32_t d = 0; d < goal_first_disjunct_; ++d) {
    std::pair<std::uint32_t, std::uint32_t> const range = filtered[disjunct_action_[d]];
    disjunct_adds_[d] = range;
    // An id with the flag's bit (never in practice) takes the range too.
    bool const one = range.second - range.first == 1 && ordered_pool_[range.first] < kManyAdds;
    common_tallies_[d].adds = one ? ordered_pool_[range.first] : kManyAdds;
  }
  ordered_overrides_.clear();
}

void HAdd::restore_disjunct_adds() {
  // Backwards: a disjunct overridden twice gets its first value back.
  for (auto it = ordered_overrides_.rbegin(); it != ordered_overrides_.rend(); ++it) {
    disjunct_adds_[it->first] = it->second;
  }
  ordered_overrides_.clear();
}

void HAdd::seed_every_extra() {
  ++lacking_mark_;
  for (std::uint32_t const id : lacking_ids_) {
    if (id != kNone) lacking_run_[id] = lacking_mark_;
  }
  extra_ids_.clear();
  for (std::uint32_t const id : common_ids_) {
    if (lacking_run_[id] != lacking_mark_) extra_ids_.push_back(id);
  }
  extra_ids_.insert(extra_ids_.end(), added_ids_.begin(), added_ids_.end());
  for (std::uint32_t const id : extra_ids_) {
    // At 0 already, or settled there in advance (as -1).
    if (id == kNone || costs_[id] <= 0.0) continue;
    costs_[id] = 0.0;
    frontier_.push_back(id);
  }
}

void HAdd::common_initial_ids(std::vector<std::uint32_t>&) {}

void HAdd::initial_id_changes(SearchState const& state, std::vector<std::uint32_t>&,
                              std::vector<std::uint32_t>& added) {
  extra_initial_ids(state, added);
}

std::pair<std::uint32_t, double> HAdd::run_ordered(bool complete, bool filtered,
                                                   std::vector<std::uint32_t> const& ready) {
  return filtered ? run_ordered_with<true>(complete, ready)
                  : run_ordered_with<false>(complete, ready);
}

void HAdd::reset_presettled() {
  presettled_numbering_ = numbering_;
  presettled_costs_.assign(common_costs_.begin(), common_costs_.end());
  presettled_tallies_.assign(common_tallies_.begin(), common_tallies_.end());
  presettled_goals_left_ = common_goals_left_;
  presettled_ready_ = common_ready_;
  ready_position_.assign(goal_first_disjunct_, kNone);
  for (std::size_t i = 0; i < presettled_ready_.size(); ++i) {
    ready_position_[presettled_ready_[i]] = static_cast<std::uint32_t>(i);
  }
  slot_seeds_.assign(slots_.size(), kNone);
}

void HAdd::move_slot_seed(std::size_t entry, std::uint32_t id) {
  std::uint32_t const before = slot_seeds_[entry];
  slot_seeds_[entry] = id;
  if (before != kNone) presettled_costs_[before] = common_costs_[before];
  // Settled at 0: kept as -0 - 1, the ordered run's mark; no sum changes.
  if (id != kNone) presettled_costs_[id] = -1.0;
  move_start_seed(before, id, presettled_tallies_, presettled_ready_, ready_position_,
                  presettled_goals_left_);
}

template <bool kFiltered>
std::pair<std::uint32_t, double> HAdd::run_ordered_with(bool complete,
                                                        std::vector<std::uint32_t> const& ready) {
  // Every cost is a whole number (each action costs 1, a seed 0 or 1), so
  // the predicates wait in buckets by cost instead of a heap; and the sums
  // of whole numbers are exact in any order, so each disjunct's sum grows
  // as its literals settle and is the one the passes would compute.
  CostBuckets& buckets = buckets_;
  buckets.clear();
  // A cost is below the number of lists (each has one), far below 2^63:
  // the signed conversion needs no test for larger values.
  auto bucket_of = [](double cost) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(cost));
  };
  // The tables as plain pointers: the buckets' stores could otherwise
  // alias them for the compiler, which then reloads every one per step.
  // A settled predicate's cost c is kept as -c - 1 until the run ends: no
  // action lowers it any more (what it supports costs more), the bucket
  // entries left for it no longer match it, and no table of marks is read.
  double* const costs = costs_.data();
  Tally* const tallies = tallies_.data();
  std::uint32_t const* const occurrence_begin = occurrence_begin_.data();
  std::uint32_t const* const occurrences = occurrences_.data();
  char const* const goal_literal = goal_literal_.data();
  std::uint32_t const* const disjunct_action = disjunct_action_.data();
  std::pair<std::uint32_t, std::uint32_t> const* const disjunct_adds = disjunct_adds_.data();
  std::uint32_t const* const pool = ordered_pool_.data();
  for (std::uint32_t p : frontier_) buckets.push(bucket_of(costs[p]), p);
  frontier_.clear();

  // An action disjunct is costed once all its literals are settled. Kept
  // inline: called from three loops, the compiler would otherwise make it
  // a call per disjunct.
  auto fire = [&](std::uint32_t d) __attribute__((always_inline)) {
    std::uint32_t const k = disjunct_action[d];
    double const candidate = actions_[costed_[k].action].cost() + tallies[d].sum;
    std::uint32_t const* first = nullptr;
    std::uint32_t const* end = nullptr;
    if (kFiltered) {
      // A one-predicate list is read in the tally, already at hand.
      Tally const& tally = tallies[d];
      if (tally.adds != kManyAdds) {
        first = &tally.adds;
        end = first + 1;
      } else {
        std::pair<std::uint32_t, std::uint32_t> const range = disjunct_adds[d];
        first = pool + range.first;
        end = pool + range.second;
      }
    } else {
      end = adds_of(k, first);
    }
    // Every predicate it lowers waits in the list of the candidate's cost.
    std::size_t const bucket = bucket_of(candidate);
    for (; first != end; ++first) {
      std::uint32_t const p = *first;
      if (!(costs[p] > candidate)) continue;
      costs[p] = candidate;
      buckets.push(bucket, p);
    }
  };
  // The caller started the tallies and goals_left_ from the seeds settled
  // in advance, which leave the disjuncts `ready` without an unsettled
  // literal (unless the state lacks one of them).
  for (std::uint32_t const d : ready) {
    if (tallies[d].unsettled == 0) fire(d);
  }
  // Once every goal literal is settled the estimate is known: what is
  // still unsettled costs more than any of them and cannot change it. A
  // bucket may grow while it is read (an action may add at the cost of
  // the bucket only if it costs nothing, which none does).
  std::uint32_t const action_disjuncts = goal_first_disjunct_;
  // Room for the most occurrences of a predicate (see build()).
  std::uint32_t* const ready_now = ready_now_.data();
  std::size_t goals_left = goals_left_;
  std::size_t settled = 0;
  settled_for_goals_ = 0;
  if (complete || goals_left != 0) {
    for (std::size_t b = 0; b < buckets.count(); ++b) {
      auto const cost = static_cast<double>(b);
      double const mark = -cost - 1.0;
      for (std::uint32_t j = 0; j < buckets.size(b); ++j) {
        std::uint32_t const p = buckets.at(b, j);
        if (costs[p] != cost) continue;
        costs[p] = mark;
        ++settled;
        std::uint32_t const first = occurrence_begin[p];
        std::uint32_t const end = occurrence_begin[p + 1];
        if (!goal_literal[p]) {
          // Occurs in action disjuncts only. Whether a disjunct is left
          // without an unsettled literal follows no pattern a branch could
          // predict: the disjuncts are listed without a branch and fired
          // after the loop, in the same order. Firing changes costs only,
          // which the loop does not read, and a disjunct in which p occurs
          // twice is listed at its last occurrence alone.
          std::uint32_t count = 0;
          for (std::uint32_t i = first; i < end; ++i) {
            std::uint32_t const d = occurrences[i];
            Tally& tally = tallies[d];
            tally.sum += cost;
            ready_now[count] = d;
            count += --tally.unsettled == 0;
          }
          for (std::uint32_t i = 0; i < count; ++i) fire(ready_now[i]);
          continue;
        }
        if (--goals_left == 0) settled_for_goals_ = settled;
        for (std::uint32_t i = first; i < end; ++i) {
          std::uint32_t const d = occurrences[i];
          Tally& tally = tallies[d];
          tally.sum += cost;
          if (--tally.unsettled == 0 && d < action_disjuncts) fire(d);
        }
        // Only a goal literal settles the last goal.
        if (goals_left == 0 && !complete) goto goals_settled;
      }
    }
  }
goals_settled:
  // The settled costs back; only a complete run's costs are read after it
  // (it becomes the reference). Each settled predicate waits in the bucket
  // of its cost, maybe in others too, where its mark does not match.
  if (complete) {
    for (std::size_t b = 0; b < buckets.count(); ++b) {
      auto const cost = static_cast<double>(b);
      double const mark = -cost - 1.0;
      for (std::uint32_t j = 0; j < buckets.size(b); ++j) {
        std::uint32_t const p = buckets.at(b, j);
        if (costs[p] == mark) costs[p] = cost;
      }
    }
  }
  goals_left_ = goals_left;

  if (goals_left != 0) settled_for_goals_ = settled;

  // The cheapest goal disjunct, as cheapest() finds it from the costs.
  return cheapest_settled_goal(tallies_);
}

double HAdd::relaxed_plan_cost() {
  if (goals_.empty()) return 0.0;
  if (swept_) return swept_plan_cost();
  // The marks are walk numbers, so that no walk has to clear them; they
  // follow the tables when restrict_to_reachable() renumbers them.
  if (plan_visited_.size() != supporter_action_.size() || in_plan_.size() != costed_.size()) {
    plan_visited_.assign(supporter_action_.size(), 0);
    in_plan_.assign(costed_.size(), 0);
  }
  ++walk_;
  plan_stack_.clear();
  std::uint32_t const goal =
      goal_first_disjunct_ + static_cast<std::uint32_t>(chosen_goal_disjunct_);
  for (std::uint32_t i = disjuncts_[goal]; i < disjuncts_[goal + 1]; ++i) {
    plan_stack_.push_back(literals_[i]);
  }
  // A predicate needed by several actions is followed once: what it brings
  // to the plan is the same every time, and without the mark the walk could
  // grow exponentially with the depth of the supporters.
  double total = 0.0;
  while (!plan_stack_.empty()) {
    std::uint32_t const p = plan_stack_.back();
    plan_stack_.pop_back();
    if (plan_visited_[p] == walk_) continue;
    plan_visited_[p] = walk_;
    std::uint32_t const k = supporter_action_[p];
    if (k == kNone) continue;
    CostedAction const& supporter = costed_[k];
    if (in_plan_[k] != walk_) {
      in_plan_[k] = walk_;
      total += actions_[supporter.action].cost();
    }
    if (supporter.first_disjunct == supporter.end_disjunct) continue;
    std::uint32_t const d = supporter.first_disjunct + supporter_disjunct_[p];
    for (std::uint32_t i = disjuncts_[d]; i < disjuncts_[d + 1]; ++i) {
      plan_stack_.push_back(literals_[i]);
    }
  }
  return total;
}

void HAdd::extra_initial_predicates(SearchState const&, std::vector<Node*>&) {}

void HAdd::extra_initial_ids(SearchState const& state, std::vector<std::uint32_t>& out) {
  extra_.clear();
  extra_initial_predicates(state, extra_);
  for (Node* p : extra_) out.push_back(predicate_id(p));
}

std::vector<std::shared_ptr<model::FluentImpl>> HAdd::subgoals(model::ExpressionFreeVars& walker) {
  model::ExpressionFactory& f = env.expression_factory;
  std::vector<std::shared_ptr<model::FluentImpl>> result;
  for (auto const& disjunct : goals_) {
    for (Node* literal : disjunct) {
      // A plain literal reads its own reference only (most goals are).
      if (Node* reference = plain_literal_reference(f, literal)) {
        result.push_back(f.get_fluent_from_reference(reference));
        continue;
      }
      for (Node* reference : walker(literal))
        result.push_back(f.get_fluent_from_reference(reference));
    }
  }
  return result;
}

void HAdd::unviewed_statements(ClassicalAction const& action, std::vector<Node*>& out) {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* e : action.action()->expressions) {
    if (model::mentions_duration(f, e)) out.push_back(e);
  }
}

HAdd::ActionSet HAdd::useful_actions() {
  model::ExpressionFactory& f = env.expression_factory;
  model::ExpressionFreeVars walker(env);
  std::vector<std::shared_ptr<model::FluentImpl>> initial = subgoals(walker);
  std::deque<model::FluentImpl*> queue;
  std::unordered_set<model::FluentImpl*> queued;
  std::unordered_set<model::FluentImpl*> handled;
  // The subgoals come first in the queue whether or not they repeat; only
  // fluents found later are queued once.
  for (auto const& fluent : initial) {
    queue.push_back(fluent.get());
    queued.insert(fluent.get());
  }

  // The actions writing each fluent, gathered once for the whole call. Each
  // action's list is the same whatever order its writes come in, so the
  // distinct writes are found in a vector reused for every action.
  std::unordered_map<model::FluentImpl*, std::vector<std::size_t>> writers;
  std::vector<model::FluentImpl*> writes;
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    writes.clear();
    for (auto const& entry : actions_[i].effects()) {
      writes.push_back(f.get_fluent_from_reference(entry.first).get());
    }
    for (auto const& simulated : actions_[i].simulated_effects()) {
      for (Node* reference : simulated->fluents) {
        writes.push_back(f.get_fluent_from_reference(reference).get());
      }
    }
    std::sort(writes.begin(), writes.end());
    writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
    for (model::FluentImpl* fluent : writes) writers[fluent].push_back(i);
  }

  // A literal read once has queued every fluent it reads: read again, it
  // would queue nothing, so it is read once.
  std::unordered_set<Node*> read_literals;
  auto queue_read = [&](Node* reference) {
    // The fluent object lives in the model, which outlives the call.
    model::FluentImpl* read = f.get_fluent_from_reference(reference).get();
    if (queued.insert(read).second) queue.push_back(read);
  };
  // Constants and instances, most effects' values, read nothing.
  auto read_all = [&](Node* e) {
    if (f.is_constant(e) || f.is_instance_reference(e)) return;
    for (Node* reference : walker(e)) queue_read(reference);
  };
  std::vector<Node*> statements;
  std::vector<char> useful(actions_.size(), 0);
  ActionSet result;
  while (!queue.empty()) {
    model::FluentImpl* fluent = queue.front();
    queue.pop_front();
    if (!handled.insert(fluent).second) continue;
    auto written = writers.find(fluent);
    if (written == writers.end()) continue;
    for (std::size_t i : written->second) {
      if (useful[i]) continue;
      for (auto const& disjunct : actions_[i].dnf_condition()) {
        for (Node* literal : disjunct) {
          if (!read_literals.insert(literal).second) continue;
          if (Node* reference = plain_literal_reference(f, literal)) {
            queue_read(reference);
            continue;
          }
          for (Node* reference : walker(literal)) queue_read(reference);
        }
      }
      // What its effects' values and arguments read matters to the step as
      // its conditions do: an action that sets such a fluent may change
      // what the step writes (`b := b + a`). An assignment of a reference
      // to itself reads nothing else.
      for (auto const& entry : actions_[i].effects()) {
        for (Node* argument : entry.first->children()) read_all(argument);
        if (entry.second->value != entry.first) read_all(entry.second->value);
      }
      // So does what its step reads outside its view (its duration).
      statements.clear();
      unviewed_statements(actions_[i], statements);
      for (Node* e : statements) read_all(e);
      useful[i] = 1;
      result.insert(actions_[i].action());
    }
  }
  return result;
}

}  // namespace ridaz
