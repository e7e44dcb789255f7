#pragma once

#include <memory>

#include "encoders/anml_to_smv.hpp"

namespace ridaz {
namespace model {
class ActionImpl;
}

namespace ltl {

class LtlEncoder;

// The translator of one encoder, for one action or (without an action) for
// the problem-level expressions. Fluents, instances and time anchors become
// the variables and constants the encoder registered for them: inside an
// action `start`, `end` and `duration` are that action's start, start plus
// duration, and duration; at problem level `start` is 0 and `end` the end
// of time. The encoder's tables are read at translation time, so they must
// be complete before the first translation.
class AnmlToLtl : public AnmlToSmv {
 public:
  AnmlToLtl(Environment& env, LtlEncoder& encoder, std::shared_ptr<model::ActionImpl> action);
  ~AnmlToLtl() override;

  Node* walk_start(Node* n) const override;
  Node* walk_end(Node* n) const override;
  Node* walk_duration(Node* n) const override;
  Node* walk_fluent_reference(Node* n) const override;
  Node* walk_instance_reference(Node* n) const override;

 private:
  LtlEncoder& encoder_;
  std::shared_ptr<model::ActionImpl> action_;
};

}  // namespace ltl
}  // namespace ridaz
