#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/walkers/expression_walker.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
class TypeBase;
}  // namespace model

// The constant nodes an expression or a fluent may take.
using ValueSet = std::unordered_set<Node*>;
// Ground fluent reference -> the values it may hold.
using AssignmentMap = std::unordered_map<Node*, ValueSet>;

// The values an expression may take when each fluent occurrence may hold
// any value of its set in the assignment map, independently of every other
// occurrence (two occurrences of one fluent included): the relaxations'
// over-approximation. The map is read by reference when a fluent is first
// met, so it must outlive the evaluator; nodes already valued keep their
// sets until clear_memoization().
class AllValuesEvaluator : public model::ExpressionWalker<ValueSet> {
 public:
  AllValuesEvaluator(Environment& env, AssignmentMap const& assignments);
  ~AllValuesEvaluator() override;

#define RIDAZ_ALL_VALUES_WALK(name) ValueSet name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_ALL_VALUES_WALK)
#undef RIDAZ_ALL_VALUES_WALK

 private:
  // The pairwise rows: values of op(x, y) over the operands' sets.
  template <typename Op>
  ValueSet pairwise(Node* n, Op op) const;
  // The same for a truth-valued op, stopping once both truth values are in.
  template <typename Test>
  ValueSet pairwise_test(Node* n, Test test) const;
  // {true}, {false}, both or none.
  ValueSet truth_values(bool some_true, bool some_false) const;
  // The values of a conjunction (`absorbing` false) or a disjunction
  // (`absorbing` true), which are duals: an operand that can only take the
  // absorbing value fixes the result to it; otherwise the result can take
  // the other value, and the absorbing one when some operand can.
  ValueSet junction(Node* n, bool absorbing) const;
  // plus and times: folds the operands from `unit`.
  template <typename Op>
  ValueSet fold(Node* n, Node* unit, Op op) const;

  AssignmentMap const& assignments_;
  // The two truth constants, made once: the boolean rows test and return
  // them for every pair.
  Node* const true_;
  Node* const false_;
};

// Removes in place the numbers outside the bounds (inclusive) of an integer
// or rational type; values of other types are kept.
void prune_impossible_values(model::ExpressionFactory& factory, ValueSet& values,
                             std::shared_ptr<model::TypeBase> type);

// Every tuple taking one member of each set, the first set varying slowest.
// No set gives one empty tuple; an empty set gives no tuple.
template <template <class, class, class, class> class Set, class T, class Hash, class Equal,
          class Allocator>
std::vector<std::vector<T>> cartesian_product(
    std::vector<Set<T, Hash, Equal, Allocator>> const& sets) {
  std::vector<std::vector<T>> tuples(1);
  for (auto const& set : sets) {
    std::vector<std::vector<T>> extended;
    extended.reserve(tuples.size() * set.size());
    for (auto const& tuple : tuples) {
      for (auto const& member : set) {
        extended.push_back(tuple);
        extended.back().push_back(member);
      }
    }
    tuples.swap(extended);
  }
  return tuples;
}

}  // namespace ridaz
