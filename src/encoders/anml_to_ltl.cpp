/*
 * Supplies the translations that depend on the encoding: fluents, instances and the time anchors,
 * which the base walker either names directly or refuses. The terms come from the encoder, while
 * operators and literals stay with the base class, which builds its nodes in the encoder's own
 * factory. A null action selects the problem-level reading of the anchors.
 */
#include "encoders/anml_to_ltl.hpp"

#include <utility>

#include "encoders/ltl_encoder.hpp"
#include "encoders/ltl_encoder_error.hpp"
#include "encoders/ltl_expression_factory.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"

namespace ridaz {
namespace ltl {

AnmlToLtl::AnmlToLtl(Environment& env, LtlEncoder& encoder,
                     std::shared_ptr<model::ActionImpl> action)
    : AnmlToSmv(env, encoder.ltl_factory()), encoder_(encoder), action_(std::move(action)) {}

AnmlToLtl::~AnmlToLtl() = default;

Node* AnmlToLtl::walk_start(Node*) const {
  if (!action_) return factory_.make_rational_constant(rational(0));
  return encoder_.start_term(action_);
}

Node* AnmlToLtl::walk_end(Node*) const {
  if (!action_) return encoder_.end_of_time_term();
  // The end is a sum, not a term of its own, so it cannot drift from start and duration.
  return factory_.make_plus(encoder_.start_term(action_), encoder_.duration_term(action_));
}

Node* AnmlToLtl::walk_duration(Node*) const {
  if (!action_) {
    throw LtlEncoderError("'duration' has no meaning in a problem-level expression");
  }
  return encoder_.duration_term(action_);
}

Node* AnmlToLtl::walk_fluent_reference(Node* n) const {
  return encoder_.fluent_term(expression_factory_.get_fluent_from_reference(n)->name());
}

Node* AnmlToLtl::walk_instance_reference(Node* n) const {
  return encoder_.instance_term(expression_factory_.get_instance_from_reference(n));
}

}  // namespace ltl
}  // namespace ridaz
