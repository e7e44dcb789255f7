#include "model/objects/function_value.hpp"

#include "model/expressions/expression.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

namespace {

// Only tuples of constant values may fall back to a shorter entry: a term
// that is not yet a value (a parameter, a fluent) could still turn out to
// match a longer entry, so it gets no wildcard answer.
bool is_constant_value(const Node* n) {
  if (n == nullptr) return false;
  switch (expression_kind(n)) {
    case TRUE:
    case FALSE:
    case RATIONAL_CONSTANT:
    case INTEGER_CONSTANT:
    case INSTANCE_REFERENCE:
      return true;
    default:
      return false;
  }
}

}  // namespace

FunctionValueImpl::FunctionValueImpl() = default;

FunctionValueImpl::FunctionValueImpl(Node* default_value) { this->default_value(default_value); }

bool FunctionValueImpl::has_assignments(const std::vector<Node*>& arguments) const {
  return assignments_.count(arguments) != 0;
}

Node* FunctionValueImpl::assignment(const std::vector<Node*>& arguments) const {
  auto exact = assignments_.find(arguments);
  if (exact != assignments_.end()) return exact->second;
  if (arguments.empty()) return nullptr;
  for (const Node* argument : arguments)
    if (!is_constant_value(argument)) return nullptr;

  // The longest proper prefix wins; the empty tuple (the default) comes last.
  std::vector<Node*> prefix(arguments.begin(), arguments.end() - 1);
  while (true) {
    auto it = assignments_.find(prefix);
    if (it != assignments_.end()) return it->second;
    if (prefix.empty()) return nullptr;
    prefix.pop_back();
  }
}

Node* FunctionValueImpl::default_value() const {
  auto it = assignments_.find(std::vector<Node*>());
  return it == assignments_.end() ? nullptr : it->second;
}

void FunctionValueImpl::add_assignment(const std::vector<Node*>& arguments, Node* value) {
  assignments_[arguments] = value;
}

void FunctionValueImpl::default_value(Node* value) { assignments_[std::vector<Node*>()] = value; }

std::shared_ptr<FunctionValueImpl> substitute_function_value(
    Environment& env, std::shared_ptr<FunctionValueImpl> table,
    const std::unordered_map<Node*, Node*>& substitution) {
  if (!table) return nullptr;
  // One substituter for the whole table: its memo rewrites a sub-expression
  // shared by several entries only once.
  ExpressionSubstituter substituter(env, substitution, {}, false);
  auto result = std::make_shared<FunctionValueImpl>();
  // The walker needs a node; a null slot (a value never given) stays null.
  auto substitute = [&substituter](Node* n) { return n == nullptr ? nullptr : substituter(n); };
  std::vector<Node*> arguments;
  for (const auto& entry : table->assignments()) {
    arguments.clear();
    for (Node* argument : entry.first) arguments.push_back(substitute(argument));
    result->add_assignment(arguments, substitute(entry.second));
  }
  return result;
}

}  // namespace model
}  // namespace ridaz
