#include "planners/classical/zovezud/successor_generator.hpp"

#include <limits>
#include <map>

#include "compilers/grounding/effect.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/type.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace zovezud {

namespace {

constexpr int kBooleanKind = -1;

int kind_class(Node* value) {
  model::ExpressionKind const kind = model::expression_kind(value);
  return kind == model::TRUE || kind == model::FALSE ? kBooleanKind : static_cast<int>(kind);
}

// The value a test wants in its slot.
Node* wanted(model::ExpressionFactory& f, SlotTest const& test) {
  if (test.holds) return test.value;
  return f.make_boolean_constant(!f.get_boolean_constant(test.value));
}

bool is_plain_value(model::ExpressionFactory& f, Node* n) {
  return f.is_instance_reference(n) || f.is_boolean_constant(n) || f.is_integer_constant(n);
}

// The action's writes when each effect gives a plain value, in range, to a
// reference of plain arguments that the state has a slot for: the
// evaluator would read nothing of the state for them.
bool collect_plain_writes(model::ExpressionFactory& f, Interpretation const& interpretation,
                          ClassicalAction const& action,
                          std::vector<SuccessorGenerator::Write>& writes) {
  if (!action.simulated_effects().empty()) return false;
  for (auto const& entry : action.effects()) {
    Node* reference = entry.first;
    Node* value = entry.second->value;
    if (!f.is_fluent_reference(reference) || !is_plain_value(f, value)) return false;
    for (Node* argument : reference->children()) {
      if (!is_plain_value(f, argument)) return false;
    }
    std::shared_ptr<model::TypeBase> type = f.get_fluent_from_reference(reference)->type();
    if (type->is_integer() && !check_domain(f, value, type)) return false;
    auto slot = interpretation.find(reference);
    if (slot == interpretation.end()) return false;
    writes.emplace_back(slot->second, value);
  }
  return true;
}

}  // namespace

SuccessorGenerator::SuccessorGenerator(Environment& env, Interpretation const& interpretation,
                                       std::vector<ClassicalAction> const& actions) {
  model::ExpressionFactory& f = env.expression_factory;
  std::size_t const n = actions.size();
  tests_.resize(n);
  fully_tested_.assign(n, false);
  writes_.resize(n);
  plain_.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    ClassicalAction const& action = actions[i];
    SlotTest test;
    for (Node* c : action.conditions()) {
      if (!make_slot_test(f, interpretation, c, test)) break;
      tests_[i].push_back(test);
    }
    fully_tested_[i] = tests_[i].size() == action.conditions().size();
    plain_[i] = collect_plain_writes(f, interpretation, action, writes_[i]);
    if (!plain_[i]) writes_[i].clear();
  }
  file_actions(f);
  marks_.assign((n + 63) / 64, 0);
}

void SuccessorGenerator::file_actions(model::ExpressionFactory& f) {
  std::size_t const n = tests_.size();
  // The index needs every slot to be read by tests of one kind of value:
  // then one check of the state tells that every test is decided.
  std::map<unsigned long, int> kinds;
  for (std::vector<SlotTest> const& tests : tests_) {
    for (SlotTest const& test : tests) {
      int const kind = test.holds ? kind_class(test.value) : kBooleanKind;
      auto placed = kinds.emplace(test.slot, kind);
      if (placed.first->second != kind) return;
    }
  }
  slot_kinds_.assign(kinds.begin(), kinds.end());

  // An action goes under its test wanting the value the fewest tests want:
  // the rarer the wish, the fewer states grant it. A false boolean is what
  // most states hold, so a test wanting it comes last.
  std::map<std::pair<unsigned long, Node*>, std::size_t> wishes;
  for (std::vector<SlotTest> const& tests : tests_) {
    for (SlotTest const& test : tests) ++wishes[{test.slot, wanted(f, test)}];
  }
  Node* no = f.make_boolean_constant(false);
  for (std::size_t i = 0; i < n; ++i) {
    SlotTest const* best = nullptr;
    std::size_t best_cost = std::numeric_limits<std::size_t>::max();
    for (SlotTest const& test : tests_[i]) {
      Node* value = wanted(f, test);
      std::size_t const cost = wishes[{test.slot, value}] + (value == no ? n : 0);
      if (cost < best_cost) {
        best = &test;
        best_cost = cost;
      }
    }
    if (best == nullptr) {
      untested_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    if (best->slot >= buckets_.size()) buckets_.resize(best->slot + 1);
    std::vector<Bucket>& buckets = buckets_[best->slot];
    if (buckets.empty()) filed_slots_.push_back(best->slot);
    Node* value = wanted(f, *best);
    auto bucket = buckets.begin();
    while (bucket != buckets.end() && bucket->value != value) ++bucket;
    if (bucket == buckets.end()) bucket = buckets.insert(bucket, Bucket{value, {}});
    bucket->actions.push_back(static_cast<std::uint32_t>(i));
  }
  indexed_ = true;
}

bool SuccessorGenerator::judgeable(SearchState const& state) const {
  for (auto const& entry : slot_kinds_) {
    Node* value = state.value(entry.first);
    if (value == nullptr || kind_class(value) != entry.second) return false;
  }
  return true;
}

void SuccessorGenerator::candidates(SearchState const& state, std::vector<std::uint32_t>& out) {
  out.clear();
  std::size_t const n = tests_.size();
  if (!indexed_ || !judgeable(state)) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint32_t>(i));
    return;
  }
  // Every test is decided here, so an action whose filed test fails has
  // leading tests that fail as check() reads them.
  for (std::uint32_t i : untested_) marks_[i / 64] |= std::uint64_t{1} << (i % 64);
  for (unsigned long slot : filed_slots_) {
    Node* value = state.value(slot);
    for (Bucket const& bucket : buckets_[slot]) {
      if (bucket.value != value) continue;
      for (std::uint32_t i : bucket.actions) marks_[i / 64] |= std::uint64_t{1} << (i % 64);
      break;
    }
  }
  for (std::size_t w = 0; w < marks_.size(); ++w) {
    for (std::uint64_t bits = marks_[w]; bits != 0; bits &= bits - 1) {
      out.push_back(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
    }
    marks_[w] = 0;
  }
}

Verdict SuccessorGenerator::check(std::size_t action, SearchState const& state) const {
  return judge_all(tests_[action], state.view());
}

}  // namespace zovezud
}  // namespace ridaz
