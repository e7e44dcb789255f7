/*
 * Reads the time expressions of an action as an anchor with an offset, and orders them. step_time
 * tries the bare anchors first, then asks names_an_anchor to separate plan times from the rest,
 * and only then works out offsets, folding them if necessary. An offset of 0 comes out as no
 * offset on each path, which lets is_anchor() and the quick comparison in the header recognise the
 * start and end themselves.
 */
#include "planners/classical/step_time.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/number_value.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

namespace {

// The number `n` is, or folds to.
bool number_of(Environment& env, Node* n, rational& value) {
  model::ExpressionFactory& f = env.expression_factory;
  std::optional<rational> read = model::number_value(f, n);
  // The simplifier runs only when the plain reading fails, and `value` is written only on success.
  if (!read) read = model::number_value(f, model::ExpressionSimplifier(env)(n));
  if (read) value = *read;
  return read.has_value();
}

}  // namespace

StepTime step_time(Environment& env, Node* time) {
  model::ExpressionFactory& f = env.expression_factory;
  if (f.is_start_anchor(time)) return {StepTime::START, std::nullopt};
  if (f.is_end_anchor(time)) return {StepTime::END, std::nullopt};
  // start + 0, 0 + start, end - 0 and the like.
  if (Node* anchor = model::time_point_anchor(f, time)) {
    return {f.is_start_anchor(anchor) ? StepTime::START : StepTime::END, std::nullopt};
  }
  if (!names_an_anchor(f, time)) return {StepTime::PLAN, std::nullopt};
  // Offsets around an anchor, however grouped (`1 + 1 + start`).
  if (std::optional<model::AnchoredTime> read = model::anchored_time(f, time)) {
    StepTime::Anchor const kind = f.is_start_anchor(read->anchor) ? StepTime::START : StepTime::END;
    if (read->offset == rational(0)) return {kind, std::nullopt};
    return {kind, read->offset};
  }
  // What is left to try is a sum or difference of two operands, whose offset may become a number
  // only by folding.
  if ((!f.is_plus(time) && !f.is_minus(time)) || time->num_children != 2) {
    return {StepTime::NONE, std::nullopt};
  }
  Node* anchor = time->child(0);
  Node* offset = time->child(1);
  bool const anchor_first = f.is_start_anchor(anchor) || f.is_end_anchor(anchor);
  // A sum may name its anchor second, a difference may not.
  if (!anchor_first && f.is_plus(time)) std::swap(anchor, offset);
  // `2 - start` ends here: a difference is not swapped, so its first operand is no anchor.
  if (!f.is_start_anchor(anchor) && !f.is_end_anchor(anchor)) return {StepTime::NONE, std::nullopt};
  rational value;
  if (!number_of(env, offset, value)) {
    return {StepTime::NONE, std::nullopt};
  }
  // `end - 3` reads 3 and becomes END -3.
  if (f.is_minus(time)) value = -value;
  StepTime::Anchor const kind = f.is_start_anchor(anchor) ? StepTime::START : StepTime::END;
  if (value == rational(0)) return {kind, std::nullopt};
  return {kind, value};
}

bool names_an_anchor(model::ExpressionFactory& f, Node* time) {
  std::vector<Node*> pending{time};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (f.is_start_anchor(n) || f.is_end_anchor(n) || f.is_time_anchor(n) ||
        f.is_label_reference(n)) {
      return true;
    }
    for (Node* child : n->children()) pending.push_back(child);
  }
  return false;
}

int compare_offset_step_times(StepTime const& a, StepTime const& b, rational const* duration) {
  // With a duration of 3, `start + 2` and `end - 1` both lie 2 after the start and compare equal;
  // without a duration the anchors alone put the first before the second.
  if (duration != nullptr) {
    rational const x = a.from_start(*duration);
    rational const y = b.from_start(*duration);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a.anchor != b.anchor) return a.anchor == StepTime::START ? -1 : 1;
  rational const x = a.offset ? *a.offset : rational(0);
  rational const y = b.offset ? *b.offset : rational(0);
  return x < y ? -1 : (y < x ? 1 : 0);
}

bool constant_duration(Environment& env, model::ActionImpl const& action, rational& duration) {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* e : action.expressions) {
    if ((!f.is_assign(e) && !f.is_equals(e)) || !f.is_duration_anchor(e->child(0))) continue;
    Node* value = e->child(1);
    // The first match decides even when it is no number: `duration == d` followed by `duration :=
    // 3` gives false where d does not fold to a constant.
    return number_of(env, value, duration);
  }
  return false;
}

}  // namespace ridaz
