/*
 * Counts the layers of a reachability relaxation over numbered (slot, value) facts by tracking how
 * many facts each action still lacks. make() numbers the facts that conditions, goals and effects
 * mention and indexes each fact to the actions needing it; runs only read those tables. A run
 * first calls seed(), which resets the scratch vectors and queues the starting facts. It then
 * alternates two steps: queued facts become visible and lower their actions' counts, and actions
 * whose count reaches zero queue their effects' facts. fired_from() and operator() share the
 * scratch, so runs on one object must not overlap.
 */
#include "planners/classical/fact_layers.hpp"

#include <algorithm>
#include <unordered_map>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

namespace {

// Keys of the facts while they are numbered.
struct FactKey {
  unsigned long slot;
  Node* value;
  bool operator==(FactKey const& other) const { return slot == other.slot && value == other.value; }
};

struct FactKeyHash {
  std::size_t operator()(FactKey const& key) const {
    return std::hash<unsigned long>()(key.slot) * 31 + std::hash<Node*>()(key.value);
  }
};

}  // namespace

// Ids are dense and follow the order of first mention; asking again for a known pair returns its
// id. The scan compares node pointers and needs no order, so it works while make() is still
// appending, before the lists are sorted.
std::uint32_t FactLayers::fact(unsigned long slot, Node* value) {
  if (slot >= slot_facts_.size()) slot_facts_.resize(slot + 1);
  for (auto const& entry : slot_facts_[slot]) {
    if (entry.first == value) return entry.second;
  }
  auto const id = static_cast<std::uint32_t>(fact_slot_.size());
  fact_slot_.push_back(slot);
  fact_value_.push_back(value);
  slot_facts_[slot].emplace_back(value, id);
  return id;
}

// Failure may come after some facts were already numbered and appended, so the caller must drop
// both the result and the half-built layers, as make() does by returning null.
bool FactLayers::needs(Environment& env, Interpretation const& interpretation, Node* condition,
                       std::vector<std::uint32_t>& result) {
  model::ExpressionFactory& f = env.expression_factory;
  auto slot_of = [&](Node* n, unsigned long& slot) {
    if (!f.is_fluent_reference(n)) return false;
    return find_slot(interpretation, n, slot);
  };
  auto is_boolean = [&](Node* reference) {
    return f.get_fluent_from_reference(reference)->type()->is_boolean();
  };
  Node* const truth = f.make_boolean_constant(true);
  // Depth first, children left to right, without recursion: a conjunction
  // nests as deep as the readers take it.
  std::vector<Node*> pending{condition};
  unsigned long slot;
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    // A true conjunct needs no fact; a condition that is nothing else leaves its action with a
    // count of zero, ready from the start.
    if (n == truth) continue;
    if (f.is_and(n)) {
      NodeChildren const children = n->children();
      for (std::size_t i = children.size(); i-- > 0;) pending.push_back(children[i]);
      continue;
    }
    if (slot_of(n, slot) && is_boolean(n)) {
      result.push_back(fact(slot, truth));
      continue;
    }
    // A negation is a fact of its own, (slot, false), not the absence of (slot, true): once both
    // are reached, a fluent and its negation may hold in the same layer.
    if (f.is_not(n) && slot_of(n->child(0), slot) && is_boolean(n->child(0))) {
      result.push_back(fact(slot, f.make_boolean_constant(false)));
      continue;
    }
    if (!f.is_equals(n)) return false;
    Node* a = n->child(0);
    Node* b = n->child(1);
    // Either operand order gives the same fact. Two fluents compared with each other fall to the
    // last branch, since no single slot decides them.
    if (slot_of(a, slot) && f.is_instance_reference(b)) {
      result.push_back(fact(slot, b));
    } else if (slot_of(b, slot) && f.is_instance_reference(a)) {
      result.push_back(fact(slot, a));
    } else {
      return false;
    }
  }
  return true;
}

bool FactLayers::find_slot(Interpretation const& interpretation, Node* reference,
                           unsigned long& slot) const {
  auto found = interpretation.find(reference);
  if (found != interpretation.end()) {
    slot = found->second;
    return true;
  }
  auto extra = extra_slots_.find(reference);
  if (extra == extra_slots_.end()) return false;
  slot = extra->second;
  return true;
}

std::unique_ptr<FactLayers> FactLayers::make(Environment& env, Interpretation const& interpretation,
                                             std::vector<Node*> const& goals,
                                             std::vector<ClassicalAction> const& actions,
                                             std::vector<Node*> const& extra) {
  model::ExpressionFactory& f = env.expression_factory;
  std::unique_ptr<FactLayers> layers(new FactLayers());
  FactLayers& l = *layers;
  l.interpretation_size_ = interpretation.size();
  // The extra references take the slots after the state's.
  unsigned long next_slot = 0;
  // One past the highest slot rather than the number of entries: slots 0 and 4 make the extra ones
  // start at 5.
  for (auto const& entry : interpretation) next_slot = std::max(next_slot, entry.second + 1);
  l.extra_first_slot_ = next_slot;
  for (Node* reference : extra) {
    // find_slot() looks in the interpretation first, so an extra reference also found there would
    // never resolve to its extra slot.
    if (interpretation.count(reference) != 0) return nullptr;
    // A reference listed twice keeps its first slot, and no slot number is skipped.
    if (l.extra_slots_.emplace(reference, next_slot).second) ++next_slot;
  }

  std::vector<std::uint32_t> scratch;
  auto distinct = [](std::vector<std::uint32_t>& facts) {
    std::sort(facts.begin(), facts.end());
    facts.erase(std::unique(facts.begin(), facts.end()), facts.end());
  };

  std::vector<std::uint32_t> goal_facts;
  for (Node* goal : goals) {
    if (!l.needs(env, interpretation, goal, goal_facts)) return nullptr;
  }
  // A run lowers its goal count once per fact, so a fact shared by two goals must be counted once,
  // or the count would never reach zero.
  distinct(goal_facts);

  // (fact, action) pairs of the conditions.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> needed_pairs;
  l.effect_begin_.push_back(0);
  std::vector<Node*> arguments;
  for (std::size_t a = 0; a < actions.size(); ++a) {
    ClassicalAction const& action = actions[a];
    if (!action.simulated_effects().empty()) return nullptr;
    scratch.clear();
    if (!l.needs(env, interpretation, action.condition(), scratch)) return nullptr;
    // The count and the index pairs come from the same list without repeats: a condition naming
    // one fact twice counts 1 and is lowered once.
    distinct(scratch);
    l.needed_.push_back(static_cast<std::uint32_t>(scratch.size()));
    for (std::uint32_t fact : scratch)
      needed_pairs.emplace_back(fact, static_cast<std::uint32_t>(a));

    for (auto const& entry : action.effects()) {
      Effect const& effect = *entry.second;
      Node* value = effect.value;
      bool const boolean = effect.fluent->type()->is_boolean();
      if (value == entry.first) return nullptr;
      if (!(boolean ? f.is_boolean_constant(value) : f.is_instance_reference(value))) {
        return nullptr;
      }
      // The reference the relaxation assigns: the fluent over the effect's
      // arguments, which must be instances so that no type bound prunes them.
      arguments.clear();
      for (Node* argument : effect.arguments) {
        if (!f.is_instance_reference(argument)) return nullptr;
        arguments.push_back(argument);
      }
      Node* target = f.make_fluent_reference(effect.fluent, arguments);
      unsigned long slot;
      if (!l.find_slot(interpretation, target, slot)) return nullptr;
      // Repeats may stay in this list, because a run's reached_ mark queues a fact only once.
      l.effects_.push_back(l.fact(slot, value));
    }
    l.effect_begin_.push_back(static_cast<std::uint32_t>(l.effects_.size()));
  }

  // Counting sort of the pairs by fact, possible only now that every fact has its number. With 3
  // facts and pairs (0,0), (0,1), (2,1), needed_by_begin_ becomes 0, 2, 2, 3 and needed_by_
  // becomes 0, 1, 1; fact 1 has an empty range.
  std::size_t const facts = l.fact_slot_.size();
  l.needed_by_begin_.assign(facts + 1, 0);
  for (auto const& pair : needed_pairs) ++l.needed_by_begin_[pair.first + 1];
  for (std::size_t i = 0; i < facts; ++i) l.needed_by_begin_[i + 1] += l.needed_by_begin_[i];
  l.needed_by_.assign(needed_pairs.size(), 0);
  std::vector<std::uint32_t> fill(l.needed_by_begin_.begin(), l.needed_by_begin_.end() - 1);
  for (auto const& pair : needed_pairs) l.needed_by_[fill[pair.first]++] = pair.second;

  l.goal_needs_ = static_cast<std::uint32_t>(goal_facts.size());
  l.goal_fact_.assign(facts, 0);
  for (std::uint32_t fact : goal_facts) l.goal_fact_[fact] = 1;
  for (std::size_t slot = 0; slot < l.slot_facts_.size(); ++slot) {
    if (l.slot_facts_[slot].empty()) continue;
    // seed() searches these lists by value, so they are sorted once numbering is over. Each id
    // moves with its value, which keeps the tables built above valid.
    std::sort(l.slot_facts_[slot].begin(), l.slot_facts_[slot].end());
    // Extra slots are left out because seed() reads the state's value at every slot listed here,
    // and the state has none for them.
    if (slot < l.extra_first_slot_) l.slots_.push_back(slot);
  }
  return layers;
}

std::uint32_t FactLayers::extra_fact(Node* reference, Node* value) const {
  auto extra = extra_slots_.find(reference);
  // slot_facts_ reaches only as far as the highest slot mentioned, so an extra slot may lie past
  // its end.
  if (extra == extra_slots_.end() || extra->second >= slot_facts_.size()) return kNoFact;
  for (auto const& entry : slot_facts_[extra->second]) {
    if (entry.first == value) return entry.second;
  }
  return kNoFact;
}

// The state's own values and the extra facts are reached at once; actions
// without conditions are ready at once.
void FactLayers::seed(SearchState const& state, std::vector<std::uint32_t> const& extra_facts) {
  // In reached_, 0 means not reached, 2 queued and 1 visible.
  reached_.assign(fact_slot_.size(), 0);
  missing_.assign(needed_.begin(), needed_.end());
  ready_.clear();
  added_.clear();
  for (unsigned long slot : slots_) {
    Node* value = state.value(slot);
    auto const& candidates = slot_facts_[slot];
    // Id 0 is the smallest, so the search lands on the value's entry if there is one. A state
    // value that nothing mentions has no fact and is skipped.
    auto found = std::lower_bound(candidates.begin(), candidates.end(),
                                  std::make_pair(value, std::uint32_t{0}));
    // Queued without the mark 2: a run makes these facts visible before it fires any action, so no
    // effect can queue them again.
    if (found != candidates.end() && found->first == value) added_.push_back(found->second);
  }
  for (std::uint32_t fact : extra_facts) {
    if (fact == kNoFact || reached_[fact] != 0) continue;
    reached_[fact] = 2;  // queued, as the next layer's facts are
    added_.push_back(fact);
  }
  // Runs test a count only after lowering it, so an action that starts at zero would never become
  // ready without this.
  for (std::size_t a = 0; a < needed_.size(); ++a) {
    if (needed_[a] == 0) ready_.push_back(static_cast<std::uint32_t>(a));
  }
}

// Propagates as operator() does, with no layer count, goal test or cap. It ends because each fact
// is queued at most once and each action becomes ready at most once.
std::vector<char> FactLayers::fired_from(SearchState const& state) {
  std::vector<char> fired(needed_.size(), 0);
  seed(state, {});
  while (!added_.empty() || !ready_.empty()) {
    for (std::uint32_t fact : added_) {
      reached_[fact] = 1;
      for (std::uint32_t i = needed_by_begin_[fact]; i < needed_by_begin_[fact + 1]; ++i) {
        std::uint32_t const a = needed_by_[i];
        if (--missing_[a] == 0) ready_.push_back(a);
      }
    }
    added_.clear();
    for (std::uint32_t a : ready_) {
      fired[a] = 1;
      for (std::uint32_t i = effect_begin_[a]; i < effect_begin_[a + 1]; ++i) {
        std::uint32_t const fact = effects_[i];
        if (reached_[fact] == 0) {
          reached_[fact] = 2;
          added_.push_back(fact);
        }
      }
    }
    ready_.clear();
  }
  return fired;
}

// For example, with q true in the state, goal p, and one action needing q and adding p: layer 0
// shows q and fires the action, layer 1 shows p, and the result is 1.
FactLayers::Result FactLayers::operator()(SearchState const& state, unsigned long cap,
                                          std::vector<std::uint32_t> const& extra_facts) {
  std::uint32_t goals_missing = goal_needs_;
  seed(state, extra_facts);
  // One value per slot of the interpretation to start with, as the sets
  // the general form starts from; a fact reached later adds one.
  unsigned long previous = state.size();
  unsigned long count = interpretation_size_;
  bool first = true;
  for (unsigned long h = 0;; ++h) {
    // The facts of the last layer become visible.
    for (std::uint32_t fact : added_) {
      reached_[fact] = 1;
      if (goal_fact_[fact]) --goals_missing;
      for (std::uint32_t i = needed_by_begin_[fact]; i < needed_by_begin_[fact + 1]; ++i) {
        std::uint32_t const a = needed_by_[i];
        if (--missing_[a] == 0) ready_.push_back(a);
      }
    }
    if (!first) {
      // The starting facts are not counted, being the values the count begins with. When the last
      // layer queued nothing, count equals previous and no later layer can differ.
      count += added_.size();
      if (count == previous) return {-1.0, false};
      previous = count;
    }
    first = false;
    added_.clear();
    // Goals are tested before the cap, so goals met exactly at the cap give an uncapped answer.
    // Without goal facts the answer is 0.
    if (goals_missing == 0) return {static_cast<double>(h), false};
    if (h >= cap) return {static_cast<double>(h), true};
    // Every action whose condition facts are all in adds its facts for the
    // next layer; it never needs to be fired again.
    for (std::uint32_t a : ready_) {
      for (std::uint32_t i = effect_begin_[a]; i < effect_begin_[a + 1]; ++i) {
        std::uint32_t const fact = effects_[i];
        // Zero rules out both visible facts and those another action of this layer has queued, so
        // added_ holds no repeats and count grows by one per new fact.
        if (reached_[fact] == 0) {
          reached_[fact] = 2;  // queued for the next layer
          added_.push_back(fact);
        }
      }
    }
    ready_.clear();
  }
}

}  // namespace ridaz
