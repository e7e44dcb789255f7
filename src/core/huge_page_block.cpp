#include "core/huge_page_block.hpp"

#include <stdlib.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace ridaz {

void* allocate_huge_page_block(std::size_t bytes, bool zeroed) noexcept {
  if (bytes < kHugePage) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  if (zeroed) std::memset(block, 0, bytes);
  return block;
}

}  // namespace ridaz
