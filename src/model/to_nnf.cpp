#include "model/to_nnf.hpp"

#include <vector>

#include "model/constant.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/fluent.hpp"
#include "model/type.hpp"

namespace ridaz {
namespace model {

namespace {

// Whether an equality with this first operand is an equivalence. Only the
// declared type of a fluent or constant counts, and boolean constants; any
// other boolean operand (a parameter, a comparison) keeps the equality an atom.
bool is_boolean_operand(const ExpressionFactory& f, Node* a) {
  switch (expression_kind(a)) {
    case FLUENT_REFERENCE:
      return f.get_fluent_from_reference(a)->type()->is_boolean();
    case CONSTANT_REFERENCE:
      return f.get_constant_from_reference(a)->type()->is_boolean();
    case TRUE:
    case FALSE:
      return true;
    default:
      return false;
  }
}

}  // namespace

ToNNF::ToNNF(Environment& env) : EnvObject(env) {}

ToNNF::~ToNNF() {}

Node* ToNNF::operator()(Node* e) const { return recursive_conversion(e, true); }

// The operands of the binary connectives are converted right to left, second
// conjunct first, so that new nodes get their identifiers in one fixed order.
// No memo: a shared sub-expression is converted once per occurrence, and
// hash-consing makes the results one node.
Node* ToNNF::recursive_conversion(Node* e, bool positive) const {
  ExpressionFactory& f = env.expression_factory;
  const ExpressionKind kind = expression_kind(e);
  switch (kind) {
    case NOT:
      return recursive_conversion(e->child(0), !positive);
    case AND:
    case OR: {
      std::vector<Node*> operands;
      operands.reserve(e->num_children);
      for (Node* child : e->children()) operands.push_back(recursive_conversion(child, positive));
      return (kind == AND) == positive ? f.make_and(operands) : f.make_or(operands);
    }
    case IMPLY: {
      Node* b = recursive_conversion(e->child(1), positive);
      Node* a = recursive_conversion(e->child(0), !positive);
      return positive ? f.make_or(a, b) : f.make_and(a, b);
    }
    case EQUALS:
      if (!is_boolean_operand(f, e->child(0))) break;
      // An equality of booleans is an equivalence.
      [[fallthrough]];
    case IFF: {
      Node* a = e->child(0);
      Node* b = e->child(1);
      // positive: (a and b) or (not a and not b);
      // negative: (a and not b) or (not a and b).
      Node* b2 = recursive_conversion(b, !positive);
      Node* a2 = recursive_conversion(a, false);
      Node* second = f.make_and(a2, b2);
      Node* b1 = recursive_conversion(b, positive);
      Node* a1 = recursive_conversion(a, true);
      Node* first = f.make_and(a1, b1);
      return f.make_or(first, second);
    }
    default:
      break;
  }
  return positive ? e : f.make_not(e);
}

}  // namespace model
}  // namespace ridaz
