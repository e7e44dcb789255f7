/*
 * Folds a ground expression to the value it has in one search state, and tests numbers against the
 * bounds of their type. The base simplifier walks the expression, and the overrides here supply
 * its leaves: a fluent's value comes from the state through the slot map, a constant's from its
 * own table. Map and state are held by reference and pointer, not copied, so both must outlive the
 * evaluator.
 */
#include "plans/expression_evaluator.hpp"

#include <vector>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/builtin_types.hpp"
#include "plans/ground_reference.hpp"
#include "plans/search_state.hpp"

namespace ridaz {

ExpressionEvaluator::ExpressionEvaluator(Environment& env,
                                         std::unordered_map<Node*, unsigned long> const& map,
                                         SearchState const& state)
    : model::ExpressionSimplifier(env), map_(map), state_(&state) {}

ExpressionEvaluator::~ExpressionEvaluator() = default;

Node* ExpressionEvaluator::walk_unresolved_symbol(Node*) const {
  ground_reference::reject_unresolved_symbol();
}

Node* ExpressionEvaluator::walk_parameter_reference(Node*) const {
  ground_reference::reject_parameter_reference();
}

// A fluent without parameters is its own key. Otherwise the arguments, which may themselves be
// expressions, are replaced by their values and the reference is rebuilt from them. The domain
// check comes before the rebuild, so an argument out of range throws before the state is asked for
// anything.
Node* ExpressionEvaluator::walk_fluent_reference(Node* n) const {
  model::ExpressionFactory& factory = env.expression_factory;
  std::shared_ptr<model::FluentImpl> fluent = factory.get_fluent_from_reference(n);
  auto const& parameters = fluent->parameters();
  if (parameters.empty()) return state_->value(map_, n);
  std::vector<Node*> values = ground_reference::argument_values(*this, n);
  ground_reference::check_arguments(factory, values, parameters);
  return state_->value(map_, factory.make_fluent_reference(fluent, values));
}

Node* ExpressionEvaluator::walk_constant_reference(Node* n) const {
  return ground_reference::constant_value(*this, n, true);
}

namespace {

// Bounds are inclusive. Mixed comparisons are made exactly, in rationals.
bool within_bounds(integer const& v, model::IntegerTypeBase const& t) {
  return !(t.has_lower_bound() && v < t.lower_bound()) &&
         !(t.has_upper_bound() && v > t.upper_bound());
}

// The bounds are turned into rationals rather than the value rounded: 7/2 against an upper bound
// of 3 is outside.
bool within_bounds(rational const& v, model::IntegerTypeBase const& t) {
  return !(t.has_lower_bound() && v < rational(t.lower_bound())) &&
         !(t.has_upper_bound() && v > rational(t.upper_bound()));
}

bool within_bounds(rational const& v, model::RationalTypeBase const& t) {
  return !(t.has_lower_bound() && v < t.lower_bound()) &&
         !(t.has_upper_bound() && v > t.upper_bound());
}

}  // namespace

// For a numeric type the value must already be folded to a number, since whatever is not an
// integer constant is read as a rational one.
bool check_domain(model::ExpressionFactory& factory, Node* value,
                  std::shared_ptr<model::TypeBase> type) {
  if (type->is_integer()) {
    auto const& t = static_cast<model::IntegerTypeBase const&>(*type);
    if (factory.is_integer_constant(value)) {
      return within_bounds(factory.get_integer_constant(value), t);
    }
    return within_bounds(factory.get_rational_constant(value), t);
  }
  if (type->is_rational()) {
    auto const& t = static_cast<model::RationalTypeBase const&>(*type);
    if (factory.is_integer_constant(value)) {
      return within_bounds(rational(factory.get_integer_constant(value)), t);
    }
    return within_bounds(factory.get_rational_constant(value), t);
  }
  return true;
}

}  // namespace ridaz
