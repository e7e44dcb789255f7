#pragma once

// The SMT planner's own formula language: operator kinds, sorts and the
// payloads of formula nodes. Formulas are nodes of an SmtFactory's node
// manager, never model expressions.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace smt {

// The codes index the walkers' dispatch and must keep these values.
enum FormulaOperatorKind : std::int32_t {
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
  ITE = 14,
  SMT_TRUE = 15,
  SMT_FALSE = 16,
  RATIONAL_CONSTANT = 17,
  INTEGER_CONSTANT = 18,
  VARIABLE = 19,
  FUNCTION_APPLICATION = 20,
};

constexpr std::int32_t NUM_FORMULA_KINDS = 21;

enum SmtTypeKind : std::int32_t { BOOLEAN = 0, REAL = 1, INTEGER = 2 };

// A sort, compared by pointer. A function sort carries its argument sorts
// and the kind of its result; the result sort itself is not kept.
class SmtType {
 public:
  SmtType(SmtTypeKind kind, std::vector<SmtType*> args) : kind(kind), args(std::move(args)) {}
  virtual ~SmtType();

  const SmtTypeKind kind;
  const std::vector<SmtType*> args;
};

class FormulaPayload : public Payload {
 public:
  explicit FormulaPayload(FormulaOperatorKind kind) noexcept : kind(kind) {}
  ~FormulaPayload() override;

  const FormulaOperatorKind kind;
};

class SymbolPayload : public FormulaPayload {
 public:
  SymbolPayload(std::string name, SmtType* type)
      : FormulaPayload(VARIABLE), name(std::move(name)), type(type) {}
  ~SymbolPayload() override;

  const std::string name;
  SmtType* const type;
};

class RationalPayload : public FormulaPayload {
 public:
  explicit RationalPayload(rational const& value) : FormulaPayload(RATIONAL_CONSTANT), value(value) {}
  ~RationalPayload() override;

  const rational value;
};

class IntegerPayload : public FormulaPayload {
 public:
  explicit IntegerPayload(integer const& value) : FormulaPayload(INTEGER_CONSTANT), value(value) {}
  ~IntegerPayload() override;

  const integer value;
};

class FunctionApplicationPayload : public FormulaPayload {
 public:
  explicit FunctionApplicationPayload(Node* function)
      : FormulaPayload(FUNCTION_APPLICATION), function(function) {}
  ~FunctionApplicationPayload() override;

  Node* const function;
};

// The kind of a formula node. Every node of a formula factory carries a
// formula payload.
inline FormulaOperatorKind formula_kind(Node* n) {
  return static_cast<FormulaPayload*>(n->payload)->kind;
}

// Streams the text of a formula: `os << print_formula{f}`.
struct print_formula {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, print_formula const& p);
std::ostream& operator<<(std::ostream& os, FormulaOperatorKind const& kind);

}  // namespace smt
}  // namespace ridaz
