/*
 * Stores a planning problem's named members, answers queries about them and enumerates its ground
 * fluents. Names go through one check across the kinds of declaration before an instance or label
 * is stored. Grounding first counts the values of each parameter type, then steps through their
 * combinations and makes one reference node for each. The value helpers share one indexing of a
 * domain, so a count and the values fetched by index must agree. The feature queries search
 * expressions with a walker and stop at the first hit.
 */
#include "model/objects/problem_instance.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/node_verdicts.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/dense_contains_walker.hpp"

namespace ridaz {
namespace model {

namespace {

// Compares addresses after converting to the common base, so an instance of a derived type does
// not match.
bool is_exactly(const std::shared_ptr<UserTypeImpl>& instance_type, const TypeBase* type) {
  return static_cast<const TypeBase*>(instance_type.get()) == type;
}

[[noreturn]] void throw_redefinition(const char* what, const std::string& name) {
  RedefinitionError error("");
  error << what << " '" << name << "' already defined";
  throw error;
}

[[noreturn]] void throw_undefined_domain() {
  throw InternalError("Found an undefined finite-domain type");
}

}  // namespace

ProblemInstanceImpl::ProblemInstanceImpl(Environment& env, InterferenceRule rule)
    : EnvObject(env),
      TypeScope(env),
      ExpressionScope(env),
      factory_(env.model_factory->get_shared_ptr()),
      interference_rule_(rule) {
  // Done for shared and unshared problems alike; the destructor undoes it with forget_problem.
  env.model_factory->note_problem(this);
}

ProblemInstanceImpl::~ProblemInstanceImpl() {
  // The factory may already be gone, in which case there is nothing to unregister from. Removal as
  // a shared problem depends on the flag, while forgetting does not, since the constructor noted
  // the problem unconditionally.
  if (std::shared_ptr<ModelFactory> factory = factory_.lock()) {
    if (shared_) factory->remove_problem_instance(this);
    factory->forget_problem(this);
  }
}

bool ProblemInstanceImpl::has_instance(const std::string& name) const {
  return instances_.count(name) != 0;
}

bool ProblemInstanceImpl::has_label(const std::string& name) const {
  return labels_.count(name) != 0;
}

// All these kinds share one namespace: a label cannot take the name of a fluent, for example.
bool ProblemInstanceImpl::has_name(const std::string& name) const {
  return has_action(name) || has_user_type(name) || has_label(name) || has_fluent(name) ||
         has_constant(name) || has_instance(name);
}

void ProblemInstanceImpl::add_instance(std::shared_ptr<InstanceImpl> instance) {
  // The instance must not be null. This reference points into the instance and stays valid below,
  // because the map entry takes over ownership of the same object.
  const std::string& name = instance->name();
  if (has_name(name)) throw_redefinition("Instance", name);
  instances_.emplace(name, std::move(instance));
}

void ProblemInstanceImpl::add_label(const std::string& name, Node* node) {
  if (has_name(name)) throw_redefinition("Label", name);
  labels_.emplace(name, node);
}

void ProblemInstanceImpl::add_labels_ordering(Node* first, Node* second) {
  // The pair is ordered, so (a, b) and (b, a) are separate entries, while repeating the same pair
  // changes nothing.
  labels_orderings_.emplace(first, second);
}

void ProblemInstanceImpl::add_metric(std::shared_ptr<PlanQualityMetric> metric) {
  metrics_.push_back(std::move(metric));
}

void ProblemInstanceImpl::add_action_cost(std::shared_ptr<ActionImpl> action, Node* cost) {
  // Costs gather in the first action-cost metric of the list; a new one is appended only when none
  // exists. The action is moved just before returning, so it is still intact after the loop.
  for (const auto& metric : metrics_) {
    if (metric->kind == MINIMIZE_ACTION_COST) {
      static_cast<MinimizeActionCost&>(*metric).add_cost(std::move(action), cost);
      return;
    }
  }
  auto metric = std::make_shared<MinimizeActionCost>();
  metric->add_cost(std::move(action), cost);
  metrics_.push_back(std::move(metric));
}

const std::map<std::string, std::shared_ptr<InstanceImpl>>& ProblemInstanceImpl::instances(
    std::shared_ptr<TypeBase> type) const {
  // The returned reference survives later queries for other types, because std::map does not move
  // its entries when it grows.
  auto found = instances_by_type_.find(type);
  if (found != instances_by_type_.end()) return found->second;
  std::map<std::string, std::shared_ptr<InstanceImpl>> members;
  // Walking the instances in name order lets each match go in at the end of the result, which
  // makes the hint exact.
  for (const auto& entry : instances_) {
    std::shared_ptr<UserTypeImpl> instance_type = entry.second->type();
    if (is_exactly(instance_type, type.get()) || instance_type->is_derived_from(type, true))
      members.emplace_hint(members.end(), entry);
  }
  return instances_by_type_.emplace(std::move(type), std::move(members)).first->second;
}

namespace {

// The values of one parameter's finite domain during grounding. Instances of
// a user type are collected once per type, so that enumerating a fluent does
// not walk the instance map again for every value.
class GroundingDomains {
 public:
  // Keeps references to both arguments, so it must not outlive them, and the instance map must not
  // change while the cached lists are in use.
  GroundingDomains(Environment& env,
                   const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances)
      : env_(env), instances_(instances) {}

  // The number of values; throws for a type without finitely many.
  std::uint64_t count(const std::shared_ptr<TypeBase>& type, const std::string& fluent) {
    // Must come before the switch: an integer type without both bounds has no size to compute.
    if (!type->is_finite_domain())
      throw InvalidParameterError("The problem instance contains a non-groundable fluent.");
    switch (type->kind()) {
      case TypeBase::BOOLEAN:
        return 2;
      case TypeBase::INTEGER: {
        const auto& range = static_cast<const IntegerTypeBase&>(*type);
        // Both bounds belong to the range: 3 to 7 gives 5 values, whereas 7 to 3 gives -3 and
        // counts as empty.
        const integer size = range.upper_bound() - range.lower_bound() + integer(1);
        // An inverted range holds no value at all, however far inverted.
        if (size <= integer(0)) return 0;
        // Checked before the conversion below, which could not represent a larger size.
        if (size > integer(std::numeric_limits<unsigned long>::max())) throw_too_many(fluent);
        return static_cast<unsigned long>(size);
      }
      case TypeBase::RATIONAL:
        // Matches domain_item, which returns the lower bound as the single value of such a type.
        return 1;
      case TypeBase::USER_DEFINED:
        return instance_nodes(type).size();
      default:
        throw_undefined_domain();
    }
  }

  Node* value(const std::shared_ptr<TypeBase>& type, std::uint64_t i) {
    // The index is not checked here; it must be below what count returned for the same type.
    if (type->kind() == TypeBase::USER_DEFINED) return instance_nodes(type)[i];
    return domain_item(env_, instances_, type, i);
  }

  [[noreturn]] static void throw_too_many(const std::string& fluent) {
    InvalidParameterError error("");
    error << "The fluent '" << fluent
          << "' has more ground instances than can be counted in 64 bits";
    throw error;
  }

 private:
  const std::vector<Node*>& instance_nodes(const std::shared_ptr<TypeBase>& type) {
    auto found = by_type_.find(type.get());
    if (found != by_type_.end()) return found->second;
    std::vector<Node*> nodes;
    for (const auto& entry : instances_) {
      // Takes exact type matches only, in name order, just as domain_item does, so an index means
      // the same value in both. The query by type also includes derived types.
      if (is_exactly(entry.second->type(), type.get()))
        nodes.push_back(env_.expression_factory.make_instance_reference(entry.second));
    }
    return by_type_.emplace(type.get(), std::move(nodes)).first->second;
  }

  Environment& env_;
  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances_;
  std::unordered_map<const TypeBase*, std::vector<Node*>> by_type_;
};

}  // namespace

std::unordered_set<Node*> ProblemInstanceImpl::all_ground_fluents(bool boolean_only) {
  // The set loses the enumeration order, but the nodes are still made in that order.
  const std::vector<Node*> ground = ground_fluents_in_order(boolean_only);
  std::unordered_set<Node*> result;
  result.max_load_factor(1.0f);
  for (Node* f : ground) result.insert(f);
  return result;
}

// Throws std::bad_weak_ptr when no shared_ptr owns the problem.
std::vector<Node*> ProblemInstanceImpl::ground_fluents_in_order(bool boolean_only) {
  // The enumeration is defined on shared problems only.
  std::shared_ptr<ProblemInstanceImpl> self = shared_from_this();

  // Only the problem's own fluents are enumerated below, so types that declare fluents, actions or
  // nested types are refused. Constants inside a type are allowed.
  for (const auto& entry : user_types) {
    const UserTypeImpl& type = *entry.second;
    if (!type.actions.empty() || !type.user_types.empty() || !type.fluents.empty())
      throw InvalidParameterError("The problem instance is not flat!");
  }

  ExpressionFactory& ef = env.expression_factory;
  GroundingDomains domains(env, instances_);
  std::vector<Node*> result;
  for (const auto& entry : fluents) {
    const std::shared_ptr<FluentImpl>& fluent = entry.second;
    // Skipping comes before counting, so a non-boolean fluent with an infinite parameter domain
    // does not throw when only boolean ones are wanted.
    if (boolean_only && !fluent->type()->is_boolean()) continue;
    const auto& parameters = fluent->parameters();
    if (parameters.empty()) {
      result.push_back(ef.make_fluent_reference(fluent, {}));
      continue;
    }

    std::vector<std::shared_ptr<TypeBase>> types;
    std::vector<std::uint64_t> counts;
    // Every parameter is counted before empty domains are considered, so an infinite domain throws
    // even beside an empty one.
    for (const auto& parameter : parameters) {
      types.push_back(parameter->type());
      counts.push_back(domains.count(types.back(), fluent->name()));
    }
    // An empty domain anywhere leaves nothing to enumerate, however large
    // the others are; otherwise the product must not wrap around.
    if (std::find(counts.begin(), counts.end(), 0) != counts.end()) continue;
    std::uint64_t total = 1;
    for (std::uint64_t c : counts) {
      if (__builtin_mul_overflow(total, c, &total))
        GroundingDomains::throw_too_many(fluent->name());
    }

    // An odometer over the parameters, the first one turning fastest.
    std::vector<std::uint64_t> digits(parameters.size(), 0);
    std::vector<Node*> arguments(parameters.size());
    // Index 0 exists for each parameter, since fluents with an empty domain were skipped above.
    for (std::size_t j = 0; j < parameters.size(); ++j) arguments[j] = domains.value(types[j], 0);
    // The first reference gives the fluent's payload; the others reuse it.
    Node* first = ef.make_fluent_reference(fluent, arguments);
    result.push_back(first);
    // Starts at 1 because the all-zero combination is already stored. With counts 2 and 3 the
    // digits run (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), six in all.
    for (std::uint64_t k = 1; k < total; ++k) {
      // Needs no end test: while k is below the total, some digit can still advance. At k = 2
      // above, the first digit reaches 2, resets to 0 and carries into the second.
      for (std::size_t j = 0;; ++j) {
        if (++digits[j] < counts[j]) {
          arguments[j] = domains.value(types[j], digits[j]);
          break;
        }
        digits[j] = 0;
        arguments[j] = domains.value(types[j], 0);
      }
      result.push_back(ef.make_with_children(first, arguments.data(), arguments.size()));
    }
  }
  return result;
}

namespace {

// One walker serves the whole scope, so what it remembers from one expression can help with the
// next.
bool any_expression_contains(Environment& env, const ExpressionScope& scope, ExpressionKind kind) {
  DenseContainsWalker walker(env, kind);
  for (Node* e : scope.expressions)
    if (walker(e)) return true;
  return false;
}

}  // namespace

bool ProblemInstanceImpl::has_contains() const {
  return any_expression_contains(env, *this, CONTAINS);
}

bool ProblemInstanceImpl::has_forall() const {
  if (any_expression_contains(env, *this, FORALL)) return true;
  for (const auto& entry : actions)
    if (entry.second->has_forall()) return true;
  for (const auto& entry : user_types)
    if (entry.second->has_forall()) return true;
  return false;
}

bool ProblemInstanceImpl::has_continuous_change() const {
  // One walker for the problem's statements and all its actions': ground
  // actions share most of their sub-expressions (intervals, fluent
  // references), which are then searched once for the whole problem, not
  // once per action. The memo grows with the problem's distinct nodes.
  DenseContainsWalker walker(env, TIME_ANCHOR);
  for (Node* e : expressions)
    if (walker(e)) return true;
  // Most statements of a ground action are those of others as well: one
  // found without the anchor is passed over by its id, not looked up again.
  NodeVerdicts searched;
  for (const auto& entry : actions) {
    for (Node* e : entry.second->expressions) {
      // A nonzero mark means that the statement was searched without a hit; a hit returns at once
      // and is never marked.
      if (searched.get(e) != 0) continue;
      if (walker(e)) return true;
      searched.set(e, 1);
    }
  }
  // User types answer through their own method and do not use the walker above.
  for (const auto& entry : user_types)
    if (entry.second->has_continuous_change()) return true;
  return false;
}

Node* domain_item(Environment& env,
                  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances,
                  const std::shared_ptr<TypeBase>& type, unsigned long i) {
  ExpressionFactory& ef = env.expression_factory;
  switch (type->kind()) {
    case TypeBase::RATIONAL:
      return ef.make_rational_constant(static_cast<const RationalTypeBase&>(*type).lower_bound());
    case TypeBase::USER_DEFINED: {
      unsigned long seen = 0;
      for (const auto& entry : instances) {
        // Only matching instances advance the counter: for types A, B, A and index 1 of A, the
        // third entry is returned. Each call walks the map again, which is why grounding keeps its
        // own lists.
        if (!is_exactly(entry.second->type(), type.get())) continue;
        if (seen++ == i) return ef.make_instance_reference(entry.second);
      }
      throw InternalError("Required element is out-of-bounds!");
    }
    case TypeBase::BOOLEAN:
      // Index 0 is true and index 1 is false.
      return ef.make_boolean_constant(i == 0);
    case TypeBase::INTEGER:
      // Offsets from the lower bound, so index 2 in a range starting at 3 gives 5. The upper bound
      // is not checked; the caller keeps the index below the domain's size.
      return ef.make_integer_constant(static_cast<const IntegerTypeBase&>(*type).lower_bound() +
                                      integer(i));
    default:
      throw_undefined_domain();
  }
}

Node* domain_item(Environment& env,
                  const std::map<std::string, std::shared_ptr<InstanceImpl>>& instances,
                  const std::shared_ptr<ParameterImpl>& parameter, unsigned long i) {
  return domain_item(env, instances, parameter->type(), i);
}

}  // namespace model
}  // namespace ridaz
