#ifndef RIDAZ_PARSERS_NAME_RESOLVER_EXPRESSION_SUBSTITUTER_HPP
#define RIDAZ_PARSERS_NAME_RESOLVER_EXPRESSION_SUBSTITUTER_HPP

// Binds the names inside one expression through a scope given from outside:
// a name map (bare name -> reference without arguments) and a type table for
// the variables of quantifiers. Plain names become fluent or constant
// applications, instance or parameter references; dotted names are bound
// through the type of their left side; forall variables are bound only where
// the enclosing scopes leave their name open. A name bound nowhere stays an
// unresolved symbol for the type checker to refuse.

#include <memory>
#include <string>
#include <unordered_map>

#include "model/walkers/expression_substituter.hpp"

namespace ridaz {

namespace model {
class TypeBase;
}

class NameResolverExpressionSubstituter : public model::ExpressionSubstituter {
 public:
  using NameMap = std::unordered_map<Node*, Node*>;
  using TypeTable = std::unordered_map<std::string, std::shared_ptr<model::TypeBase>>;

  // Tag of the constructor that reads the caller's name map in place.
  struct SharedNames {};

  // Copies the name map, so later changes to the caller's map do not reach
  // this walker. The type table is read in place at every forall: it must
  // outlive the walker.
  NameResolverExpressionSubstituter(Environment& env, const NameMap& names, const TypeTable& types);
  // Reads the caller's name map in place instead of copying it: the resolver
  // builds one walker per action over a map that does not change while the
  // walker is in use, and a copy per action would cost the whole map each
  // time. The map must not change, and must live, while the walker is used.
  NameResolverExpressionSubstituter(Environment& env, SharedNames, const NameMap& names,
                                    const TypeTable& types);
  ~NameResolverExpressionSubstituter() override;

  Node* walk_unresolved_symbol(Node* e) const override;
  Node* walk_dot(Node* e) const override;
  Node* walk_forall(Node* e) const override;

 private:
  NameMap own_names_;
  const NameMap& names_;
  const TypeTable& types_;
};

}  // namespace ridaz

#endif
