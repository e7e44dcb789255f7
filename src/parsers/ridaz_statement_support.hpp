#ifndef RIDAZ_PARSERS_RIDAZ_STATEMENT_SUPPORT_HPP
#define RIDAZ_PARSERS_RIDAZ_STATEMENT_SUPPORT_HPP

// One member of an ANML type body, or one statement of an action, process or
// forall body, carried from the rule that reads it to the rule that closes
// the body. Exactly one slot is set.

#include <memory>

#include "model/expressions/node.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
class ConstantImpl;
class FluentImpl;
class UserTypeImpl;
}  // namespace model

struct RidazStatementSupport {
  std::shared_ptr<model::ActionImpl> action;
  std::shared_ptr<model::UserTypeImpl> user_type;
  std::shared_ptr<model::FluentImpl> fluent;
  std::shared_ptr<model::ConstantImpl> constant;
  Node* expression = nullptr;
};

}  // namespace ridaz

#endif
