/*
 * Obtains and frees the storage behind the parser's stacks.
 */
#include "parsers/parser_stacks.hpp"

#include <new>

namespace ridaz {

void ParserStacks::clear() noexcept {
  states_.reset();
  values_.reset();
  locations_.reset();
}

ParserStacks::Block ParserStacks::allocate(std::size_t bytes) noexcept {
  // Rounds up to whole units: with 16-byte units, 17 bytes take two.
  const std::size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  return Block(new (std::nothrow) std::max_align_t[units]);
}

}  // namespace ridaz
