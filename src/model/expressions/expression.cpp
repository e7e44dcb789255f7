#include "model/expressions/expression.hpp"

namespace ridaz {
namespace model {

// Out of line so that each payload class has one home for its vtable.
ExpressionPayload::~ExpressionPayload() = default;
TemporalAnchorPayload::~TemporalAnchorPayload() = default;
IntervalPayload::~IntervalPayload() = default;
IdentifierPayload::~IdentifierPayload() = default;
RationalPayload::~RationalPayload() = default;
IntegerPayload::~IntegerPayload() = default;
FluentPayload::~FluentPayload() = default;
ConstantPayload::~ConstantPayload() = default;
ParameterPayload::~ParameterPayload() = default;
InstancePayload::~InstancePayload() = default;
ForallPayload::~ForallPayload() = default;
ActionStatusIsPayload::~ActionStatusIsPayload() = default;

}  // namespace model
}  // namespace ridaz
