#ifndef RIDAZ_PARSERS_DECLARED_TYPES_HPP
#define RIDAZ_PARSERS_DECLARED_TYPES_HPP

// The user types one reading declares. A user type outlives the reading
// that declared it (every node typed by it keeps it), so a reading that
// fails would leave on it what it gave it, half made, for the next reading
// of the name to meet. A failed reading therefore takes back what it gave
// each type that no other problem holds; a type another problem holds it
// never changes (see redeclared_type.hpp). A type that something outside
// the environment holds and this reading updates in place gets back what
// it held before the reading.

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/objects/type_scope.hpp"

namespace ridaz {

class Environment;

namespace model {
class ActionImpl;
class ConstantImpl;
class FluentImpl;
class ProblemInstanceImpl;
class SetTypeBase;
class TypeBase;
class UserTypeImpl;
}  // namespace model

class DeclaredTypes {
 public:
  void note(std::shared_ptr<model::UserTypeImpl> type);

  // `type` already holds declarations and this reading updates it in place;
  // what it holds now is kept for a failure. Noted before the update.
  void note_in_place(std::shared_ptr<model::UserTypeImpl> type);
  // Whether this reading updates `type` in place.
  bool is_in_place(const model::UserTypeImpl& type) const;
  // Whether `member` (a fluent, constant or action) is one the type updated
  // in place held before this reading, which keeps it as it was resolved.
  bool held_before(const model::UserTypeImpl& type, const void* member) const;

  // After a failed reading whose raw problem is `reading`: the types that
  // no other live problem holds lose every declaration, and the types
  // updated in place get back what they held. Never throws, so that the
  // reading's own error is the one reported.
  void forget_unheld(Environment& env, const model::ProblemInstanceImpl* reading) noexcept;

  void clear() noexcept;

 private:
  // A type's declarations as they were before this reading.
  struct Before {
    std::shared_ptr<model::UserTypeImpl> type;
    std::map<std::shared_ptr<model::UserTypeImpl>, std::shared_ptr<model::SetTypeBase>> set_types;
    std::map<std::string, std::shared_ptr<model::UserTypeImpl>> user_types;
    std::map<std::string, std::shared_ptr<model::FluentImpl>> fluents;
    std::map<std::string, std::shared_ptr<model::ConstantImpl>> constants;
    model::NameTable<std::shared_ptr<model::ActionImpl>> actions;
    std::vector<std::shared_ptr<model::TypeBase>> bases;
    std::unordered_set<const void*> members;
  };
  const Before* snapshot_of(const model::UserTypeImpl& type) const;

  std::vector<std::shared_ptr<model::UserTypeImpl>> types_;
  std::vector<Before> in_place_;
};

}  // namespace ridaz

#endif
