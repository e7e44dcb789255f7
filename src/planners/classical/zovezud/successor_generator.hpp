#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"
#include "planners/classical/zovezud/slot_test.hpp"

namespace ridaz {

class Environment;

namespace model {
class ExpressionFactory;
}

namespace zovezud {

class SearchState;

// What the search needs to know of each action before it turns to the
// evaluator: the slot tests of its leading conditions, whether they are all
// its conditions, and, when every effect writes a constant to a fixed slot,
// those writes. It also picks the actions worth trying in a state without
// testing every action: each action is filed under one of its tests, and a
// state brings up only the actions whose filed test it satisfies.
class SuccessorGenerator {
 public:
  using Write = std::pair<unsigned long, Node*>;

  SuccessorGenerator(Environment& env, Interpretation const& interpretation,
                     std::vector<ClassicalAction> const& actions);

  // The actions that the slot tests do not rule out in the state, in list
  // order, into `out`. An action is left out only when its filed test fails
  // and every test before it is decided, which makes its leading tests fail
  // as check() would tell; when some slot holds a value the tests cannot
  // judge, every action comes up.
  void candidates(SearchState const& state, std::vector<std::uint32_t>& out);

  // The leading tests of the action in the state, in order: FAILS only when
  // they prove the action inapplicable, HOLDS when all hold.
  Verdict check(std::size_t action, SearchState const& state) const;
  // Whether the leading tests are all of the action's conditions.
  bool fully_tested(std::size_t action) const { return fully_tested_[action]; }
  // The action's writes when each one gives a constant (in range) to a
  // fixed slot and nothing else happens; null otherwise.
  std::vector<Write> const* plain_writes(std::size_t action) const {
    return plain_[action] ? &writes_[action] : nullptr;
  }

 private:
  void file_actions(model::ExpressionFactory& f);
  // Whether every tested slot holds a value all its tests can judge.
  bool judgeable(SearchState const& state) const;

  std::vector<std::vector<SlotTest>> tests_;
  std::vector<bool> fully_tested_;
  std::vector<std::vector<Write>> writes_;
  std::vector<bool> plain_;

  // The value a filed test wants, with the actions filed under it.
  struct Bucket {
    Node* value;
    std::vector<std::uint32_t> actions;
  };
  // Per slot; slots without filed tests have no entry in filed_slots_.
  std::vector<std::vector<Bucket>> buckets_;
  std::vector<unsigned long> filed_slots_;
  std::vector<std::uint32_t> untested_;
  // The kind of value each tested slot must hold for its tests to be
  // judged: -1 for a boolean constant, else an expression kind.
  std::vector<std::pair<unsigned long, int>> slot_kinds_;
  bool indexed_ = false;
  std::vector<std::uint64_t> marks_;
};

}  // namespace zovezud
}  // namespace ridaz
