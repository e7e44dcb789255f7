#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

class ExpressionFactory;

// The condition under which an expression's value does not hang on a
// constant application that may have no value, read as the validator reads
// it: a disjunction with a true member holds and a conjunction with a
// false one fails whatever the others read, an implication with a false
// premise or a true conclusion holds, and any other expression needs every
// part it has. A guard of this is what lets an action read
// `conn(x, y) or conn(y, x)` where only one of the two has a value.
class DecidedValue {
 public:
  // `valued(application)`: the condition under which a constant
  // application names a tuple with a value; null when it always does, the
  // boolean constant false when it never does.
  DecidedValue(ExpressionFactory& f, std::function<Node*(Node*)> valued);

  // Null when the value is decided whatever the arguments and the state;
  // the boolean constant false when it never is.
  Node* operator()(Node* expression);

 private:
  Node* of_node(Node* n);
  Node* of_connective(Node* n, bool is_and);
  Node* of_implication(Node* n);
  // The value of a condition where it is known without the state: a
  // boolean constant, or a constant application with its value given.
  Node* known(Node* n) const;
  Node* negated(Node* n) const;
  Node* all(std::vector<Node*> const& parts) const;
  Node* any(std::vector<Node*> const& parts) const;
  Node* decided(Node* n) const { return memo_.at(n); }

  ExpressionFactory& f_;
  std::function<Node*(Node*)> valued_;
  std::unordered_map<Node*, Node*> memo_;
};

}  // namespace model
}  // namespace ridaz
