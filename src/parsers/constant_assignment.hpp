#ifndef RIDAZ_PARSERS_CONSTANT_ASSIGNMENT_HPP
#define RIDAZ_PARSERS_CONSTANT_ASSIGNMENT_HPP

// Constants get their values from top-level statements written like effects:
// c := v, c(a, b) := v, o.c := v, optionally at [start] or [0], with "*" as
// the last argument standing for every remaining argument. The front ends
// keep those statements as ordinary expressions; name resolution recognises
// them here, checks them, gathers them into value tables and rebuilds each
// constant that received a value. Internal to name resolution.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/expressions/node.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

class Environment;

namespace model {
class ConstantImpl;
class ExpressionFactory;
class FunctionValueImpl;
class InstanceImpl;
}  // namespace model

// A recognised constant assignment; `constant` is empty when the statement is
// none.
struct ConstantAssignment {
  std::shared_ptr<model::ConstantImpl> constant;
  // The explicit arguments of the target, in order, the wildcard dropped.
  std::vector<Node*> arguments;
  Node* value = nullptr;
  // Set only for a target of the form o.c(...).
  std::shared_ptr<model::InstanceImpl> instance;
};

// Recognises `statement` as a constant assignment. Throws
// InvalidParameterError for a malformed target (a left side of a dotted
// target that is not an instance, an unbound argument, a "*" that is not the
// last argument).
ConstantAssignment get_constant_assign(model::ExpressionFactory& factory, Node* statement);

// The value tables gathered from the assignments of one problem.
class ConstantValueTables {
 public:
  using Replacements = std::unordered_map<std::shared_ptr<model::ConstantImpl>,
                                          std::shared_ptr<model::ConstantImpl>>;

  explicit ConstantValueTables(Environment& env);

  // Checks one recognised statement and enters its value; `statement` is
  // the statement as recognised, printed in the messages.
  void add(Node* statement, const ConstantAssignment& assignment);

  // One rebuilt constant, with its tables, per constant that received a
  // value; maps old to new.
  Replacements rebuild() const;

 private:
  Environment& env_;
  // Shared by every statement: it reads only the value tables of constants
  // as declared, which the gathered tables never change.
  model::ExpressionSimplifier simplifier_;
  std::map<std::shared_ptr<model::ConstantImpl>,
           std::map<std::string, std::shared_ptr<model::FunctionValueImpl>>>
      tables_;
};

}  // namespace ridaz

#endif
