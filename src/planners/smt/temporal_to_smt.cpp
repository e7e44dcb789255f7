// Temporal expressions into formulas: an effect at a point, a condition over
// an interval, or a condition contained in an interval, over the time points
// t(k) and the states of the encoding. Effects at t(k) write state k; a
// condition at a point p with t(k-1) < p <= t(k) reads state k-1.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/finite_domains.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/smt/to_smt_walker.hpp"

namespace ridaz {

namespace {

// Whether a time point of an action may come before the action's start:
// anything but its anchors, its start plus a number that is not negative,
// or its end less a number that its duration (a formula, a number when
// fixed, asked only then) is known to reach. Telling too many is safe: the
// condition is then only also read at the earlier steps where it may fall.
template <class Duration>
bool may_precede_start(model::ExpressionFactory& ef, smt::SmtFactory& f, Node* point,
                       Duration const& duration_of) {
  if (model::is_start_point(ef, point) || model::is_end_point(ef, point)) return false;
  std::optional<model::AnchoredTime> read = model::anchored_time(ef, point);
  if (!read) return true;
  rational const& after = read->offset;
  if (ef.is_start_anchor(read->anchor)) return after < rational(0);
  if (!(after < rational(0))) return false;
  Node* duration = duration_of();
  return !f.is_rational_constant(duration) || f.get_rational_constant(duration) < -after;
}

// Whether a time point of an action may come after the action's end, and
// so after the plan's end: anything but its anchors, its end less a number
// that is not negative, or its start plus a number that its duration (as
// in may_precede_start) is known to reach. Telling too many is safe: the
// condition is then also read after the plan's end, where it may fall.
template <class Duration>
bool may_follow_end(model::ExpressionFactory& ef, smt::SmtFactory& f, Node* point,
                    Duration const& duration_of) {
  if (model::is_start_point(ef, point) || model::is_end_point(ef, point)) return false;
  std::optional<model::AnchoredTime> read = model::anchored_time(ef, point);
  if (!read) return true;
  rational const& after = read->offset;
  if (ef.is_end_anchor(read->anchor)) return rational(0) < after;
  if (!(rational(0) < after)) return false;
  Node* duration = duration_of();
  return !f.is_rational_constant(duration) || f.get_rational_constant(duration) < after;
}

// How far apart the two ends of an interval of an action lie, where the
// model tells it: both ends on one anchor, or one on each with a fixed
// duration (`duration_of` as in may_precede_start), or both numbers. Empty
// where the length hangs on the model's choices (a duration left open or
// read from the state, the problem's end).
template <class Duration>
std::optional<rational> interval_length(model::ExpressionFactory& ef, smt::SmtFactory& f,
                                        Node* lower, Node* upper, Duration const& duration_of) {
  auto number = [&ef](Node* n) -> std::optional<rational> {
    if (ef.is_rational_constant(n)) return ef.get_rational_constant(n);
    if (ef.is_integer_constant(n)) return rational(ef.get_integer_constant(n));
    return std::nullopt;
  };
  std::optional<rational> const lo_number = number(lower), hi_number = number(upper);
  if (lo_number && hi_number) return *hi_number - *lo_number;
  std::optional<model::AnchoredTime> const lo = model::anchored_time(ef, lower);
  std::optional<model::AnchoredTime> const hi = model::anchored_time(ef, upper);
  if (!lo || !hi) return std::nullopt;
  rational length = hi->offset - lo->offset;
  if (lo->anchor == hi->anchor) return length;
  Node* duration = duration_of();
  if (duration == nullptr || !f.is_rational_constant(duration)) return std::nullopt;
  rational const d = f.get_rational_constant(duration);
  return ef.is_end_anchor(hi->anchor) ? length + d : length - d;
}

}  // namespace

Node* ToSmtWalker::walk_temporal_expression(Node* n) const {
  smt::SmtFactory& f = smt_factory;
  model::ExpressionFactory& ef = expr_factory;
  Node* qualifier = n->child(0);
  Node* e = n->child(1);
  unsigned long o = occurrence_step, h = horizon;
  auto T = [&](Node* x, unsigned long s, unsigned long occ, unsigned long c, bool ab) {
    Node* r = planner.to_smt(action, x, s, occ, c, h, ab);
    if (r == nullptr) {
      InternalError error("Found an expression with no formula inside ");
      error << print_expression{n};
      throw error;
    }
    return r;
  };
  auto cond = [&](unsigned long k) { return T(e, k, o, k, abstract_step); };
  auto t = [&](unsigned long k) { return planner.t(k); };
  if (h == 0) throw InternalError("A temporal expression needs a horizon of at least 1");

  if (is_effect_statement(ef, e)) {
    if (!ef.is_point_interval(qualifier))
      throw InternalError("Effects on non-point intervals are not supported");
    Node* point = qualifier->child(0);
    Node* P = T(point, state_step, o, argument_step, abstract_step);
    std::vector<Node*> items;
    for (unsigned long i = o; i < h; ++i) {
      items.push_back(f.make_and(f.make_equals(t(i), P), T(e, i, o, i, abstract_step)));
    }
    if (abstract_step) items.push_back(f.make_lt(t(h - 1), T(point, state_step, o, argument_step, true)));
    return f.make_or(items);
  }

  if (ef.is_contains(qualifier)) {
    if (qualifier->num_children > 1 && qualifier->child(1) != nullptr)
      throw InternalError("Unsupported contains with duration");
    Node* interval = qualifier->child(0);
    if (ef.is_point_interval(interval))
      throw InternalError("Malformed problem, no condition can be contained in a single-point interval.");
    Node* lo = T(interval->child(0), o, o, o, abstract_step);
    Node* hi = T(interval->child(1), o, o, o, abstract_step);
    if (!ef.is_closed_interval(interval)) throw InternalError("Unsupported contains on non-closed intervals");
    std::vector<Node*> B, I;
    for (unsigned long i = std::max(o, 1ul); i < h; ++i)
      B.push_back(f.make_and(f.make_lt(t(i - 1), lo), f.make_ge(t(i), lo), cond(i - 1)));
    for (unsigned long j = o; j < h; ++j)
      I.push_back(f.make_and(f.make_lt(t(j), hi), f.make_ge(t(j), lo), cond(j)));
    Node* Z = f.make_and(f.make_equals(lo, t(0)), cond(0));
    if (abstract_step) {
      // A window that the concrete steps do not close may be met by the
      // abstract step.
      return f.make_or(f.make_or(B), f.make_or(I), Z, f.make_ge(hi, t(h - 1)));
    }
    if (action == nullptr) {
      // The problem's window may open after the plan's end, in the state
      // its end effects leave.
      Node* after = f.make_and(f.make_lt(t(h - 1), lo), cond(h - 1));
      return f.make_or(f.make_or(B), f.make_or(I), Z, after);
    }
    Node* E = f.make_ge(t(h - 1), hi);
    return f.make_or(f.make_and(E, f.make_or(B)), f.make_and(E, f.make_or(I)), Z);
  }

  enum Kind { POINT, CLOSED, OPEN } kind;
  Node* lo = T(qualifier->child(0), o, o, o, abstract_step);
  Node* hi = nullptr;
  if (ef.is_point_interval(qualifier)) {
    kind = POINT;
  } else if (ef.is_closed_interval(qualifier) || ef.is_right_open_interval(qualifier)) {
    kind = CLOSED;
  } else if (ef.is_open_interval(qualifier) || ef.is_left_open_interval(qualifier)) {
    kind = OPEN;
  } else {
    throw InternalError("Unreachable code: unexpected type of interval found");
  }
  if (kind != POINT) hi = T(qualifier->child(1), o, o, o, abstract_step);

  // A condition of an action that may begin before the action's start is
  // read in the states in force from then on, those of earlier steps too,
  // and at a time before the plan in its first state.
  bool const earlier =
      action && may_precede_start(ef, f, qualifier->child(0),
                                  [this, o] { return planner.dur(action, o); });
  unsigned long const first = earlier ? 0 : o;
  // A condition of an action at a point that may lie after the action's
  // end may lie after the plan's end, however far: it then reads the state
  // the plan leaves. Any other lies before the plan's end.
  bool const later =
      action && ef.is_point_interval(qualifier) &&
      may_follow_end(ef, f, qualifier->child(0), [this, o] { return planner.dur(action, o); });

  auto reading = [&](Kind kind) {
    std::vector<Node*> B, I;
    for (unsigned long i = std::max(first, 1ul); i < h; ++i) {
      Node* window = kind == OPEN ? f.make_and(f.make_le(t(i - 1), lo), f.make_gt(t(i), lo))
                                  : f.make_and(f.make_lt(t(i - 1), lo), f.make_ge(t(i), lo));
      B.push_back(f.make_imply(window, cond(i - 1)));
    }
    if (kind != POINT) {
      for (unsigned long j = first; j < h; ++j) {
        Node* inside = kind == OPEN ? f.make_and(f.make_lt(t(j), hi), f.make_gt(t(j), lo))
                                    : f.make_and(f.make_lt(t(j), hi), f.make_ge(t(j), lo));
        I.push_back(f.make_imply(inside, cond(j)));
      }
    }
    Node* from_start = earlier ? f.make_le(lo, t(0)) : f.make_equals(lo, t(0));
    Node* Z = kind == OPEN ? nullptr : f.make_imply(from_start, cond(0));

    if (!abstract_step && (action == nullptr || later)) {
      // A time after the plan's end reads the state its end effects leave:
      // the problem's timed condition, or a step's condition at a point
      // after the step's end (an interval's upper bound does not lie after
      // the plan's end, which comes after it).
      Node* after = f.make_imply(kind == OPEN ? f.make_le(t(h - 1), lo) : f.make_lt(t(h - 1), lo),
                                 cond(h - 1));
      switch (kind) {
        case POINT: return f.make_and(f.make_and(B), Z, after);
        case CLOSED: return f.make_and(f.make_and(B), f.make_and(I), Z, after);
        default: return f.make_and(f.make_and(B), f.make_and(I), after);
      }
    }
    if (!abstract_step) {
      Node* H = f.make_ge(t(h - 1), kind == POINT ? lo : hi);
      switch (kind) {
        case POINT: return f.make_and(H, f.make_and(B), Z);
        case CLOSED: return f.make_and(H, f.make_and(B), f.make_and(I), Z);
        default: return f.make_and(H, f.make_and(B), f.make_and(I));
      }
    }

    // Past the last concrete step: the condition holds in the last state, or
    // something it reads is changed by the abstract step.
    std::vector<Node*> M{T(e, h - 1, o, h - 1, true)};
    for (Node* reference : free_vars(e)) {
      if (!ef.is_fluent_reference(reference)) continue;
      auto fluent = ef.get_fluent_from_reference(reference);
      if (!fluent->has_parameters()) {
        M.push_back(planner.mod_fluent(fluent));
        continue;
      }
      for (auto const& tuple : planner.ground_tuples(fluent)) {
        M.push_back(planner.mod_fluent_function(fluent, tuple));
      }
    }
    Node* X = f.make_imply(f.make_lt(t(h - 1), lo), f.make_or(M));
    switch (kind) {
      case POINT: return B.empty() ? f.make_and(Z, X) : f.make_and(f.make_and(B), Z, X);
      case CLOSED:
        return B.empty() || I.empty() ? f.make_and(Z, X)
                                      : f.make_and(f.make_and(B), f.make_and(I), Z, X);
      default: return B.empty() || I.empty() ? X : f.make_and(f.make_and(B), f.make_and(I), X);
    }
  };

  if (kind != OPEN) return reading(kind);
  // An interval open at an end whose two ends coincide (the over-all
  // condition of a step of 0) is no stretch: it is read once, at that
  // instant, before its effects, as a point is. Where the model decides
  // the length, the reading follows it.
  std::optional<rational> const length = interval_length(
      ef, f, qualifier->child(0), qualifier->child(1),
      [this, o]() -> Node* { return action ? planner.dur(action, o) : nullptr; });
  if (length && *length != rational(0)) return reading(OPEN);
  if (length) return reading(POINT);
  Node* meet = f.make_equals(lo, hi);
  return f.make_and(f.make_imply(f.make_not(meet), reading(OPEN)),
                    f.make_imply(meet, reading(POINT)));
}

}  // namespace ridaz
