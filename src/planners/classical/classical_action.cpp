#include "planners/classical/classical_action.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "compilers/features/action_duration_bounds.hpp"
#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/to_dnf.hpp"
#include "model/walkers/to_nnf.hpp"
#include "planners/classical/step_time.hpp"
#include "planners/classical/unsupported_features.hpp"

namespace ridaz {

namespace model {

unsigned long domain_size(std::map<std::string, std::shared_ptr<InstanceImpl>> const& instances,
                          std::shared_ptr<TypeBase> const& type) {
  switch (type->kind()) {
    case TypeBase::BOOLEAN:
      return 2;
    case TypeBase::INTEGER: {
      auto const& range = static_cast<IntegerTypeBase const&>(*type);
      integer const& lower = range.lower_bound();
      integer const width = range.upper_bound() - lower + integer(1);
      // A reversed range holds no value.
      return width <= integer(0) ? 0 : static_cast<unsigned long>(width);
    }
    case TypeBase::RATIONAL:
      return 1;
    case TypeBase::USER_DEFINED: {
      unsigned long count = 0;
      for (auto const& entry : instances) {
        if (static_cast<TypeBase const*>(entry.second->type().get()) == type.get()) ++count;
      }
      return count;
    }
    default:
      throw InternalError("Found an undefined finite-domain type");
  }
}

}  // namespace model

namespace {

[[noreturn]] void refuse(std::string const& head, model::ActionImpl const& action) {
  InternalError error(head);
  error << action.name();
  throw error;
}

bool is_value(model::ExpressionFactory& f, Node* n) {
  return f.is_constant(n) || f.is_instance_reference(n);
}

// Where a step reads a condition: in the states that hold from `lower` to
// `upper`, each excluded or not. A condition without a time, a window in
// which it must hold once, and a bound that cannot be placed (a label's
// start) are read where the step starts. A condition at a time of the plan
// (a bare number) is not the step's to read at all: only the replay of a
// plan can judge it.
struct Reading {
  Node* condition;
  StepTime lower;
  bool lower_open;
  StepTime upper;
  bool read;
  // The bounds of a window open at its start: where they fall at one
  // instant (in a step of 0) it holds no instant, and is never met.
  std::optional<std::pair<StepTime, StepTime>> open_window = std::nullopt;
};

StepTime const kStart{StepTime::START, std::nullopt};

StepTime placed_or_start(StepTime time) { return time.placed() ? time : kStart; }

Reading reading_of(Environment& env, Node* statement, Node* condition) {
  model::ExpressionFactory& f = env.expression_factory;
  if (!f.is_temporal_expression(statement)) return {condition, kStart, false, kStart, true};
  Node* interval = statement->child(0);
  if (f.is_contains(interval)) {
    Reading reading{condition, kStart, false, kStart, true};
    Node* window = interval->child(0);
    bool const sized = interval->num_children > 1 && interval->child(1) != nullptr;
    if (!sized && !f.is_point_interval(window) &&
        (f.is_open_interval(window) || f.is_left_open_interval(window))) {
      StepTime const from = step_time(env, window->child(0));
      StepTime const to = step_time(env, window->child(1));
      if (from.placed() && to.placed()) reading.open_window = std::make_pair(from, to);
    }
    return reading;
  }
  StepTime const lower = step_time(env, interval->child(0));
  StepTime const upper =
      f.is_point_interval(interval) ? lower : step_time(env, interval->child(1));
  bool const lower_open = f.is_open_interval(interval) || f.is_left_open_interval(interval);
  bool const read = lower.anchor != StepTime::PLAN && upper.anchor != StepTime::PLAN;
  return {condition, placed_or_start(lower), lower_open, placed_or_start(upper), read};
}

// An effect of the step at its time; one that cannot be placed, or at a
// time of the plan, is taken at the start (the replay of a plan judges
// where it truly falls).
struct TimedEffect {
  Node* target;
  std::shared_ptr<Effect> effect;
  Node* statement;
  StepTime time;
};

}  // namespace

ClassicalAction::Reader::Reader() = default;

ClassicalAction::Reader::~Reader() = default;

bool ClassicalAction::Reader::has_duration(Environment& env, Node* statement) {
  if (!duration_test_) {
    duration_test_ = std::make_unique<model::CheckContainsWalker>(env, model::DURATION_ANCHOR);
  }
  return (*duration_test_)(statement);
}

ClassicalAction::ClassicalAction(std::shared_ptr<model::ProblemInstanceImpl> problem,
                                 std::shared_ptr<model::ActionImpl> action)
    : ClassicalAction(std::move(problem), std::move(action), *std::make_unique<Reader>()) {}

ClassicalAction::ClassicalAction(std::shared_ptr<model::ProblemInstanceImpl> problem,
                                 std::shared_ptr<model::ActionImpl> action, Reader& reader,
                                 Steps const* steps) {
  auto body = std::make_shared<Body>();
  body->problem = std::move(problem);
  body->action = std::move(action);
  model::ActionImpl const& act = *body->action;
  if (act.has_parameters()) {
    throw InternalError("The ftp-based planner assumes a grounded model");
  }
  Environment& env = act.env;
  model::ExpressionFactory& f = env.expression_factory;
  // Only simulated effects are checked against the assigned fluents.
  bool const simulated = !act.simulated_effects().empty();
  std::unordered_set<model::FluentImpl const*> assigned;
  std::vector<TimedEffect> timed;
  std::vector<Reading> read;
  std::vector<Node*> durations;

  for (Node* e : act.expressions) {
    // A statement already recorded was found free of the duration when it
    // was first read: the handovers of a relaxation's phase actions are most
    // statements, and skip the test.
    auto known = reader.effects_.find(e);
    if (known == reader.effects_.end()) {
      if (reader.has_duration(env, e)) {
        if (f.is_temporal_expression(e)) {
          InternalError error("Duration anchor cannot be used in temporal expression: ");
          error << print_expression{e};
          throw error;
        }
        durations.push_back(e);
        continue;  // a duration constraint: the plan extraction reads it
      }
      // An assignment without a time happens at the start.
      TimedAssignment const found = find_timed_assignment(f, e);
      if (found.assignment != nullptr) {
        // The assigned application is itself the interned key of the table.
        Node* target = found.assignment->child(0);
        auto effect = std::make_shared<Effect>(
            Effect{found.time, f.get_fluent_from_reference(target), found.assignment->child(1),
                   nullptr, target->children().to_vector(), std::string()});
        known = reader.effects_.emplace(e, std::make_pair(target, std::move(effect))).first;
      }
    }
    if (known != reader.effects_.end()) {
      Effect const& effect = *known->second.second;
      if (simulated) assigned.insert(effect.fluent.get());
      timed.push_back({known->second.first, known->second.second, e,
                       placed_or_start(step_time(env, effect.time))});
      continue;
    }
    Node* condition;
    if (f.is_temporal_expression(e)) {
      condition = e->child(1);
    } else if (f.is_assign(e) || (e->num_children != 0 && f.is_duration_anchor(e->child(0)))) {
      continue;
    } else {
      condition = e;
    }
    // Read as a condition, an increment would be a non-boolean test that no
    // state satisfies; the instantaneous view cannot model it, so say so.
    if (f.is_increase(condition) || f.is_decrease(condition)) refuse_increment(act, e);
    Reading const reading = reading_of(env, e, condition);
    if (reading.read) read.push_back(reading);
  }

  // The step's states in time order: the one it starts in, then the one
  // each time of its effects leaves, each given as the values of the
  // start state that the effects so far put in place of their targets. A
  // condition is read in every state that holds over its time, so an
  // effect at the start or in the middle that undoes a later condition
  // keeps the step from applying, and one that gives it lets the step
  // apply. The times are told apart by their anchors alone unless one is
  // set off from its anchor: then the duration, when constant, places them.
  // In a step of 0 the start and the end are one time.
  rational duration;
  rational const* known_duration = nullptr;
  bool offsets = false;
  bool windows = false;
  for (TimedEffect const& e : timed) offsets = offsets || !e.time.is_anchor();
  for (Reading const& r : read) {
    offsets = offsets || !r.lower.is_anchor() || !r.upper.is_anchor();
    windows = windows || r.open_window;
  }
  if (steps != nullptr && steps->of_zero) {
    known_duration = &duration;
  } else if (offsets && constant_duration(env, act, duration)) {
    known_duration = &duration;
  } else if ((!timed.empty() || windows) && model::fixed_action_duration(f, durations, duration) &&
             duration == rational()) {
    known_duration = &duration;
  }
  auto before = [&](StepTime const& a, StepTime const& b) {
    return compare_step_times(a, b, known_duration) < 0;
  };
  for (Reading& r : read) {
    if (r.open_window && !before(r.open_window->first, r.open_window->second)) {
      r.condition = f.make_boolean_constant(false);
    }
  }

  // Each reference keeps the place of its first assignment in the body.
  bool rewritten = false;
  for (TimedEffect const& e : timed) {
    rewritten = !body->effects.emplace(e.target, e.effect).second || rewritten;
  }
  if (timed.size() > 1) {
    std::stable_sort(timed.begin(), timed.end(), [&](TimedEffect const& a, TimedEffect const& b) {
      return before(a.time, b.time);
    });
  }
  std::vector<StepTime> times;
  for (TimedEffect const& e : timed) {
    if (times.empty() || before(times.back(), e.time)) times.push_back(e.time);
  }

  // The states each condition is read in, from `first` to `last` (with no
  // effect, only the one the step starts in).
  struct Span {
    std::size_t first;
    std::size_t last;
  };
  std::vector<Span> spans;
  spans.reserve(read.size());
  // The states to know: those conditions read, and those later effects
  // take their values from.
  std::size_t known_states = times.empty() ? 0 : times.size() - 1;
  for (Reading const& r : read) {
    // An interval that is one instant (`(start, end]` of a step of 0) is
    // read as a point, before that instant's effects, open or not.
    bool const point = !before(r.lower, r.upper);
    Span span{0, 0};
    for (StepTime const& t : times) {
      if ((!point && r.lower_open) ? !before(r.lower, t) : before(t, r.lower)) ++span.first;
      if (before(t, r.upper)) ++span.last;
    }
    if (span.last < span.first) span.last = span.first;
    if (span.last > known_states) known_states = span.last;
    spans.push_back(span);
  }

  using Values = model::ExpressionSubstituter::Map;
  std::unique_ptr<model::ExpressionSimplifier> simplifier;
  auto simplify = [&](Node* n) {
    if (!simplifier) simplifier = std::make_unique<model::ExpressionSimplifier>(env);
    return (*simplifier)(n);
  };
  std::vector<Values> states(1);
  // The effects of the current time, by their place in `timed`.
  std::vector<std::size_t> at_this_time;
  std::size_t time = 0;
  for (std::size_t i = 0; i < timed.size(); ++i) {
    TimedEffect const& e = timed[i];
    if (i == 0 || before(timed[i - 1].time, e.time)) {
      ++time;
      at_this_time.clear();
      if (time <= known_states) states.push_back(states.back());
    }
    // One time point written twice contradicts itself whatever the
    // duration; two that meet only at this one are never a step.
    for (std::size_t k : at_this_time) {
      if (timed[k].target == e.target && timed[k].time.anchor == e.time.anchor &&
          timed[k].time.offset == e.time.offset) {
        refuse("Found two contradicting effects of the same action at the same time: in action ",
               act);
      }
    }
    at_this_time.push_back(i);
    Values const& previous = states[time - 1];
    Node* value = e.effect->value;
    // Values come from the state the effect's time finds.
    if (!previous.empty() && !is_value(f, value)) {
      value = simplify(model::ExpressionSubstituter(env, previous, {}, false)(value));
    }
    if (time <= known_states) states[time][e.target] = value;
    // The last assignment of a reference stays, with the value it gives.
    if (!rewritten && value == e.effect->value) continue;
    std::shared_ptr<Effect>& kept = body->effects.find(e.target)->second;
    if (value == e.effect->value) {
      kept = e.effect;
    } else {
      kept = std::make_shared<Effect>(*e.effect);
      kept->value = value;
    }
  }

  std::vector<std::unique_ptr<model::ExpressionSubstituter>> in_state(states.size());
  std::vector<Node*> added;
  for (std::size_t i = 0; i < read.size(); ++i) {
    added.clear();
    for (std::size_t k = spans[i].first; k <= spans[i].last; ++k) {
      Node* condition = read[i].condition;
      if (!states[k].empty()) {
        if (!in_state[k]) {
          in_state[k] = std::make_unique<model::ExpressionSubstituter>(env, states[k],
                                                                       Values{}, false);
        }
        Node* changed = (*in_state[k])(condition);
        if (changed != condition) condition = simplify(changed);
      }
      if (std::find(added.begin(), added.end(), condition) != added.end()) continue;
      added.push_back(condition);
      add_condition(*body, condition);
    }
  }

  if (steps != nullptr && steps->test != nullptr) add_condition(*body, steps->test);

  for (auto const& simulated : act.simulated_effects()) {
    for (Node* reference : simulated->fluents) {
      if (assigned.count(f.get_fluent_from_reference(reference).get()) != 0) {
        refuse(
            "Actions with multiple normal and simulated effects on the same fluent are not "
            "supported in the zovezud algorithm: in action ",
            act);
      }
    }
  }

  std::vector<Node*> const& conditions = body->conditions;
  if (conditions.empty()) {
    body->condition = f.make_boolean_constant(true);
  } else {
    body->condition = conditions.size() == 1 ? conditions.front() : f.make_and(conditions);
    model::ToDNF to_dnf(env);
    body->dnf = to_dnf(model::ToNNF(env)(body->condition));
  }
  body_ = std::move(body);
}

void ClassicalAction::add_condition(Body& body, Node* condition) {
  model::ExpressionFactory& f = body.action->env.expression_factory;
  body.conditions.push_back(condition);
  // Breadth first, so the literals directly under the root come before
  // those of nested connectives. The queue is a list read from its front
  // (a deque would allocate a whole block for the one condition most
  // statements are).
  std::vector<Node*> queue{condition};
  for (std::size_t front = 0; front < queue.size(); ++front) {
    Node* n = queue[front];
    if (!f.is_and(n) && !f.is_or(n)) {
      body.predicate_conditions.push_back(n);
      continue;
    }
    for (Node* child : n->children()) {
      if (f.is_and(child) || f.is_or(child)) {
        queue.push_back(child);
      } else {
        body.predicate_conditions.push_back(child);
      }
    }
  }
}

std::vector<std::shared_ptr<model::SimulatedEffectImpl>> const& ClassicalAction::simulated_effects()
    const {
  return body_->action->simulated_effects();
}

std::unordered_set<Node*> const& ClassicalAction::predicates_added(bool numeric_values) {
  if (!added_predicates_.empty()) return added_predicates_;
  model::ActionImpl const& action = *body_->action;
  Environment& env = action.env;
  model::ExpressionFactory& f = env.expression_factory;
  auto const& instances = body_->problem->all_instances();
  EffectTable const& effects = body_->effects;

  // (reference, value); a simulated effect may write any value, which the
  // reference standing for its own value expresses.
  std::vector<std::pair<Node*, Node*>> writes;
  writes.reserve(effects.size());
  for (auto const& entry : effects) writes.emplace_back(entry.first, entry.second->value);
  for (auto const& simulated : action.simulated_effects()) {
    for (Node* reference : simulated->fluents) writes.emplace_back(reference, reference);
  }

  std::vector<Node*> arguments;
  std::vector<unsigned long> sizes;
  std::vector<std::shared_ptr<model::TypeBase>> types;
  for (auto const& write : writes) {
    Node* reference = write.first;
    Node* value = write.second;
    std::shared_ptr<model::FluentImpl> fluent = f.get_fluent_from_reference(reference);
    std::shared_ptr<model::TypeBase> fluent_type = fluent->type();
    bool const boolean = fluent_type->is_boolean();

    std::size_t const arity = reference->num_children;
    sizes.assign(arity, 1);
    types.assign(arity, nullptr);
    unsigned long combinations = 1;
    for (std::size_t i = 0; i < arity; ++i) {
      Node* argument = reference->child(i);
      if (is_value(f, argument)) continue;
      types[i] = env.type_checker(argument);
      sizes[i] = model::domain_size(instances, types[i]);
      if (__builtin_mul_overflow(combinations, sizes[i], &combinations)) {
        refuse("Too many argument combinations to enumerate the effects: in action ", action);
      }
    }

    if (combinations == 0) continue;
    if (!boolean && !fluent_type->is_user_defined() && !numeric_values) continue;

    // Every value the write may give, the same for each argument tuple.
    std::vector<Node*> values;
    if (!boolean) {
      if (is_value(f, value)) {
        values.push_back(value);
      } else {
        std::shared_ptr<model::TypeBase> const& value_type = env.type_checker(value);
        if (!value_type->is_finite_domain()) {
          InternalError error("");
          error << value_type << " is not a finite domain type: "
                << "heuristic value can not be computed!";
          throw error;
        }
        unsigned long const count = model::domain_size(instances, value_type);
        values.reserve(count);
        for (unsigned long i = 0; i < count; ++i) {
          values.push_back(model::domain_item(env, instances, value_type, i));
        }
      }
    }

    arguments.resize(arity);
    for (unsigned long k = 0; k < combinations; ++k) {
      // Mixed radix, first argument least significant.
      unsigned long rest = k;
      for (std::size_t i = 0; i < arity; ++i) {
        if (sizes[i] == 1) {
          arguments[i] = reference->child(i);
        } else {
          arguments[i] = model::domain_item(env, instances, types[i], rest % sizes[i]);
          rest /= sizes[i];
        }
      }
      Node* ground = f.make_fluent_reference(fluent, arguments);
      if (boolean) {
        bool const is_true = f.is_boolean_constant(value) && f.get_boolean_constant(value);
        bool const is_false = f.is_boolean_constant(value) && !f.get_boolean_constant(value);
        if (!is_false) added_predicates_.insert(ground);
        if (!is_true) added_predicates_.insert(f.make_not(ground));
      } else {
        for (Node* v : values) added_predicates_.insert(f.make_equals(ground, v));
      }
    }
  }
  return added_predicates_;
}

}  // namespace ridaz
