#pragma once

#include <vector>

#include "model/expressions/expression.hpp"
#include "planners/classical/heuristic.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
}

namespace zovezud {

// A condition that reads one state slot, decided without the evaluator: the
// condition is false when the slot holds `value` (`holds` false) or holds
// another value of the same kind (`holds` true).
struct SlotTest {
  unsigned long slot;
  Node* value;
  bool holds;
};

enum class Verdict { HOLDS, FAILS, UNDECIDED };

// What the evaluator would make of the test's condition in a state where the
// slot holds `value`. Two different constants of one kind are unequal for
// the evaluator too; anything else (a non-boolean in a boolean slot, an
// integer against a rational) is left UNDECIDED, to the evaluator.
inline Verdict judge(SlotTest const& test, Node* value) {
  auto boolean = [](Node* n) {
    model::ExpressionKind const kind = model::expression_kind(n);
    return kind == model::TRUE || kind == model::FALSE;
  };
  if (!test.holds) {
    if (value == test.value) return Verdict::FAILS;
    return value != nullptr && boolean(value) ? Verdict::HOLDS : Verdict::UNDECIDED;
  }
  if (value == test.value) return Verdict::HOLDS;
  if (value == nullptr) return Verdict::UNDECIDED;
  bool const same_kind = (boolean(value) && boolean(test.value)) ||
                         model::expression_kind(value) == model::expression_kind(test.value);
  return same_kind ? Verdict::FAILS : Verdict::UNDECIDED;
}

// The test of a literal over a ground state variable (f, not f, f == c or
// c == f with c an instance, boolean or integer constant), when the
// condition is one whose evaluation reads nothing but that slot.
bool make_slot_test(model::ExpressionFactory& f, Interpretation const& interpretation,
                    Node* condition, SlotTest& test);

// The tests of a literal or of a conjunction of literals, in order; false
// (tests unspecified) for any other condition.
bool make_conjunction_tests(model::ExpressionFactory& f, Interpretation const& interpretation,
                            Node* condition, std::vector<SlotTest>& tests);

// The conjunction of the tests in the state's values: FAILS at the first
// decided failure only when no test before it was left undecided, as the
// evaluator reads a conjunction in order.
template <typename Values>
Verdict judge_all(std::vector<SlotTest> const& tests, Values const& values) {
  for (SlotTest const& test : tests) {
    Verdict const verdict = judge(test, values[test.slot]);
    if (verdict != Verdict::HOLDS) return verdict;
  }
  return Verdict::HOLDS;
}

}  // namespace zovezud
}  // namespace ridaz
