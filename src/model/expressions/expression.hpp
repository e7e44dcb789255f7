/*
 * Defines what an expression node carries besides its children: a kind code and, for some kinds, a
 * value, a name, flags or links to model objects. Each payload class fixes or receives its kind at
 * construction, and expression_kind reads it back from a node, so code can test the kind first and
 * then cast the payload to the matching class. The model classes are merely declared, which is
 * enough for the smart pointers kept here.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

class FluentImpl;
class ConstantImpl;
class ParameterImpl;
class InstanceImpl;
class ActionImpl;

// The node kinds. The codes index every dispatch table (walkers, printer,
// type checker) and must keep these values.
enum ExpressionKind : std::int32_t {
  AND = 0,
  OR = 1,
  NOT = 2,
  IMPLY = 3,
  EQUALS = 4,
  IFF = 5,
  LT = 6,
  LE = 7,
  GT = 8,
  GE = 9,
  TIMES = 10,
  PLUS = 11,
  DIV = 12,
  MINUS = 13,
  SQRT = 14,
  ASSIGN = 15,
  INCREASE = 16,
  DECREASE = 17,
  IN_ASSIGN = 18,
  INTERVAL = 19,
  TEMPORAL_EXPRESSION = 20,
  START_ANCHOR = 21,
  END_ANCHOR = 22,
  DURATION_ANCHOR = 23,
  TIME_ANCHOR = 24,
  DOT = 25,
  TRUE = 26,
  FALSE = 27,
  RATIONAL_CONSTANT = 28,
  INTEGER_CONSTANT = 29,
  UNRESOLVED_SYMBOL = 30,
  FLUENT_REFERENCE = 31,
  CONSTANT_REFERENCE = 32,
  PARAMETER_REFERENCE = 33,
  INSTANCE_REFERENCE = 34,
  LABEL_REFERENCE = 35,
  ACTION_STATUS_IS = 36,
  CONTAINS = 37,
  IN = 38,
  SUBSET = 39,
  UNION = 40,
  INTERSECTION = 41,
  DIFFERENCE = 42,
  SET_CONSTANT = 43,
  FORALL = 44,
};

// One more than the highest code, FORALL at 44, so an array of this size has a slot for each code
// from 0. A new kind must raise it.
constexpr std::int32_t NUM_EXPRESSION_KINDS = 45;

// Payloads are made only by the expression factory, which interns them, and
// are never changed afterwards.
class ExpressionPayload : public Payload {
 public:
  explicit ExpressionPayload(ExpressionKind kind) noexcept : kind(kind) {}
  ~ExpressionPayload() override;

  // Constant for the payload's life, so a cast chosen by it stays valid.
  const ExpressionKind kind;
};

// Holds nothing beyond the kind it is given, which alone tells one anchor from another.
class TemporalAnchorPayload : public ExpressionPayload {
 public:
  explicit TemporalAnchorPayload(ExpressionKind kind) noexcept : ExpressionPayload(kind) {}
  ~TemporalAnchorPayload() override;
};

// The four combinations of bounds share the kind INTERVAL, so the flags are what distinguish them:
// (true, false) includes the left end and leaves out the right.
class IntervalPayload : public ExpressionPayload {
 public:
  IntervalPayload(bool left_closed, bool right_closed) noexcept
      : ExpressionPayload(INTERVAL), left_closed(left_closed), right_closed(right_closed) {}
  ~IntervalPayload() override;

  const bool left_closed;
  const bool right_closed;
};

// The unresolved symbol's name, a label reference's label, or a contains label.
class IdentifierPayload : public ExpressionPayload {
 public:
  IdentifierPayload(ExpressionKind kind, const std::string& name)
      : ExpressionPayload(kind), name(name) {}
  ~IdentifierPayload() override;

  const std::string name;
};

class RationalPayload : public ExpressionPayload {
 public:
  explicit RationalPayload(const rational& value)
      : ExpressionPayload(RATIONAL_CONSTANT), value(value) {}
  ~RationalPayload() override;

  const rational value;
};

class IntegerPayload : public ExpressionPayload {
 public:
  explicit IntegerPayload(const integer& value)
      : ExpressionPayload(INTEGER_CONSTANT), value(value) {}
  ~IntegerPayload() override;

  const integer value;
};

// Model objects are referenced weakly: an expression never keeps one alive.
class FluentPayload : public ExpressionPayload {
 public:
  explicit FluentPayload(std::weak_ptr<FluentImpl> fluent)
      : ExpressionPayload(FLUENT_REFERENCE), fluent(std::move(fluent)) {}
  ~FluentPayload() override;

  // Must be locked before use; the result is null once the fluent has been destroyed.
  const std::weak_ptr<FluentImpl> fluent;
};

class ConstantPayload : public ExpressionPayload {
 public:
  explicit ConstantPayload(std::weak_ptr<ConstantImpl> constant)
      : ExpressionPayload(CONSTANT_REFERENCE), constant(std::move(constant)) {}
  ~ConstantPayload() override;

  const std::weak_ptr<ConstantImpl> constant;
};

class ParameterPayload : public ExpressionPayload {
 public:
  explicit ParameterPayload(std::weak_ptr<ParameterImpl> parameter)
      : ExpressionPayload(PARAMETER_REFERENCE), parameter(std::move(parameter)) {}
  ~ParameterPayload() override;

  const std::weak_ptr<ParameterImpl> parameter;
};

class InstancePayload : public ExpressionPayload {
 public:
  explicit InstancePayload(std::weak_ptr<InstanceImpl> instance)
      : ExpressionPayload(INSTANCE_REFERENCE), instance(std::move(instance)) {}
  ~InstancePayload() override;

  const std::weak_ptr<InstanceImpl> instance;
};

// The quantified variables are held strongly: a quantifier keeps them alive
// as long as the factory.
class ForallPayload : public ExpressionPayload {
 public:
  explicit ForallPayload(std::vector<std::shared_ptr<ParameterImpl>> parameters)
      : ExpressionPayload(FORALL), parameters(std::move(parameters)) {}
  ~ForallPayload() override;

  // The order of the variables counts: the factory interns lists as sequences, so (x, y) and (y,
  // x) get separate payloads.
  const std::vector<std::shared_ptr<ParameterImpl>> parameters;
};

class ActionStatusIsPayload : public ExpressionPayload {
 public:
  ActionStatusIsPayload(std::weak_ptr<InstanceImpl> instance, std::weak_ptr<ActionImpl> action,
                        const std::string& status, bool has_instance)
      : ExpressionPayload(ACTION_STATUS_IS),
        instance(std::move(instance)),
        action(std::move(action)),
        status(status),
        has_instance(has_instance) {}
  ~ActionStatusIsPayload() override;

  const std::weak_ptr<InstanceImpl> instance;
  const std::weak_ptr<ActionImpl> action;
  const std::string status;
  // Kept apart from the pointer because an instance that was never given and one that has been
  // destroyed both lock to null. False means that none was given when the payload was made.
  const bool has_instance;
};

// The kind code of an expression node (every expression payload carries one).
inline ExpressionKind expression_kind(const Node* n) noexcept {
  // The cast is unchecked: the node must be non-null and carry an expression payload, otherwise
  // the read is undefined.
  return static_cast<const ExpressionPayload*>(n->payload)->kind;
}

}  // namespace model
}  // namespace ridaz
