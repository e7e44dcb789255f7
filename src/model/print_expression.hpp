#pragma once

#include <ostream>

#include "model/node.hpp"

namespace ridaz {

// Streams the one-line text of an expression: `os << print_expression{n}`.
struct print_expression {
  Node* node;
};

std::ostream& operator<<(std::ostream& os, const print_expression& p);

}  // namespace ridaz
