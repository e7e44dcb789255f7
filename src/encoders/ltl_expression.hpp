#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/numbers.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace ltl {

class Variable;

// The node kinds of the LTL formula language; the codes are part of the
// payloads and of the printer's dispatch.
enum class LtlExpressionKind : std::int32_t {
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
  TRUE_CONSTANT = 14,
  FALSE_CONSTANT = 15,
  RATIONAL_CONSTANT = 16,
  INTEGER_CONSTANT = 17,
  INSTANCE_CONSTANT = 18,
  VARIABLE_REFERENCE = 19,
  NEXT = 20,
  X = 21,
  G = 22,
  F = 23,
  U = 24,
};

// Every LTL node carries one of these; the operator and boolean kinds use
// the base alone. Payloads are interned by the LTL factory, which owns them.
class LtlExpressionPayload : public Payload {
 public:
  explicit LtlExpressionPayload(LtlExpressionKind kind) noexcept : kind(kind) {}
  ~LtlExpressionPayload() override;

  const LtlExpressionKind kind;
};

class RationalPayload : public LtlExpressionPayload {
 public:
  explicit RationalPayload(const rational& value)
      : LtlExpressionPayload(LtlExpressionKind::RATIONAL_CONSTANT), value(value) {}
  ~RationalPayload() override;

  const rational value;
};

class IntegerPayload : public LtlExpressionPayload {
 public:
  explicit IntegerPayload(const integer& value)
      : LtlExpressionPayload(LtlExpressionKind::INTEGER_CONSTANT), value(value) {}
  ~IntegerPayload() override;

  const integer value;
};

class InstancePayload : public LtlExpressionPayload {
 public:
  explicit InstancePayload(const std::string& name)
      : LtlExpressionPayload(LtlExpressionKind::INSTANCE_CONSTANT), name(name) {}
  ~InstancePayload() override;

  const std::string name;
};

class VariablePayload : public LtlExpressionPayload {
 public:
  explicit VariablePayload(Variable* variable)
      : LtlExpressionPayload(LtlExpressionKind::VARIABLE_REFERENCE), variable(variable) {}
  ~VariablePayload() override;

  Variable* const variable;
};

inline LtlExpressionKind ltl_kind(const Node* n) noexcept {
  return static_cast<const LtlExpressionPayload*>(n->payload)->kind;
}

}  // namespace ltl

// Streams the SMV text of an LTL node: `os << print_ltl_expression{n}`.
// Sharing is not preserved: a node met twice is written twice.
struct print_ltl_expression {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, const print_ltl_expression& p);

}  // namespace ridaz
