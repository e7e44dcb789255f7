/*
 * Evaluates one expression repeatedly for different parameter values without walking it anew each
 * time. The first run flattens the expression into a children-first order, marks the positions
 * that depend on a parameter and evaluates everything; later runs redo only the marked positions.
 * The Walker supplies the substituter's rules, but reads and stores values in the program's
 * arrays, finding a child's position through a small hash table keyed by node address.
 */
#include "compilers/substitution_program.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "model/expression_substituter.hpp"
#include "model/expression_walker.hpp"

namespace ridaz {
namespace model {

namespace {

const std::unordered_map<Node*, Node*> kNoEntries;

}  // namespace

// The substituter's walk operations over the program's values: children are
// read by position, and each value is stored at the position being run.
class SubstitutionProgram::Walker : public ExpressionSubstituter {
 public:
  Walker(Environment& env, SubstitutionProgram& program)
      : ExpressionSubstituter(Borrowed{}, env, kNoEntries, kNoEntries, false), p_(program) {}

  // The children-first order ensures that a child's value is already there: stored earlier in this
  // run, or in the first run if it does not vary.
  Node* const& memoized_value(Node* n) const override {
    const std::size_t position = p_.position_of(n);
    if (position == kAbsent) detail::throw_unexplored_expression(n);
    return p_.values_[position];
  }

  // As the substituter's map would, on the rebuilt node: only a parameter
  // reference is rebuilt into a parameter reference.
  void do_memoize_value(Node*, Node* value) const override {
    // This is where a parameter takes its value. The comparison is with the rebuilt node, and a
    // reference that is not among `parameters_` is stored as it is.
    if (expression_kind(value) == PARAMETER_REFERENCE) {
      for (std::size_t i = 0; i < p_.parameters_.size(); ++i) {
        if (p_.parameters_[i] == value) {
          // `bound_` must hold at least as many values as there are parameters, in the same order.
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
      walker_(std::make_unique<Walker>(env, *this)) {}

SubstitutionProgram::~SubstitutionProgram() {}

// Gives 0 until the first run, since the marks are made by compile().
std::size_t SubstitutionProgram::varying() const noexcept {
  return static_cast<std::size_t>(std::count(varies_.begin(), varies_.end(), true));
}

std::size_t SubstitutionProgram::position_of(const Node* n) const noexcept {
  // The mask is zero only before the table is built; there are no slots to probe then.
  if (mask_ == 0) return kAbsent;
  std::size_t s = static_cast<std::size_t>(
                      (reinterpret_cast<std::uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull >> 32) &
                  mask_;
  // Linear probing. The loop ends for an absent node too, because the table has at least twice as
  // many slots as nodes and so keeps empty ones.
  while (slot_nodes_[s] != nullptr) {
    if (slot_nodes_[s] == n) return slot_positions_[s];
    s = (s + 1) & mask_;
  }
  return kAbsent;
}

// The slot computation has to stay identical to the one in position_of, or nodes would not be
// found again. No test for duplicates is needed, as `order_` holds each node once.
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
    // A shared subexpression can be on the stack several times; only its first completion gets a
    // position.
    if (seen.count(n) != 0) {
      stack.pop_back();
    } else if (!stack.back().expanded && n->num_children != 0) {
      // Set before the children are pushed, since a push can move the frames. The node stays below
      // its children and is valued when it surfaces again: f(a, b) gives the order b, a, f.
      stack.back().expanded = true;
      for (Node* child : n->children()) stack.push_back(Frame{child, false});
    } else {
      seen.emplace(n, order_.size());
      order_.push_back(n);
      stack.pop_back();
    }
  }
  // A power of two, so that the mask can replace a modulo: 5 nodes give capacity 16 and mask 15.
  std::size_t capacity = 2;
  while (capacity < 2 * order_.size()) capacity *= 2;
  slot_nodes_.assign(capacity, nullptr);
  slot_positions_.assign(capacity, kAbsent);
  mask_ = capacity - 1;
  varies_.assign(order_.size(), false);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    Node* n = order_[i];
    index(n, i);
    bool varies = std::find(parameters_.begin(), parameters_.end(), n) != parameters_.end();
    // Children come earlier in the order, so they are already indexed and their marks are final
    // when a parent asks for them.
    for (Node* child : n->children()) varies = varies || varies_[position_of(child)];
    varies_[i] = varies;
  }
  values_.assign(order_.size(), nullptr);
  compiled_ = true;
}

Node* SubstitutionProgram::run(const std::vector<Node*>& values) {
  if (!compiled_) compile();
  // Only borrowed: the pointer is meant for the evaluations of this run, and each run sets it
  // again.
  bound_ = &values;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (primed_ && !varies_[i]) continue;
    current_ = i;
    walker_->evaluate_and_cache_expression(order_[i]);
  }
  // Set only after a complete pass, so a first pass cut short by an exception is not taken as a
  // source of constant values.
  primed_ = true;
  // The root is completed last, so its value is at the last position.
  return values_.back();
}

}  // namespace model
}  // namespace ridaz
