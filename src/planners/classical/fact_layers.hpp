#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"

namespace ridaz {

class SearchState;

// The layered value-set relaxation of the max heuristic, worked out over
// numbered (slot, value) facts for the common case where it reduces to
// facts: every condition and goal a conjunction of literals that one slot
// decides (a boolean fluent, its negation, a fluent equal to an instance)
// and every effect a constant assigned to a state slot. A literal may then
// hold in a layer exactly when its fact has been reached, and an action
// adds its effects' facts once all its condition facts are in, so that each
// state costs one pass over the facts and actions reached instead of an
// evaluation of every action in every layer.
class FactLayers {
 public:
  // The layers' answers: the number of layers after which the goals may
  // all hold, or -1 when the facts stop growing first; `capped` when the
  // count stopped at the cap.
  struct Result {
    double layers;
    bool capped;
  };

  // Null when some condition, goal or effect is outside the case.
  // `extra` lists boolean references the state does not hold (a relaxation's
  // own fluents): they are numbered as slots too, and a run is told which
  // of their facts hold at its start.
  static std::unique_ptr<FactLayers> make(Environment& env, Interpretation const& interpretation,
                                          std::vector<Node*> const& goals,
                                          std::vector<ClassicalAction> const& actions,
                                          std::vector<Node*> const& extra = {});

  static constexpr std::uint32_t kNoFact = static_cast<std::uint32_t>(-1);
  // The fact of an extra reference holding `value`; kNoFact when no
  // condition, goal or effect mentions it (it cannot change a count).
  std::uint32_t extra_fact(Node* reference, Node* value) const;

  // The layer count from the state and the extra facts (from extra_fact())
  // that hold with it, at most `cap`.
  Result operator()(SearchState const& state, unsigned long cap,
                    std::vector<std::uint32_t> const& extra_facts = {});
  // Per action (in the order given to make()): whether the layers from the
  // state ever fire it, run to their fixpoint whatever the goals. From any
  // state the state leads to, the layers reach no fact they do not reach
  // from the state, so the other actions never apply and never fire there.
  std::vector<char> fired_from(SearchState const& state);

 private:
  void seed(SearchState const& state, std::vector<std::uint32_t> const& extra_facts);
  FactLayers() = default;

  std::uint32_t fact(unsigned long slot, Node* value);
  // Adds the facts that the literal tree needs to `needs`; false when it is
  // outside the case.
  bool needs(Environment& env, Interpretation const& interpretation, Node* condition,
             std::vector<std::uint32_t>& needs);

  // Fact f is (fact_slot_[f], fact_value_[f]); per slot, its facts sorted
  // by value, to find the state's own value among them.
  std::vector<unsigned long> fact_slot_;
  std::vector<Node*> fact_value_;
  std::vector<std::vector<std::pair<Node*, std::uint32_t>>> slot_facts_;
  std::vector<unsigned long> slots_;  // the state's slots that have facts
  // The extra references, numbered as slots from `extra_first_slot_` on.
  std::unordered_map<Node*, unsigned long> extra_slots_;
  unsigned long extra_first_slot_ = 0;
  // The slot of a reference of the interpretation or of the extra ones.
  bool find_slot(Interpretation const& interpretation, Node* reference, unsigned long& slot) const;
  std::size_t interpretation_size_ = 0;

  // Per action: the number of distinct facts its condition needs; the
  // facts its effects add (effects_[effect_begin_[a] .. effect_begin_[a + 1])).
  std::vector<std::uint32_t> needed_;
  std::vector<std::uint32_t> effect_begin_;
  std::vector<std::uint32_t> effects_;
  // Per fact: the actions needing it (needed_by_[needed_by_begin_[f] ..]).
  std::vector<std::uint32_t> needed_by_begin_;
  std::vector<std::uint32_t> needed_by_;
  // The distinct facts the goals need, and per fact whether a goal needs it.
  std::uint32_t goal_needs_ = 0;
  std::vector<char> goal_fact_;

  // Scratch of a run.
  std::vector<char> reached_;
  std::vector<std::uint32_t> missing_;
  std::vector<std::uint32_t> ready_;
  std::vector<std::uint32_t> next_ready_;
  std::vector<std::uint32_t> added_;
};

}  // namespace ridaz
