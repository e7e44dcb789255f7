#ifndef RIDAZ_PARSERS_WHOLE_NUMBER_FOLDER_HPP
#define RIDAZ_PARSERS_WHOLE_NUMBER_FOLDER_HPP

// The value of constant arithmetic as the type checker bounds it: integers
// stay whole through sums, differences, products and quotients, a quotient
// of two whole numbers being truncated toward zero, at any depth; a rational
// operand makes the result exact. So 4 / (79 / 2) is 4 / 39, which is 0.
// The simplifier carries a folded quotient by a rational constant instead,
// so the next division by it is exact: the two can disagree on whether a
// divisor is zero, and a reader asks both.

#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {

class WholeNumberFolder {
 public:
  WholeNumberFolder() = default;
  WholeNumberFolder(const WholeNumberFolder&) = delete;
  WholeNumberFolder& operator=(const WholeNumberFolder&) = delete;

  // Whether `e` is constant arithmetic whose value is 0. Names, anchors and
  // every other kind have no value here.
  bool is_zero(Node* e);
  // Forgets what was folded.
  void clear();

 private:
  struct Value {
    bool constant;
    bool whole;
    rational number;
  };

  // Folds `e` and the arithmetic below it, deepest first, without recursion:
  // a text can nest as deep as it is long.
  const Value& fold(Node* e);
  Value fold_node(Node* n) const;

  std::unordered_map<Node*, Value> memo_;
  std::vector<std::pair<Node*, bool>> pending_;
};

}  // namespace ridaz

#endif
