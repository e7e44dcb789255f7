#include "compilers/grounding/substitution_program.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {

namespace {

const std::unordered_map<Node*, Node*> kNoEntries;

// The kinds whose substituted node is the node itself when its children's
// values are its children, and else the node of its payload over those
// values: what the walk operations of the substituter give for them (a
// sum or a product instead becomes a chain).
bool rebuilt_over_values(ExpressionKind kind) {
  switch (kind) {
    case NOT:
    case AND:
    case OR:
    case IMPLY:
    case IFF:
    case EQUALS:
    case LT:
    case LE:
    case GT:
    case GE:
    case DIV:
    case MINUS:
    case ASSIGN:
    case INCREASE:
    case DECREASE:
    case TEMPORAL_EXPRESSION:
    case INTERVAL:
    case FLUENT_REFERENCE:
    case CONSTANT_REFERENCE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The substituter's walk operations over the program's values: children are
// read by position, and each value is stored at the position being run.
class SubstitutionProgram::Walker : public ExpressionSubstituter {
 public:
  Walker(Environment& env, SubstitutionProgram& program)
      : ExpressionSubstituter(Borrowed{}, env, kNoEntries, kNoEntries, false), p_(program) {}

  Node* const& memoized_value(Node* n) const override {
    const std::size_t position = p_.position_of(n);
    if (position == kAbsent) detail::throw_unexplored_expression(n);
    return p_.values_[position];
  }

  // As the substituter's map would, on the rebuilt node: only a parameter
  // reference is rebuilt into a parameter reference.
  void do_memoize_value(Node*, Node* value) const override {
    if (expression_kind(value) == PARAMETER_REFERENCE) {
      for (std::size_t i = 0; i < p_.parameters_.size(); ++i) {
        if (p_.parameters_[i] == value) {
          value = (*p_.bound_)[i];
          break;
        }
      }
    }
    p_.values_[p_.current_] = value;
  }

 private:
  SubstitutionProgram& p_;
};

SubstitutionProgram::SubstitutionProgram(Environment& env, Node* lifted,
                                         std::vector<Node*> parameters)
    : lifted_(lifted),
      parameters_(std::move(parameters)),
      env_(env),
      walker_(std::make_unique<Walker>(env, *this)) {}

SubstitutionProgram::~SubstitutionProgram() {}

std::size_t SubstitutionProgram::varying() const noexcept {
  return static_cast<std::size_t>(std::count(varies_.begin(), varies_.end(), true));
}

std::size_t SubstitutionProgram::position_of(const Node* n) const noexcept {
  if (mask_ == 0) return kAbsent;
  std::size_t s = static_cast<std::size_t>(
                      (reinterpret_cast<std::uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull >> 32) &
                  mask_;
  while (slot_nodes_[s] != nullptr) {
    if (slot_nodes_[s] == n) return slot_positions_[s];
    s = (s + 1) & mask_;
  }
  return kAbsent;
}

void SubstitutionProgram::index(Node* n, std::size_t position) {
  std::size_t s = static_cast<std::size_t>(
                      (reinterpret_cast<std::uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull >> 32) &
                  mask_;
  while (slot_nodes_[s] != nullptr) s = (s + 1) & mask_;
  slot_nodes_[s] = n;
  slot_positions_[s] = position;
}

// The walker's own order: children pushed in index order, a node valued
// once all its children are, a node met again after that skipped.
void SubstitutionProgram::compile() {
  std::unordered_map<Node*, std::size_t> seen;
  struct Frame {
    Node* node;
    bool expanded;
  };
  std::vector<Frame> stack{Frame{lifted_, false}};
  while (!stack.empty()) {
    Node* n = stack.back().node;
    if (n == nullptr) detail::throw_null_expression();
    if (seen.count(n) != 0) {
      stack.pop_back();
    } else if (!stack.back().expanded && n->num_children != 0) {
      stack.back().expanded = true;
      for (Node* child : n->children()) stack.push_back(Frame{child, false});
    } else {
      seen.emplace(n, order_.size());
      order_.push_back(n);
      stack.pop_back();
    }
  }
  std::size_t capacity = 2;
  while (capacity < 2 * order_.size()) capacity *= 2;
  slot_nodes_.assign(capacity, nullptr);
  slot_positions_.assign(capacity, kAbsent);
  mask_ = capacity - 1;
  varies_.assign(order_.size(), false);
  direct_.assign(order_.size(), false);
  parameter_.assign(order_.size(), kAbsent);
  first_child_.clear();
  child_positions_.clear();
  for (std::size_t i = 0; i < order_.size(); ++i) {
    Node* n = order_[i];
    index(n, i);
    auto found = std::find(parameters_.begin(), parameters_.end(), n);
    if (found != parameters_.end()) {
      parameter_[i] = static_cast<std::size_t>(found - parameters_.begin());
    }
    bool varies = found != parameters_.end();
    first_child_.push_back(child_positions_.size());
    for (Node* child : n->children()) {
      const std::size_t position = position_of(child);
      child_positions_.push_back(position);
      varies = varies || varies_[position];
    }
    varies_[i] = varies;
    direct_[i] = rebuilt_over_values(expression_kind(n));
  }
  first_child_.push_back(child_positions_.size());
  values_.assign(order_.size(), nullptr);
  compiled_ = true;
}

Node* SubstitutionProgram::run(const std::vector<Node*>& values) {
  if (!compiled_) compile();
  bound_ = &values;
  ExpressionFactory& f = env_.expression_factory;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (primed_ && !varies_[i]) continue;
    // A parameter reference is its own walk value, which the map replaces.
    if (parameter_[i] != kAbsent) {
      values_[i] = values[parameter_[i]];
      continue;
    }
    Node* n = order_[i];
    if (primed_ && direct_[i]) {
      children_.clear();
      bool same = true;
      for (std::size_t k = first_child_[i]; k < first_child_[i + 1]; ++k) {
        Node* value = values_[child_positions_[k]];
        same = same && value == n->child(k - first_child_[i]);
        children_.push_back(value);
      }
      values_[i] = same ? n : f.make_with_children(n, children_.data(), children_.size());
      continue;
    }
    current_ = i;
    walker_->evaluate_and_cache_expression(n);
  }
  primed_ = true;
  return values_.back();
}

}  // namespace model
}  // namespace ridaz
