#include "compilers/features/empty_conditions_compiler.hpp"

#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "compilers/action_cost_table.hpp"
#include "compilers/features/action_duration_bounds.hpp"
#include "compilers/features/action_variants.hpp"
#include "compilers/features/duration_expression.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/fresh_action_name.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/node_verdicts.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/dense_contains_walker.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/paged_memo_walker.hpp"
#include "plans/duration_bounds.hpp"

namespace ridaz {
namespace model {

namespace {

using ActionPtr = std::shared_ptr<ActionImpl>;
using Bounds = Bound<rational>;

const char* const kFlatOnly = "This phase can be only applied to flattened models!";
const char* const kMultipleCosts = "Multiple MINIMIZE_ACTION_COST metric";
const char* const kDisjunction = "Duration disjunctions not supported!";

[[noreturn]] void refuse_condition_shape() {
  throw InternalError(std::string("Durative conditions must have the form: ") +
                      "[start + c1, start + c2], [start + c1, end - c2] or " +
                      "[end - c1, end - c2] with c1>=0 and c2>=0");
}

// What one action contributes, gathered before its variants are made.
struct ActionParts {
  // Expressions that go into every variant, in body order.
  std::vector<Node*> kept;
  // Every expression but the dropped conditions, for an action kept whole.
  std::vector<Node*> whole;
  // The conjunction of the duration constraints.
  Node* duration = nullptr;
  // Conditions [start + c1, end - c2] by c1 + c2, ascending.
  std::map<rational, std::vector<Node*>> thresholds;
  // Threshold conditions non-empty over the ranges still to come.
  std::vector<Node*> pending;
  // The lower limit of the ranges still to come.
  Node* lower_guard = nullptr;

  // Empty again, with the lists' room kept for the next action.
  void clear() {
    kept.clear();
    whole.clear();
    duration = nullptr;
    thresholds.clear();
    pending.clear();
    lower_guard = nullptr;
  }
};

}  // namespace

// The working state of one do_computation.
class EmptyConditionsCompiler::Run {
 public:
  explicit Run(EmptyConditionsCompiler& compiler)
      : ec_(compiler),
        source_(*compiler.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        simplify_(env_),
        contains_or_(env_, OR),
        contains_duration_(env_, DURATION_ANCHOR),
        duration_(f_.make_duration_anchor()) {}

  std::shared_ptr<ProblemInstanceImpl> compile() {
    require_flat_problem(source_, kFlatOnly);
    // The names an earlier run left pending come before this run's.
    ec_.settle_names();
    ActionCostTable costs(source_.metrics(), kMultipleCosts);
    costs_ = &costs;
    Node* const always = f_.make_boolean_constant(true);
    ec_.variants_.reset(&source_, always);
    if (some_action_changes()) {
      ec_.take_declared_names();
      for (const auto& entry : source_.actions) compile_action(entry.second);
    } else {
      // Each action would get one variant standing for it whole, made and
      // then dropped below: the names those variants would use are taken
      // when first asked for, so that the compiler's names are as if they
      // had been made.
      ec_.names_pending_ = true;
    }

    if (!changed_) {
      // The variants made above all stand for their whole action: the
      // source actions serve as they are.
      actions_.clear();
      // Every source action stands for itself: the table records none.
      ec_.variants_.reset(&source_, always);
      // The problem rebuilt from the source's own tables would be interned
      // as the source's live problem: no copy of a ground problem's tables
      // (nor of its list of actions) is made only to be dropped.
      if (std::shared_ptr<ProblemInstanceImpl> same = mf_.find_problem_instance(source_)) {
        return same;
      }
      actions_.reserve(source_.actions.size());
      for (const auto& entry : source_.actions) actions_.push_back(entry.second);
      if (costs) costs.keep_source_costs();
    }

    return ec_.make_result_problem(std::move(actions_), costs);
  }

 private:
  // `t` is start + c, or the start anchor itself (c = 0) when `bare` is set.
  // start + c in any spelling (0 + start, start + 1 + 2, the one-operand sum
  // the simplifier leaves of start + 0) is start + c with the offsets added.
  bool after_start(Node* t, bool bare, rational& c) const {
    if (f_.is_start_anchor(t)) {
      c = rational(0);
      return bare;
    }
    return anchored(t, true, c);
  }
  // `t` is end - c, or the end anchor itself (c = 0) when `bare` is set;
  // end - c in any spelling, end + 0 too, is end - c with the offsets added,
  // and a point after the end (end + 2) is end - c with c below 0.
  bool before_end(Node* t, bool bare, rational& c) const {
    if (f_.is_end_anchor(t)) {
      c = rational(0);
      return bare;
    }
    return anchored(t, false, c);
  }
  // `t` is the start plus c, or the end less c. A negative c written as
  // such (start + -1) is read, one written as a subtraction from the start
  // (start - 1) is not; every point around the end is read.
  bool anchored(Node* t, bool start, rational& c) const {
    std::optional<AnchoredTime> read = anchored_time(f_, t);
    if (!read || f_.is_start_anchor(read->anchor) != start) return false;
    c = start ? read->offset : -read->offset;
    return c >= rational(0) || !start || f_.is_plus(t);
  }
  // Only half-open intervals move the emptiness threshold; an interval open
  // at both ends is judged as a closed one.
  bool is_open(Node* interval) const {
    return f_.is_left_open_interval(interval) || f_.is_right_open_interval(interval);
  }

  // A condition whose interval does not move with the duration is kept when
  // it holds some point, and dropped otherwise.
  void keep_if_nonempty(Node* condition, bool nonempty, ActionParts& parts) {
    if (!nonempty) {
      changed_ = true;
      return;
    }
    parts.kept.push_back(condition);
    parts.whole.push_back(condition);
  }

  // The condition over an interval whose two ends meet, read as every plan
  // is judged: once, at that instant, before its effects. Open ends leave no
  // interval, but the instant is still read; the search's events for an
  // interval open at a point would place its opening after that point and
  // its closing at it, so the condition becomes a point condition at its
  // first end. A closed interval stays as it is: its two events share the
  // instant, conditions before effects.
  Node* at_its_instant(Node* condition) const {
    return f_.make_temporal_expression(f_.make_point_interval(condition->child(0)->child(0)),
                                       condition->child(1));
  }

  // A condition whose interval does not move with the duration and whose
  // two ends meet, read at that instant.
  void keep_at_its_instant(Node* condition, ActionParts& parts) {
    if (!f_.is_closed_interval(condition->child(0))) {
      condition = at_its_instant(condition);
      changed_ = true;
    }
    parts.kept.push_back(condition);
    parts.whole.push_back(condition);
  }

  void classify_interval_condition(Node* v, ActionParts& parts) {
    Node* interval = v->child(0);
    Node* l = interval->child(0);
    Node* u = interval->child(1);
    const bool open = is_open(interval);
    // [start, end] and (start, end), the conditions over the whole action
    // of most actions, without numbers: threshold 0, as below.
    if (f_.is_start_anchor(l) && f_.is_end_anchor(u)) {
      if (!open) return keep_if_nonempty(v, true, parts);
      parts.thresholds[rational(0)].push_back(v);
      parts.whole.push_back(v);
      return;
    }
    rational c1;
    rational c2;
    if (after_start(l, true, c1)) {
      if (after_start(u, false, c2)) {
        if (c1 == c2) return keep_at_its_instant(v, parts);
        return keep_if_nonempty(v, c2 > c1, parts);
      }
      if (before_end(u, true, c2)) {
        // [start, end], or (start, end) read as closed, holds a point
        // whatever the duration: its threshold 0 would split nothing off,
        // so it is kept like any other condition, and an action with only
        // such conditions keeps its duration as stated, which then need not
        // be a constant (duration := dist(a, b)).
        // So does one that holds a point from a threshold below 0 on, which
        // every duration passes (start + 1, end + 1 from -2 on).
        rational threshold = c1 + c2;
        if (threshold < rational(0) || (!open && threshold == rational(0))) {
          return keep_if_nonempty(v, true, parts);
        }
        parts.thresholds[std::move(threshold)].push_back(v);
        parts.whole.push_back(v);
        return;
      }
    } else if (before_end(l, true, c1) && before_end(u, true, c2)) {
      if (c1 == c2) return keep_at_its_instant(v, parts);
      return keep_if_nonempty(v, c1 > c2, parts);
    }
    refuse_condition_shape();
  }

  // Whether some action is split or loses a condition, read from the
  // actions in order up to the first that is; most problems have none, and
  // then no variant needs to be made at all. A refusal comes from the same
  // action as when its variants are made, since every action before it is
  // one that makes a single whole variant.
  bool some_action_changes() {
    for (const auto& entry : source_.actions) {
      if (!read_as_known(*entry.second)) {
        const ActionParts& parts = classify(*entry.second);
        if (changed_ || !parts.thresholds.empty()) {
          changed_ = false;
          return true;
        }
        remember_kinds(*entry.second);
      }
      // The cost its whole variant would copy.
      if (*costs_) costs_->cost_of(entry.second);
    }
    return false;
  }

  // What a statement of an action left whole comes to, recorded the first
  // time it is met: statements are shared among ground actions, and a
  // statement's part depends on the statement alone.
  enum Kind : unsigned char { UNKNOWN = 0, KEPT = 1, DURATION = 2 };

  // Records the kind of each statement of an action that classify() found
  // unchanged, from the kinds it listed.
  void remember_kinds(const ActionImpl& action) {
    std::size_t i = 0;
    for (Node* e : action.expressions) kinds_.set(e, kinds_listed_[i++]);
  }

  // Whether every statement of the action is known from an unchanged action
  // met before; if so the action is unchanged too, and its duration
  // constraint is made as classify() makes it (the nodes made, and their
  // order, stay the same), without looking each statement up again.
  bool read_as_known(const ActionImpl& action) {
    for (Node* e : action.expressions) {
      if (kinds_.get(e) == UNKNOWN) return false;
    }
    std::vector<Node*>& duration_constraints = duration_constraints_;
    duration_constraints.clear();
    for (Node* e : action.expressions) {
      if (kinds_.get(e) != DURATION) continue;
      Node* v = simplify_(e);
      duration_constraints.push_back(f_.is_assign(v) ? f_.make_equals(v->child(0), v->child(1))
                                                     : v);
    }
    f_.make_and(duration_constraints);
    return true;
  }

  // The parts of the action, in a record the run reuses from action to
  // action (valid until the next call): a ground problem is read whole
  // before any variant is made, and fresh lists per action would cost
  // several allocations each.
  ActionParts& classify(const ActionImpl& action) {
    ActionParts& parts = parts_;
    parts.clear();
    std::vector<Node*>& duration_constraints = duration_constraints_;
    duration_constraints.clear();
    kinds_listed_.clear();
    for (Node* e : action.expressions) {
      Node* v = simplify_(e);
      const bool temporal = f_.is_temporal_expression(v);
      if (temporal && !f_.is_point_interval(v->child(0)) && !f_.is_assign(v->child(1))) {
        classify_interval_condition(v, parts);
        kinds_listed_.push_back(KEPT);
      } else if (temporal || !contains_duration_(v)) {
        parts.kept.push_back(v);
        parts.whole.push_back(v);
        kinds_listed_.push_back(KEPT);
      } else {
        if (contains_or_(v)) throw InternalError(kDisjunction);
        duration_constraints.push_back(f_.is_assign(v) ? f_.make_equals(v->child(0), v->child(1))
                                                       : v);
        parts.whole.push_back(v);
        kinds_listed_.push_back(DURATION);
      }
    }
    parts.duration = f_.make_and(duration_constraints);
    return parts;
  }

  void compile_action(const ActionPtr& action) {
    ec_.variants_.split(action);
    made_ = 0;
    ActionParts& parts = classify(*action);

    for (const auto& threshold : parts.thresholds) {
      // Open here is open at either end: the interval open at both ends,
      // non-empty from s on as a closed one, is read at its instant at s as
      // the half-open ones are.
      std::vector<Node*> closed;
      std::vector<Node*> open;
      for (Node* condition : threshold.second) {
        (f_.is_closed_interval(condition->child(0)) ? closed : open).push_back(condition);
      }
      Node* s = f_.make_rational_constant(threshold.first);
      if (open.empty()) {
        make_range_variant(action, parts, f_.make_lt(duration_, s), {});
        parts.lower_guard = f_.make_ge(duration_, s);
      } else {
        // At exactly s the two ends of each interval meet: the closed
        // conditions hold there as they are, the open ones are read at that
        // instant.
        make_range_variant(action, parts, f_.make_lt(duration_, s), {});
        std::vector<Node*> at_s = closed;
        for (Node* condition : open) at_s.push_back(at_its_instant(condition));
        make_range_variant(action, parts, f_.make_equals(duration_, s), at_s);
        parts.lower_guard = f_.make_gt(duration_, s);
      }
      parts.pending.insert(parts.pending.end(), closed.begin(), closed.end());
      parts.pending.insert(parts.pending.end(), open.begin(), open.end());
    }

    FreshParameters fresh(env_, *action);
    if (parts.thresholds.empty()) {
      // The action keeps its own duration constraints as it states them.
      std::vector<Node*> body;
      for (Node* e : parts.whole) body.push_back(fresh(e));
      add_variant(action, fresh, body, f_.make_boolean_constant(true));
    } else {
      Node* guard = fresh(f_.make_and(parts.duration, parts.lower_guard));
      Bounds lower{rational(0), false};
      Bounds upper{rational(-1), false};
      bound_duration(*action, parts, guard, lower, upper);
      if (upper.value == rational(-1) || admits_some_duration(lower, upper)) {
        add_variant(action, fresh, range_body(parts, {}, fresh, lower, upper), guard);
      }
    }
    if (made_ >= 2) changed_ = true;
  }

  std::vector<Node*> range_body(const ActionParts& parts, const std::vector<Node*>& extra,
                                const FreshParameters& fresh, const Bounds& lower,
                                const Bounds& upper) {
    std::vector<Node*> body;
    for (Node* e : parts.kept) body.push_back(fresh(e));
    for (Node* e : parts.pending) body.push_back(fresh(e));
    for (Node* e : extra) body.push_back(fresh(e));
    body.push_back(update_duration_expression(f_, lower, upper));
    return body;
  }

  // The variant for the durations of `range` above the ranges made so far,
  // with the conditions non-empty there (and `extra`); none when the
  // action's duration constraints leave the range empty.
  void make_range_variant(const ActionPtr& action, const ActionParts& parts, Node* range,
                          const std::vector<Node*>& extra) {
    FreshParameters fresh(env_, *action);
    Node* guard = fresh(parts.lower_guard == nullptr
                            ? f_.make_and(parts.duration, range)
                            : f_.make_and({parts.duration, parts.lower_guard, range}));
    Bounds lower{rational(0), false};
    Bounds upper{rational(-1), false};
    bound_duration(*action, parts, guard, lower, upper);
    if (!admits_some_duration(lower, upper)) return;
    add_variant(action, fresh, range_body(parts, extra, fresh, lower, upper), guard);
    changed_ = true;
  }

  // Splitting by duration needs the duration bounded by numbers; the
  // refusal of one read from the state names the condition that asks for
  // the split.
  void bound_duration(const ActionImpl& action, const ActionParts& parts, Node* guard,
                      Bounds& lower, Bounds& upper) const {
    std::ostringstream purpose;
    purpose << "to be split by its condition "
            << print_expression{parts.thresholds.begin()->second.front()}
            << ", which holds only from some durations on";
    bound_action_duration(f_, action, guard, purpose.str(), lower, upper);
  }

  void add_variant(const ActionPtr& action, const FreshParameters& fresh,
                   const std::vector<Node*>& body, Node* guard) {
    ActionPtr variant = mf_.make_action(ec_.get_action_fresh_name(action), {}, action->is_process(),
                                        fresh.parameters(), body, action->simulated_effects());
    actions_.push_back(variant);
    ec_.variants_.add_variant(action, variant, guard);
    ++made_;
    if (*costs_) costs_->add(variant, fresh(costs_->cost_of(action)));
  }

  EmptyConditionsCompiler& ec_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  // Each kept for the whole problem: memoised by node id.
  PagedMemoWalker<ExpressionSimplifier> simplify_;
  DenseContainsWalker contains_or_;
  DenseContainsWalker contains_duration_;
  Node* duration_;
  ActionCostTable* costs_ = nullptr;
  std::vector<ActionPtr> actions_;
  bool changed_ = false;
  // Variants made for the action being compiled.
  std::size_t made_ = 0;
  // classify()'s record and list, kept for their room.
  ActionParts parts_;
  std::vector<Node*> duration_constraints_;
  // The kind of each statement of the action classify() read last, in order.
  std::vector<unsigned char> kinds_listed_;
  // The kinds of the statements of the unchanged actions met so far.
  NodeVerdicts kinds_;
};

EmptyConditionsCompiler::EmptyConditionsCompiler(
    const std::shared_ptr<ProblemInstanceImpl>& problem)
    : VariantSplittingTransformer(problem) {}

EmptyConditionsCompiler::~EmptyConditionsCompiler() = default;

void EmptyConditionsCompiler::do_computation() { result_problem = Run(*this).compile(); }

int EmptyConditionsCompiler::counter() {
  settle_names();
  return counter_;
}

const std::unordered_set<std::string>& EmptyConditionsCompiler::used_names() {
  settle_names();
  return used_names_;
}

void EmptyConditionsCompiler::take_declared_names() {
  VariantSplittingTransformer::take_declared_names();
  // Every action takes a name, whether or not its variant is kept: one
  // rehash here, not a dozen on a ground problem.
  used_names_.reserve(used_names_.size() + source_problem->actions.size());
}

void EmptyConditionsCompiler::settle_names() {
  if (!names_pending_) return;
  names_pending_ = false;
  take_declared_names();
  for (const auto& entry : source_problem->actions) {
    fresh_action_name(entry.second->name(), counter_, used_names_);
  }
}

}  // namespace model
}  // namespace ridaz
