#include "model/objects/problem_printer.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/expressions/anml_number.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_scope.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/type_scope.hpp"
#include "model/objects/undeclared_types.hpp"
#include "model/types/builtin_types.hpp"
#include "model/types/set.hpp"
#include "model/types/type.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

namespace {

// Expressions of the problem text read back as the same nodes.
print_expression readable(Node* n) { return print_expression{n, true}; }

// A bound of a float range: the reader takes decimals only.
std::string float_bound(const rational& value) {
  const std::string decimal = decimal_text(value);
  return decimal.empty() ? value.str() : decimal;
}

// A type as declarations write it: the reference name, but float ranges
// with decimal bounds, as the reader takes them.
void print_type(std::ostream& os, const std::shared_ptr<TypeBase>& type) {
  if (type->is_set()) {
    os << "set(";
    print_type(os, std::static_pointer_cast<SetTypeBase>(type)->type());
    os << ")";
    return;
  }
  const auto* range = type->is_rational() ? dynamic_cast<const RationalTypeBase*>(type.get())
                                          : nullptr;
  if (range == nullptr || (!range->has_lower_bound() && !range->has_upper_bound())) {
    os << type->reference_name();
    return;
  }
  os << "float [" << (range->has_lower_bound() ? float_bound(range->lower_bound()) : "-infinity")
     << ", " << (range->has_upper_bound() ? float_bound(range->upper_bound()) : "infinity") << "]";
}

// "type name" pairs separated by ", ", without the parentheses.
void print_parameters(std::ostream& os, const std::vector<std::shared_ptr<ParameterImpl>>& ps) {
  const char* separator = "";
  for (const auto& p : ps) {
    os << separator;
    print_type(os, p->type());
    os << " " << p->name();
    separator = ", ";
  }
}

// A signature: the name, and the parameter list when there is one.
template <typename Declaration>
void print_signature(std::ostream& os, const Declaration& d) {
  os << d.name();
  if (d.has_parameters()) {
    os << "(";
    print_parameters(os, d.parameters());
    os << ")";
  }
}

// A statement; the reader takes an interval assignment only bare, as a
// statement of its own.
void print_statement(std::ostream& os, Node* e) {
  if (model::expression_kind(e) == model::IN_ASSIGN) {
    os << readable(e->child(0)) << " :in " << readable(e->child(1));
  } else {
    os << readable(e);
  }
}

// The statements of a scope in its print order: the recorded order, for
// what the scope still holds, then the rest in creation order.
std::vector<Node*> statements_in_print_order(const ExpressionScope& scope) {
  const std::vector<Node*>* order = scope.print_order();
  if (order == nullptr) return {scope.expressions.begin(), scope.expressions.end()};
  std::vector<Node*> statements;
  statements.reserve(scope.expressions.size());
  std::unordered_set<Node*> taken;
  for (Node* e : *order) {
    if (scope.expressions.count(e) != 0 && taken.insert(e).second) statements.push_back(e);
  }
  for (Node* e : scope.expressions) {
    if (taken.count(e) == 0) statements.push_back(e);
  }
  return statements;
}

void print_expressions(std::ostream& os, const ExpressionScope& scope) {
  for (Node* e : statements_in_print_order(scope)) {
    print_statement(os, e);
    os << ";" << std::endl;
  }
}

// The value lines of a constant: one per table entry for a constant with
// parameters (a shortened tuple ends in "*"), else the default value alone.
// Entries come in the order of their argument texts: the table's own order
// follows node identities, which differ from one reading to the next.
void print_values(std::ostream& os, const ConstantImpl& c) {
  for (const auto& entry : c.all_values()) {
    const std::string name = entry.first.empty() ? c.name() : entry.first + "." + c.name();
    const std::shared_ptr<FunctionValueImpl>& table = entry.second;
    if (!table) continue;
    if (c.arity() > 0) {
      std::vector<std::pair<std::vector<std::string>, Node*>> lines;
      lines.reserve(table->assignments().size());
      for (const auto& [arguments, value] : table->assignments()) {
        std::vector<std::string> texts;
        texts.reserve(arguments.size());
        for (Node* a : arguments) {
          std::ostringstream text;
          text << readable(a);
          texts.push_back(text.str());
        }
        lines.emplace_back(std::move(texts), value);
      }
      std::sort(lines.begin(), lines.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [arguments, value] : lines) {
        os << name << "(";
        const char* separator = "";
        for (const std::string& a : arguments) {
          os << separator << a;
          separator = ", ";
        }
        if (arguments.size() < c.arity()) os << (arguments.empty() ? "*" : ", *");
        os << ") := " << readable(value) << ";" << std::endl;
      }
    } else if (Node* value = table->default_value()) {
      os << name << " := " << readable(value) << ";" << std::endl;
    }
  }
}

void print_user_type(std::ostream& os, const UserTypeImpl& t);
void print_action(std::ostream& os, const ActionImpl& a);

// The user types a scope declares, with `more` that it names without
// declaring them, in name order.
std::vector<const UserTypeImpl*> types_in_name_order(
    const TypeScope& scope, const std::vector<std::shared_ptr<UserTypeImpl>>& more) {
  std::vector<const UserTypeImpl*> types;
  types.reserve(scope.user_types.size() + more.size());
  for (const auto& entry : scope.user_types) types.push_back(entry.second.get());
  for (const auto& type : more) types.push_back(type.get());
  std::stable_sort(types.begin(), types.end(),
                   [](const UserTypeImpl* a, const UserTypeImpl* b) { return a->name < b->name; });
  return types;
}

// Four sections, each preceded by a newline once an earlier one wrote.
// `more_types` are declared among the scope's own user types.
void print_declarations(std::ostream& os, const TypeScope& scope,
                        const std::vector<std::shared_ptr<UserTypeImpl>>& more_types = {}) {
  bool wrote = false;
  auto section = [&](bool has_members) {
    if (has_members && wrote) os << "\n";
    wrote = wrote || has_members;
  };
  section(!scope.constants.empty());
  for (const auto& entry : scope.constants) {
    const ConstantImpl& c = *entry.second;
    os << "constant ";
    print_type(os, c.type());
    os << " ";
    print_signature(os, c);
    os << ";\n";
  }
  section(!scope.fluents.empty());
  for (const auto& entry : scope.fluents) {
    const FluentImpl& f = *entry.second;
    os << "fluent ";
    print_type(os, f.type());
    os << " ";
    print_signature(os, f);
    os << ";\n";
  }
  section(!scope.user_types.empty() || !more_types.empty());
  for (const UserTypeImpl* type : types_in_name_order(scope, more_types)) {
    print_user_type(os, *type);
    os << "\n";
  }
  section(!scope.actions.empty());
  for (const auto& entry : scope.actions) {
    print_action(os, *entry.second);
    os << "\n";
  }
}

void print_user_type(std::ostream& os, const UserTypeImpl& t) {
  os << "type " << t.name;
  for (const auto& base : t.base_types_in_order()) os << " < " << base->reference_name();
  if (!t.fluents.empty() || !t.constants.empty() || !t.user_types.empty() || !t.actions.empty()) {
    os << " with {\n";
    print_declarations(os, t);
    os << "}";
  }
  os << ";";
  if (!t.constants.empty()) {
    os << "\n";
    for (const auto& entry : t.constants) print_values(os, *entry.second);
  }
}

void print_action(std::ostream& os, const ActionImpl& a) {
  // A process written as an action would read back as one.
  os << (a.is_process() ? "process " : "action ") << a.name() << "(";
  print_parameters(os, a.parameters());
  os << ") {\n";
  print_expressions(os, a);
  os << "};";
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ProblemInstanceImpl>& problem) {
  const ProblemInstanceImpl& p = *problem;
  print_declarations(os, p, UndeclaredTypes(p).types());
  os << std::endl;
  for (const auto& entry : p.all_instances())
    os << "instance " << entry.second->type()->name << " " << entry.first << ";" << std::endl;
  if (!p.constants.empty()) {
    os << "\n";
    for (const auto& entry : p.constants) print_values(os, *entry.second);
  }
  if (!p.expressions.empty()) {
    os << std::endl;
    print_expressions(os, p);
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<TypeScope>& scope) {
  print_declarations(os, *scope);
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ExpressionScope>& scope) {
  print_expressions(os, *scope);
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ActionImpl>& action) {
  print_action(os, *action);
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<UserTypeImpl>& user_type) {
  print_user_type(os, *user_type);
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<FluentImpl>& fluent) {
  print_signature(os, *fluent);
  return os;
}

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ConstantImpl>& constant) {
  print_signature(os, *constant);
  return os;
}

}  // namespace model
}  // namespace ridaz
