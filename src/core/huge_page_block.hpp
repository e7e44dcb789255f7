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
// memory). Released with release_huge_page_block and the same `bytes`.
void* allocate_huge_page_block(std::size_t bytes, bool zeroed) noexcept;

// Gives back a block of allocate_huge_page_block(bytes, ...); null is
// ignored.
void release_huge_page_block(void* block, std::size_t bytes) noexcept;

// Whether blocks of a huge page or more are mappings of their own, taking
// no more address space than their size in pages; otherwise they come from
// malloc, whose aligned blocks may take up to one huge page more each.
bool huge_page_blocks_mapped() noexcept;

}  // namespace ridaz
