#include "encoders/pddl_expression_printer.hpp"

#include <initializer_list>
#include <iterator>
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

// The text of an expression, written from left to right without
// recursion: an expression can be nested as deep as a text is long (a chain
// of negations, say), far deeper than the call stack goes. The pieces still
// to write wait on a stack, the next one on top; a node on top is replaced
// by its own pieces, so each node is expanded exactly when a recursive
// writer would reach it, and the text and the failures come in the same
// order.
class Writer {
 public:
  explicit Writer(std::ostream& os) : os_(os) {}

  void write(Node* root) {
    pending_.push_back(Piece::of(root));
    while (!pending_.empty()) {
      Piece const piece = pending_.back();
      pending_.pop_back();
      switch (piece.kind) {
        case Piece::kText:
          os_ << piece.text;
          break;
        case Piece::kLineEnd:
          os_ << std::endl;
          break;
        case Piece::kContinuation:
          os_ << kContinuation;
          break;
        case Piece::kNode:
          expand(piece.node);
          break;
      }
    }
  }

 private:
  struct Piece {
    enum Kind { kNode, kText, kLineEnd, kContinuation };
    Kind kind;
    Node* node;
    char const* text;

    static Piece of(Node* n) { return {kNode, n, nullptr}; }
    static Piece of(char const* text) { return {kText, nullptr, text}; }
    static Piece line_end() { return {kLineEnd, nullptr, nullptr}; }
    static Piece continuation() { return {kContinuation, nullptr, nullptr}; }
  };

  // Pieces that follow whatever a node writes at once, in written order.
  void then(std::initializer_list<Piece> pieces) {
    for (auto it = std::rbegin(pieces); it != std::rend(pieces); ++it) pending_.push_back(*it);
  }

  // "(op a b)" for the operators of two operands.
  void _print_binary_expression(Node* n, char const* op) {
    os_ << "(" << op << " ";
    then({Piece::of(n->child(0)), Piece::of(" "), Piece::of(n->child(1)), Piece::of(")")});
  }

  // "(op" and the `count` operands one per line, operand(i) being the i-th:
  // sums and products as conjunctions.
  template <typename Operand>
  void print_operands(char const* op, std::size_t count, Operand operand) {
    os_ << "(" << op;
    pending_.push_back(Piece::of(")"));
    for (std::size_t i = count; i-- > 0;) {
      pending_.push_back(Piece::of(operand(i)));
      if (i != 0) pending_.push_back(Piece::line_end());
    }
  }

  void print_nary(Node* n, char const* op) {
    print_operands(op, n->num_children, [n](std::size_t i) { return n->child(i); });
  }

  // A conjunction with the conjunctions nested in it opened up: one "(and",
  // then every operand on a line of its own.
  void print_conjunction(Node* n) {
    std::vector<Node*> operands;
    pddl_conjuncts(n, operands);
    print_operands("and", operands.size(), [&operands](std::size_t i) { return operands[i]; });
  }

  // =, or the literal alone when the right side is a truth constant: this is
  // how PDDL writes a boolean fluent's condition, effect and initial value.
  void print_equality(Node* n) {
    Node* right = n->child(1);
    if (is_kind(right, TRUE)) {
      then({Piece::of(n->child(0))});
    } else if (is_kind(right, FALSE)) {
      os_ << "(not ";
      then({Piece::of(n->child(0)), Piece::of(")")});
    } else {
      os_ << "(= ";
      then({Piece::of(n->child(0)), Piece::of(" "), Piece::of(right), Piece::of(")")});
    }
  }

  void print_interval(Node* n) {
    if (n->num_children == 1) {
      os_ << "at ";
      then({Piece::of(n->child(0))});
      return;
    }
    if (n->num_children == 2 && is_kind(n->child(0), START_ANCHOR) &&
        is_kind(n->child(1), END_ANCHOR)) {
      os_ << "over all";
      return;
    }
    refuse_interval();
  }

  // A condition over an interval closed at one or both ends is written as
  // the over-all part with an at-start and/or at-end part beside it.
  void print_temporal_expression(Node* n) {
    Node* interval = n->child(0);
    Node* body = n->child(1);
    if (is_kind(body, ASSIGN)) {
      if (interval->num_children != 1) {
        throw InternalError("Temporal expression of an effect must has only point interval!");
      }
      os_ << "(";
      then({Piece::of(interval), Piece::of(" "), Piece::of(body), Piece::of(")"),
            Piece::line_end()});
      return;
    }
    os_ << "(";
    if (interval->num_children == 1) {
      then({Piece::of(interval), Piece::of(" "), Piece::of(body), Piece::of(")"),
            Piece::line_end()});
      return;
    }
    if (interval->num_children != 2) throw InternalError("Intermediate effects are forbidden!");
    auto const* bounds = payload<IntervalPayload>(interval);
    if (!bounds->left_closed && !bounds->right_closed) {
      then({Piece::of(interval), Piece::of(" "), Piece::of(body), Piece::of(")"),
            Piece::line_end()});
      return;
    }
    os_ << "and (";
    // Pushed from the last piece to the first.
    then({Piece::of(")"), Piece::line_end()});
    if (bounds->right_closed) {
      then({Piece::line_end(), Piece::continuation(), Piece::of("(at "),
            Piece::of(interval->child(1)), Piece::of(" "), Piece::of(body), Piece::of(")")});
    }
    then({Piece::of(interval), Piece::of(" "), Piece::of(body), Piece::of(")")});
    if (bounds->left_closed) {
      then({Piece::of("at "), Piece::of(interval->child(0)), Piece::of(" "), Piece::of(body),
            Piece::of(")"), Piece::line_end(), Piece::continuation(), Piece::of("(")});
    }
  }

  void expand(Node* n) {
    switch (expression_kind(n)) {
      case AND:
        print_conjunction(n);
        break;
      case OR:
        print_nary(n, "or");
        break;
      case NOT:
        os_ << "(not ";
        then({Piece::of(n->child(0)), Piece::of(")")});
        break;
      case IMPLY:
        _print_binary_expression(n, "imply");
        break;
      case EQUALS:
      case IFF:
      case ASSIGN:
        print_equality(n);
        break;
      case LT:
        _print_binary_expression(n, "<");
        break;
      case LE:
        _print_binary_expression(n, "<=");
        break;
      case GT:
        _print_binary_expression(n, ">");
        break;
      case GE:
        _print_binary_expression(n, ">=");
        break;
      case TIMES:
        print_nary(n, "*");
        break;
      case PLUS:
        print_nary(n, "+");
        break;
      case DIV:
        _print_binary_expression(n, "/");
        break;
      case MINUS:
        _print_binary_expression(n, "-");
        break;
      case INTERVAL:
        print_interval(n);
        break;
      case TEMPORAL_EXPRESSION:
        print_temporal_expression(n);
        break;
      case START_ANCHOR:
        os_ << "start";
        break;
      case END_ANCHOR:
        os_ << "end";
        break;
      case DURATION_ANCHOR:
        os_ << "?duration";
        break;
      case TRUE:
        os_ << "true";
        break;
      case FALSE:
        os_ << "false";
        break;
      case RATIONAL_CONSTANT:
        print_number(os_, payload<RationalPayload>(n)->value);
        break;
      case INTEGER_CONSTANT:
        print_number(os_, rational(payload<IntegerPayload>(n)->value));
        break;
      case FLUENT_REFERENCE:
        os_ << "(";
        os_ << lock_weak(payload<FluentPayload>(n)->fluent)->name();
        pending_.push_back(Piece::of(")"));
        for (std::size_t i = n->num_children; i-- > 0;) {
          pending_.push_back(Piece::of(n->child(i)));
          pending_.push_back(Piece::of(" "));
        }
        break;
      case PARAMETER_REFERENCE:
        os_ << "?";
        os_ << lock_weak(payload<ParameterPayload>(n)->parameter)->name();
        break;
      case INSTANCE_REFERENCE:
        os_ << lock_weak(payload<InstancePayload>(n)->instance)->name();
        break;
      default:
        throw InternalError("Unknown Node type Encountered in Pddl Expression Printing");
    }
  }

  std::ostream& os_;
  std::vector<Piece> pending_;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, print_pddl_expression const& p) {
  Writer(os).write(p.node);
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
