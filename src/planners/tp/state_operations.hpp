#pragma once

// Reading and writing fluent values of a temporal search state through the
// planner's fluent index. Conditions and effects are the bare bodies of
// temporal expressions, ground.

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {

class Environment;
class ExpressionEvaluator;

namespace model {
class FluentImpl;
}

namespace tp {

class SearchState;

// The truth of a ground condition in the state; InternalError when it does
// not reduce to true or false.
bool check(Environment& env, SearchState const& state, Node* condition,
           std::unordered_map<Node*, unsigned long> const& fluent_index);

// The same with the caller's evaluator, which must read the state; lets
// several conditions on an unchanged state share one memo.
bool check(ExpressionEvaluator& evaluate, Node* condition);

// Applies an assignment, or a conjunction of assignments acting at once
// (every value and target computed on the old state before any is written).
// False, with the state untouched, when a value leaves its fluent's bounds.
bool apply(Environment& env, SearchState& state, Node* effect,
           std::unordered_map<Node*, unsigned long> const& fluent_index);

// An effect as apply() takes it, worked out once for one fluent index:
// each assignment whose target and value are fixed nodes (constants and
// instances) is kept as its slot, its value and whether the value is within
// its fluent's bounds, so applying it reads and makes no expression. The
// other assignments are evaluated on the state as apply() does. A planner
// applies the same few effects at every successor; this spares each of
// them an evaluator, its memo and the rebuilding of the target reference.
class CompiledEffect {
 public:
  // `index` must outlive this and stay as it is.
  CompiledEffect(Environment& env, Node* effect,
                 std::unordered_map<Node*, unsigned long> const& index);

  // apply(env, state, effect, index), with the same results and errors.
  bool apply(Environment& env, SearchState& state) const;

 private:
  struct Assignment {
    Node* expression;  // as written
    bool fixed;        // the fields below are known
    bool in_bounds;
    Node* reference;
    unsigned long slot;
    Node* value;
  };
  std::unordered_map<Node*, unsigned long> const* index_;
  Node* effect_;
  bool conjunction_;
  bool all_fixed_;
  std::vector<Assignment> assignments_;
};

// Whether the value lies within the bounds of a numeric fluent's type
// (bounds included); other fluents accept any value.
bool check_bounds(Environment& env, std::shared_ptr<model::FluentImpl> fluent, Node* value);

}  // namespace tp
}  // namespace ridaz
