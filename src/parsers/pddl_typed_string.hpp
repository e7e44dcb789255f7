#ifndef RIDAZ_PARSERS_PDDL_TYPED_STRING_HPP
#define RIDAZ_PARSERS_PDDL_TYPED_STRING_HPP

// One entry of a PDDL typed-names list: a name, or a type written after
// "-", which applies to the names before it.

#include <memory>
#include <string>

namespace ridaz {

namespace model {
class UnresolvedType;
}  // namespace model

struct PDDLTypedString {
  std::shared_ptr<model::UnresolvedType> type;  // set for a type entry only
  std::string name;                             // set for a name entry only

  bool is_type() const noexcept { return type != nullptr; }
};

}  // namespace ridaz

#endif
