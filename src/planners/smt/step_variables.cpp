// The step variables of the SMT planner: made on first request, named after
// their key, and the same node for every horizon.

#include <sstream>

#include "compilers/grounding/finite_domains.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/smt/smt_planner.hpp"
#include "planners/smt/to_smt_walker.hpp"

namespace ridaz {

namespace smt_keys {

std::size_t KeyHash::operator()(ObjectStep const& k) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.object);
  hash_combine(h, k.step);
  return h;
}

std::size_t KeyHash::operator()(ArgumentsStep const& k) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.fluent);
  for (Node* a : k.arguments) hash_combine(h, std::hash<Node*>()(a));
  hash_combine(h, k.step);
  return h;
}

std::size_t KeyHash::operator()(ActionParameterStep const& k) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.action);
  hash_combine(h, reinterpret_cast<std::uintptr_t>(k.parameter));
  hash_combine(h, k.step);
  return h;
}

std::size_t KeyHash::operator()(Placement const& k) const {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.action);
  hash_combine(h, k.state_step);
  hash_combine(h, k.occurrence_step);
  hash_combine(h, k.argument_step);
  hash_combine(h, k.horizon);
  hash_combine(h, k.abstract_step ? 1 : 0);
  return h;
}

}  // namespace smt_keys

using smt_keys::ActionParameterStep;
using smt_keys::ArgumentsStep;
using smt_keys::ObjectStep;
using smt_keys::Placement;

namespace {

std::string argument_text(std::vector<Node*> const& args) {
  std::ostringstream os;
  for (Node* a : args) os << "_" << print_expression{a};
  return os.str();
}

[[noreturn]] void unsupported_type(SmtPlanner::TypePtr const& type) {
  InternalError error("Unsupported Type: ");
  error << type;
  throw error;
}

}  // namespace

std::string SmtPlanner::unique_name(std::string const& name) const {
  // Names built from model names are not injective (the fluent at(r1) and a
  // fluent at_r1 give the same text at one step), so a second key that
  // meets a name already held gets a suffix; the first keeps the plain name.
  if (claimed_names_.count(name) == 0) return name;
  for (unsigned long k = 1;; ++k) {
    std::string candidate = name + "#" + std::to_string(k);
    if (claimed_names_.count(candidate) == 0) return candidate;
  }
}

Node* SmtPlanner::t(unsigned long i) {
  if (i == 0) return factory_.make_rational_constant(0);
  auto it = t_vars_.find(i);
  if (it != t_vars_.end()) return it->second;
  std::string name = unique_name("t_" + std::to_string(i));
  Node* v = factory_.make_variable(name, factory_.real_type());
  claimed_names_.insert(name);
  return t_vars_.emplace(i, v).first->second;
}

Node* SmtPlanner::action(ActionPtr const& a, unsigned long i) {
  ObjectStep key{a.get(), i};
  auto it = action_vars_.find(key);
  if (it != action_vars_.end()) return it->second;
  std::string name = unique_name("action_" + a->name() + "_" + std::to_string(i));
  Node* v = factory_.make_variable(name, factory_.boolean_type());
  claimed_names_.insert(name);
  return action_vars_.emplace(key, v).first->second;
}

Node* SmtPlanner::dur(ActionPtr const& a, unsigned long i) {
  ObjectStep key{a.get(), i};
  auto it = dur_vars_.find(key);
  if (it != dur_vars_.end()) return it->second;
  model::ExpressionFactory& ef = env.expression_factory;
  Node* value = nullptr;
  for (Node* e : a->expressions) {
    if ((ef.is_assign(e) || ef.is_equals(e)) && ef.is_duration_anchor(e->child(0))) {
      model::ExpressionSimplifier simplifier(env);
      Node* s = simplifier(e->child(1));
      if (ef.is_rational_constant(s)) {
        value = factory_.make_rational_constant(ef.get_rational_constant(s));
      } else if (ef.is_integer_constant(s)) {
        value = factory_.make_rational_constant(rational(ef.get_integer_constant(s)));
      }
      break;
    }
  }
  // A step never ends before it starts: a duration left to the model is
  // at least 0, and an action whose fixed duration is below 0 never occurs.
  if (value == nullptr) {
    std::string name = unique_name("dur_" + a->name() + "_" + std::to_string(i));
    value = factory_.make_variable(name, factory_.real_type());
    claimed_names_.insert(name);
    type_constraints_.push_back(factory_.make_ge(value, factory_.make_rational_constant(0)));
  } else if (factory_.get_rational_constant(value) < rational(0)) {
    type_constraints_.push_back(factory_.make_not(action(a, i)));
  }
  return dur_vars_.emplace(key, value).first->second;
}

Node* SmtPlanner::typed_variable(std::string const& name, TypePtr const& type) {
  smt::SmtType* sort = smt_type(type);
  Node* v = factory_.make_variable(name, sort);
  Node* constraint = smt_type_constraints(v, type);
  if (constraint != nullptr) type_constraints_.push_back(constraint);
  claimed_names_.insert(name);
  return v;
}

Node* SmtPlanner::parameter(ParameterPtr const& p, unsigned long i) {
  auto owner_object = p->owner().lock();
  ActionParameterStep key{owner_object.get(), p.get(), i};
  auto it = parameter_vars_.find(key);
  if (it != parameter_vars_.end()) return it->second;
  // The owner reference does not tell its kind; the problem's actions do.
  ActionPtr owner;
  for (auto const& entry : problem->actions) {
    if (static_cast<model::ParametricObject*>(entry.second.get()) == owner_object.get()) {
      owner = entry.second;
      break;
    }
  }
  if (!owner) {
    InternalError error("Found a parameter that belongs to no action: ");
    error << p->name();
    throw error;
  }
  std::string name =
      unique_name("param_" + owner->name() + "_" + p->name() + "_" + std::to_string(i));
  Node* v = typed_variable(name, p->type());
  return parameter_vars_.emplace(key, v).first->second;
}

Node* SmtPlanner::fluent(FluentPtr const& f, unsigned long i) {
  ObjectStep key{f.get(), i};
  auto it = fluent_vars_.find(key);
  if (it != fluent_vars_.end()) return it->second;
  std::string name = unique_name("fluent_" + f->name() + "_" + std::to_string(i));
  Node* v = typed_variable(name, f->type());
  return fluent_vars_.emplace(key, v).first->second;
}

Node* SmtPlanner::fluent_function(FluentPtr const& f, std::vector<Node*> const& args,
                                  unsigned long i) {
  ArgumentsStep key{f.get(), args, i};
  auto it = fluent_function_vars_.find(key);
  if (it != fluent_function_vars_.end()) return it->second;
  std::string name =
      unique_name("fluent_" + f->name() + argument_text(args) + "_" + std::to_string(i));
  RIDAZ_LOG(LogLevel::DEBUG) << "Created: " << name;
  Node* v = typed_variable(name, f->type());
  return fluent_function_vars_.emplace(std::move(key), v).first->second;
}

Node* SmtPlanner::mod_fluent(FluentPtr const& f) {
  auto it = mod_fluent_vars_.find(f);
  if (it != mod_fluent_vars_.end()) return it->second;
  std::string name = unique_name("mod_fluent_" + f->name());
  RIDAZ_LOG(LogLevel::DEBUG) << "Created: " << name;
  Node* v = factory_.make_variable(name, factory_.boolean_type());
  claimed_names_.insert(name);
  return mod_fluent_vars_.emplace(f, v).first->second;
}

Node* SmtPlanner::mod_fluent_function(FluentPtr const& f, std::vector<Node*> const& args) {
  ArgumentsStep key{f.get(), args, 0};
  auto it = mod_fluent_function_vars_.find(key);
  if (it != mod_fluent_function_vars_.end()) return it->second;
  std::string name = unique_name("mod_fluent_" + f->name() + argument_text(args));
  RIDAZ_LOG(LogLevel::DEBUG) << "Created: " << name;
  Node* v = factory_.make_variable(name, factory_.boolean_type());
  claimed_names_.insert(name);
  return mod_fluent_function_vars_.emplace(std::move(key), v).first->second;
}

Node* SmtPlanner::instance(InstancePtr const& o) {
  auto it = instances_.find(o);
  if (it == instances_.end()) {
    InternalError error("Found an instance '");
    error << o->name() << "' that has not been translated";
    throw error;
  }
  return it->second;
}

smt::SmtType* SmtPlanner::smt_type(TypePtr const& type) {
  switch (type->kind()) {
    case model::TypeBase::BOOLEAN: return factory_.boolean_type();
    case model::TypeBase::RATIONAL: return factory_.real_type();
    case model::TypeBase::INTEGER: return factory_.integer_type();
    case model::TypeBase::USER_DEFINED: return factory_.real_type();
    default: unsupported_type(type);
  }
}

Node* SmtPlanner::smt_type_constraints(Node* x, TypePtr const& type) {
  auto bounds = [&](bool has_lower, rational const* lower, bool has_upper,
                    rational const* upper) -> Node* {
    Node* lo = has_lower ? factory_.make_ge(x, factory_.make_rational_constant(*lower)) : nullptr;
    Node* hi = has_upper ? factory_.make_le(x, factory_.make_rational_constant(*upper)) : nullptr;
    if (lo != nullptr && hi != nullptr) return factory_.make_and(lo, hi);
    return lo != nullptr ? lo : hi;
  };
  switch (type->kind()) {
    case model::TypeBase::BOOLEAN: return nullptr;
    case model::TypeBase::RATIONAL: {
      auto const& r = static_cast<model::RationalTypeBase const&>(*type);
      return bounds(r.has_lower_bound(), r.has_lower_bound() ? &r.lower_bound() : nullptr,
                    r.has_upper_bound(), r.has_upper_bound() ? &r.upper_bound() : nullptr);
    }
    case model::TypeBase::INTEGER: {
      auto const& r = static_cast<model::IntegerTypeBase const&>(*type);
      rational lower = r.has_lower_bound() ? rational(r.lower_bound()) : rational();
      rational upper = r.has_upper_bound() ? rational(r.upper_bound()) : rational();
      return bounds(r.has_lower_bound(), &lower, r.has_upper_bound(), &upper);
    }
    case model::TypeBase::USER_DEFINED: {
      // The objects of exactly this type, as the ground tuples of fluents
      // and the grounder take them: a value outside them would name an
      // object whose fluent variables were never made.
      std::vector<Node*> options;
      unsigned long count = domains_->size(type, "");
      for (unsigned long k = 0; k < count; ++k) {
        Node* reference = domains_->value(type, k);
        options.push_back(
            factory_.make_equals(x, instance(env.expression_factory.get_instance_from_reference(reference))));
      }
      return factory_.make_or(options);
    }
    default: unsupported_type(type);
  }
}

ToSmtWalker* SmtPlanner::to_smt_walker(ActionPtr const& a, unsigned long state_step,
                                       unsigned long occurrence_step, unsigned long argument_step,
                                       unsigned long horizon, bool abstract_step) {
  Placement key{a.get(), state_step, occurrence_step, argument_step, horizon, abstract_step};
  auto it = walkers_.find(key);
  if (it != walkers_.end()) return it->second;
  std::unique_ptr<ToSmtWalker> walker(new ToSmtWalker(
      *this, env, factory_, a, state_step, occurrence_step, argument_step, horizon, abstract_step));
  walkers_.emplace(key, walker.get());
  return walker.release();
}

Node* SmtPlanner::to_smt(ActionPtr const& a, Node* expression, unsigned long state_step,
                         unsigned long occurrence_step, unsigned long argument_step,
                         unsigned long horizon, bool abstract_step) {
  ToSmtWalker* walker =
      to_smt_walker(a, state_step, occurrence_step, argument_step, horizon, abstract_step);
  return (*walker)(expression);
}

}  // namespace ridaz
