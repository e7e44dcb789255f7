#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

class ActionImpl;
class ConstantImpl;
class ExpressionFactory;
class FluentImpl;
class ParameterImpl;
class TypeBase;

// What members of one user type name, each once: the value and
// parameter types of its fluents and constants, the parameter types of its
// actions, and the fluents, constants and instances that their statements
// and the constants' values name, with their types and values. The type
// itself, sets of it and built-in types are left out: the type does not
// keep itself, and the factory keeps the built-in ones. What is gone
// already is passed over.
class NamedByMembers {
 public:
  NamedByMembers(ExpressionFactory& f, const TypeBase* self) : f_(f), self_(self) {}

  void fluent(const FluentImpl& f);
  void constant(const ConstantImpl& c);
  void action(const ActionImpl& a);

  std::vector<std::shared_ptr<TypeBase>> types;
  // The fluents, constants and instances named.
  std::vector<std::shared_ptr<const void>> declarations;

 private:
  // The fluents, constants and instances `pending` name at any depth.
  void walk(std::vector<Node*> pending);
  void type(std::shared_ptr<TypeBase> t);
  void parameters(const std::vector<std::shared_ptr<ParameterImpl>>& ps);
  void keep(std::shared_ptr<const void> declaration);

  ExpressionFactory& f_;
  const TypeBase* self_;
  std::unordered_set<Node*> seen_;
  std::unordered_set<const void*> kept_;
};

}  // namespace model
}  // namespace ridaz
