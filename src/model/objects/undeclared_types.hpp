#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

namespace ridaz {

class Node;

namespace model {

class ExpressionScope;
class ParameterImpl;
class ProblemInstanceImpl;
class TypeBase;
class TypeScope;
class UserTypeImpl;

// The user types that the text of a problem names but that no scope of the
// problem declares, for the printer to declare beside the problem's own:
// a text reads back only where it declares every type it names. A problem
// names the types of its instances, of its declarations and their
// parameters, of the variables of its quantifiers and the bases of its
// types; a type it declares so names, in turn, what its own bases and
// members name. A caller's type may hold a base or a member's type that no
// problem declares (a reading gave it them, or a problem was made of it
// alone). The built-in `object` is never declared.
class UndeclaredTypes {
 public:
  explicit UndeclaredTypes(const ProblemInstanceImpl& problem);

  // In name order, the order a scope prints its own types in; one per name,
  // and none of a name the problem declares otherwise.
  const std::vector<std::shared_ptr<UserTypeImpl>>& types() const noexcept { return types_; }

 private:
  // Every type declared in `scope` at any depth is declared.
  void declared_in(const TypeScope& scope);
  // What the declarations of `scope`, and of the types nested in it, name.
  void walk(const TypeScope& scope);
  void walk(const UserTypeImpl& type);
  void walk(const ExpressionScope& scope);
  void name(const std::vector<std::shared_ptr<ParameterImpl>>& parameters);
  void name(const std::shared_ptr<TypeBase>& type);

  std::unordered_set<const UserTypeImpl*> declared_;
  std::unordered_set<const Node*> seen_;
  std::vector<std::shared_ptr<UserTypeImpl>> types_;
};

}  // namespace model
}  // namespace ridaz
