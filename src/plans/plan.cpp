#include "plans/plan.hpp"

#include "model/action.hpp"
#include "model/instance.hpp"
#include "model/print_expression.hpp"

namespace ridaz {

Plan::~Plan() = default;

void Plan::print_action_call(std::ostream& os,
                             std::shared_ptr<model::InstanceImpl> const& instance,
                             std::shared_ptr<model::ActionImpl> const& action,
                             std::vector<Node*> const& parameters) {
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
