#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace ridaz {

class Node;

// One expression written as PDDL 2.1 text in prefix notation:
// `os << print_pddl_expression{node}`. Kinds that PDDL 2.1 cannot carry
// (square roots, increase and decrease, sets, quantifiers, constants, labels,
// scoping, ...) fail with InternalError; the text written before the failure
// stays on the stream. Every timed expression ends with a line end, so the
// writers put conditions and effects one per line by writing them in turn.
// Names are written as the model holds them. A conjunction nested in a
// conjunction is written as part of it.
// Numbers are written as the PDDL front end and other PDDL readers take them:
// decimals ("2.5"), and otherwise the quotient ("(/ 1 3)") and the difference
// from 0 for negative values ("(- 0 2.5)").
struct print_pddl_expression {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, print_pddl_expression const& p);

// The operands of a conjunction with every nested conjunction opened up, in
// order: (and a (and b c)) gives a, b, c. PDDL writes them as one
// conjunction. A chain of any depth is opened without recursion.
void pddl_conjuncts(Node* conjunction, std::vector<Node*>& operands);

// A run of level * width blanks.
struct indent {
  std::uint32_t level;
  std::uint32_t width;
};

std::ostream& operator<<(std::ostream& os, indent const& i);

}  // namespace ridaz
