/*
 * Walks expression graphs with an explicit stack and takes a strong reference to each model object
 * that a node names weakly. The constructor selects the weak pointer by payload kind and passes it
 * to hold(), which either stores the locked pointer or clears the completeness flag. No record of
 * visited nodes is kept, so an object named twice is simply held twice.
 */
#include "plans/named_objects.hpp"

#include "model/expressions/expression.hpp"

namespace ridaz {

NamedObjects::NamedObjects(std::vector<Node*> const& expressions) {
  // Plan parameters are leaves in practice; the walk covers any expression
  // without recursion all the same.
  std::vector<Node const*> pending(expressions.begin(), expressions.end());
  while (!pending.empty()) {
    Node const* n = pending.back();
    pending.pop_back();
    if (n == nullptr) continue;
    for (std::size_t i = 0; i < n->num_children; ++i) pending.push_back(n->child(i));
    auto const* payload = static_cast<model::ExpressionPayload const*>(n->payload);
    switch (payload->kind) {
      case model::FLUENT_REFERENCE:
        hold(static_cast<model::FluentPayload const*>(payload)->fluent);
        break;
      case model::CONSTANT_REFERENCE:
        hold(static_cast<model::ConstantPayload const*>(payload)->constant);
        break;
      case model::PARAMETER_REFERENCE:
        hold(static_cast<model::ParameterPayload const*>(payload)->parameter);
        break;
      case model::INSTANCE_REFERENCE:
        hold(static_cast<model::InstancePayload const*>(payload)->instance);
        break;
      case model::ACTION_STATUS_IS: {
        auto const* status = static_cast<model::ActionStatusIsPayload const*>(payload);
        // Locking an empty weak pointer fails just as an expired one does, so an action without an
        // instance must not reach hold() here.
        if (status->has_instance) hold(status->instance);
        hold(status->action);
        break;
      }
      default:
        break;
    }
  }
}

template <typename T>
void NamedObjects::hold(std::weak_ptr<T> const& object) {
  if (std::shared_ptr<T> held = object.lock()) {
    objects_.push_back(std::move(held));
  } else {
    complete_ = false;
  }
}

}  // namespace ridaz
