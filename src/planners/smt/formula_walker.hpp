/*
 * Turns a formula graph into values of type T by giving each node to the walk operation for its
 * kind and storing the result. The call operator drives the walk with its own stack, so nesting
 * depth does not consume call stack. It hands each ready node to evaluate_and_cache_formula, which
 * switches on the kind and stores what the operation returns. Operations receive only the node and
 * fetch their children's results through memoized_value, which works because children are stored
 * first. The memo is keyed by node address and outlives each call, so nodes must stay alive as
 * long as the walker is used.
 */
#pragma once

#include <deque>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.hpp"
#include "model/env_object.hpp"
#include "model/expressions/node.hpp"
#include "planners/smt/formula.hpp"

// The 21 walk operations in their virtual-slot order (walk_iff before
// walk_equals, unlike the kind codes).
#define RIDAZ_FORMULA_WALK_OPERATIONS(X) \
  X(walk_and)                            \
  X(walk_or)                             \
  X(walk_not)                            \
  X(walk_imply)                          \
  X(walk_iff)                            \
  X(walk_equals)                         \
  X(walk_lt)                             \
  X(walk_le)                             \
  X(walk_gt)                             \
  X(walk_ge)                             \
  X(walk_times)                          \
  X(walk_plus)                           \
  X(walk_div)                            \
  X(walk_minus)                          \
  X(walk_ite)                            \
  X(walk_true)                           \
  X(walk_false)                          \
  X(walk_rational_constant)              \
  X(walk_integer_constant)               \
  X(walk_variable)                       \
  X(walk_function_application)

namespace ridaz {
namespace smt {

// Memoising, iterative post-order walk over a formula: each distinct node is
// evaluated once per walker, children before parents; the memo is never
// cleared, so shared sub-formulas and repeated walks cost one look-up.
template <typename T>
class FormulaWalker : public EnvObject {
 public:
  explicit FormulaWalker(Environment& env) : EnvObject(env) {}
  ~FormulaWalker() override {}

  // The returned reference points into the memo: later insertions leave it valid, but storing a
  // new value for the same node changes what it reads.
  virtual T const& operator()(Node* formula);

#define RIDAZ_DECLARE_PURE_FORMULA_WALK(name) virtual T name(Node* n) = 0;
  // All operations are pure, so a concrete walker must define every one, even for kinds it only
  // rejects.
  RIDAZ_FORMULA_WALK_OPERATIONS(RIDAZ_DECLARE_PURE_FORMULA_WALK)
#undef RIDAZ_DECLARE_PURE_FORMULA_WALK

  virtual T const& memoized_value(Node* n) const {
    auto it = memo_.find(n);
    if (it == memo_.end()) throw InternalError("Unexplored formula queried to 'memoized_value'");
    return it->second;
  }
  // Does not consult the memo or visit children: a direct call needs the children stored already
  // and recomputes n.
  virtual void evaluate_and_cache_formula(Node* n);
  // Replaces a value already stored.
  virtual void do_memoize_value(Node* n, T value) { memo_[n] = value; }
  virtual bool is_memoized(Node* n) const { return memo_.find(n) != memo_.end(); }

 private:
  // Storing goes through operator[], so T must be default-constructible and assignable.
  std::unordered_map<Node*, T> memo_;
};

template <typename T>
T const& FormulaWalker<T>::operator()(Node* root) {
  std::deque<Node*> stack{root};
  // Tells a node's first visit, which pushes its children, from its second, which evaluates it.
  // For AND(a, a) the stack grows to AND, a, a; the top a is evaluated, the other is dropped as
  // memoized, then AND is seen again and evaluated.
  std::unordered_set<Node*> expanded;
  while (!stack.empty()) {
    Node* n = stack.back();
    // Catches a null root and null children alike; values stored before the throw remain in the
    // memo.
    if (n == nullptr) throw InvalidParameterError("A null formula cannot be walked");
    if (is_memoized(n)) {
      stack.pop_back();
    } else if (n->num_children != 0 && expanded.insert(n).second) {
      // The last child ends on top, so siblings are evaluated right to left.
      for (Node* child : n->children()) stack.push_back(child);
    } else {
      evaluate_and_cache_formula(n);
      stack.pop_back();
    }
  }
  return memoized_value(root);
}

template <typename T>
void FormulaWalker<T>::evaluate_and_cache_formula(Node* n) {
  switch (formula_kind(n)) {
#define RIDAZ_FORMULA_WALK_CASE(kind, name) \
  case kind:                                \
    do_memoize_value(n, name(n));           \
    return;
    RIDAZ_FORMULA_WALK_CASE(AND, walk_and)
    RIDAZ_FORMULA_WALK_CASE(OR, walk_or)
    RIDAZ_FORMULA_WALK_CASE(NOT, walk_not)
    RIDAZ_FORMULA_WALK_CASE(IMPLY, walk_imply)
    RIDAZ_FORMULA_WALK_CASE(EQUALS, walk_equals)
    RIDAZ_FORMULA_WALK_CASE(IFF, walk_iff)
    RIDAZ_FORMULA_WALK_CASE(LT, walk_lt)
    RIDAZ_FORMULA_WALK_CASE(LE, walk_le)
    RIDAZ_FORMULA_WALK_CASE(GT, walk_gt)
    RIDAZ_FORMULA_WALK_CASE(GE, walk_ge)
    RIDAZ_FORMULA_WALK_CASE(TIMES, walk_times)
    RIDAZ_FORMULA_WALK_CASE(PLUS, walk_plus)
    RIDAZ_FORMULA_WALK_CASE(DIV, walk_div)
    RIDAZ_FORMULA_WALK_CASE(MINUS, walk_minus)
    RIDAZ_FORMULA_WALK_CASE(ITE, walk_ite)
    RIDAZ_FORMULA_WALK_CASE(SMT_TRUE, walk_true)
    RIDAZ_FORMULA_WALK_CASE(SMT_FALSE, walk_false)
    RIDAZ_FORMULA_WALK_CASE(RATIONAL_CONSTANT, walk_rational_constant)
    RIDAZ_FORMULA_WALK_CASE(INTEGER_CONSTANT, walk_integer_constant)
    RIDAZ_FORMULA_WALK_CASE(VARIABLE, walk_variable)
    RIDAZ_FORMULA_WALK_CASE(FUNCTION_APPLICATION, walk_function_application)
#undef RIDAZ_FORMULA_WALK_CASE
  }
  // Reached only when the kind matches no case, since every case returns.
  InternalError error(
      "Unknown node type encountered in SMT formula  walking (bug in walker.template). The node "
      "type is: ");
  error << formula_kind(n);  // naming the kind throws the kind printer's error
  throw error;
}

}  // namespace smt
}  // namespace ridaz
