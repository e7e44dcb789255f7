#pragma once

// Large blocks for pools that are filled right after their allocation.
// Touched at random (a hash table) or front to back (an arena), every 4 KiB
// of fresh memory costs a page fault with small pages; on ground problems
// those faults outweighed the work done in the memory.

#include <cstddef>

namespace ridaz {

constexpr std::size_t kHugePage = std::size_t(1) << 21;

// `bytes` of memory, zeroed when asked; null when there is none. Blocks of
// at least one huge page are aligned to it and offered to the kernel for
// huge pages (where it does not take the advice, they are ordinary
// memory). Released with std::free.
void* allocate_huge_page_block(std::size_t bytes, bool zeroed) noexcept;

}  // namespace ridaz
