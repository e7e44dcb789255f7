#include "planners/tp/state_operations.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/fluent.hpp"
#include "planners/tp/search_state.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {

namespace {

// The ground target and the new value of one assignment, both read on the
// state as the evaluator sees it.
struct PendingWrite {
  Node* reference;
  Node* value;
};

// Nodes the evaluator gives back as they are.
bool is_fixed_value(model::ExpressionFactory& factory, Node* n) {
  return factory.is_boolean_constant(n) || factory.is_integer_constant(n) ||
         factory.is_rational_constant(n) || factory.is_instance_reference(n);
}

// Whether the bounds check of the value can be made once: a numeric type
// reads a numeric constant; any other type accepts every value unread.
bool bounds_decidable(model::ExpressionFactory& factory, model::FluentImpl const& fluent,
                      Node* value) {
  auto const& type = fluent.type();
  if (!type->is_integer() && !type->is_rational()) return true;
  return factory.is_integer_constant(value) || factory.is_rational_constant(value);
}

// Nothing is written here, so a refusal or an exception leaves the state
// as it was. False when the value leaves the fluent's bounds.
bool evaluate_assignment(Environment& env, ExpressionEvaluator& evaluate, Node* assignment,
                         PendingWrite& out) {
  model::ExpressionFactory& factory = env.expression_factory;
  // A plain assignment is taken as it stands: the general reader makes a
  // time node for it, and this runs for every effect of every successor.
  // Every other shape goes to that reader, with its errors.
  Node* assign = factory.is_assign(assignment) &&
                         !factory.is_duration_anchor(assignment->child(0)) &&
                         factory.is_fluent_reference(assignment->child(0))
                     ? assignment
                     : find_timed_assignment(factory, assignment).assignment;
  if (assign == nullptr) {
    InternalError error("Only assignments can be applied to a temporal state, got ");
    error << print_expression{assignment};
    throw error;
  }
  Node* value = evaluate(assign->child(1));
  Node* reference = assign->child(0);
  std::shared_ptr<model::FluentImpl> fluent = factory.get_fluent_from_reference(reference);
  if (!check_bounds(env, fluent, value)) return false;
  if (reference->num_children != 0) {
    std::vector<Node*> arguments;
    arguments.reserve(reference->num_children);
    for (Node* argument : reference->children()) arguments.push_back(evaluate(argument));
    reference = factory.make_fluent_reference(fluent, arguments);
  }
  out.reference = reference;
  out.value = value;
  return true;
}

}  // namespace

bool check(Environment& env, SearchState const& state, Node* condition,
           std::unordered_map<Node*, unsigned long> const& fluent_index) {
  ExpressionEvaluator evaluate(env, fluent_index, state);
  return check(evaluate, condition);
}

bool check(ExpressionEvaluator& evaluate, Node* condition) {
  Node* result = evaluate(condition);
  model::ExpressionFactory& factory = evaluate.env.expression_factory;
  if (!factory.is_boolean_constant(result)) {
    InternalError error("A boolean constant was expected: ");
    error << print_expression{result};
    throw error;
  }
  return factory.get_boolean_constant(result);
}

bool apply(Environment& env, SearchState& state, Node* effect,
           std::unordered_map<Node*, unsigned long> const& fluent_index) {
  ExpressionEvaluator evaluate(env, fluent_index, state);
  PendingWrite write{nullptr, nullptr};
  if (!env.expression_factory.is_and(effect)) {
    if (!evaluate_assignment(env, evaluate, effect, write)) return false;
    state.override_value(fluent_index, write.reference, write.value);
    return true;
  }
  // Effects of one event are few: a vector searched linearly beats a hash
  // table, and keeps the last write to a target in the first write's place.
  std::vector<PendingWrite> pending;
  pending.reserve(effect->children().size());
  for (Node* assignment : effect->children()) {
    if (!evaluate_assignment(env, evaluate, assignment, write)) return false;
    bool replaced = false;
    for (PendingWrite& earlier : pending) {
      if (earlier.reference == write.reference) {
        earlier.value = write.value;
        replaced = true;
        break;
      }
    }
    if (!replaced) pending.push_back(write);
  }
  for (PendingWrite const& w : pending) state.override_value(fluent_index, w.reference, w.value);
  return true;
}

CompiledEffect::CompiledEffect(Environment& env, Node* effect,
                               std::unordered_map<Node*, unsigned long> const& index)
    : index_(&index),
      effect_(effect),
      conjunction_(env.expression_factory.is_and(effect)),
      all_fixed_(true) {
  model::ExpressionFactory& factory = env.expression_factory;
  std::vector<Node*> const parts =
      conjunction_ ? effect->children().to_vector() : std::vector<Node*>{effect};
  assignments_.reserve(parts.size());
  for (Node* part : parts) {
    Assignment entry{part, false, false, nullptr, 0, nullptr};
    bool fixed = factory.is_assign(part) && !factory.is_duration_anchor(part->child(0)) &&
                 factory.is_fluent_reference(part->child(0)) &&
                 is_fixed_value(factory, part->child(1));
    Node* reference = fixed ? part->child(0) : nullptr;
    for (std::size_t i = 0; fixed && i < reference->num_children; ++i) {
      fixed = is_fixed_value(factory, reference->child(i));
    }
    std::shared_ptr<model::FluentImpl> fluent;
    if (fixed) {
      fluent = factory.get_fluent_from_reference(reference);
      fixed = bounds_decidable(factory, *fluent, part->child(1));
    }
    if (fixed && reference->num_children != 0) {
      // The very node apply() builds from the evaluated arguments.
      reference = factory.make_fluent_reference(fluent, reference->children().to_vector());
    }
    auto const at = fixed ? index.find(reference) : index.end();
    if (at != index.end()) {
      entry.fixed = true;
      entry.in_bounds = check_bounds(env, fluent, part->child(1));
      entry.reference = reference;
      entry.slot = at->second;
      entry.value = part->child(1);
    }
    all_fixed_ = all_fixed_ && entry.fixed;
    assignments_.push_back(entry);
  }
}

bool CompiledEffect::apply(Environment& env, SearchState& state) const {
  if (!conjunction_ && !all_fixed_) return tp::apply(env, state, effect_, *index_);
  // Slots past the state's end go through override_value(), which reports
  // them; so does a reference evaluated here.
  auto write = [&](PendingWrite const& w, Assignment const* fixed) {
    if (fixed != nullptr && fixed->slot < state.size()) {
      state.write(fixed->slot, w.value);
    } else {
      state.override_value(*index_, w.reference, w.value);
    }
  };
  if (!conjunction_) {
    Assignment const& only = assignments_.front();
    if (!only.in_bounds) return false;
    write(PendingWrite{only.reference, only.value}, &only);
    return true;
  }
  // As apply(): every value is read on the old state, and a later write to
  // a target takes the earlier one's place. The storage is kept from call
  // to call: this runs for every effect of every successor.
  thread_local std::vector<std::pair<PendingWrite, Assignment const*>> pending;
  pending.clear();
  std::optional<ExpressionEvaluator> evaluate;
  for (Assignment const& a : assignments_) {
    PendingWrite w{a.reference, a.value};
    if (a.fixed) {
      if (!a.in_bounds) return false;
    } else {
      if (!evaluate) evaluate.emplace(env, *index_, state);
      if (!evaluate_assignment(env, *evaluate, a.expression, w)) return false;
    }
    bool replaced = false;
    for (auto& earlier : pending) {
      if (earlier.first.reference == w.reference) {
        earlier.first.value = w.value;
        replaced = true;
        break;
      }
    }
    if (!replaced) pending.emplace_back(w, a.fixed ? &a : nullptr);
  }
  for (auto const& w : pending) write(w.first, w.second);
  return true;
}

bool check_bounds(Environment& env, std::shared_ptr<model::FluentImpl> fluent, Node* value) {
  return check_domain(env.expression_factory, value, fluent->type());
}

}  // namespace tp
}  // namespace ridaz
