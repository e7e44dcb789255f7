/*
 * Turns ground conditions into SlotTests, which judge decides by comparing one slot's value with a
 * constant node. make_conjunction_tests takes a condition apart and hands each literal to
 * make_slot_test, which matches its shape and gets the slot number from slot_of. A false result at
 * any level leaves the condition to the evaluator.
 */
#include "planners/classical/zovezud/slot_test.hpp"

#include <vector>

#include "model/expressions/expression_factory.hpp"
#include "model/objects/fluent.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/ground_reference.hpp"
#include "plans/out_of_bounds_value.hpp"

namespace ridaz {
namespace zovezud {

namespace {

// Constants the evaluator gives back unchanged.
bool is_plain_value(model::ExpressionFactory& f, Node* n) {
  return f.is_instance_reference(n) || f.is_boolean_constant(n) || f.is_integer_constant(n);
}

// The slot of a ground reference whose evaluation reads that slot only: its
// arguments are plain values within their parameters' domains (else the
// evaluator would report them out of bounds).
bool slot_of(model::ExpressionFactory& f, Interpretation const& interpretation, Node* n,
             unsigned long& slot) {
  if (!f.is_fluent_reference(n)) return false;
  auto found = interpretation.find(n);
  if (found == interpretation.end()) return false;
  std::vector<Node*> arguments;
  for (Node* argument : n->children()) {
    if (!is_plain_value(f, argument)) return false;
    arguments.push_back(argument);
  }
  if (!arguments.empty()) {
    try {
      ground_reference::check_arguments(f, arguments, f.get_fluent_from_reference(n)->parameters());
    } catch (OutOfBoundsValue const&) {
      return false;
    }
  }
  // Written only on success, so make_slot_test can try one shape after another with the same
  // variable.
  slot = found->second;
  return true;
}

}  // namespace

bool make_slot_test(model::ExpressionFactory& f, Interpretation const& interpretation, Node* c,
                    SlotTest& test) {
  unsigned long slot;
  if (slot_of(f, interpretation, c, slot)) {
    // With holds false the stored value is the one that refutes the condition: for a plain f, a
    // slot with false FAILS, true HOLDS and null stays UNDECIDED.
    test = {slot, f.make_boolean_constant(false), false};
  } else if (f.is_not(c) && slot_of(f, interpretation, c->child(0), slot)) {
    test = {slot, f.make_boolean_constant(true), false};
  } else if (f.is_equals(c) && slot_of(f, interpretation, c->child(0), slot) &&
             is_plain_value(f, c->child(1))) {
    test = {slot, c->child(1), true};
  } else if (f.is_equals(c) && slot_of(f, interpretation, c->child(1), slot) &&
             is_plain_value(f, c->child(0))) {
    test = {slot, c->child(0), true};
  } else {
    // An equality of two fluents, f == g, also ends here, since neither side is a plain value.
    return false;
  }
  return true;
}

bool make_conjunction_tests(model::ExpressionFactory& f, Interpretation const& interpretation,
                            Node* condition, std::vector<SlotTest>& tests) {
  tests.clear();
  SlotTest test;
  if (!f.is_and(condition)) {
    if (!make_slot_test(f, interpretation, condition, test)) return false;
    tests.push_back(test);
    return true;
  }
  for (Node* child : condition->children()) {
    // One unmatched child rejects the whole conjunction, though tests keeps the literals before
    // it; a nested conjunction is such a child.
    if (!make_slot_test(f, interpretation, child, test)) return false;
    tests.push_back(test);
  }
  return true;
}

}  // namespace zovezud
}  // namespace ridaz
