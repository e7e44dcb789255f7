#include "encoders/pddl_expression_printer.hpp"

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/expressions/anml_number.hpp"
#include "model/expressions/expression.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {

namespace {

using namespace model;

// The continuation lines of a condition that spans several time points.
constexpr indent kContinuation{4, 4};

template <typename P>
P const* payload(Node* n) {
  return static_cast<P const*>(n->payload);
}

bool is_kind(Node* n, ExpressionKind kind) { return expression_kind(n) == kind; }

std::ostream& line_end(std::ostream& os) { return os << std::endl; }

print_pddl_expression pddl(Node* n) { return print_pddl_expression{n}; }

// "(op a b)" for the operators of two operands.
void _print_binary_expression(std::ostream& os, print_pddl_expression const& p, char const* op) {
  os << "(" << op << " " << pddl(p.node->child(0)) << " " << pddl(p.node->child(1)) << ")";
}

// "(op" and the operands one per line: sums and products as conjunctions.
void print_nary(std::ostream& os, Node* n, char const* op) {
  os << "(" << op;
  for (std::size_t i = 0; i < n->num_children; ++i) {
    if (i != 0) line_end(os);
    os << pddl(n->child(i));
  }
  os << ")";
}

// A conjunction with the conjunctions nested in it opened up: one "(and",
// then every operand on a line of its own.
void print_conjunction(std::ostream& os, Node* n) {
  std::vector<Node*> operands;
  pddl_conjuncts(n, operands);
  os << "(and";
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i != 0) line_end(os);
    os << pddl(operands[i]);
  }
  os << ")";
}

// =, or the literal alone when the right side is a truth constant: this is
// how PDDL writes a boolean fluent's condition, effect and initial value.
void print_equality(std::ostream& os, Node* n) {
  Node* right = n->child(1);
  if (is_kind(right, TRUE)) {
    os << pddl(n->child(0));
  } else if (is_kind(right, FALSE)) {
    os << "(not " << pddl(n->child(0)) << ")";
  } else {
    os << "(= " << pddl(n->child(0)) << " " << pddl(right) << ")";
  }
}

// A number as the PDDL front end reads it back as the same value; it reads
// unsigned integers and decimals only.
void print_number(std::ostream& os, rational const& value) {
  if (value < rational(0)) {
    os << "(- 0 ";
    print_number(os, -value);
    os << ")";
  } else if (value.denominator() == integer(1)) {
    os << value.numerator();
  } else {
    std::string const decimal = decimal_text(value);
    if (!decimal.empty()) {
      os << decimal;
    } else {
      os << "(/ " << value.numerator() << " " << value.denominator() << ")";
    }
  }
}

[[noreturn]] void refuse_interval() {
  throw InternalError("Intervals with arity greater than 1 must have START and END as bounds!");
}

void print_interval(std::ostream& os, Node* n) {
  if (n->num_children == 1) {
    os << "at " << pddl(n->child(0));
    return;
  }
  if (n->num_children == 2 && is_kind(n->child(0), START_ANCHOR) &&
      is_kind(n->child(1), END_ANCHOR)) {
    os << "over all";
    return;
  }
  refuse_interval();
}

// A condition over an interval closed at one or both ends is written as the
// over-all part with an at-start and/or at-end part beside it.
void print_temporal_expression(std::ostream& os, Node* n) {
  Node* interval = n->child(0);
  Node* body = n->child(1);
  if (is_kind(body, ASSIGN)) {
    if (interval->num_children != 1) {
      throw InternalError("Temporal expression of an effect must has only point interval!");
    }
    os << "(" << pddl(interval) << " " << pddl(body) << ")";
    line_end(os);
    return;
  }
  os << "(";
  if (interval->num_children == 1) {
    os << pddl(interval) << " " << pddl(body) << ")";
    line_end(os);
    return;
  }
  if (interval->num_children != 2) throw InternalError("Intermediate effects are forbidden!");
  auto const* bounds = payload<IntervalPayload>(interval);
  if (!bounds->left_closed && !bounds->right_closed) {
    os << pddl(interval) << " " << pddl(body) << ")";
    line_end(os);
    return;
  }
  os << "and (";
  if (bounds->left_closed) {
    os << "at " << pddl(interval->child(0)) << " " << pddl(body) << ")";
    line_end(os);
    os << kContinuation << "(";
  }
  os << pddl(interval) << " " << pddl(body) << ")";
  if (bounds->right_closed) {
    line_end(os);
    os << kContinuation << "(at " << pddl(interval->child(1)) << " " << pddl(body) << ")";
  }
  os << ")";
  line_end(os);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, print_pddl_expression const& p) {
  Node* n = p.node;
  switch (expression_kind(n)) {
    case AND:
      print_conjunction(os, n);
      break;
    case OR:
      print_nary(os, n, "or");
      break;
    case NOT:
      os << "(not " << pddl(n->child(0)) << ")";
      break;
    case IMPLY:
      _print_binary_expression(os, p, "imply");
      break;
    case EQUALS:
    case IFF:
    case ASSIGN:
      print_equality(os, n);
      break;
    case LT:
      _print_binary_expression(os, p, "<");
      break;
    case LE:
      _print_binary_expression(os, p, "<=");
      break;
    case GT:
      _print_binary_expression(os, p, ">");
      break;
    case GE:
      _print_binary_expression(os, p, ">=");
      break;
    case TIMES:
      print_nary(os, n, "*");
      break;
    case PLUS:
      print_nary(os, n, "+");
      break;
    case DIV:
      _print_binary_expression(os, p, "/");
      break;
    case MINUS:
      _print_binary_expression(os, p, "-");
      break;
    case INTERVAL:
      print_interval(os, n);
      break;
    case TEMPORAL_EXPRESSION:
      print_temporal_expression(os, n);
      break;
    case START_ANCHOR:
      os << "start";
      break;
    case END_ANCHOR:
      os << "end";
      break;
    case DURATION_ANCHOR:
      os << "?duration";
      break;
    case TRUE:
      os << "true";
      break;
    case FALSE:
      os << "false";
      break;
    case RATIONAL_CONSTANT:
      print_number(os, payload<RationalPayload>(n)->value);
      break;
    case INTEGER_CONSTANT:
      print_number(os, rational(payload<IntegerPayload>(n)->value));
      break;
    case FLUENT_REFERENCE:
      os << "(" << lock_weak(payload<FluentPayload>(n)->fluent)->name();
      for (Node* argument : n->children()) os << " " << pddl(argument);
      os << ")";
      break;
    case PARAMETER_REFERENCE:
      os << "?" << lock_weak(payload<ParameterPayload>(n)->parameter)->name();
      break;
    case INSTANCE_REFERENCE:
      os << lock_weak(payload<InstancePayload>(n)->instance)->name();
      break;
    default:
      throw InternalError("Unknown Node type Encountered in Pddl Expression Printing");
  }
  return os;
}

void pddl_conjuncts(Node* conjunction, std::vector<Node*>& operands) {
  std::vector<Node*> pending(1, conjunction);
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (!is_kind(n, AND)) {
      operands.push_back(n);
      continue;
    }
    // Pushed last-first, so that they are taken in order.
    for (std::size_t i = n->num_children; i-- > 0;) pending.push_back(n->child(i));
  }
}

std::ostream& operator<<(std::ostream& os, indent const& i) {
  const std::size_t blanks = static_cast<std::size_t>(i.level) * i.width;
  if (blanks != 0) os << std::string(blanks, ' ');
  return os;
}

}  // namespace ridaz
