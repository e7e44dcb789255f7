#include "compilers/features/partial_order_compiler.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/action_cost_table.hpp"
#include "compilers/borrowed_map_substituter.hpp"
#include "compilers/features/action_duration_bounds.hpp"
#include "compilers/features/action_variants.hpp"
#include "compilers/features/duration_expression.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/grounding/effect.hpp"
#include "compilers/grounding/static_facts.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/node_verdicts.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/dense_contains_walker.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/paged_memo_walker.hpp"
#include "model/walkers/type_checker.hpp"
#include "plans/duration_bounds.hpp"

namespace ridaz {
namespace model {

namespace {

using ActionPtr = std::shared_ptr<ActionImpl>;
using NodeMap = std::unordered_map<Node*, Node*>;
using Bounds = Bound<rational>;

const char* const kFlatOnly = "This phase can be only applied to flattened models!";
const char* const kZeroDuration = "Zero-duration action not allowed!";

// A time point with both anchors at zero.
struct FoldedPoint {
  rational offset;
  bool zero;
};

// The time points of one action that decide whether it is split.
struct TimePoints {
  // Offsets of the points anchored at the start (start + c), 0 included:
  // those of the statements' points, held by the compiler's cache of
  // folded points (one entry per point), and those of simulated effects.
  // Most actions need no split, so the set of them all is made only for
  // one that does.
  std::vector<const rational*> point_offsets;
  std::set<rational> start_offsets;
  // The points anchored at the end, as written.
  std::vector<Node*> end_points;
  std::vector<Node*> duration_constraints;
  // Some start-anchored, respectively end-anchored, point has a non-zero
  // offset.
  bool after_start = false;
  bool before_end = false;
  // The duration is read from the state, which may give 0.
  bool reads_zero = false;

  // Empty again, with the lists' room kept for the next action.
  void clear() {
    point_offsets.clear();
    start_offsets.clear();
    end_points.clear();
    duration_constraints.clear();
    after_start = false;
    before_end = false;
    reads_zero = false;
  }
};

}  // namespace

// The working state of one do_computation.
class PartialOrderCompiler::Run {
 public:
  explicit Run(PartialOrderCompiler& compiler)
      : po_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        simplify_(env_),
        contains_start_(env_, START_ANCHOR),
        contains_end_(env_, END_ANCHOR),
        contains_duration_(env_, DURATION_ANCHOR),
        types_(env_),
        start_(f_.make_start_anchor()),
        end_(f_.make_end_anchor()),
        duration_(f_.make_duration_anchor()),
        always_(f_.make_boolean_constant(true)),
        anchors_at_zero_{{start_, f_.make_integer_constant(integer(0))},
                         {end_, f_.make_integer_constant(integer(0))}},
        at_zero_(env_, anchors_at_zero_, no_nodes_) {}

  std::shared_ptr<ProblemInstanceImpl> compile() {
    require_flat_problem(source_, kFlatOnly);
    ActionCostTable costs(source_.metrics());
    costs_ = &costs;
    po_.variants_.reset(&source_, always_);
    for (const auto& entry : source_.actions) {
      compile_action(entry.second);
      ++current_;
    }
    // Every action kept whole (none split, none dropped for want of an
    // admissible variant): the problem rebuilt from the source's own tables
    // would be interned as the source's live problem.
    const std::size_t entries = listed_ ? actions_.size() : whole_;
    if (!split_ && entries == source_.actions.size()) {
      if (std::shared_ptr<ProblemInstanceImpl> same = mf_.find_problem_instance(source_)) {
        return same;
      }
    }
    list_whole();

    return po_.make_result_problem(std::move(actions_), costs);
  }

 private:
  // The number `e` comes to under `substitute`; InvalidParameterError when
  // it does not fold to a constant.
  rational fold(Node* e, const ExpressionSubstituter& substitute) const {
    Node* value = simplify_(substitute(e));
    if (f_.is_rational_constant(value)) return f_.get_rational_constant(value);
    return rational(f_.get_integer_constant(value));
  }

  // What a point comes to with both anchors at zero. Ground actions share a
  // handful of time points, so each is folded once.
  const FoldedPoint& offset_at_zero(Node* point) const {
    auto found = offsets_at_zero_.find(point);
    if (found != offsets_at_zero_.end()) return found->second;
    rational offset = fold(point, at_zero_);
    const bool zero = offset == zero_;
    return offsets_at_zero_.emplace(point, FoldedPoint{std::move(offset), zero}).first->second;
  }

  // Records a time point anchored at the start or the end; false for one
  // anchored at neither.
  bool classify_point(Node* point, TimePoints& points) const {
    // The bare anchors, the points of most statements, are known without
    // a walk or a lookup.
    if (point == end_) {
      points.end_points.push_back(point);
      return true;
    }
    if (point == start_ || contains_start_(point)) {
      const FoldedPoint& c = point == start_ ? start_at_zero_ : offset_at_zero(point);
      auto& seen = points.point_offsets;
      if (std::find(seen.begin(), seen.end(), &c.offset) == seen.end()) seen.push_back(&c.offset);
      if (!c.zero) points.after_start = true;
      return true;
    }
    if (contains_end_(point)) {
      points.end_points.push_back(point);
      if (!offset_at_zero(point).zero) points.before_end = true;
      return true;
    }
    return false;
  }

  // The points of the action, in a record the run reuses from action to
  // action (valid until the next call): fresh lists per action would cost
  // several allocations each on a ground problem.
  TimePoints& classify(const ActionImpl& action) {
    TimePoints& points = points_;
    points.clear();
    for (Node* e : action.expressions) {
      // The flags are read statement by statement, to be remembered for
      // each; the action's are their union.
      const bool after_start = points.after_start;
      const bool before_end = points.before_end;
      const bool reads_zero = points.reads_zero;
      points.after_start = false;
      points.before_end = false;
      points.reads_zero = false;
      classify_statement(e, points);
      flags_.set(e, static_cast<unsigned char>(KNOWN | (points.after_start ? AFTER_START : 0) |
                                               (points.before_end ? BEFORE_END : 0) |
                                               (points.reads_zero ? READS_ZERO : 0)));
      points.after_start = points.after_start || after_start;
      points.before_end = points.before_end || before_end;
      points.reads_zero = points.reads_zero || reads_zero;
    }
    for (const auto& effect : action.simulated_effects()) {
      Node* point = effect->timing->child(0);
      const std::pair<bool, rational> at = timing(f_, point);
      // Off the end on either side (end - 1, end + 2) it lies where the
      // duration puts it, as the statements' points do.
      if (at.first ? at.second <= rational(0) : at.second == rational(0)) continue;
      if (at.first) {
        points.start_offsets.insert(at.second);
        points.after_start = true;
      } else {
        points.end_points.push_back(point);
        points.before_end = true;
      }
    }
    return points;
  }

  // Records the time points and duration constraints of one statement.
  void classify_statement(Node* e, TimePoints& points) const {
    Node* v = simplify_(e);
    if (!f_.is_temporal_expression(v)) {
      if (contains_duration_(v)) {
        points.duration_constraints.push_back(v);
        points.reads_zero = may_read_zero(v);
      }
      return;
    }
    // A comparison with the duration ([start] duration >= 1) bounds it
    // wherever it is written, as the planner reads it: no time point, and
    // gone from every variant, whose guards must keep its bounds.
    Node* body = v->child(1);
    if (!f_.is_assign(body) && contains_duration_(body)) {
      points.duration_constraints.push_back(body);
      points.reads_zero = may_read_zero(body);
      return;
    }
    Node* interval = v->child(0);
    if (f_.is_point_interval(interval)) {
      if (!classify_point(interval->child(0), points) && contains_duration_(body)) {
        points.duration_constraints.push_back(body);
      }
    } else {
      classify_point(interval->child(0), points);
      classify_point(interval->child(1), points);
    }
  }

  // What classify() found of one statement: met at all, and whether it
  // holds a point after the start, or before the end, off the anchor.
  enum Flags : unsigned char { KNOWN = 1, AFTER_START = 2, BEFORE_END = 4, READS_ZERO = 8 };

  // Whether a duration constraint fixes the duration to a value read from
  // the state (duration := dl) that its type lets be 0. A step of 0 reads
  // its end with its start, before the start's effects, and is laid out so;
  // an action that may last 0 or more is split there. Only a fixed reading
  // counts: within a range the search picks a duration, which may avoid 0.
  bool may_read_zero(Node* constraint) const {
    if (f_.is_and(constraint)) {
      for (Node* part : constraint->children()) {
        if (may_read_zero(part)) return true;
      }
      return false;
    }
    if (!f_.is_assign(constraint) && !f_.is_equals(constraint)) return false;
    if (constraint->num_children != 2 || !f_.is_duration_anchor(constraint->child(0))) return false;
    Node* value = constraint->child(1);
    if (f_.is_integer_constant(value) || f_.is_rational_constant(value)) return false;
    // Read from fluents that nothing changes (the distance between two
    // places), the duration is the number their start values give; most
    // ground actions of a domain read theirs so.
    Node* fixed = simplify_(static_values()(value));
    if (f_.is_integer_constant(fixed)) return f_.get_integer_constant(fixed) == integer(0);
    if (f_.is_rational_constant(fixed)) return f_.get_rational_constant(fixed) == zero_;
    const std::shared_ptr<TypeBase> type = types_(value);
    if (type->is_integer()) {
      const auto& range = static_cast<const IntegerTypeBase&>(*type);
      if (range.has_lower_bound() && range.lower_bound() > integer(0)) return false;
      if (range.has_upper_bound() && range.upper_bound() < integer(0)) return false;
    } else if (type->is_rational()) {
      const auto& range = static_cast<const RationalTypeBase&>(*type);
      if (range.has_lower_bound() && range.lower_bound() > zero_) return false;
      if (range.has_upper_bound() && range.upper_bound() < zero_) return false;
    }
    return true;
  }

  // The substitution of their start values for the fluent applications
  // that nothing assigns, made when first asked for.
  const ExpressionSubstituter& static_values() const {
    if (static_values_) return *static_values_;
    const AssignedFluents assigned = StaticFacts::assigned_fluents(f_, source_);
    if (!assigned.simulated) {
      for (Node* e : source_.expressions) {
        const TimedAssignment found = find_timed_assignment(f_, e);
        if (found.assignment == nullptr || !is_initial_value_time(f_, found.time)) continue;
        Node* target = found.assignment->child(0);
        if (!f_.is_fluent_reference(target) || assigned.references.count(target) != 0) continue;
        if (assigned.fluents.count(f_.get_fluent_from_reference(target).get()) != 0) continue;
        start_values_[target] = found.assignment->child(1);
      }
    }
    static_values_ = std::make_unique<BorrowedMapSubstituter>(env_, start_values_, no_nodes_);
    return *static_values_;
  }

  // Whether the action is kept whole, told without classify() from the
  // flags of its statements when every one was met before: ground actions
  // share most of their statements, and what a statement holds depends on
  // it alone. Simulated effects are always read afresh.
  bool known_to_keep(const ActionImpl& action) const {
    if (!action.simulated_effects().empty()) return false;
    unsigned char all = 0;
    for (Node* e : action.expressions) {
      const unsigned char flags = flags_.get(e);
      if (flags == 0) return false;
      all |= flags;
    }
    return (all & (AFTER_START | BEFORE_END | READS_ZERO)) == 0;
  }

  void compile_action(const ActionPtr& action) {
    if (known_to_keep(*action)) return keep(action);
    TimePoints& points = classify(*action);
    if (!points.after_start && !points.before_end && !points.reads_zero) return keep(action);
    for (const rational* offset : points.point_offsets) points.start_offsets.insert(*offset);
    Bounds lower{rational(0), false};
    Bounds upper{rational(-1), false};
    // A duration read from the state (duration := dl) is known only when
    // the action starts, and any it may take orders the points its own way:
    // the action is split by the numbers written, if any, and each variant
    // keeps the reading beside its guard, which the planner evaluates when
    // the variant starts.
    keep_duration_statements_ =
        written_duration_bounds(f_, points.duration_constraints, lower, upper);
    if (!(points.after_start && points.before_end)) {
      // Points off one anchor only still pass the other anchor itself
      // (start + 2 passes the end at 2, end - 2 the start); one fixed
      // duration orders them once, and keeps the action whole.
      if (upper.value != rational(-1) && !(lower.value < upper.value)) return keep(action);
    }
    // A bound below 0 admits no duration ("less than 0"): the action never
    // occurs, and leaves no variant, as an empty range does.
    if (upper.value == rational(0) && upper.strict) return po_.variants_.split(action);
    if (upper.value == rational(0)) throw InternalError(kZeroDuration);
    if (upper.value != rational(-1) && lower.value > upper.value) return keep(action);
    // Rewritten from here on, even when the sweep keeps it whole after all.
    po_.variants_.split(action);
    if (!sweep(action, points, lower, upper)) keep(action);
  }

  // Makes the variants between the breakpoints of the action's bounds, in
  // ascending order of duration; false when there is no breakpoint to split
  // at. Without an upper bound the last variant takes every duration past
  // the last breakpoint.
  bool sweep(const ActionPtr& action, const TimePoints& points, const Bounds& lower,
             const Bounds& upper) {
    const std::set<rational>& offsets = points.start_offsets;
    const bool bounded = upper.value != rational(-1);
    std::vector<rational> end_times(points.end_points.size());
    rational d = lower.value;
    bool split = false;
    while (!bounded || d <= upper.value) {
      const NodeMap end_at_d{{end_, f_.make_rational_constant(d)}};
      BorrowedMapSubstituter at_d(env_, end_at_d, no_nodes_);
      for (std::size_t i = 0; i < end_times.size(); ++i) {
        end_times[i] = fold(points.end_points[i], at_d);
      }
      // The distance to the next duration at which an end-anchored point
      // passes a start-anchored one; none past the last such duration of an
      // action without an upper bound.
      std::optional<rational> gap;
      if (bounded) gap = upper.value;
      for (const rational& t : end_times) {
        auto next = offsets.upper_bound(t);
        if (next != offsets.end() && (!gap || *next - t < *gap)) gap = *next - t;
      }
      bool at_breakpoint = false;
      if (!split) {
        std::optional<rational> meet;
        if (bounded) meet = upper.value;
        for (const rational& t : end_times) {
          auto next = offsets.lower_bound(t);
          if (next != offsets.end() && (!meet || *next - t < *meet)) meet = *next - t;
        }
        // A duration read from the state that may be 0 makes 0 a
        // breakpoint of its own: a step of 0 is laid out apart.
        const bool zero_read = points.reads_zero && d == zero_ && !lower.strict;
        if ((meet && *meet == rational(0)) || zero_read) {
          at_breakpoint = true;
          make_point_variant(action, d, lower, upper);
        } else if (!gap || (bounded && *gap == upper.value)) {
          return false;
        }
      }
      if (!gap) {
        // Every duration past the last breakpoint, in one order.
        Node* rest = f_.make_gt(duration_, f_.make_rational_constant(d));
        Bounds low = lower;
        Bounds high = upper;
        update_duration_bound(f_, rest, low, high);
        make_variant(action, update_duration_expression(f_, low, high), rest);
        return true;
      }
      Node* next = f_.make_rational_constant(d + *gap);
      Node* range = !split && !at_breakpoint
                        ? f_.make_lt(duration_, next)
                        : f_.make_and(f_.make_gt(duration_, f_.make_rational_constant(d)),
                                      f_.make_lt(duration_, next));
      Bounds low = lower;
      Bounds high = upper;
      update_duration_bound(f_, range, low, high);
      if (admits_some_duration(low, high)) {
        make_variant(action, update_duration_expression(f_, low, high), range);
      }
      make_point_variant(action, d + *gap, lower, upper);
      d += *gap;
      split = true;
    }
    return split;
  }

  // The variant for exactly the duration `at`, when the action's bounds
  // admit it and no two of its assignments then write one fluent at once.
  void make_point_variant(const ActionPtr& action, const rational& at, const Bounds& lower,
                          const Bounds& upper) {
    Node* guard = f_.make_equals(duration_, f_.make_rational_constant(at));
    Bounds low = lower;
    Bounds high = upper;
    update_duration_bound(f_, guard, low, high);
    if (low.value != high.value || low.strict || high.strict) return;
    if (assignments_clash(*action, at)) return;
    make_variant(action, update_duration_expression(f_, low, high), guard);
  }

  bool assignments_clash(const ActionImpl& action, const rational& duration) const {
    const NodeMap anchors{{start_, f_.make_integer_constant(integer(0))},
                          {end_, f_.make_rational_constant(duration)}};
    BorrowedMapSubstituter at(env_, anchors, no_nodes_);
    std::set<std::pair<rational, Node*>> written;
    for (Node* e : action.expressions) {
      if (contains_duration_(e)) continue;
      // An effect without a time happens at the start.
      const bool timed = f_.is_temporal_expression(e);
      Node* assignment = timed ? e->child(1) : e;
      if (!f_.is_assign(assignment)) continue;
      const rational time = timed ? fold(e->child(0)->child(0), at) : rational(0);
      if (!written.emplace(time, assignment->child(0)).second) return true;
    }
    for (const auto& effect : action.simulated_effects()) {
      const rational time = fold(effect->timing->child(0), at);
      for (Node* fluent : effect->fluents) {
        if (!written.emplace(time, fluent).second) return true;
      }
    }
    return false;
  }

  void make_variant(const ActionPtr& action, Node* body_guard, Node* stored_guard) {
    FreshParameters fresh(env_, *action);
    // The guard replaces everything that mentions the duration, but for a
    // duration read from the state, which it only narrows.
    std::vector<Node*> body;
    for (Node* e : action->expressions) {
      if (keep_duration_statements_ || !contains_duration_(e)) body.push_back(fresh(e));
    }
    body.push_back(body_guard);
    ActionPtr variant = mf_.make_action(po_.get_action_fresh_name(action), {}, action->is_process(),
                                        fresh.parameters(), body, action->simulated_effects());
    list_whole();
    actions_.push_back(variant);
    split_ = true;
    po_.variants_.add_variant(action, variant, stored_guard);
    if (*costs_) costs_->add(variant, fresh(costs_->cost_of(action)));
  }

  // Lists the source actions counted as kept whole, and lists every
  // entry from now on.
  void list_whole() {
    if (listed_) return;
    listed_ = true;
    actions_.reserve(source_.actions.size());
    auto entry = source_.actions.begin();
    for (std::size_t i = 0; i < whole_; ++i, ++entry) actions_.push_back(entry->second);
  }

  void keep(const ActionPtr& action) {
    // The action being compiled, after only actions kept whole: counted.
    if (!listed_ && whole_ == current_) {
      ++whole_;
    } else {
      list_whole();
      actions_.push_back(action);
    }
    po_.variants_.keep(action);
    if (*costs_) costs_->add(action, costs_->cost_of(action));
  }

  PartialOrderCompiler& po_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // Each kept for the whole problem: memoised by node id.
  PagedMemoWalker<ExpressionSimplifier> simplify_;
  DenseContainsWalker contains_start_;
  DenseContainsWalker contains_end_;
  DenseContainsWalker contains_duration_;
  // The ranges of the values a duration is read from.
  ExpressionTypeChecker types_;
  Node* start_;
  Node* end_;
  Node* duration_;
  // The guard of an action kept whole.
  Node* always_;
  const NodeMap no_nodes_;
  const NodeMap anchors_at_zero_;
  BorrowedMapSubstituter at_zero_;
  const rational zero_{0};
  const FoldedPoint start_at_zero_{rational(0), true};
  mutable std::unordered_map<Node*, FoldedPoint> offsets_at_zero_;
  ActionCostTable* costs_ = nullptr;
  // The entries of the result, once listed (see list_whole()).
  std::vector<ActionPtr> actions_;
  // Most problems keep every action whole, one entry each: the first
  // `whole_` source actions are only counted while nothing else has been
  // met (listed_ false), since listing them took and dropped an owner of
  // each action, missing the cache each time.
  std::size_t whole_ = 0;
  bool listed_ = false;
  // The position of the action being compiled among the source's.
  std::size_t current_ = 0;
  // Some action was split into variants.
  bool split_ = false;
  // The action being split reads its duration from the state: its
  // variants keep that reading.
  bool keep_duration_statements_ = false;
  // classify()'s record, kept for its room.
  TimePoints points_;
  // The flags of every statement classify() has read.
  NodeVerdicts flags_;
  // See static_values().
  mutable std::unordered_map<Node*, Node*> start_values_;
  mutable std::unique_ptr<BorrowedMapSubstituter> static_values_;
};

PartialOrderCompiler::PartialOrderCompiler(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : VariantSplittingTransformer(problem) {}

PartialOrderCompiler::~PartialOrderCompiler() = default;

void PartialOrderCompiler::do_computation() { result_problem = Run(*this).compile(); }

void PartialOrderCompiler::take_pending_names() {
  if (names_seeded_) return;
  take_declared_names();
  names_seeded_ = true;
}

}  // namespace model
}  // namespace ridaz
