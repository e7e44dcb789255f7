#include "parsers/name_resolver.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/contains.hpp"
#include "model/walkers/type_checker.hpp"
#include "parsers/constant_assignment.hpp"
#include "parsers/declared_types.hpp"
#include "parsers/name_resolver_expression_substituter.hpp"
#include "parsers/redeclared_type.hpp"
#include "parsers/written_order.hpp"

namespace ridaz {

using model::ActionImpl;
using model::ConstantImpl;
using model::FluentImpl;
using model::InstanceImpl;
using model::MinimizeActionCost;
using model::ParameterImpl;
using model::PlanQualityMetric;
using model::ProblemInstanceImpl;
using model::TypeBase;
using model::UserTypeImpl;

namespace {

using TypeTable = NameResolver::TypeTable;
using NameMap = NameResolver::NameMap;

// ---------------------------------------------------------------------------
// Declaration phase helpers.

// The name under which a placeholder was written.
const std::string& placeholder_name(const std::shared_ptr<TypeBase>& placeholder) {
  auto* named = dynamic_cast<UserTypeImpl*>(placeholder.get());
  if (named == nullptr)
    throw InternalError("A type placeholder was expected, got " + placeholder->reference_name());
  return named->name;
}

[[noreturn]] void unknown_type(const std::string& name, const char* what) {
  UnresolvedSymbolError err(name);
  err << what;
  throw err;
}

// The bound form of a declared type. Only one level of set is looked
// through: a set of sets stays as written.
std::shared_ptr<TypeBase> bind_type(const std::shared_ptr<TypeBase>& t, const TypeTable& bindings) {
  if (t->kind() == TypeBase::UNRESOLVED) {
    const std::string& name = placeholder_name(t);
    auto bound = bindings.find(name);
    if (bound == bindings.end()) unknown_type(name, ": type unknown");
    return bound->second;
  }
  if (t->kind() == TypeBase::SET) {
    auto set = std::dynamic_pointer_cast<model::SetTypeBase>(t);
    if (!set) {
      InternalError error("A set type without an element type: ");
      error << t->reference_name();
      throw error;
    }
    std::shared_ptr<TypeBase> element = set->type();
    if (element->kind() != TypeBase::UNRESOLVED) return t;
    const std::string& name = placeholder_name(element);
    auto bound = bindings.find("set(" + name + ")");
    if (bound == bindings.end()) unknown_type(name, ": type unknown");
    return bound->second;
  }
  return t;
}

std::shared_ptr<TypeBase> declared_type(const FluentImpl& f) { return f.type(); }
std::shared_ptr<TypeBase> declared_type(const ConstantImpl& c) { return c.type(); }
std::shared_ptr<TypeBase> declared_type(const ParameterImpl& p) { return p.type(); }
std::shared_ptr<TypeBase> declared_type(const InstanceImpl& i) { return i.type(); }

template <class T>
std::shared_ptr<TypeBase> resolve_type(const std::shared_ptr<T>& object,
                                       const TypeTable& bindings) {
  return bind_type(declared_type(*object), bindings);
}

std::vector<std::shared_ptr<ParameterImpl>> resolve_parameters(
    const std::vector<std::shared_ptr<ParameterImpl>>& parameters, const TypeTable& bindings) {
  std::vector<std::shared_ptr<ParameterImpl>> resolved;
  resolved.reserve(parameters.size());
  for (const auto& p : parameters) {
    resolved.push_back(std::make_shared<ParameterImpl>(p->name(), resolve_type(p, bindings)));
  }
  return resolved;
}

// Replaces the placeholders among the direct base types of `u`. Base types a
// front end attached to a placeholder itself are not carried over: the
// placeholder gives way to the type its name binds to, as that type is.
void resolve_base_types(UserTypeImpl& u, const TypeTable& bindings) {
  const auto bases = u.base_types_in_order();
  for (const auto& base : bases) {
    if (base->kind() != TypeBase::UNRESOLVED) continue;
    const std::string& name = placeholder_name(base);
    auto bound = bindings.find(name);
    if (bound == bindings.end()) unknown_type(name, ": unknown type used in inheritance statement");
    u.resolve_base_type(base, bound->second);
  }
}

// The bindings one user type adds to those of its enclosing scopes, undone
// when the type is done. The first binding a name had before the scope is
// the one restored, whatever the scope rebound it to in between.
class TypeBindingScope {
 public:
  explicit TypeBindingScope(TypeTable& bindings) : bindings_(bindings) {}
  TypeBindingScope(const TypeBindingScope&) = delete;
  TypeBindingScope& operator=(const TypeBindingScope&) = delete;
  ~TypeBindingScope() {
    for (auto& [name, type] : shadowed_) bindings_[name] = std::move(type);
    for (const auto& name : added_) bindings_.erase(name);
  }

  // add_type: binds one name inside the user type.
  void add_type(const std::string& name, std::shared_ptr<TypeBase> type) {
    auto current = bindings_.find(name);
    if (current == bindings_.end()) {
      added_.push_back(name);
      bindings_.emplace(name, std::move(type));
      return;
    }
    if (!is_added(name)) shadowed_.emplace(name, current->second);
    current->second = std::move(type);
  }

 private:
  bool is_added(const std::string& name) const {
    for (const auto& a : added_) {
      if (a == name) return true;
    }
    return false;
  }

  TypeTable& bindings_;
  std::unordered_map<std::string, std::shared_ptr<TypeBase>> shadowed_;
  std::vector<std::string> added_;
};

template <class Map>
auto values_of(const Map& map) {
  std::vector<typename Map::mapped_type> values;
  values.reserve(map.size());
  for (const auto& entry : map) values.push_back(entry.second);
  return values;
}

// Whether two constants hold the same values: the same instances, and for
// each the same argument tuples mapped to the same (interned) value nodes.
bool same_values(const ConstantImpl& a, const ConstantImpl& b) {
  const auto& x = a.all_values();
  const auto& y = b.all_values();
  if (x.size() != y.size()) return false;
  for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
    if (i->first != j->first || i->second->assignments() != j->second->assignments())
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Expression phase helpers.

// The bindings of one action or user type over the enclosing ones, undone
// when the scope ends (also when it ends by an exception, which costs
// nothing since the whole resolution has failed then).
class NameScope {
 public:
  explicit NameScope(NameMap& names) : names_(names) {}
  NameScope(const NameScope&) = delete;
  NameScope& operator=(const NameScope&) = delete;
  ~NameScope() {
    for (const auto& [key, value] : saved_) names_[key] = value;
    for (Node* key : added_) names_.erase(key);
  }

  // add_subs: an inner binding hides an outer one until the scope ends.
  void add_subs(Node* key, Node* value) {
    auto current = names_.find(key);
    if (current == names_.end()) {
      added_.push_back(key);
      names_.emplace(key, value);
      return;
    }
    saved_.emplace(key, current->second);
    current->second = value;
  }

 private:
  NameMap& names_;
  std::unordered_map<Node*, Node*> saved_;
  std::vector<Node*> added_;
};

Node* bare_name(model::ExpressionFactory& f, const std::string& name) {
  return f.make_unresolved_symbol(name, {});
}

std::shared_ptr<MinimizeActionCost> find_cost_metric(const ProblemInstanceImpl& problem) {
  std::shared_ptr<MinimizeActionCost> found;
  for (const auto& metric : problem.metrics()) {
    if (metric->kind != model::MINIMIZE_ACTION_COST) continue;
    if (found) throw InternalError("Multiple MINIMIZE_ACTION_COST metrics");
    found = std::static_pointer_cast<MinimizeActionCost>(metric);
  }
  return found;
}

// The model factory returns a live equal problem instead of a new one, and
// its equality leaves metrics and label orderings out: a problem whose
// declarations and expressions match one still alive would come back with
// that problem's metrics and orderings, and a resolution would hand on or
// return what it did not compute. Such a problem is not taken; this one is
// then assembled unshared, in the factory's order.
std::shared_ptr<ProblemInstanceImpl> make_problem(
    Environment& env, const std::vector<std::shared_ptr<ActionImpl>>& actions,
    const std::vector<std::shared_ptr<FluentImpl>>& fluents,
    const std::vector<std::shared_ptr<ConstantImpl>>& constants,
    const std::vector<std::shared_ptr<InstanceImpl>>& instances,
    const std::vector<std::shared_ptr<UserTypeImpl>>& user_types,
    const std::vector<Node*>& expressions, const std::vector<std::pair<Node*, Node*>>& orderings,
    const std::vector<std::shared_ptr<PlanQualityMetric>>& metrics) {
  model::ModelFactory& mf = *env.model_factory;
  auto made = mf.make_problem_instance(actions, fluents, constants, instances, user_types,
                                       expressions, orderings, metrics,
                                       model::InterferenceRule::kConditionsFirst);
  const std::unordered_set<std::pair<Node*, Node*>> wanted(orderings.begin(), orderings.end());
  if (made->metrics() == metrics && made->labels_orderings() == wanted) return made;

  auto p = std::make_shared<ProblemInstanceImpl>(env);
  for (const auto& a : actions) p->add_action(a);
  for (const auto& fl : fluents) p->add_fluent(fl);
  for (const auto& c : constants) p->add_constant(c);
  for (const auto& i : instances) p->add_instance(i);
  for (const auto& u : user_types) {
    p->add_user_type(u);
    p->add_set_type(mf.make_set_type(u));
  }
  for (const auto& [first, second] : orderings) p->add_labels_ordering(first, second);
  model::ExpressionFactory& f = env.expression_factory;
  p->add_expressions(expressions);
  for (Node* e : expressions) {
    if (f.is_temporal_expression(e) && f.is_contains(e->child(0))) {
      const std::string& label = f.get_label_from_contains(e->child(0));
      if (!label.empty()) p->add_label(label, e);
    }
  }
  for (const auto& m : metrics) p->add_metric(m);
  return p;
}

}  // namespace

NameResolver::NameResolver(Environment& env, WrittenOrder* written,
                           const DeclaredTypes* declared)
    : EnvObject(env),
      boolean_type(env.model_factory->make_boolean_type()),
      written_(written),
      declared_(declared) {}

std::vector<Node*> NameResolver::statements_of(const model::ExpressionScope& scope) const {
  if (written_ != nullptr) return written_->of(scope);
  return {scope.expressions.begin(), scope.expressions.end()};
}

void NameResolver::carry_order(const model::ExpressionScope* from,
                               const model::ExpressionScope* to) const {
  if (written_ != nullptr) written_->carry(from, to);
}

Node* NameResolver::met(Node* made) const {
  if (written_ != nullptr) written_->clock().meet(made);
  return made;
}

template <class Scope>
void NameResolver::record_print_order(const std::shared_ptr<Scope>& scope) const {
  // An object the factory had already is another reading's: its order stays.
  if (written_ == nullptr || !written_->clock().met_older() || scope.use_count() != 1) return;
  std::vector<Node*> order = written_->clock().in_new_order(scope->expressions);
  if (!std::equal(order.begin(), order.end(), scope->expressions.begin())) {
    scope->set_print_order(std::move(order));
  }
}

NameResolver::~NameResolver() = default;

bool NameResolver::settled(const UserTypeImpl& type) const {
  return settled_.count(&type) != 0;
}

bool NameResolver::in_place(const UserTypeImpl& type) const {
  return declared_ != nullptr && declared_->is_in_place(type);
}

bool NameResolver::earlier(const UserTypeImpl& type, const void* member) const {
  return declared_ != nullptr && declared_->held_before(type, member);
}

void NameResolver::note_settled(const UserTypeImpl& type) const {
  if (RedeclaredType::is_settled(type) && !in_place(type)) settled_.insert(&type);
  for (const auto& entry : type.user_types) note_settled(*entry.second);
}

std::shared_ptr<ProblemInstanceImpl> NameResolver::operator()(
    std::shared_ptr<ProblemInstanceImpl> problem) const {
  // Which types earlier readings resolved is known only before this one
  // resolves its own.
  settled_.clear();
  for (const auto& entry : problem->user_types) note_settled(*entry.second);
  std::shared_ptr<ProblemInstanceImpl> intermediate = resolve_types(std::move(problem));
  return resolve_expressions(std::move(intermediate));
}

// ---------------------------------------------------------------------------
// Declaration phase.

std::shared_ptr<ProblemInstanceImpl> NameResolver::resolve_types(
    std::shared_ptr<ProblemInstanceImpl> problem) const {
  model::ModelFactory& mf = *env.model_factory;

  std::vector<Node*> expressions(problem->expressions.begin(), problem->expressions.end());

  TypeTable bindings;
  for (const auto& [name, u] : problem->user_types) {
    bindings[name] = u;
    bindings["set(" + name + ")"] = mf.make_set_type(u);
  }
  // The factory's object type, even over a user type declared as "object".
  bindings["object"] = mf.make_object_type();

  for (const auto& entry : problem->user_types) resolve_base_types(*entry.second, bindings);

  const std::vector<std::string> top_level;
  std::vector<std::shared_ptr<ConstantImpl>> constants;
  for (const auto& entry : problem->constants) {
    constants.push_back(resolve_constant(entry.second, bindings, top_level));
  }
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  for (const auto& entry : problem->fluents) {
    fluents.push_back(resolve_fluent(entry.second, bindings, top_level));
  }

  std::vector<std::shared_ptr<PlanQualityMetric>> metrics;
  std::shared_ptr<MinimizeActionCost> cost;
  for (const auto& metric : problem->metrics()) {
    if (metric->kind != model::MINIMIZE_ACTION_COST) {
      metrics.push_back(metric);
      continue;
    }
    if (cost) throw InternalError("Multiple MINIMIZE_ACTION_COST metrics");
    cost = std::static_pointer_cast<MinimizeActionCost>(metric);
  }

  // The cost map is keyed by action: it follows the actions to their new
  // objects and moves to the end of the metric list.
  std::vector<std::shared_ptr<ActionImpl>> actions;
  std::shared_ptr<MinimizeActionCost> new_cost;
  if (cost) new_cost = std::make_shared<MinimizeActionCost>();
  for (const auto& [name, action] : problem->actions) {
    actions.push_back(resolve_action(action, bindings, top_level));
    if (!cost) continue;
    auto it = cost->costs.find(action);
    if (it == cost->costs.end()) {
      InternalError err("The following action does not have a cost: ");
      err << action->name();
      throw err;
    }
    new_cost->costs.emplace(actions.back(), it->second);
  }
  if (new_cost) metrics.push_back(new_cost);

  std::vector<std::shared_ptr<InstanceImpl>> instances;
  for (const auto& entry : problem->all_instances()) {
    instances.push_back(resolve_instance(entry.second, bindings));
  }

  std::vector<std::shared_ptr<UserTypeImpl>> user_types;
  std::vector<std::string> path;
  for (const auto& [name, u] : problem->user_types) {
    path.push_back(name);
    resolve_types(u, bindings, path);
    path.pop_back();
    user_types.push_back(u);
  }

  auto intermediate = make_problem(env, actions, fluents, constants, instances, user_types,
                                  expressions, {}, metrics);
  carry_order(problem.get(), intermediate.get());
  return intermediate;
}

void NameResolver::resolve_types(std::shared_ptr<UserTypeImpl> t, TypeTable& bindings,
                                 std::vector<std::string>& path) const {
  // A type an earlier reading resolved is shared with its problems as it
  // is: rebuilding its members would take them from under those problems.
  if (settled(*t)) return;
  // A type updated in place keeps what an earlier reading resolved: its
  // actions' bodies name their own parameters, which rebuilding would
  // replace.
  const bool updated = in_place(*t);
  model::ModelFactory& mf = *env.model_factory;
  TypeBindingScope scope(bindings);

  const auto nested = values_of(t->user_types);
  for (const auto& n : nested) {
    scope.add_type(n->name, n);
    auto set = mf.make_set_type(n);
    scope.add_type("set(" + n->name + ")", set);
    if (!updated || !t->has_set_type(n)) t->add_set_type(set);
  }
  scope.add_type("object", mf.make_object_type());

  for (const auto& n : nested) resolve_base_types(*n, bindings);

  // The scope tables are copied first: each replacement writes into them.
  for (const auto& c : values_of(t->constants)) {
    if (!earlier(*t, c.get())) t->resolve_constant(resolve_constant(c, bindings, path));
  }
  for (const auto& f : values_of(t->fluents)) {
    if (!earlier(*t, f.get())) t->resolve_fluent(resolve_fluent(f, bindings, path));
  }
  for (const auto& a : values_of(t->actions)) {
    if (!earlier(*t, a.get())) t->resolve_action(resolve_action(a, bindings, path));
  }

  for (const auto& n : nested) {
    path.push_back(n->name);
    resolve_types(n, bindings, path);
    path.pop_back();
  }
}

std::shared_ptr<InstanceImpl> NameResolver::resolve_instance(std::shared_ptr<InstanceImpl> instance,
                                                             const TypeTable& bindings) const {
  std::shared_ptr<TypeBase> type = resolve_type(instance, bindings);
  auto user_type = std::dynamic_pointer_cast<UserTypeImpl>(type);
  if (!user_type) {
    // Only a hand-built problem can bind an instance's type name to
    // something other than a user type.
    InvalidParameterError err("The type of instance '");
    err << instance->name() << "' is not a user type: " << type->reference_name();
    throw err;
  }
  return env.model_factory->make_instance(instance->name(), user_type);
}

std::shared_ptr<FluentImpl> NameResolver::resolve_fluent(
    std::shared_ptr<FluentImpl> fluent, const TypeTable& bindings,
    const std::vector<std::string>& path) const {
  // The value type first, so that an unbound value type is reported first.
  std::shared_ptr<TypeBase> type = resolve_type(fluent, bindings);
  return env.model_factory->make_fluent(fluent->name(), type, path,
                                        resolve_parameters(fluent->parameters(), bindings));
}

std::shared_ptr<ConstantImpl> NameResolver::resolve_constant(
    std::shared_ptr<ConstantImpl> constant, const TypeTable& bindings,
    const std::vector<std::string>& path) const {
  std::shared_ptr<TypeBase> type = resolve_type(constant, bindings);
  return env.model_factory->make_constant(constant->name(), type, path,
                                          resolve_parameters(constant->parameters(), bindings),
                                          constant->all_values());
}

std::shared_ptr<ActionImpl> NameResolver::resolve_action(
    std::shared_ptr<ActionImpl> action, const TypeTable& bindings,
    const std::vector<std::string>& path) const {
  std::vector<Node*> body(action->expressions.begin(), action->expressions.end());
  auto rebuilt = env.model_factory->make_action(action->name(), path, action->is_process(),
                                                resolve_parameters(action->parameters(), bindings),
                                                body, {});
  carry_order(action.get(), rebuilt.get());
  return rebuilt;
}

void NameResolver::resolve_constants(std::shared_ptr<UserTypeImpl> t,
                                     const ConstantReplacements& replacements) const {
  const bool is_settled = settled(*t);
  for (const auto& c : values_of(t->constants)) {
    auto replacement = replacements.find(c);
    if (is_settled) {
      // Its constants have their values from the earlier reading; values
      // given again must be the same, as the factory's equal constant is.
      if (replacement != replacements.end() && !same_values(*replacement->second, *c)) {
        RedefinitionError err("Constant '");
        err << c->name() << "' of the live type '" << t->name
            << "' is given other values than it holds";
        throw err;
      }
      continue;
    }
    if (replacement == replacements.end()) {
      if (earlier(*t, c.get())) continue;
      InternalError err("Found an uninitialized constant: ");
      err << c->name();
      throw err;
    }
    t->resolve_constant(replacement->second);
  }
  for (const auto& entry : t->user_types) resolve_constants(entry.second, replacements);
}

// ---------------------------------------------------------------------------
// Expression phase.

void NameResolver::check_statement(Node* statement) const {
  const std::shared_ptr<TypeBase>& type = env.type_checker(statement);
  if (type.get() == boolean_type.get() || type->kind() == TypeBase::VOID) return;
  TypeCheckingError err("");
  err << "The expression '" << print_expression{statement}
      << "' should be boolean or void, but it is " << type->reference_name();
  throw err;
}

void NameResolver::add_constant_subs(std::shared_ptr<UserTypeImpl> u, NameMap& names) const {
  model::ExpressionFactory& f = env.expression_factory;
  for (const auto& [name, c] : u->constants)
    names[bare_name(f, name)] = f.make_constant_reference(c, {});
  for (const auto& entry : u->user_types) add_constant_subs(entry.second, names);
}

std::shared_ptr<ActionImpl> NameResolver::resolve_expressions(
    std::shared_ptr<ActionImpl> a, NameMap& names, TypeTable& types,
    std::shared_ptr<MinimizeActionCost> cost, CostMap& costs) const {
  model::ExpressionFactory& f = env.expression_factory;
  NameScope scope(names);
  for (const auto& p : a->parameters())
    scope.add_subs(bare_name(f, p->name()), f.make_parameter_reference(p));

  // The map is not changed while this walker lives, so it is read in place.
  NameResolverExpressionSubstituter substituter(
      env, NameResolverExpressionSubstituter::SharedNames{}, names, types);
  std::vector<Node*> body;
  body.reserve(a->expressions.size());
  for (Node* e : statements_of(*a)) {
    Node* r = met(substituter(e));
    if (get_constant_assign(f, r).constant) {
      InternalError err("");
      err << "It is allowed to assign a value to a "
          << "constant only in the top level scope";
      throw err;
    }
    check_statement(r);
    body.push_back(r);
  }
  std::shared_ptr<ActionImpl> rebuilt = env.model_factory->make_action(
      a->name(), a->path(), a->is_process(), a->parameters(), body, {});
  record_print_order(rebuilt);

  if (cost) {
    auto it = cost->costs.find(a);
    if (it == cost->costs.end()) {
      InternalError err("The following action does not have a cost: ");
      err << a->name();
      throw err;
    }
    // Costs are not type-checked.
    costs.emplace(rebuilt, substituter(it->second));
  }
  return rebuilt;
}

void NameResolver::resolve_expressions(std::shared_ptr<UserTypeImpl> u, NameMap& names,
                                       TypeTable& types, std::shared_ptr<MinimizeActionCost> cost,
                                       CostMap& costs) const {
  model::ExpressionFactory& f = env.expression_factory;
  // A settled type's actions are resolved already; its nested types still
  // name types for the dotted names of this reading.
  const bool is_settled = settled(*u);
  NameScope scope(names);
  for (const auto& [name, fluent] : u->fluents)
    scope.add_subs(bare_name(f, name), f.make_fluent_reference(fluent, {}));
  for (const auto& [name, constant] : u->constants) {
    scope.add_subs(bare_name(f, name), f.make_constant_reference(constant, {}));
  }
  for (const auto& [name, nested] : u->user_types) {
    types[name] = nested;
    resolve_expressions(nested, names, types, cost, costs);
  }
  if (is_settled) return;
  for (const auto& a : values_of(u->actions)) {
    if (earlier(*u, a.get())) continue;
    u->resolve_action(resolve_expressions(a, names, types, cost, costs));
  }
}

std::shared_ptr<ProblemInstanceImpl> NameResolver::resolve_expressions(
    std::shared_ptr<ProblemInstanceImpl> p) const {
  model::ExpressionFactory& f = env.expression_factory;

  // First pass: only what constant assignments may name. Constants of user
  // types at any depth win over the problem's own of the same name; fluents
  // are not bound yet.
  NameMap first;
  TypeTable types;
  for (const auto& [name, c] : p->constants)
    first[bare_name(f, name)] = f.make_constant_reference(c, {});
  for (const auto& [name, u] : p->user_types) {
    add_constant_subs(u, first);
    types[name] = u;
  }
  for (const auto& [name, i] : p->all_instances())
    first[bare_name(f, name)] = f.make_instance_reference(i);

  std::vector<Node*> pending;
  std::vector<Node*> pending_orderings;
  ConstantValueTables tables(env);
  {
    const TypeTable no_types;
    NameResolverExpressionSubstituter first_pass(
        env, NameResolverExpressionSubstituter::SharedNames{}, first, no_types);
    model::CheckContainsWalker has_forall(env, model::FORALL);
    for (Node* e : statements_of(*p)) {
      // A quantified statement waits for the second pass, where every user
      // type can name the type of its variables.
      Node* r = has_forall(e) ? e : met(first_pass(e));
      ConstantAssignment assignment = get_constant_assign(f, r);
      if (assignment.constant) {
        tables.add(r, assignment);
      } else if (f.is_lt(e) && f.is_label_reference(e->child(0)) &&
                 f.is_label_reference(e->child(1))) {
        pending_orderings.push_back(e);
      } else {
        pending.push_back(e);
      }
    }
  }

  const ConstantReplacements replacements = tables.rebuild();
  for (const auto& entry : p->user_types) resolve_constants(entry.second, replacements);

  // Second name map: the problem's fluents, rebuilt constants and instances.
  NameMap second;
  std::vector<std::shared_ptr<FluentImpl>> fluents;
  std::vector<std::shared_ptr<ConstantImpl>> constants;
  std::vector<std::shared_ptr<InstanceImpl>> instances;
  for (const auto& [name, fluent] : p->fluents) {
    fluents.push_back(fluent);
    second[bare_name(f, name)] = f.make_fluent_reference(fluent, {});
  }
  for (const auto& [name, c] : p->constants) {
    auto rebuilt = replacements.find(c);
    if (rebuilt == replacements.end()) {
      InternalError err("");
      err << "Found an uninitialized constant: " << name;
      throw err;
    }
    constants.push_back(rebuilt->second);
    second[bare_name(f, name)] = f.make_constant_reference(rebuilt->second, {});
  }
  for (const auto& [name, i] : p->all_instances()) {
    instances.push_back(i);
    second[bare_name(f, name)] = f.make_instance_reference(i);
  }

  std::shared_ptr<MinimizeActionCost> cost = find_cost_metric(*p);
  CostMap costs;
  std::vector<std::shared_ptr<UserTypeImpl>> user_types;
  for (const auto& entry : p->user_types) {
    user_types.push_back(entry.second);
    resolve_expressions(entry.second, second, types, cost, costs);
  }
  std::vector<std::shared_ptr<ActionImpl>> actions;
  for (const auto& entry : p->actions) {
    actions.push_back(resolve_expressions(entry.second, second, types, cost, costs));
  }

  NameResolverExpressionSubstituter second_pass(
      env, NameResolverExpressionSubstituter::SharedNames{}, second, types);
  std::vector<Node*> expressions;
  expressions.reserve(pending.size());
  std::map<std::string, Node*> labels;
  for (Node* e : pending) {
    Node* r = met(second_pass(e));
    check_statement(r);
    expressions.push_back(r);
    if (f.is_temporal_expression(r) && f.is_contains(r->child(0))) {
      const std::string& label = f.get_label_from_contains(r->child(0));
      if (!label.empty()) labels[label] = r;
    }
  }

  std::vector<std::pair<Node*, Node*>> orderings;
  orderings.reserve(pending_orderings.size());
  for (Node* o : pending_orderings) {
    // A label that no contains carries fails the lookup ("map::at").
    orderings.emplace_back(labels.at(f.get_name_from_label_reference(o->child(0))),
                           labels.at(f.get_name_from_label_reference(o->child(1))));
  }

  std::vector<std::shared_ptr<PlanQualityMetric>> metrics;
  for (const auto& metric : p->metrics()) {
    switch (metric->kind) {
      case model::MINIMIZE_MAKESPAN:
        metrics.push_back(metric);
        break;
      case model::MINIMIZE_ACTION_COST: {
        auto rebuilt = std::make_shared<MinimizeActionCost>();
        rebuilt->costs = costs;
        metrics.push_back(rebuilt);
        break;
      }
      case model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE:
      case model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE:
        metrics.push_back(model::rewrite_final_value(*metric, [&](Node* e) {
          Node* resolved = second_pass(e);
          env.type_checker(resolved);
          return resolved;
        }));
        break;
      default:
        break;
    }
  }

  // Interning compares declarations and expressions but not metrics or
  // orderings, so while the intermediate problem lives, a result that binds
  // no name differently would come back as the intermediate problem with its
  // unbound metrics. It goes first; its set types stay, since declarations
  // hold their types weakly and the result registers the same ones.
  const auto set_types = values_of(p->set_types);
  p.reset();
  auto result = make_problem(env, actions, fluents, constants, instances, user_types,
                             expressions, orderings, metrics);
  record_print_order(result);
  return result;
}

}  // namespace ridaz
