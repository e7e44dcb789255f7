/*
 * Writes an LTL node tree as SMV text by recursive descent. The stream operator at the end hands
 * the root node to print, which picks a helper by the node's kind; the helper writes the operator
 * and calls print again for the operands. Leaves write a literal or a name taken from their
 * payload and end the recursion. The payload destructors are defined here as well.
 */
#include "encoders/ltl_expression.hpp"

#include "core/errors.hpp"
#include "encoders/variable.hpp"

namespace ridaz {
namespace ltl {

LtlExpressionPayload::~LtlExpressionPayload() = default;
RationalPayload::~RationalPayload() = default;
IntegerPayload::~IntegerPayload() = default;
InstancePayload::~InstancePayload() = default;
// The variable is not deleted here: the payload holds a bare pointer, and the factory that made
// the variable owns it.
VariablePayload::~VariablePayload() = default;

namespace {

// Declared ahead because print and the helpers below call each other.
void print(std::ostream& os, Node* n);

// No child prints nothing and one child prints alone, so a list of one
// formula reads as that formula.
void print_list(std::ostream& os, Node* n, const char* separator) {
  if (n->num_children == 1) {
    print(os, n->child(0));
    return;
  }
  if (n->num_children == 0) return;
  // Three operands a, b, c under AND give (a & b & c).
  os << '(';
  bool first = true;
  for (Node* child : n->children()) {
    if (!first) os << separator;
    first = false;
    print(os, child);
  }
  os << ')';
}

void print_binary(std::ostream& os, Node* n, const char* op) {
  // The parentheses are always written, so the reader's operator precedence never matters: a minus
  // (b minus c) gives (a - (b - c)).
  os << '(';
  print(os, n->child(0));
  os << ' ' << op << ' ';
  print(os, n->child(1));
  os << ')';
}

void print_unary(std::ostream& os, Node* n, const char* prefix, const char* suffix) {
  os << prefix;
  print(os, n->child(0));
  os << suffix;
}

void print(std::ostream& os, Node* n) {
  // The kind is read by an unchecked cast, so the node must carry an LTL payload.
  switch (ltl_kind(n)) {
    case LtlExpressionKind::AND:
      return print_list(os, n, " & ");
    case LtlExpressionKind::OR:
      return print_list(os, n, " | ");
    case LtlExpressionKind::TIMES:
      return print_list(os, n, " * ");
    case LtlExpressionKind::PLUS:
      return print_list(os, n, " + ");
    case LtlExpressionKind::NOT:
      return print_unary(os, n, "!", "");
    case LtlExpressionKind::IMPLY:
      return print_binary(os, n, "->");
    case LtlExpressionKind::EQUALS:
    // Both kinds give the same text; the difference between them exists only in the nodes.
    case LtlExpressionKind::IFF:
      return print_binary(os, n, "=");
    case LtlExpressionKind::LT:
      return print_binary(os, n, "<");
    case LtlExpressionKind::LE:
      return print_binary(os, n, "<=");
    case LtlExpressionKind::GT:
      return print_binary(os, n, ">");
    case LtlExpressionKind::GE:
      return print_binary(os, n, ">=");
    case LtlExpressionKind::DIV:
      return print_binary(os, n, "/");
    case LtlExpressionKind::MINUS:
      return print_binary(os, n, "-");
    case LtlExpressionKind::U:
      return print_binary(os, n, "U");
    // SMV's next() gives the value of an expression in the following state, while X below is the
    // temporal operator on formulas.
    case LtlExpressionKind::NEXT:
      return print_unary(os, n, "next(", ")");
    case LtlExpressionKind::X:
      return print_unary(os, n, "(X ", ")");
    case LtlExpressionKind::G:
      return print_unary(os, n, "(G ", ")");
    case LtlExpressionKind::F:
      return print_unary(os, n, "(F ", ")");
    case LtlExpressionKind::TRUE_CONSTANT:
      os << "TRUE";
      return;
    case LtlExpressionKind::FALSE_CONSTANT:
      os << "FALSE";
      return;
    case LtlExpressionKind::RATIONAL_CONSTANT: {
      // Both parts always, so a whole number still reads as a real literal.
      const rational& v = static_cast<const RationalPayload*>(n->payload)->value;
      // The value 3 is written as f'3/1.
      os << "f'" << v.numerator() << '/' << v.denominator();
      return;
    }
    case LtlExpressionKind::INTEGER_CONSTANT:
      os << static_cast<const IntegerPayload*>(n->payload)->value;
      return;
    case LtlExpressionKind::INSTANCE_CONSTANT:
      os << static_cast<const InstancePayload*>(n->payload)->name;
      return;
    case LtlExpressionKind::VARIABLE_REFERENCE:
      // Only the name reaches the text, so variables sharing a name cannot be told apart there.
      os << static_cast<const VariablePayload*>(n->payload)->variable->name();
      return;
  }
  // Reached only by a code outside the enumeration, since each enumerator returns above.
  throw InternalError("Unknown Node type Encountered in Expression Printing");
}

}  // namespace
}  // namespace ltl

std::ostream& operator<<(std::ostream& os, const print_ltl_expression& p) {
  ltl::print(os, p.node);
  return os;
}

}  // namespace ridaz
