/*
 * Writes solver formulas as infix text with parentheses around every compound term, using one
 * stream operator for the name of an operator kind and another for a whole formula. The formula
 * printer works on a stack of pending pieces: it pops the top one, writes it if it is text, and
 * otherwise replaces the node with its operands and punctuation. Constants and variables push
 * nothing and are written at once, their payload cast according to the node's kind.
 */
#include "planners/smt/formula.hpp"

#include "core/errors.hpp"

namespace ridaz {
namespace smt {

SmtType::~SmtType() {}
FormulaPayload::~FormulaPayload() {}
SymbolPayload::~SymbolPayload() {}
RationalPayload::~RationalPayload() {}
IntegerPayload::~IntegerPayload() {}
FunctionApplicationPayload::~FunctionApplicationPayload() {}

std::ostream& operator<<(std::ostream& os, FormulaOperatorKind const& kind) {
  // Indexed by the numeric value of the kind, so the names must stay in the order of the
  // enumerators, and a new kind needs its name at the matching position.
  static char const* const names[NUM_FORMULA_KINDS] = {
      "AND",  "OR",  "NOT",   "IMPLY",    "EQUALS",            "IFF",
      "LT",   "LE",  "GT",    "GE",       "TIMES",             "PLUS",
      "DIV",  "MINUS", "ITE", "SMT_TRUE", "SMT_FALSE",         "RATIONAL_CONSTANT",
      "INTEGER_CONSTANT", "VARIABLE", "FUNCTION_APPLICATION"};
  if (kind < 0 || kind >= NUM_FORMULA_KINDS)
    throw InternalError("Unknown Node type Encountered in FormulaOperatorKind Printing: ");
  return os << names[kind];
}

namespace {

// Iterative over an explicit stack, so deep encodings print without
// exhausting the call stack. An entry is either a node to print or a fixed
// piece of text.
struct Piece {
  // Set only when text is null; the printing loop tests text first.
  Node* node;
  char const* text;
};

// Prints only the first `count` children. For children a and b joined by " & ", the pushes are
// ")", b, " & ", a, "(", which pop as "(a & b)"; a count of 0 gives "()".
void push_children(std::vector<Piece>& todo, Node* n, char const* open, char const* sep,
                   char const* close, std::size_t count) {
  // Pushed in reverse so that they come out in order.
  todo.push_back({nullptr, close});
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping inside
  // the body.
  for (std::size_t i = count; i-- > 0;) {
    todo.push_back({n->child(i), nullptr});
    if (i != 0) todo.push_back({nullptr, sep});
  }
  todo.push_back({nullptr, open});
}

}  // namespace

std::ostream& operator<<(std::ostream& os, print_formula const& p) {
  std::vector<Piece> todo{{p.node, nullptr}};
  while (!todo.empty()) {
    // Copied before the pop, which destroys the stack's own element.
    Piece piece = todo.back();
    todo.pop_back();
    if (piece.text != nullptr) {
      os << piece.text;
      continue;
    }
    Node* n = piece.node;
    FormulaOperatorKind kind = formula_kind(n);
    std::size_t all = n->children().size();
    // Limits binary operators to two operands, and to fewer when the node has fewer, so no missing
    // child is read.
    std::size_t two = all < 2 ? all : 2;
    switch (kind) {
      case AND: push_children(todo, n, "(", " & ", ")", all); break;
      case OR: push_children(todo, n, "(", " | ", ")", all); break;
      case TIMES: push_children(todo, n, "(", " * ", ")", all); break;
      case PLUS: push_children(todo, n, "(", " + ", ")", all); break;
      case NOT: push_children(todo, n, "(! ", "", ")", all < 1 ? all : 1); break;
      case IMPLY: push_children(todo, n, "(", " -> ", ")", two); break;
      case EQUALS: push_children(todo, n, "(", " == ", ")", two); break;
      case IFF: push_children(todo, n, "(", " <-> ", ")", two); break;
      case LT: push_children(todo, n, "(", " < ", ")", two); break;
      case LE: push_children(todo, n, "(", " <= ", ")", two); break;
      case GT: push_children(todo, n, "(", " > ", ")", two); break;
      case GE: push_children(todo, n, "(", " >= ", ")", two); break;
      case DIV: push_children(todo, n, "(", " / ", ")", two); break;
      case MINUS: push_children(todo, n, "(", " - ", ")", two); break;
      case ITE:
        // Pushed last to first, giving "(c ? t : e)"; the node must have three children.
        todo.push_back({nullptr, ")"});
        todo.push_back({n->child(2), nullptr});
        todo.push_back({nullptr, " : "});
        todo.push_back({n->child(1), nullptr});
        todo.push_back({nullptr, " ? "});
        todo.push_back({n->child(0), nullptr});
        todo.push_back({nullptr, "("});
        break;
      case SMT_TRUE: os << "true"; break;
      case SMT_FALSE: os << "false"; break;
      case RATIONAL_CONSTANT: os << static_cast<RationalPayload*>(n->payload)->value; break;
      case INTEGER_CONSTANT: os << static_cast<IntegerPayload*>(n->payload)->value; break;
      case VARIABLE: os << static_cast<SymbolPayload*>(n->payload)->name; break;
      case FUNCTION_APPLICATION:
        // The name goes out immediately, ahead of the arguments, which wait on the stack: "f(x,
        // y)".
        os << static_cast<SymbolPayload*>(
                  static_cast<FunctionApplicationPayload*>(n->payload)->function->payload)
                  ->name;
        push_children(todo, n, "(", ", ", ")", all);
        break;
      default: {
        InternalError error("Unknown Node type Encountered in Formula Printing: ");
        error << kind;  // naming the kind throws the kind printer's error
        throw error;
      }
    }
  }
  return os;
}

}  // namespace smt
}  // namespace ridaz
