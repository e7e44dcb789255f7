#pragma once

#include <cstdint>
#include <ostream>

namespace ridaz {

class Node;

// One expression written as PDDL 2.1 text in prefix notation:
// `os << print_pddl_expression{node}`. Kinds that PDDL 2.1 cannot carry
// (square roots, increase and decrease, sets, quantifiers, constants, labels,
// scoping, ...) fail with InternalError; the text written before the failure
// stays on the stream. Every timed expression ends with a line end, so the
// writers put conditions and effects one per line by writing them in turn.
struct print_pddl_expression {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, print_pddl_expression const& p);

// A run of level * width blanks.
struct indent {
  std::uint32_t level;
  std::uint32_t width;
};

std::ostream& operator<<(std::ostream& os, indent const& i);

}  // namespace ridaz
