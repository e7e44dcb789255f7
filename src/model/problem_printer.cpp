/*
 * Writes model objects as text. A problem comes out as its declarations, then its instances, the
 * values of its own constants and its statements. `print_declarations` and `print_user_type` call
 * each other, so nested types are written inside the braces of the type that holds them, to any
 * depth. The stream operators at the end are thin wrappers that dereference their pointer
 * unchecked, so it must not be null.
 */
#include "model/problem_printer.hpp"

#include <string>
#include <vector>

#include "model/action.hpp"
#include "model/constant.hpp"
#include "model/expression_scope.hpp"
#include "model/fluent.hpp"
#include "model/function_value.hpp"
#include "model/instance.hpp"
#include "model/parameter.hpp"
#include "model/print_expression.hpp"
#include "model/problem_instance.hpp"
#include "model/type.hpp"
#include "model/type_scope.hpp"
#include "model/user_type.hpp"

namespace ridaz {
namespace model {

namespace {

// "type name" pairs separated by ", ", without the parentheses.
void print_parameters(std::ostream& os, const std::vector<std::shared_ptr<ParameterImpl>>& ps) {
  // Empty for the first item and ", " from then on, so two parameters give "T a, T b" and none
  // gives nothing.
  const char* separator = "";
  for (const auto& p : ps) {
    os << separator << p->type()->reference_name() << " " << p->name();
    separator = ", ";
  }
}

// A signature: the name, and the parameter list when there is one.
template <typename Declaration>
void print_signature(std::ostream& os, const Declaration& d) {
  os << d.name();
  // Without parameters the parentheses are dropped as well, unlike in `print_action`, which writes
  // them regardless.
  if (d.has_parameters()) {
    os << "(";
    print_parameters(os, d.parameters());
    os << ")";
  }
}

void print_expressions(std::ostream& os, const ExpressionScope& scope) {
  for (Node* e : scope.expressions) os << print_expression{e} << ";" << std::endl;
}

void print_arguments(std::ostream& os, const std::vector<Node*>& arguments) {
  const char* separator = "";
  for (Node* a : arguments) {
    os << separator << print_expression{a};
    separator = ", ";
  }
}

// The value lines of a constant: one per table entry for a constant with
// parameters (a shortened tuple ends in "*"), else the default value alone.
void print_values(std::ostream& os, const ConstantImpl& c) {
  for (const auto& entry : c.all_values()) {
    // The key, when there is one, becomes a prefix: key "r1" and constant "cap" give "r1.cap",
    // while an empty key gives plain "cap".
    const std::string name = entry.first.empty() ? c.name() : entry.first + "." + c.name();
    const std::shared_ptr<FunctionValueImpl>& table = entry.second;
    if (!table) continue;
    if (c.arity() > 0) {
      for (const auto& assignment : table->assignments()) {
        const std::vector<Node*>& arguments = assignment.first;
        os << name << "(";
        print_arguments(os, arguments);
        // A tuple shorter than the arity gets a single star for all the missing places. With arity
        // 3, the one argument x prints as "c(x, *)", and an empty tuple as "c(*)".
        if (arguments.size() < c.arity()) os << (arguments.empty() ? "*" : ", *");
        os << ") := " << print_expression{assignment.second} << ";" << std::endl;
      }
    } else if (Node* value = table->default_value()) {
      os << name << " := " << print_expression{value} << ";" << std::endl;
    }
  }
}

// Declared ahead because `print_declarations` calls both, and `print_user_type` calls it back.
void print_user_type(std::ostream& os, const UserTypeImpl& t);
void print_action(std::ostream& os, const ActionImpl& a);

// Four sections, each preceded by a newline once an earlier one wrote.
void print_declarations(std::ostream& os, const TypeScope& scope) {
  bool wrote = false;
  auto section = [&](bool has_members) {
    // Tests `wrote` before updating it, so the first section that has members gets no blank line.
    // A scope with only constants and actions prints the constants, one blank line, then the
    // actions.
    if (has_members && wrote) os << "\n";
    wrote = wrote || has_members;
  };
  section(!scope.constants.empty());
  for (const auto& entry : scope.constants) {
    const ConstantImpl& c = *entry.second;
    os << "constant " << c.type()->reference_name() << " ";
    print_signature(os, c);
    os << ";\n";
  }
  section(!scope.fluents.empty());
  for (const auto& entry : scope.fluents) {
    const FluentImpl& f = *entry.second;
    os << "fluent " << f.type()->reference_name() << " ";
    print_signature(os, f);
    os << ";\n";
  }
  section(!scope.user_types.empty());
  for (const auto& entry : scope.user_types) {
    print_user_type(os, *entry.second);
    // The type's text normally ends at its semicolon, so the line break is added here, as it is
    // for actions below.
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
  // Each base gets its own sign: bases A and B of C give "type C < A < B".
  for (const auto& base : t.base_types()) os << " < " << base->reference_name();
  // The braces appear only if one of the four printed tables has an entry; otherwise the text is
  // just "type C;". Set types do not count, as `print_declarations` does not write them.
  if (!t.fluents.empty() || !t.constants.empty() || !t.user_types.empty() || !t.actions.empty()) {
    os << " with {\n";
    print_declarations(os, t);
    os << "}";
  }
  os << ";";
  // Values are written after the closing brace, as statements of their own, whereas the body holds
  // only the signatures of the constants.
  if (!t.constants.empty()) {
    os << "\n";
    for (const auto& entry : t.constants) print_values(os, *entry.second);
  }
}

void print_action(std::ostream& os, const ActionImpl& a) {
  os << "action " << a.name() << "(";
  print_parameters(os, a.parameters());
  os << ") {\n";
  print_expressions(os, a);
  os << "};";
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ProblemInstanceImpl>& problem) {
  const ProblemInstanceImpl& p = *problem;
  print_declarations(os, p);
  os << std::endl;
  for (const auto& entry : p.all_instances())
    os << "instance " << entry.second->type()->name << " " << entry.first << ";" << std::endl;
  // Only the problem's own constants: those of a user type were already given their values by
  // `print_user_type`.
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

// The pointer's static type selects the overload. A user type held as a TypeScope pointer prints
// its members alone, without the "type" line and braces.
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

// Just the signature, such as "at(T x)": the keyword, the value type and the semicolon are added
// by `print_declarations`, not here. The same goes for constants below.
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
