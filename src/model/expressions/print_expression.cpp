#include "model/expressions/print_expression.hpp"

#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/expressions/anml_number.hpp"
#include "model/expressions/expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/parameter.hpp"
#include "model/types/type.hpp"
#include "model/weak_lock.hpp"

namespace ridaz {

namespace {

using model::ExpressionKind;

// One pending piece of output: a node still to be expanded, or literal text.
// Texts are either literals or strings owned by payloads, which outlive the
// print.
struct Piece {
  enum Tag { NODE, LITERAL, TEXT } tag;
  union {
    Node* node;
    const char* literal;
    const std::string* text;
  };
  explicit Piece(Node* n) : tag(NODE), node(n) {}
  explicit Piece(const char* s) : tag(LITERAL), literal(s) {}
  explicit Piece(const std::string* s) : tag(TEXT), text(s) {}
};

// Writes the text with an explicit stack instead of recursion, so that the
// depth of an expression is bounded by memory rather than by the call stack.
// A node's pieces are pushed in reverse so that they pop in order; any text
// that precedes the node's first child is written at once.
class Printer {
 public:
  // With a `limit`, printing stops at the first piece after which more than
  // `limit` characters are on `os`; print returns whether it stopped early.
  Printer(std::ostream& os, bool readable, std::size_t limit = 0)
      : os_(os), readable_(readable), limit_(limit) {}

  bool print(Node* root) {
    stack_.emplace_back(root);
    while (!stack_.empty()) {
      if (limit_ != 0 && static_cast<std::size_t>(os_.tellp()) > limit_) return true;
      const Piece piece = stack_.back();
      stack_.pop_back();
      switch (piece.tag) {
        case Piece::NODE:
          expand(piece.node);
          break;
        case Piece::LITERAL:
          os_ << piece.literal;
          break;
        case Piece::TEXT:
          os_ << *piece.text;
          break;
      }
    }
    return false;
  }

 private:
  template <typename... Rest>
  void push_reversed(Piece first, Rest... rest) {
    if constexpr (sizeof...(rest) > 0) push_reversed(rest...);
    stack_.push_back(first);
  }

  // A fraction the reader would split: read back, "1/3 * x" is 1 / (3 * x).
  bool needs_group(Node* operand) const {
    if (!readable_ || model::expression_kind(operand) != model::RATIONAL_CONSTANT) {
      return false;
    }
    const rational& value = static_cast<const model::RationalPayload*>(operand->payload)->value;
    return value.denominator() != integer(1) && decimal_text(value).empty();
  }

  // A block of conditions standing as an operand: the reader takes a
  // quantifier as a statement, and as an operand only in parentheses.
  bool is_quantified_operand(Node* operand) const {
    return readable_ && model::expression_kind(operand) == model::FORALL;
  }

  // An operand, parenthesised when `grouped` or quantified (pushed in
  // reverse).
  void push_operand(Node* operand, bool grouped) {
    if (!grouped && !is_quantified_operand(operand)) {
      stack_.emplace_back(operand);
      return;
    }
    push_reversed(Piece("("), Piece(operand), Piece(")"));
  }

  // "(" c1 sep c2 sep ... cn ")"; with `left_grouping`, every operand but the
  // last is kept whole against the right grouping of the reader.
  void nary(Node* n, const char* open, const char* separator, const char* close,
            bool left_grouping = false) {
    os_ << open;
    stack_.emplace_back(close);
    const NodeChildren children = n->children();
    for (std::size_t i = children.size(); i-- > 0;) {
      const bool grouped = left_grouping && i + 1 < children.size() && needs_group(children[i]);
      push_operand(children[i], grouped);
      if (i > 0) stack_.emplace_back(separator);
    }
  }

  // "(" a op b ")".
  void binary(Node* n, const char* op, bool left_grouping = false) {
    os_ << "(";
    stack_.emplace_back(")");
    push_operand(n->child(1), false);
    stack_.emplace_back(op);
    push_operand(n->child(0), left_grouping && needs_group(n->child(0)));
  }

  // The bare name, then "(" args ")" when there are arguments.
  void application(Node* n, const std::string& name) {
    os_ << name;
    if (n->num_children > 0) nary(n, "(", ", ", ")");
  }

  void expand(Node* n) {
    const auto* payload = static_cast<const model::ExpressionPayload*>(n->payload);
    switch (payload->kind) {
      case model::AND:
        return nary(n, "(", " and ", ")");
      case model::OR:
        return nary(n, "(", " or ", ")");
      case model::TIMES:
        return nary(n, "(", " * ", ")", true);
      case model::PLUS:
        return nary(n, "(", " + ", ")");
      case model::NOT:
        os_ << "(not ";
        stack_.emplace_back(")");
        return push_operand(n->child(0), false);
      case model::IMPLY:
        return binary(n, " implies ");
      case model::EQUALS:
      case model::IFF:
        return binary(n, " == ");
      case model::LT:
        return binary(n, " < ");
      case model::LE:
        return binary(n, " <= ");
      case model::GT:
        return binary(n, " > ");
      case model::GE:
        return binary(n, " >= ");
      case model::DIV:
        return binary(n, " / ", true);
      case model::MINUS:
        return binary(n, " - ");
      case model::SQRT:
        os_ << "(sqrt(";
        return push_reversed(Piece(n->child(0)), Piece(", "), Piece(n->child(1)), Piece("))"));
      case model::ASSIGN:
        return binary(n, " := ");
      case model::INCREASE:
        return binary(n, " :+= ");
      case model::DECREASE:
        return binary(n, " :-= ");
      case model::IN_ASSIGN:
        return binary(n, " :in ");
      case model::IN:
        return binary(n, " in ");
      case model::SUBSET:
        return binary(n, " subset ");
      case model::UNION:
        return binary(n, " union ");
      case model::INTERSECTION:
        return binary(n, " intersection ");
      case model::DIFFERENCE:
        return binary(n, " \\ ");
      case model::INTERVAL:
        return interval(n, static_cast<const model::IntervalPayload*>(payload));
      case model::TEMPORAL_EXPRESSION:
        return push_reversed(Piece(n->child(0)), Piece(" "), Piece(n->child(1)));
      case model::START_ANCHOR:
        os_ << "start";
        return;
      case model::END_ANCHOR:
        os_ << "end";
        return;
      case model::DURATION_ANCHOR:
        os_ << "duration";
        return;
      case model::TIME_ANCHOR:
        os_ << "#t";
        return;
      case model::DOT:
        return push_reversed(Piece(n->child(0)), Piece("."), Piece(n->child(1)));
      case model::TRUE:
        os_ << "true";
        return;
      case model::FALSE:
        os_ << "false";
        return;
      case model::RATIONAL_CONSTANT: {
        const rational& value = static_cast<const model::RationalPayload*>(payload)->value;
        if (readable_) {
          const std::string decimal = decimal_text(value);
          if (!decimal.empty()) {
            os_ << decimal;
            return;
          }
        }
        os_ << value;
        if (value.denominator() == integer(1)) os_ << ".0";
        return;
      }
      case model::INTEGER_CONSTANT:
        os_ << static_cast<const model::IntegerPayload*>(payload)->value;
        return;
      case model::UNRESOLVED_SYMBOL:
        os_ << "unresolved<" << static_cast<const model::IdentifierPayload*>(payload)->name << ">";
        if (n->num_children > 0) nary(n, "(", ", ", ")");
        return;
      case model::FLUENT_REFERENCE:
        return application(
            n, lock_weak(static_cast<const model::FluentPayload*>(payload)->fluent)->name());
      case model::CONSTANT_REFERENCE:
        return application(
            n, lock_weak(static_cast<const model::ConstantPayload*>(payload)->constant)->name());
      case model::PARAMETER_REFERENCE:
        os_ << lock_weak(static_cast<const model::ParameterPayload*>(payload)->parameter)->name();
        return;
      case model::INSTANCE_REFERENCE:
        os_ << lock_weak(static_cast<const model::InstancePayload*>(payload)->instance)->name();
        return;
      case model::LABEL_REFERENCE:
        os_ << "start(" << static_cast<const model::IdentifierPayload*>(payload)->name << ")";
        return;
      case model::ACTION_STATUS_IS:
        return action_status_is(static_cast<const model::ActionStatusIsPayload*>(payload));
      case model::CONTAINS:
        return contains(n, static_cast<const model::IdentifierPayload*>(payload));
      case model::SET_CONSTANT:
        return nary(n, "{", ", ", "}");
      case model::FORALL:
        return forall(n, static_cast<const model::ForallPayload*>(payload));
    }
    throw InternalError("Unknown Node type Encountered in Expression Printing");
  }

  void interval(Node* n, const model::IntervalPayload* payload) {
    os_ << (payload->left_closed ? "[" : "(");
    const char* close = payload->right_closed ? "]" : ")";
    if (n->num_children == 2 && model::expression_kind(n->child(0)) == model::START_ANCHOR &&
        model::expression_kind(n->child(1)) == model::END_ANCHOR &&
        (!readable_ || payload->left_closed == payload->right_closed)) {
      os_ << "all" << close;
    } else if (n->num_children == 1) {
      push_reversed(Piece(n->child(0)), Piece(close));
    } else {
      push_reversed(Piece(n->child(0)), Piece(", "), Piece(n->child(1)), Piece(close));
    }
  }

  void action_status_is(const model::ActionStatusIsPayload* payload) {
    if (payload->has_instance) {
      // An instance that was never set cannot occur here: has_instance
      // records that one was given.
      os_ << lock_weak(payload->instance)->name() << ".";
    }
    os_ << lock_weak(payload->action)->name() << ".action_status_is(" << payload->status << ")";
  }

  void contains(Node* n, const model::IdentifierPayload* payload) {
    if (!payload->name.empty()) push_reversed(Piece(" "), Piece(&payload->name), Piece(":"));
    if (n->num_children > 1) push_reversed(Piece(" ["), Piece(n->child(1)), Piece("]"));
    push_reversed(Piece(n->child(0)), Piece(" contains"));
  }

  void forall(Node* n, const model::ForallPayload* payload) {
    os_ << "forall (";
    bool first = true;
    for (const auto& parameter : payload->parameters) {
      if (!first) os_ << ", ";
      first = false;
      os_ << parameter->type() << " " << parameter->name();
    }
    os_ << " ) {";
    stack_.emplace_back("}");
    const NodeChildren body = n->children();
    for (std::size_t i = body.size(); i-- > 0;) {
      stack_.emplace_back(";");
      stack_.emplace_back(body[i]);
    }
  }

  std::ostream& os_;
  const bool readable_;
  const std::size_t limit_;
  std::vector<Piece> stack_;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const print_expression& p) {
  Printer(os, p.readable).print(p.node);
  return os;
}

std::string expression_text(Node* node) {
  std::ostringstream os;
  os << print_expression{node};
  return os.str();
}

std::string expression_excerpt(Node* node, std::size_t limit) {
  std::ostringstream os;
  const bool stopped = Printer(os, false, limit).print(node);
  std::string text = os.str();
  if (!stopped && text.size() <= limit) return text;
  std::size_t cut = limit;
  // Never half a character: step back over UTF-8 continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += "...";
  return text;
}

}  // namespace ridaz
