#ifndef RIDAZ_PARSERS_EXPR_OR_STRING_HPP
#define RIDAZ_PARSERS_EXPR_OR_STRING_HPP

// One entry of an ANML annotation list: a string or an expression.

#include <string>

#include "model/expressions/node.hpp"

namespace ridaz {

struct ExprOrString {
  bool is_string = false;
  Node* expression = nullptr;  // null for a string
  std::string string;          // empty for an expression
};

}  // namespace ridaz

#endif
