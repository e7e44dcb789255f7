#include "model/expressions/time_point_anchor.hpp"

#include <utility>

#include "model/environment.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {
namespace model {

namespace {

bool is_anchor(ExpressionFactory& f, Node* n) { return f.is_start_anchor(n) || f.is_end_anchor(n); }

// Whether the offset is 0: a plain number is read directly, anything else
// (2 - 2, 1/2, 0.0 * 3) is folded as the evaluators fold it.
bool folds_to_zero(ExpressionFactory& f, Node* offset) {
  if (f.is_integer_constant(offset) || f.is_rational_constant(offset)) return f.is_zero(offset);
  if (!f.is_plus(offset) && !f.is_minus(offset) && !f.is_times(offset) && !f.is_div(offset)) {
    return false;
  }
  return f.is_zero(ExpressionSimplifier(f.env)(offset));
}

}  // namespace

Node* time_point_anchor(ExpressionFactory& f, Node* time) {
  if (is_anchor(f, time)) return time;
  if (!f.is_plus(time) && !f.is_minus(time)) return nullptr;
  if (time->num_children == 1) {
    Node* only = time->child(0);
    return f.is_plus(time) && is_anchor(f, only) ? only : nullptr;
  }
  if (time->num_children != 2) return nullptr;
  Node* anchor = time->child(0);
  Node* offset = time->child(1);
  // A sum may name its anchor second (0 + start), a difference may not.
  if (!is_anchor(f, anchor) && f.is_plus(time)) std::swap(anchor, offset);
  if (!is_anchor(f, anchor)) return nullptr;
  return folds_to_zero(f, offset) ? anchor : nullptr;
}

bool folds_to_start(ExpressionFactory& f, Node* time) {
  if (f.is_end_anchor(time)) return false;
  if ((f.is_plus(time) || f.is_minus(time)) && time->num_children != 0) {
    if (Node* anchor = time_point_anchor(f, time)) return f.is_start_anchor(anchor);
    // An anchor with an offset that is not 0 (start + 5, end - 1).
    if (is_anchor(f, time->child(0))) return false;
  }
  // Constant arithmetic or a constant: folded as the evaluators fold it.
  return f.is_zero(ExpressionSimplifier(f.env)(time));
}

}  // namespace model
}  // namespace ridaz
