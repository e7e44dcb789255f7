#include "plans/plan.hpp"

#include "core/errors.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "plans/named_objects.hpp"

namespace ridaz {

Plan::~Plan() = default;

void Plan::print_action_call(std::ostream& os,
                             std::shared_ptr<model::InstanceImpl> const& instance,
                             std::shared_ptr<model::ActionImpl> const& action,
                             std::vector<Node*> const& parameters) {
  // A step holds what its parameters name from the time it is made; only a
  // step made of expressions whose objects were already gone lacks them.
  if (!NamedObjects(parameters).complete()) {
    throw InternalError("The plan's problem was released: an object its step " + action->name() +
                        " names no longer exists");
  }
  if (instance) os << instance->name() << ".";
  os << action->name() << "(";
  const char* separator = "";
  for (Node* p : parameters) {
    os << separator << print_expression{p};
    separator = ", ";
  }
  os << ")";
}

}  // namespace ridaz
