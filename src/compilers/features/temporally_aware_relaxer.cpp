#include "compilers/features/temporally_aware_relaxer.hpp"

#include <utility>

#include "compilers/features/action_duration_bounds.hpp"
#include "compilers/flat_problem_check.hpp"
#include "compilers/fresh_action_name.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/mapped_values.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/to_nnf.hpp"
#include "plans/duration_bounds.hpp"
#include "plans/plan_epsilon.hpp"

namespace ridaz {
namespace model {

namespace {

using ActionPtr = std::shared_ptr<ActionImpl>;
using Bounds = Bound<rational>;

const char* const kFlatOnly = "This phase can be only applied to flattened models!";

// Expressions grouped by their interval, in ascending order of the
// interval's text: the temporal planner lays out the events of one time in
// that order, and an open action's phase is read off the number of its
// events still to happen, so both must count and order them alike.
// Distinct nodes that print alike denote one time and share a group.
class IntervalGroups {
 public:
  struct Group {
    const std::string* text;
    Node* interval;
    std::vector<Node*> expressions;
  };

  void add(const std::string& text, Node* interval, Node* expression) {
    auto at = groups_.begin();
    for (; at != groups_.end(); ++at) {
      const int order = at->text == &text ? 0 : at->text->compare(text);
      if (order == 0) {
        at->expressions.push_back(expression);
        return;
      }
      if (order > 0) break;
    }
    groups_.insert(at, Group{&text, interval, {expression}});
  }
  const std::vector<Group>& groups() const { return groups_; }
  std::vector<Group>& groups() { return groups_; }

 private:
  std::vector<Group> groups_;
};

// The happenings of an action at one time.
struct TimePoint {
  std::vector<Node*> conditions;
  std::vector<Node*> effects;
};

// The happenings of an action by time, in increasing time. An action has a
// few distinct times, each met again and again: a time is looked up by
// equality, which for exact rationals costs far less than ordering, and
// ordered only when new.
class TimeLine {
 public:
  using Entry = std::pair<rational, TimePoint>;

  // The happenings at `time`, added in order when new; valid until the
  // next new time.
  TimePoint& operator[](const rational& time) {
    for (Entry& entry : points_) {
      if (entry.first == time) return entry.second;
    }
    auto at = points_.begin();
    while (at != points_.end() && at->first < time) ++at;
    return points_.insert(at, Entry(time, TimePoint()))->second;
  }
  std::vector<Entry>::const_iterator begin() const { return points_.begin(); }
  std::vector<Entry>::const_iterator end() const { return points_.end(); }

 private:
  std::vector<Entry> points_;
};

}  // namespace

// The working state of one do_computation.
class TemporallyAwareRelaxer::Run {
 public:
  explicit Run(TemporallyAwareRelaxer& relaxer)
      : relaxer_(relaxer),
        source_(*relaxer.source_problem),
        env_(source_.env),
        f_(env_.expression_factory),
        mf_(*env_.model_factory),
        start_point_(f_.make_point_interval(f_.make_start_anchor())) {}

  std::shared_ptr<ProblemInstanceImpl> relax() {
    require_flat_problem(source_, kFlatOnly);
    // Phase fluents and actions avoid every name the source declares: its
    // fluents, constants and types stay in the relaxed problem.
    const std::unordered_set<std::string> declared = problem_names(source_);
    relaxer_.used_names_.insert(declared.begin(), declared.end());
    epsilon_ = plan_epsilon(env_.configuration);
    ToNNF nnf(env_);
    ExpressionSimplifier simplify(env_);
    CheckContainsWalker contains_duration(env_, DURATION_ANCHOR);
    nnf_ = &nnf;
    simplify_ = &simplify;
    contains_duration_ = &contains_duration;

    fluents_ = mapped_values(source_.fluents);
    const std::vector<std::shared_ptr<ConstantImpl>> constants = mapped_values(source_.constants);
    const std::vector<std::shared_ptr<InstanceImpl>> instances =
        mapped_values(source_.all_instances());
    const std::vector<std::shared_ptr<UserTypeImpl>> user_types = mapped_values(source_.user_types);

    for (const auto& entry : source_.actions) relax_action(entry.second);

    std::vector<Node*> expressions;
    unsigned long timed = 0;
    for (Node* e : source_.expressions) {
      if (is_timed_effect(e)) {
        const std::string& name =
            fresh_name("_action_til_" + std::to_string(timed++), relaxer_.used_names_);
        actions_.push_back(mf_.make_action(name, {}, false, {}, {at_end(e->child(1))}, {}));
      } else {
        expressions.push_back(e);
      }
    }
    std::vector<std::pair<Node*, Node*>> orderings(source_.labels_orderings().begin(),
                                                   source_.labels_orderings().end());
    return mf_.make_problem_instance(actions_, fluents_, constants, instances, user_types,
                                     expressions, orderings, {}, source_.interference_rule());
  }

 private:
  Node* at_start(Node* e) {
    return f_.make_temporal_expression(f_.make_point_interval(f_.make_start_anchor()), e);
  }
  Node* at_end(Node* e) {
    return f_.make_temporal_expression(f_.make_point_interval(f_.make_end_anchor()), e);
  }

  // An assignment of the problem at a time point after the start.
  bool is_timed_effect(Node* e) const {
    if (!f_.is_temporal_expression(e) || !f_.is_assign(e->child(1)) ||
        !f_.is_point_interval(e->child(0))) {
      return false;
    }
    Node* time = e->child(0)->child(0);
    return !is_initial_value_time(f_, time);
  }

  void relax_action(const ActionPtr& action) {
    std::vector<Node*> duration_constraints;
    IntervalGroups effects;
    IntervalGroups conditions;
    for (Node* e : action->expressions) {
      if (!f_.is_temporal_expression(e)) {
        if ((*contains_duration_)(e)) {
          duration_constraints.push_back(e);
        } else {
          // An effect without a time happens at the action's start, and a
          // condition without one is read there.
          (f_.is_assign(e) ? effects : conditions).add(text(start_point_), start_point_, e);
        }
        continue;
      }
      Node* interval = e->child(0);
      Node* body = e->child(1);
      const bool assignment = f_.is_assign(body);
      // An assignment over a whole interval has no single time to happen at.
      if (assignment && !f_.is_point_interval(interval)) continue;
      if ((*contains_duration_)(body)) {
        duration_constraints.push_back(body);
      } else {
        (assignment ? effects : conditions).add(text(interval), interval, body);
      }
    }

    if (!duration_constraints.empty()) {
      relaxer_.duration_statements_.emplace(action, duration_constraints);
    }

    // Most points of ground actions lie at their start or end itself: an
    // offset of 0 needs no arithmetic (an exact rational compares and
    // subtracts at the cost of a division).
    rational max_start;
    rational max_end;
    // A point after the end (end + 2) lies as far from the start-anchored
    // points as the duration puts it, as a point before the end does.
    bool after_end = false;
    auto note = [&](Node* time) {
      const std::pair<bool, rational> at = timing(f_, time);
      if (at.second == zero_) return;  // the latest points start at 0
      if (!at.first && at.second < zero_) after_end = true;
      rational& latest = at.first ? max_start : max_end;
      if (at.second > latest) latest = at.second;
    };
    for (const auto& group : effects.groups()) note(group.interval->child(0));
    // A simulated effect may be timed by a bare point.
    auto simulated_at = [&](const SimulatedEffectImpl& effect) {
      Node* at = effect.timing;
      if (at == nullptr) throw InternalError("Found a simulated effect without timing");
      return f_.is_point_interval(at) ? at : f_.make_point_interval(at);
    };
    for (const auto& effect : action->simulated_effects()) {
      note(simulated_at(*effect)->child(0));
    }
    for (const auto& group : conditions.groups()) {
      note(group.interval->child(0));
      if (!f_.is_point_interval(group.interval)) note(group.interval->child(1));
    }

    // A duration that puts the start- and end-anchored points in a plausible
    // order; only when both kinds occur does the actual range matter.
    rational d(1);
    // Both latest points are at least 0: "not 0" is "after 0", and cheaper.
    const bool after_start = max_start != zero_;
    const bool before_end = max_end != zero_;
    // A duration read from the state is laid out by the numbers written
    // beside it (a variant's guard), as the search lays it out.
    Bounds lower{rational(0), false};
    Bounds upper{rational(-1), false};
    if (after_start || before_end) written_duration_bounds(f_, duration_constraints, lower, upper);
    const bool bounded = upper.value != rational(-1);
    if (after_start && (before_end || after_end)) {
      d = bounded ? (lower.value + upper.value) / rational(2) : lower.value + rational(1);
    } else if ((after_start || before_end) && !lower.strict && !upper.strict &&
               lower.value == upper.value) {
      // A point beyond the other anchor is relaxed where it lies.
      d = lower.value;
    } else if ((after_start || before_end) && bounded) {
      // Within its range of durations the action's points keep one order,
      // as the search lays them out.
      d = (lower.value + upper.value) / rational(2);
    } else if (after_start) {
      d = max_start + rational(1);
    } else if (before_end) {
      d = max_end + rational(1);
    }
    auto time_of = [&](const std::pair<bool, rational>& at) {
      if (at.first) return at.second;
      return at.second == zero_ ? d : d - at.second;
    };

    // A step of 0 has its end at its start: its end's conditions are read
    // with the start's, and all its effects happen at that one time.
    if (!after_start && !before_end && !after_end) {
      rational fixed;
      if (fixed_action_duration(f_, duration_constraints, fixed) && fixed == zero_) d = fixed;
    }

    // The last simulated effect at a time with assignments rides on their
    // group; the others happen on their own, after the groups.
    std::unordered_map<const std::string*, const std::shared_ptr<SimulatedEffectImpl>*> riding;
    for (const auto& effect : action->simulated_effects()) {
      const std::string& at = text(simulated_at(*effect));
      for (const auto& group : effects.groups()) {
        if (*group.text == at) riding[group.text] = &effect;
      }
    }
    auto unchanged = [&](const SimulatedEffectImpl& effect, std::vector<Node*>& out) {
      for (Node* fluent : effect.fluents) out.push_back(f_.make_assign(fluent, fluent));
    };

    // The conditions the planner checks as the action opens, which are
    // the first phase's: those at the start point, and those of an
    // interval closed at the start.
    std::vector<Node*> opening_conditions;
    TimeLine points;
    for (const auto& group : effects.groups()) {
      std::vector<Node*> parts = group.expressions;
      auto rider = riding.find(group.text);
      if (rider != riding.end()) unchanged(**rider->second, parts);
      points[time_of(timing(f_, group.interval->child(0)))].effects.push_back(
          f_.make_temporal_expression(group.interval, f_.make_and(parts)));
    }
    for (const auto& effect : action->simulated_effects()) {
      bool rides = false;
      for (const auto& entry : riding) rides = rides || entry.second == &effect;
      if (rides) continue;
      std::vector<Node*> parts;
      unchanged(*effect, parts);
      Node* at = simulated_at(*effect);
      points[time_of(timing(f_, at->child(0)))].effects.push_back(
          f_.make_temporal_expression(at, f_.make_and(parts)));
    }
    for (const auto& group : conditions.groups()) {
      Node* interval = group.interval;
      Node* condition = f_.make_temporal_expression(interval, f_.make_and(group.expressions));
      std::pair<bool, rational> opening = timing(f_, interval->child(0));
      const bool at_start = opening.first && opening.second == zero_;
      if (f_.is_point_interval(interval)) {
        if (at_start) {
          opening_conditions.push_back(condition);
        } else {
          points[time_of(opening)].conditions.push_back(condition);
        }
        continue;
      }
      const bool open = f_.is_open_interval(interval) || f_.is_left_open_interval(interval);
      const rational closing = time_of(timing(f_, interval->child(1)));
      if (at_start && !open) {
        opening_conditions.push_back(condition);
      } else {
        // An interval open at its start is first checked just after it,
        // unless its ends meet: it then holds no stretch.
        if (open && time_of(opening) < closing) {
          opening.second += opening.first ? epsilon_ : -epsilon_;
        }
        points[time_of(opening)].conditions.push_back(condition);
      }
      points[closing].conditions.push_back(condition);
    }

    // The first phase opens the action; then one phase per condition and
    // per effect, in the order the planner's events come.
    unsigned long phases = 1;
    for (const auto& point : points) {
      phases += point.second.conditions.size() + point.second.effects.size();
    }

    std::vector<Node*> phase_fluent(phases + 1, nullptr);
    auto& fluent_table = relaxer_.new_fluent_[action];
    for (unsigned long k = 1; k <= phases; ++k) {
      // Lasting: every FTP call relaxes its problem again, and the same
      // fluents keep the nodes of the phase actions from being made anew.
      auto fluent = mf_.make_lasting_fluent(
          fresh_name("_f_" + std::to_string(k) + "_" + action->name(), relaxer_.used_names_),
          mf_.make_boolean_type(), {}, {});
      phase_fluent[k] = f_.make_fluent_reference(fluent, {});
      fluent_table[k] = phase_fluent[k];
      fluents_.push_back(fluent);
    }

    // Every phase action hands the turn on with one of two assignments per
    // phase fluent: each is made once per action, when first needed (which
    // keeps the nodes' creation order), not once per phase action.
    std::vector<Node*> handover(2 * (phases + 1), nullptr);
    auto hand_over = [&](unsigned long k, bool value) {
      Node*& made = handover[2 * k + (value ? 1 : 0)];
      if (made == nullptr) {
        made = at_end(f_.make_assign(phase_fluent[k], f_.make_boolean_constant(value)));
      }
      return made;
    };

    auto& phase_actions = relaxer_.new_action_[action];
    unsigned long j = 1;
    auto add_phase = [&](const std::vector<Node*>& content) {
      std::vector<Node*> body;
      body.reserve(phases + content.size());
      for (unsigned long i = 1; i <= phases; ++i) {
        body.push_back(hand_over((i % phases) + 1, i == j));
      }
      body.insert(body.end(), content.begin(), content.end());
      ActionPtr phase = mf_.make_action(relaxer_.get_action_fresh_name(action), {},
                                        action->is_process(), {}, body, {});
      actions_.push_back(phase);
      phase_actions.push_back(phase);
      ++j;
    };
    auto requirement = [&](std::vector<Node*> operands) {
      return at_start((*simplify_)((*nnf_)(f_.make_and(operands))));
    };

    if (opening_conditions.empty()) {
      add_phase({at_start(phase_fluent[j])});
    } else {
      std::vector<Node*> operands{phase_fluent[j]};
      for (Node* c : opening_conditions) operands.push_back(c->child(1));
      add_phase({requirement(operands)});
    }
    for (const auto& point : points) {
      const TimePoint& happenings = point.second;
      for (Node* c : happenings.conditions) {
        add_phase({requirement({phase_fluent[j], c->child(1)})});
      }
      for (Node* effect : happenings.effects) {
        std::vector<Node*> content{at_start(phase_fluent[j])};
        Node* body = effect->child(1);
        if (f_.is_and(body)) {
          for (Node* g : body->children()) content.push_back(at_end(g));
        } else {
          content.push_back(at_end(body));
        }
        add_phase(content);
      }
    }
  }

  // The text of an interval, printed once per node.
  const std::string& text(Node* interval) {
    auto found = texts_.find(interval);
    if (found == texts_.end()) found = texts_.emplace(interval, expression_text(interval)).first;
    return found->second;
  }

  TemporallyAwareRelaxer& relaxer_;
  const ProblemInstanceImpl& source_;
  Environment& env_;
  ExpressionFactory& f_;
  ModelFactory& mf_;
  rational epsilon_;
  const rational zero_{0};
  Node* const start_point_;
  ToNNF* nnf_ = nullptr;
  ExpressionSimplifier* simplify_ = nullptr;
  CheckContainsWalker* contains_duration_ = nullptr;
  std::vector<std::shared_ptr<FluentImpl>> fluents_;
  std::vector<ActionPtr> actions_;
  std::unordered_map<Node*, std::string> texts_;
};

TemporallyAwareRelaxer::TemporallyAwareRelaxer(const std::shared_ptr<ProblemInstanceImpl>& problem)
    : BasicTransformer(problem) {}

TemporallyAwareRelaxer::~TemporallyAwareRelaxer() = default;

void TemporallyAwareRelaxer::do_computation() { result_problem = Run(*this).relax(); }

const std::string& TemporallyAwareRelaxer::get_action_fresh_name(const ActionPtr& action) {
  return fresh_action_name(action->name(), counter_, used_names_);
}

std::shared_ptr<Plan> TemporallyAwareRelaxer::map_back(std::shared_ptr<Plan>) const {
  throw InternalError("Map back not implemented!");
}

BasicTransformer::Step TemporallyAwareRelaxer::map_back(std::shared_ptr<InstanceImpl>,
                                                        std::shared_ptr<ActionImpl>,
                                                        std::vector<Node*>) const {
  throw InternalError("Map back not implemented!");
}

std::vector<BasicTransformer::CandidateStep> TemporallyAwareRelaxer::map_forward(
    std::shared_ptr<InstanceImpl>, std::shared_ptr<ActionImpl>, std::vector<Node*>) const {
  throw InternalError("Map forward not implemented!");
}

std::shared_ptr<TimeTriggeredPlan> TemporallyAwareRelaxer::map_forward(
    std::shared_ptr<TimeTriggeredPlan>) const {
  raise_not_supported();
}

unsigned long phase_of_open_action(unsigned long phases, unsigned long pending) {
  if (pending >= phases) return 1;
  const unsigned long k = phases - pending + 1;
  return k > phases ? phases : k;
}

}  // namespace model
}  // namespace ridaz
