#ifndef RIDAZ_MODEL_EXPRESSIONS_TIME_POINT_ANCHOR_HPP
#define RIDAZ_MODEL_EXPRESSIONS_TIME_POINT_ANCHOR_HPP

// The anchor a time point stands for. `start + 0`, `end - 0`, `end + 0.0`,
// `start + 2 - 2`, `start + 1/2` (two whole numbers divide as whole
// numbers), `0 + start`, `0 + 0 + start` and `(2 - 2) + start` are the time
// of their anchor: the offsets around an anchor are added up, however they
// are grouped, and every reader that tells the
// bare anchors apart (conditions tested when an action opens, effects at its
// end, goals at the end of the plan, interval bounds) reads them as that
// anchor. A bare anchor is told by its kind alone, so the common case costs
// what the plain kind test costs; only a sum or a difference on an anchor
// is looked at further. A problem's assignment at the start so read, or at
// a time that folds to 0, is an initial value.

#include <optional>

#include "core/numbers.hpp"
#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

// A time point as its anchor and the sum of the offsets around it:
// `start + 1 + 2` is start and 3, `end - 1/2` end and -1/2, `2 + start - 2`
// start and 0. Subtraction groups to the right, so `end - 1 - 1` is end and
// 0, as the evaluators read it.
struct AnchoredTime {
  Node* anchor = nullptr;
  rational offset;
};

// `time` read so: sums and differences of exactly one start or end anchor,
// taken positively, and operands that fold to numbers. Empty for any other
// time point (a bare number, `2 - start`, `start + x`).
std::optional<AnchoredTime> anchored_time(ExpressionFactory& f, Node* time);

// The start or end anchor that `time` is: the anchor itself, or that anchor
// with offsets that add up to 0 (among them the one-operand sum that
// simplifying `start + 0` leaves). Null for any other time point.
Node* time_point_anchor(ExpressionFactory& f, Node* time);

inline bool is_start_point(ExpressionFactory& f, Node* time) {
  if (f.is_start_anchor(time)) return true;
  if (!f.is_plus(time) && !f.is_minus(time)) return false;
  Node* anchor = time_point_anchor(f, time);
  return anchor != nullptr && f.is_start_anchor(anchor);
}

inline bool is_end_point(ExpressionFactory& f, Node* time) {
  if (f.is_end_anchor(time)) return true;
  if (!f.is_plus(time) && !f.is_minus(time)) return false;
  Node* anchor = time_point_anchor(f, time);
  return anchor != nullptr && f.is_end_anchor(anchor);
}

// Whether a time that is not a bare anchor nor a plain number folds to the
// start: see is_initial_value_time.
bool folds_to_start(ExpressionFactory& f, Node* time);

// Whether a problem's assignment at `time` gives an initial value: at the
// start as is_start_point reads it (start, start + 0, start - 1/2), or at a
// time that folds to 0 ([0], [0.0], [2 - 2], a constant worth 0). Every
// reader of a problem's initial values asks this, so that no spelling of
// the start turns an initial value into a timed effect. The bare anchor and
// a plain number, the times of nearly every statement of a ground problem,
// are told by their kind and value alone.
inline bool is_initial_value_time(ExpressionFactory& f, Node* time) {
  if (f.is_start_anchor(time)) return true;
  if (f.is_integer_constant(time) || f.is_rational_constant(time)) return f.is_zero(time);
  return folds_to_start(f, time);
}

}  // namespace model
}  // namespace ridaz

#endif
