#include "model/expressions/time_point_anchor.hpp"

#include "model/environment.hpp"
#include "model/expressions/number_value.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {
namespace model {

namespace {

bool is_anchor(ExpressionFactory& f, Node* n) { return f.is_start_anchor(n) || f.is_end_anchor(n); }

// Adds `sign` times the sum or difference `n` to `read`: the one anchor it
// may hold, taken positively, goes to read.anchor, every other operand must
// fold to a number. A plain number is read directly; anything else (1/2,
// 0.0 * 3, a declared constant) is folded as the evaluators fold it.
bool gather(ExpressionFactory& f, Node* n, int sign, AnchoredTime& read) {
  if (is_anchor(f, n)) {
    if (sign < 0 || read.anchor != nullptr) return false;
    read.anchor = n;
    return true;
  }
  if (f.is_plus(n)) {
    for (Node* child : n->children()) {
      if (!gather(f, child, sign, read)) return false;
    }
    return true;
  }
  if (f.is_minus(n) && n->num_children == 2) {
    return gather(f, n->child(0), sign, read) && gather(f, n->child(1), -sign, read);
  }
  std::optional<rational> value = number_value(f, n);
  if (!value) value = number_value(f, ExpressionSimplifier(f.env)(n));
  if (!value) return false;
  read.offset += sign > 0 ? *value : -*value;
  return true;
}

}  // namespace

std::optional<AnchoredTime> anchored_time(ExpressionFactory& f, Node* time) {
  AnchoredTime read;
  if (is_anchor(f, time)) {
    read.anchor = time;
    return read;
  }
  if (!f.is_plus(time) && !f.is_minus(time)) return std::nullopt;
  if (!gather(f, time, 1, read) || read.anchor == nullptr) return std::nullopt;
  return read;
}

Node* time_point_anchor(ExpressionFactory& f, Node* time) {
  if (is_anchor(f, time)) return time;
  std::optional<AnchoredTime> read = anchored_time(f, time);
  return read && read->offset == rational() ? read->anchor : nullptr;
}

bool folds_to_start(ExpressionFactory& f, Node* time) {
  if (f.is_end_anchor(time)) return false;
  if (f.is_plus(time) || f.is_minus(time)) {
    // An anchor with an offset, 0 (start) or not (start + 5, end - 1).
    if (std::optional<AnchoredTime> read = anchored_time(f, time)) {
      return read->offset == rational() && f.is_start_anchor(read->anchor);
    }
  }
  // Constant arithmetic or a constant: folded as the evaluators fold it.
  return f.is_zero(ExpressionSimplifier(f.env)(time));
}

}  // namespace model
}  // namespace ridaz
