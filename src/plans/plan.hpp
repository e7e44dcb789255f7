#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/env_object.hpp"

namespace ridaz {

class Node;

namespace model {
class ActionImpl;
class InstanceImpl;
}  // namespace model

// A result of planning. Plans are held by shared pointer and told apart by
// their dynamic type; whatever changes a plan's form builds a new plan.
class Plan : public EnvObject {
 public:
  explicit Plan(Environment& env) noexcept : EnvObject(env) {}
  ~Plan() override;

  virtual std::size_t size() const = 0;
  virtual std::string kind() const = 0;
  virtual std::ostream& print(std::ostream& os) const = 0;

 protected:
  // "instance.action(arg, arg)": the part of a step line both plan texts share.
  static void print_action_call(std::ostream& os,
                                std::shared_ptr<model::InstanceImpl> const& instance,
                                std::shared_ptr<model::ActionImpl> const& action,
                                std::vector<Node*> const& parameters);
};

}  // namespace ridaz
