#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "model/expressions/node.hpp"

namespace ridaz {

// Streams the one-line text of an expression: `os << print_expression{n}`.
struct print_expression {
  Node* node;
  // The text the ANML reader reads back as the same node, where the plain
  // text differs: a rational as a decimal ("1.5") when it has one, else as
  // the fraction, in parentheses where "*" and "/", which group to the
  // right, would take it apart; a half-open interval over the whole action
  // with its anchors ("[start, end)"), since "all" is only closed or open;
  // a quantifier that is an operand in parentheses ("(p or (forall ...))").
  // Problem texts use it; messages keep the plain text.
  bool readable = false;
};

std::ostream& operator<<(std::ostream& os, const print_expression& p);

// The plain one-line text of an expression, as a string.
std::string expression_text(Node* node);

// The length of the expression texts that error messages quote.
constexpr std::size_t kExcerptLength = 200;

// The plain one-line text of an expression cut after `limit` characters,
// with "..." in place of the rest: what an error message quotes, so that it
// stays readable whatever the size of the expression. Only about `limit`
// characters are ever made, so a huge expression costs no more than a small
// one.
std::string expression_excerpt(Node* node, std::size_t limit = kExcerptLength);

}  // namespace ridaz
