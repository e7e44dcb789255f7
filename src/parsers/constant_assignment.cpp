#include "parsers/constant_assignment.hpp"

#include <set>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/type_checker.hpp"

namespace ridaz {

namespace {

[[noreturn]] void invalid_initialization(Node* shown) {
  // The two pieces join without a blank: the text is the system's own.
  InvalidParameterError err("Found an invalid initialization");
  err << "of constant: " << print_expression{shown};
  throw err;
}

// The explicit arguments of the constant application `target`, the trailing
// wildcard dropped.
std::vector<Node*> collect_arguments(model::ExpressionFactory& f, Node* target) {
  std::vector<Node*> collected;
  const std::size_t count = target->num_children;
  collected.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Node* a = target->child(i);
    if (!f.is_unresolved_symbol(a)) {
      collected.push_back(a);
    } else if (i + 1 != count || f.get_name_from_unresolved_symbol(a) != "*") {
      invalid_initialization(target);
    }
  }
  return collected;
}

// A required type accepts a given one when it is the same type or when both
// are numeric and the value fits the kind (an integer where a rational is
// required, not the reverse). Bounds play no part here.
bool compatible(const std::shared_ptr<model::TypeBase>& required,
                const std::shared_ptr<model::TypeBase>& given) {
  return required->is_equal(given) || (required->is_integer() && given->is_integer()) ||
         (required->is_rational() && (given->is_rational() || given->is_integer()));
}

// Renames constant applications by the map of heads it borrows, which grows
// while it walks: a value is renamed only once every constant it names is in
// the map, so what the memo holds never misses a later entry.
class ConstantRenamer : public model::ExpressionSubstituter {
 public:
  ConstantRenamer(Environment& env, const Map& heads)
      : ExpressionSubstituter(Borrowed{}, env, no_nodes_, heads, false) {}

 private:
  static inline const Map no_nodes_{};
};

// `table` with every constant application renamed; `shared` itself when
// nothing changes. The table is copied, not refilled, so that its entries
// keep their order and with it the order of the problem's value lines.
std::shared_ptr<model::FunctionValueImpl> renamed(
    const model::FunctionValueImpl& table, ConstantRenamer& renamer,
    const std::shared_ptr<model::FunctionValueImpl>& shared) {
  auto rename = [&renamer](Node* n) { return n == nullptr ? nullptr : renamer(n); };
  std::shared_ptr<model::FunctionValueImpl> result;
  std::vector<Node*> arguments;
  for (const auto& [old_arguments, value] : table.assignments()) {
    arguments.clear();
    for (Node* a : old_arguments) arguments.push_back(rename(a));
    if (arguments != old_arguments) {
      // A key changes: the table is made again, in its own order.
      result = std::make_shared<model::FunctionValueImpl>();
      for (const auto& [key, entry] : table.assignments()) {
        arguments.clear();
        for (Node* a : key) arguments.push_back(rename(a));
        result->add_assignment(arguments, rename(entry));
      }
      return result;
    }
    Node* new_value = rename(value);
    if (new_value == value) continue;
    if (!result) result = std::make_shared<model::FunctionValueImpl>(table);
    result->add_assignment(old_arguments, new_value);
  }
  return result ? result : shared;
}

[[noreturn]] void forbidden_reassignment() {
  InternalError err("");
  err << "It is forbidden to assign a value"
      << " to a constant more than one time";
  throw err;
}

}  // namespace

ConstantAssignment get_constant_assign(model::ExpressionFactory& f, Node* s) {
  Node* target = nullptr;
  Node* value = nullptr;
  if (f.is_assign(s)) {
    target = s->child(0);
    value = s->child(1);
  } else if (f.is_temporal_expression(s)) {
    // Only the start of the plan, written [start] or [0], sets a constant;
    // [0.0] or [end] leave an ordinary timed effect.
    Node* interval = s->child(0);
    Node* body = s->child(1);
    if (f.is_point_interval(interval) && f.is_assign(body)) {
      Node* point = interval->child(0);
      if (f.is_start_anchor(point) ||
          (f.is_integer_constant(point) && f.get_integer_constant(point) == integer(0))) {
        target = body->child(0);
        value = body->child(1);
      }
    }
  }
  if (target == nullptr || value == nullptr) return {};

  if (f.is_constant_reference(target)) {
    return {f.get_constant_from_reference(target), collect_arguments(f, target), value, nullptr};
  }
  if (f.is_scoping(target) && f.is_constant_reference(target->child(1))) {
    Node* owner = target->child(0);
    if (!f.is_instance_reference(owner)) invalid_initialization(s);
    Node* application = target->child(1);
    return {f.get_constant_from_reference(application), collect_arguments(f, application), value,
            f.get_instance_from_reference(owner)};
  }
  return {};
}

ConstantValueTables::ConstantValueTables(Environment& env) : env_(env), simplifier_(env) {}

void ConstantValueTables::add(Node* s, const ConstantAssignment& a) {
  Node* value = simplifier_(a.value);
  const std::string key = a.instance ? a.instance->name() : std::string();

  // More arguments than parameters cannot name an entry of the table; they
  // are refused like an argument of the wrong type.
  const auto& parameters = a.constant->parameters();
  bool parameters_ok = a.arguments.size() <= parameters.size();
  for (std::size_t i = 0; parameters_ok && i < a.arguments.size(); ++i) {
    parameters_ok = compatible(parameters[i]->type(), env_.type_checker(a.arguments[i]));
  }
  if (!parameters_ok) {
    TypeCheckingError err("");
    err << "Found constant assignment having "
        << "non-compatible parameters: " << print_expression{s};
    throw err;
  }
  if (!compatible(a.constant->type(), env_.type_checker(value))) {
    TypeCheckingError err("");
    err << "Found an constant assign having "
        << "non-compatible operands: " << print_expression{s};
    throw err;
  }

  auto& per_key = tables_[a.constant];
  auto table = per_key.find(key);
  if (table == per_key.end()) {
    auto fresh = std::make_shared<model::FunctionValueImpl>();
    fresh->add_assignment(a.arguments, value);
    per_key.emplace(key, fresh);
    return;
  }
  // A constant without parameters has a single value per key; one with
  // parameters has one per argument tuple (a shorter tuple covers the
  // longer ones that start with it).
  if (!a.constant->has_parameters() || table->second->has_assignments(a.arguments)) {
    forbidden_reassignment();
  }
  table->second->add_assignment(a.arguments, value);
}

ConstantValueTables::Replacements ConstantValueTables::rebuild() const {
  model::ExpressionFactory& f = env_.expression_factory;
  using Constant = std::shared_ptr<model::ConstantImpl>;

  // A value that names another constant of the tables names it as declared,
  // an object that dies with the problem being resolved; the rebuilt
  // constant must name the rebuilt one instead, so a constant is rebuilt
  // only after every constant its values name.
  std::map<Constant, std::set<Constant>> waits_for;
  std::map<Constant, std::vector<Constant>> needed_by;
  for (const auto& [constant, per_key] : tables_) {
    std::set<Constant>& named = waits_for[constant];
    std::vector<Node*> stack;
    for (const auto& entry : per_key) {
      for (const auto& [arguments, value] : entry.second->assignments()) {
        stack.insert(stack.end(), arguments.begin(), arguments.end());
        if (value != nullptr) stack.push_back(value);
      }
    }
    std::unordered_set<Node*> seen;
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (!seen.insert(n).second) continue;
      if (f.is_constant_reference(n)) {
        Constant other = f.get_constant_from_reference(n);
        if (tables_.count(other) != 0 && named.insert(other).second) {
          needed_by[other].push_back(constant);
        }
      }
      for (Node* child : n->children()) stack.push_back(child);
    }
  }

  std::vector<Constant> ready;
  for (const auto& [constant, named] : waits_for)
    if (named.empty()) ready.push_back(constant);
  Replacements replacements;
  model::ExpressionSubstituter::Map heads;
  ConstantRenamer renamer(env_, heads);
  while (!ready.empty()) {
    const Constant old = ready.back();
    ready.pop_back();
    std::map<std::string, std::shared_ptr<model::FunctionValueImpl>> rebuilt_tables;
    for (const auto& [key, table] : tables_.at(old)) {
      rebuilt_tables.emplace(key, renamed(*table, renamer, table));
    }
    const Constant made = env_.model_factory->make_constant(old->name(), old->type(), old->path(),
                                                            old->parameters(), rebuilt_tables);
    replacements.emplace(old, made);
    heads.emplace(f.make_constant_reference(old, {}), f.make_constant_reference(made, {}));
    for (const Constant& waiting : needed_by[old])
      if (waits_for[waiting].erase(old) != 0 && waits_for[waiting].empty())
        ready.push_back(waiting);
  }
  // What is left waits on a cycle: a value that names its own constant,
  // directly or through others, has no value to take.
  std::set<std::string> cyclic;
  for (const auto& [constant, named] : waits_for)
    if (!named.empty()) cyclic.insert(constant->name());
  if (!cyclic.empty()) {
    InvalidParameterError err("Found constants whose values depend on themselves:");
    for (const std::string& name : cyclic) err << " " << name;
    throw err;
  }
  return replacements;
}

}  // namespace ridaz
