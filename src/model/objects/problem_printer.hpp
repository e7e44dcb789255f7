/*
 * Declares stream insertion for shared pointers to model objects, so that `os << problem` writes
 * the object's text. Without these declarations in view the same line would still compile, but the
 * standard inserter for shared_ptr would print an address: these non-template overloads take
 * precedence over it.
 */
#pragma once

#include <memory>
#include <ostream>

namespace ridaz {
namespace model {

class ProblemInstanceImpl;
class TypeScope;
class ExpressionScope;
class ActionImpl;
class UserTypeImpl;
class FluentImpl;
class ConstantImpl;

// ANML-like text of a problem and of each kind of model object.
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ProblemInstanceImpl>& problem);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<TypeScope>& scope);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ExpressionScope>& scope);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ActionImpl>& action);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<UserTypeImpl>& user_type);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<FluentImpl>& fluent);
std::ostream& operator<<(std::ostream& os, const std::shared_ptr<ConstantImpl>& constant);

}  // namespace model
}  // namespace ridaz
