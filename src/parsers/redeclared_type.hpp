#ifndef RIDAZ_PARSERS_REDECLARED_TYPE_HPP
#define RIDAZ_PARSERS_REDECLARED_TYPE_HPP

// A type that an earlier reading in the same environment declared, met again.
//
// An environment has one user type per name, and a declaration of a name
// whose type is still alive is that type (the factory returns the live one,
// as it does for every object equal to a live one). Every node typed by it
// keeps it alive, so it outlives the problems that declared it. A type
// without members or bases needs nothing more. One with them already holds
// them, resolved:
// - while a live problem holds the type, that problem uses them: the second
//   declaration must not add them again or rebuild them, only declare the
//   same ones, and it cannot share actions that name the other problem's
//   own declarations;
// - while no problem holds it but something else does (a caller's handle,
//   a planner, a type held so), that holder sees the type change: the
//   declaration updates the type in place, adding what it declares beside
//   what the type holds. A member declared as the type holds it is that
//   member, except an action that names what lies outside the type (the
//   declarations of the problem that declared it, which this reading
//   declares again): this reading's action takes its place, bound to this
//   reading's declarations. A declaration that adds nothing is the type as
//   it is;
// - once nothing outside the environment holds it, nothing reaches them
//   but through the type: the new reading forgets them and declares the
//   type afresh, as a new environment would.

#include <memory>
#include <vector>

#include "parsers/ridaz_statement_support.hpp"

namespace ridaz {

class Environment;

namespace model {
class ProblemInstanceImpl;
class UnresolvedType;
class UserTypeImpl;
}  // namespace model

class RedeclaredType {
 public:
  // Whether `type` holds members or bases that an earlier reading declared
  // and name resolution has bound: a member keeps the path of its enclosing
  // types, a type the set types of its nested types and a base its type,
  // only once resolved.
  static bool is_settled(const model::UserTypeImpl& type);

  // Whether a declaration gave `type` anything: members, nested types or
  // bases, resolved or not.
  static bool is_declared(const model::UserTypeImpl& type);

  // Whether a live problem of the environment other than `except` (the raw
  // problem of the reading in flight) holds `type` (among its user types at
  // any depth, or as the type of an instance) or one of its members in its
  // own tables.
  static bool is_held(Environment& env, const model::UserTypeImpl& type,
                      const model::ProblemInstanceImpl* except);

  // Refuses, with RedefinitionError, a declaration that gives bases or
  // members to the live `type`, held by another problem, that has none.
  static void check_empty(const model::UserTypeImpl& type,
                          const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
                          const std::vector<RidazStatementSupport>& members);

  // How one member of a declaration meets what the settled `type` holds.
  enum class Meeting {
    kNew,      // the type holds nothing of that name
    kHeld,     // the type holds it as declared, naming only what lies inside
    kRebound,  // the type holds that action as declared, or an action of that
               // signature whose statements name what is gone, and it names
               // what lies outside the type
    kOther,    // the type holds another member of that name
  };
  static Meeting meet(Environment& env, const model::UserTypeImpl& type,
                      const RidazStatementSupport& member);
  // Whether the settled `type` has a base of the name `base` is written as.
  static bool has_base(const model::UserTypeImpl& type, const model::UnresolvedType& base);

  // Refuses, with RedefinitionError, a declaration of the settled `type`
  // whose bases or members differ from those it holds (compared as written:
  // names, parameters, types by name and action statements by their text),
  // and one of a type whose actions name what lies outside it (a fluent,
  // constant or object of the problem): those belong to the problem that
  // holds the type, so this reading cannot share them.
  static void check_same(
      Environment& env, const model::UserTypeImpl& type,
      const std::vector<std::shared_ptr<model::UnresolvedType>>& bases,
      const std::vector<RidazStatementSupport>& members);
};

}  // namespace ridaz

#endif
