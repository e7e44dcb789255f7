#include "model/walkers/to_nnf.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/fluent.hpp"
#include "model/types/type.hpp"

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

// One conversion at a time, with an explicit stack, so that the depth of an
// expression costs heap rather than call stack. Each frame is one pending
// conv(e, polarity); its results are pushed on a value stack, where the
// frame that asked for them finds them. The frames ask for their
// sub-conversions in the order the plain recursion would make them, so new
// nodes are made in the same order.
//
// Conversions are memoised by (node, polarity) for the length of one call:
// without it a sub-expression shared by both operands of every level is
// converted once per path, exponentially often. A repeat would only find the
// nodes hash-consing already holds, so the memo changes no result and no
// creation order.
class Conversion {
 public:
  explicit Conversion(ExpressionFactory& f) : f_(f) {}

  Node* run(Node* root, bool positive) {
    push(root, positive);
    while (!frames_.empty()) step();
    return values_.back();
  }

 private:
  // What a frame is doing: an n-ary connective counts the children it asked
  // for; the equivalence walks its fixed list of stages.
  struct Frame {
    Node* node;
    bool positive;
    ExpressionKind kind;
    std::size_t stage;
  };

  // Equivalence stages: the four conversions, in the order (b, !p),
  // (a, false), (b, p), (a, true), with the second conjunction made after
  // the first two and the first after the last two.
  enum IffStage : std::size_t {
    kIffB2 = 0,
    kIffA2,
    kIffSecond,
    kIffA1,
    kIffFirst,
    kIffDone,
  };

  static std::uintptr_t key(Node* e, bool positive) {
    return reinterpret_cast<std::uintptr_t>(e) | (positive ? 1u : 0u);
  }

  // Asks for conv(e, positive): answered at once from the memo or for an
  // atom, otherwise by a new frame.
  void push(Node* e, bool positive) {
    auto known = memo_.find(key(e, positive));
    if (known != memo_.end()) {
      values_.push_back(known->second);
      return;
    }
    ExpressionKind kind = expression_kind(e);
    // An equality of booleans is an equivalence.
    const bool equivalence = kind == IFF || (kind == EQUALS && is_boolean_operand(f_, e->child(0)));
    if (equivalence) kind = IFF;
    if (equivalence || kind == NOT || kind == AND || kind == OR || kind == IMPLY) {
      frames_.push_back(Frame{e, positive, kind, 0});
    } else {
      done(e, positive, positive ? e : f_.make_not(e));
    }
  }

  void done(Node* e, bool positive, Node* result) {
    memo_.emplace(key(e, positive), result);
    values_.push_back(result);
  }

  // The last `count` values, taken off the value stack in order.
  std::vector<Node*> take(std::size_t count) {
    std::vector<Node*> taken(values_.end() - static_cast<std::ptrdiff_t>(count), values_.end());
    values_.resize(values_.size() - count);
    return taken;
  }

  Node* take_one() {
    Node* value = values_.back();
    values_.pop_back();
    return value;
  }

  // Advances the top frame by one stage. The frame is copied out first: a
  // push may grow the frame stack and move it.
  void step() {
    const Frame top = frames_.back();
    const std::size_t at = frames_.size() - 1;
    Node* e = top.node;
    const bool p = top.positive;
    switch (top.kind) {
      case NOT:
        if (top.stage == 0) {
          frames_[at].stage = 1;
          push(e->child(0), !p);
        } else {
          finish(e, p, take_one());
        }
        return;
      case AND:
      case OR:
        if (top.stage < e->num_children) {
          frames_[at].stage = top.stage + 1;
          push(e->child(top.stage), p);
        } else {
          const std::vector<Node*> operands = take(e->num_children);
          finish(e, p, (top.kind == AND) == p ? f_.make_and(operands) : f_.make_or(operands));
        }
        return;
      case IMPLY:
        // The second operand first, as the recursion did.
        if (top.stage == 0) {
          frames_[at].stage = 1;
          push(e->child(1), p);
        } else if (top.stage == 1) {
          frames_[at].stage = 2;
          push(e->child(0), !p);
        } else {
          Node* a = take_one();
          Node* b = take_one();
          finish(e, p, p ? f_.make_or(a, b) : f_.make_and(a, b));
        }
        return;
      default:
        iff_step(top, at);
    }
  }

  // positive: (a and b) or (not a and not b);
  // negative: (a and not b) or (not a and b).
  void iff_step(const Frame& top, std::size_t at) {
    Node* e = top.node;
    const bool p = top.positive;
    frames_[at].stage = top.stage + 1;
    switch (top.stage) {
      case kIffB2:
        push(e->child(1), !p);
        return;
      case kIffA2:
        push(e->child(0), false);
        return;
      case kIffSecond: {
        Node* a2 = take_one();
        Node* b2 = take_one();
        values_.push_back(f_.make_and(a2, b2));
        push(e->child(1), p);
        return;
      }
      case kIffA1:
        push(e->child(0), true);
        return;
      case kIffFirst: {
        Node* a1 = take_one();
        Node* b1 = take_one();
        values_.push_back(f_.make_and(a1, b1));
        return;
      }
      default: {
        Node* first = take_one();
        Node* second = take_one();
        finish(e, p, f_.make_or(first, second));
      }
    }
  }

  void finish(Node* e, bool positive, Node* result) {
    frames_.pop_back();
    done(e, positive, result);
  }

  ExpressionFactory& f_;
  std::vector<Frame> frames_;
  std::vector<Node*> values_;
  std::unordered_map<std::uintptr_t, Node*> memo_;
};

}  // namespace

ToNNF::ToNNF(Environment& env) : EnvObject(env) {}

ToNNF::~ToNNF() {}

Node* ToNNF::operator()(Node* e) const {
  if (e != nullptr && is_own_normal_form(e)) return e;
  return recursive_conversion(e, true);
}

bool ToNNF::is_own_normal_form(Node* condition) {
  auto is_atom = [](Node* n) {
    switch (expression_kind(n)) {
      case AND:
      case OR:
      case NOT:
      case IMPLY:
      case IFF:
      case EQUALS:
        return false;
      default:
        return true;
    }
  };
  constexpr std::size_t kDepth = 32;
  Node* stack[kDepth];
  std::size_t size = 0;
  stack[size++] = condition;
  while (size != 0) {
    Node* n = stack[--size];
    switch (expression_kind(n)) {
      case AND:
      case OR:
        for (Node* child : n->children()) {
          if (is_atom(child)) continue;
          if (size == kDepth) return false;
          stack[size++] = child;
        }
        break;
      case NOT:
        if (!is_atom(n->child(0))) return false;
        break;
      default:
        if (!is_atom(n)) return false;
    }
  }
  return true;
}

Node* ToNNF::recursive_conversion(Node* e, bool positive) const {
  return Conversion(env.expression_factory).run(e, positive);
}

}  // namespace model
}  // namespace ridaz
