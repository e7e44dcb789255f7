#ifndef RIDAZ_PARSERS_DECLARED_TYPES_HPP
#define RIDAZ_PARSERS_DECLARED_TYPES_HPP

// The user types one reading declares. A user type outlives the reading
// that declared it (every node typed by it keeps it), so a reading that
// fails would leave on it what it gave it, half made, for the next reading
// of the name to meet. A failed reading therefore takes back what it gave
// each type that no other problem holds; a type another problem holds it
// never changes (see redeclared_type.hpp).

#include <memory>
#include <vector>

namespace ridaz {

class Environment;

namespace model {
class ProblemInstanceImpl;
class UserTypeImpl;
}  // namespace model

class DeclaredTypes {
 public:
  void note(std::shared_ptr<model::UserTypeImpl> type);

  // After a failed reading whose raw problem is `reading`: the types that
  // no other live problem holds lose every declaration. Never throws, so
  // that the reading's own error is the one reported.
  void forget_unheld(Environment& env, const model::ProblemInstanceImpl* reading) noexcept;

  void clear() noexcept { types_.clear(); }

 private:
  std::vector<std::shared_ptr<model::UserTypeImpl>> types_;
};

}  // namespace ridaz

#endif
