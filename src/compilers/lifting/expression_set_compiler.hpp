#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compilers/grounding/finite_domains.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {

class ConstantImpl;
class FluentImpl;
class ParameterImpl;

// The possible elements of a set value, each with its membership condition,
// in the order in which they were first met: the domain order for a set
// fluent, the member order for a set constant. Kept in that order, the
// per-element effects and conditions come out the same from run to run and
// read in the domain's order.
class ElementConditions {
 public:
  using Entry = std::pair<Node*, Node*>;

  // The condition of `element`; null when it is no possible element.
  Node* find(Node* element) const;
  // Gives `element` the condition, in place when it is already present.
  void set(Node* element, Node* condition);

  std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<Node*, std::size_t> index_;
};

// The value of an expression under the set compilation: the rewritten
// expression when it is no set, else (expression null) the possible
// elements of the set with their conditions over element fluents and
// constants.
struct ExpressionForSet {
  Node* expression = nullptr;
  ElementConditions elements;
};

// Rewrites an expression over set-valued fluents and constants into one
// over their boolean element fluents and constants. Conditions built by set
// operations are simplified as they are made, so unions, intersections and
// differences over set constants stay constants or single element
// references.
class ExpressionSetCompiler : public ExpressionWalker<ExpressionForSet> {
 public:
  using FluentMap = std::unordered_map<std::shared_ptr<FluentImpl>, std::shared_ptr<FluentImpl>>;
  using ConstantMap =
      std::unordered_map<std::shared_ptr<ConstantImpl>, std::shared_ptr<ConstantImpl>>;

  // The maps (set fluent or constant -> its element fluent or constant) and
  // the instances are borrowed and must outlive the walker.
  ExpressionSetCompiler(Environment& env, const FluentMap& set_fluents,
                        const ConstantMap& set_constants, const InstanceTable& problem_instances);
  ~ExpressionSetCompiler() override;

#define RIDAZ_SET_COMPILER_WALK(name) ExpressionForSet name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_SET_COMPILER_WALK)
#undef RIDAZ_SET_COMPILER_WALK

 private:
  // The rewritten operand `i` of `n`; a set where `n` needs a value is
  // refused with InternalError naming `n`.
  Node* operand(Node* n, std::size_t i) const;
  std::vector<Node*> operands(Node* n) const;
  // The condition of `element` in `set`, false when it is absent.
  Node* condition(const ExpressionForSet& set, Node* element) const;
  Node* simplify(Node* condition) const { return simplifier(condition); }
  ExpressionForSet value(Node* expression) const;
  // A set reference's elements: every value of the element parameter's
  // domain, each with `apply` of the arguments with that value inserted at
  // `slot` as its condition.
  ExpressionForSet elements_of(const std::shared_ptr<ParameterImpl>& element_parameter,
                               std::vector<Node*> arguments, std::size_t slot,
                               const std::function<Node*(const std::vector<Node*>&)>& apply) const;

  ExpressionSimplifier simplifier;
  const FluentMap& set_fluents;
  const ConstantMap& set_constants;
  const InstanceTable& problem_instances;
  // Enumerates the element domains; it gathers each user type's instances
  // once for the whole compilation.
  mutable FiniteDomains domains_;
};

// Instantiated in expression_set_compiler.cpp.
extern template class ExpressionWalker<ExpressionForSet>;

}  // namespace model
}  // namespace ridaz
