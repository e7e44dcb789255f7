#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace ridaz {

class Node;

// One expression written as PDDL 2.1 text in prefix notation:
// `os << print_pddl_expression{node}`. Kinds that PDDL 2.1 cannot carry
// (square roots, increase and decrease, sets, quantifiers, constants, labels,
// scoping, ...) fail with InternalError; the text written before the failure
// stays on the stream. Every timed expression ends with a line end, so the
// writers put conditions and effects one per line by writing them in turn.
// Numbers are written as the PDDL front end and other PDDL readers take them:
// decimals ("2.5"), and otherwise the quotient ("(/ 1 3)") and the difference
// from 0 for negative values ("(- 0 2.5)").
struct print_pddl_expression {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, print_pddl_expression const& p);

// The names the PDDL front end reads back as the model's names. It prefixes
// every action name with "action_" and every parameter name with "_param_",
// so a name that carries the prefix is written without it, and one that does
// not (made by another front end or through the API) is written as it is.
std::string pddl_action_name(std::string const& name);
// Without the "?" that marks a parameter.
std::string pddl_parameter_name(std::string const& name);

// A run of level * width blanks.
struct indent {
  std::uint32_t level;
  std::uint32_t width;
};

std::ostream& operator<<(std::ostream& os, indent const& i);

}  // namespace ridaz
