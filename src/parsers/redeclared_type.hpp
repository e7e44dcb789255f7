#ifndef RIDAZ_PARSERS_REDECLARED_TYPE_HPP
#define RIDAZ_PARSERS_REDECLARED_TYPE_HPP

// A type that an earlier reading in the same environment declared, met again.
//
// An environment has one user type per name, and a declaration of a name
// whose type is still alive is that type (the factory returns the live one,
// as it does for every object equal to a live one). A type without members
// needs nothing more. A type with members already holds them, resolved, and
// other problems of the environment may use them: the second declaration
// must not add them again or rebuild them, only declare the same ones.

#include <memory>
#include <vector>

#include "parsers/ridaz_statement_support.hpp"

namespace ridaz {

class Environment;

namespace model {
class UnresolvedType;
class UserTypeImpl;
}  // namespace model

class RedeclaredType {
 public:
  // Whether `type` holds members that an earlier reading declared and name
  // resolution has rebuilt: a member keeps the path of its enclosing types
  // only once resolved.
  static bool is_settled(const model::UserTypeImpl& type);

  // Refuses, with RedefinitionError, a declaration of the settled `type`
  // whose bases or members differ from those it holds (compared as written:
  // names, parameters, types by name and action statements by their text),
  // and one of a type whose actions name what lies outside it (a fluent,
  // constant or object of the problem): those belong to the earlier reading
  // and may be gone, so this reading cannot share them.
  static void check_same(
      Environment& env, const model::UserTypeImpl& type,
      const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
      const std::vector<RidazStatementSupport>& members);
};

}  // namespace ridaz

#endif
