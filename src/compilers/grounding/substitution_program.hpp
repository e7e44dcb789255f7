#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ridaz {

class Environment;
class Node;

namespace model {

// The substitution of values for the finite-domain parameters of an action
// into one lifted expression, for a grounder that substitutes into it once
// per combination of values. It gives the very nodes, made in the very
// order, that a fresh ExpressionSubstituter mapping each parameter
// reference to its value (without head map) gives, at far less cost: the
// walk order is found once, values go into a vector by position instead of
// a hash map filled and cleared again for every combination, and the
// sub-expressions that mention no parameter are rebuilt only on the first
// run. Those are rebuilt over the same children every time, and the
// factory interns nodes for good, so every later run would only find the
// nodes the first one made. For the same reason later runs rebuild the
// common kinds directly over their children's values, without the walk
// operations: an application's bare head, which the substituter makes
// first, exists from the first run on.
class SubstitutionProgram {
 public:
  // `parameters`: the references to the finite-domain parameters, which
  // run() replaces, in the order of its values.
  SubstitutionProgram(Environment& env, Node* lifted, std::vector<Node*> parameters);
  ~SubstitutionProgram();
  SubstitutionProgram(const SubstitutionProgram&) = delete;
  SubstitutionProgram& operator=(const SubstitutionProgram&) = delete;

  // The lifted expression with `values[i]` substituted for `parameters[i]`
  // (as many values as parameters). InvalidParameterError when the
  // expression holds a null node.
  Node* run(const std::vector<Node*>& values);

  // The number of distinct nodes of the lifted expression, and of those
  // that mention a parameter, which every run rebuilds; 0 before the first
  // run.
  std::size_t size() const noexcept { return order_.size(); }
  std::size_t varying() const noexcept;

 private:
  class Walker;
  static constexpr std::size_t kAbsent = ~std::size_t{0};

  // The nodes in the order a walker with an empty memo values them (each
  // once), and whether each mentions a parameter.
  void compile();
  void index(Node* n, std::size_t position);
  std::size_t position_of(const Node* n) const noexcept;

  Node* const lifted_;
  const std::vector<Node*> parameters_;
  Environment& env_;
  std::unique_ptr<Walker> walker_;
  bool compiled_ = false;
  // Whether the parameter-free nodes hold their values from a full run.
  bool primed_ = false;
  std::vector<Node*> order_;
  std::vector<bool> varies_;
  // Per position: whether later runs rebuild it directly, the index of the
  // parameter it references (kAbsent for none), and where its children's
  // positions start in child_positions_ (one more entry at the end).
  std::vector<bool> direct_;
  std::vector<std::size_t> parameter_;
  std::vector<std::size_t> first_child_;
  std::vector<std::size_t> child_positions_;
  std::vector<Node*> children_;
  // Open addressing from a node to its position; the capacity a power of
  // two, at least twice the nodes.
  std::vector<const Node*> slot_nodes_;
  std::vector<std::size_t> slot_positions_;
  std::size_t mask_ = 0;
  std::vector<Node*> values_;
  std::size_t current_ = 0;
  const std::vector<Node*>* bound_ = nullptr;
};

}  // namespace model
}  // namespace ridaz
