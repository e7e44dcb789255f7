#include "planners/classical/classical_action.hpp"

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

[[noreturn]] void refuse(std::string const& head, model::ActionImpl const& action,
                         Node* expression) {
  InternalError error(head);
  error << action.name() << " effect " << print_expression{expression};
  throw error;
}

bool is_value(model::ExpressionFactory& f, Node* n) {
  return f.is_constant(n) || f.is_instance_reference(n);
}

// Whether a time point of an action comes after its start: the end, and a
// point set off from an anchor, after the start or before the end.
bool after_start(model::ExpressionFactory& f, Node* time) {
  if (model::is_start_point(f, time)) return false;
  if (model::is_end_point(f, time)) return true;
  std::optional<model::AnchoredTime> read = model::anchored_time(f, time);
  if (!read) return false;
  return f.is_end_anchor(read->anchor) || read->offset > rational();
}

// When a condition of an action is read: in the state the action starts
// in, in the state its start effects make, or in both (a window from the
// start on).
struct Reading {
  bool before_start_effects;
  bool after_start_effects;
};

Reading reading_of(model::ExpressionFactory& f, Node* statement) {
  if (!f.is_temporal_expression(statement)) return {true, false};
  Node* interval = statement->child(0);
  // A window in which the condition must hold once is read where it was.
  if (f.is_contains(interval)) return {true, false};
  if (f.is_point_interval(interval)) {
    bool const after = after_start(f, interval->child(0));
    return {!after, after};
  }
  Node* lower = interval->child(0);
  bool const lower_included = f.is_closed_interval(interval) || f.is_right_open_interval(interval);
  bool const at_or_before_start = !after_start(f, lower);
  Reading reading{at_or_before_start && (lower_included || !model::is_start_point(f, lower)),
                  after_start(f, interval->child(1))};
  // Bounds read neither way (numbers, say) are read where the step starts.
  if (!reading.after_start_effects) reading.before_start_effects = true;
  return reading;
}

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
                                 std::shared_ptr<model::ActionImpl> action, Reader& reader) {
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
  // One step stands for the whole action, so a condition read after its
  // start is read in the state its start effects make: the assigned
  // references are replaced by the values assigned, which are read, like
  // every condition of the step, in the state the step starts in.
  model::ExpressionSubstituter::Map start_values;
  std::vector<std::pair<Node*, Reading>> read;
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
      if (model::is_start_point(f, effect.time)) start_values[known->second.first] = effect.value;
      add_effect(*body, known->second.first, known->second.second, e);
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
    read.emplace_back(condition, reading_of(f, e));
  }

  // A step of 0 is one instant, where every condition reads the state
  // before the step's effects.
  rational length;
  if (!start_values.empty() && model::fixed_action_duration(f, durations, length) &&
      length == rational()) {
    start_values.clear();
  }
  if (start_values.empty()) {
    for (auto const& entry : read) add_condition(*body, entry.first);
  } else {
    model::ExpressionSubstituter after_start_effects(env, start_values, {}, false);
    model::ExpressionSimplifier simplify(env);
    for (auto const& entry : read) {
      Node* condition = entry.first;
      Reading const reading = entry.second;
      if (reading.before_start_effects) add_condition(*body, condition);
      if (!reading.after_start_effects) continue;
      Node* after = after_start_effects(condition);
      if (after != condition) {
        add_condition(*body, simplify(after));
      } else if (!reading.before_start_effects) {
        add_condition(*body, condition);
      }
    }
  }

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

void ClassicalAction::add_effect(Body& body, Node* key, std::shared_ptr<Effect> effect,
                                 Node* expression) {
  model::ExpressionFactory& f = body.action->env.expression_factory;
  auto found = body.effects.find(key);
  if (found == body.effects.end()) {
    body.effects.emplace(key, std::move(effect));
    return;
  }
  Node* before = found->second->time;
  Node* now = effect->time;
  // start + 0 and end - 0 are the start and the end.
  Node* const before_anchor = model::time_point_anchor(f, before);
  Node* const now_anchor = model::time_point_anchor(f, now);
  if (before == now || (before_anchor != nullptr && before_anchor == now_anchor)) {
    refuse("Found two contradicting effects of the same action at the same time: in action ",
           *body.action);
  }
  if (before_anchor != nullptr && f.is_start_anchor(before_anchor) && now_anchor != nullptr &&
      f.is_end_anchor(now_anchor)) {
    found->second = std::move(effect);
  } else if (!(before_anchor != nullptr && f.is_end_anchor(before_anchor) &&
               now_anchor != nullptr && f.is_start_anchor(now_anchor))) {
    refuse("Actions with complex self-interfering effects are not supported: in action ",
           *body.action, expression);
  }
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
