/*
 * Keeps a state's lists in one allocation laid out as header, list objects, then entries, with the
 * list objects pointing at the entries behind them. Constructors and assignments first add up what
 * they need, have reset_to() provide an empty block with that room, and then fill it through
 * append() or append_kept(), which check no room themselves. push_back() is the one that checks
 * and moves everything to a larger block when needed. The header remembers the block's pool and
 * its room, which is what free_block() needs to give the memory back.
 */
#include "planners/tp/ftp/todo_lists.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/errors.hpp"
#include "planners/tp/ftp/state_block_pool.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

std::uint32_t counted(std::size_t n) {
  if (n <= UINT32_MAX) return static_cast<std::uint32_t>(n);
  InternalError error("More todo lists or entries than a state can count: ");
  error << n;
  throw error;
}

template <class Lists>
std::size_t entries_of(Lists const& lists) {
  std::size_t n = 0;
  for (auto const& list : lists) n += list.size();
  return n;
}

}  // namespace

TodoLists::TodoLists(std::initializer_list<TodoList> lists) {
  // With no lists there is no block at all, and the loop below never reaches append(), which needs
  // one.
  reset_to(lists.size(), entries_of(lists));
  for (TodoList const& list : lists) append(list.data(), list.size());
}

TodoLists::TodoLists(std::vector<std::vector<EventInstance>> const& lists) {
  reset_to(lists.size(), entries_of(lists));
  for (auto const& list : lists) append(list.data(), list.size());
}

TodoLists::TodoLists(TodoLists const& other) {
  reset_to(other.size(), entries_of(other));
  for (TodoList const& list : other) append(list.data(), list.size());
}

TodoLists& TodoLists::operator=(TodoLists const& other) {
  if (this == &other) return *this;
  reset_to(other.size(), entries_of(other));
  for (TodoList const& list : other) append(list.data(), list.size());
  return *this;
}

TodoLists& TodoLists::operator=(TodoLists&& other) noexcept {
  if (this == &other) return *this;
  release();
  block_ = other.block_;
  other.block_ = nullptr;
  return *this;
}

template <class Keep>
void TodoLists::append_kept(TodoList const& list, Keep keep) {
  // When the list room is used up this points past the last place, which is harmless because a
  // list with nothing kept returns before it is written.
  TodoList* const into = lists() + block_->lists;
  EventInstance* const first = entries() + block_->entries;
  std::size_t n = 0;
  for (EventInstance const& entry : list) {
    if (keep(entry)) ::new (static_cast<void*>(first + n++)) EventInstance(entry);
  }
  if (n == 0) return;
  ::new (static_cast<void*>(into)) TodoList(first, n);
  ++block_->lists;
  block_->entries += static_cast<std::uint32_t>(n);
}

void TodoLists::assign_without(TodoLists const& other, Event* applied) {
  auto const keep = [applied](EventInstance const& entry) { return entry.first != applied; };
  // Counts with the same test that append_kept() applies, so the room fits exactly. For example,
  // removing a from {a, b}, {a}, {} asks for 1 list and 1 entry and leaves {b}.
  std::size_t n_lists = 0;
  std::size_t n_entries = 0;
  for (TodoList const& list : other) {
    std::size_t const kept = static_cast<std::size_t>(std::count_if(list.begin(), list.end(), keep));
    n_entries += kept;
    if (kept != 0) ++n_lists;
  }
  reset_to(n_lists, n_entries);
  // The block may be null here, and append_kept() reads its header.
  if (n_lists == 0) return;
  for (TodoList const& list : other) append_kept(list, keep);
}

void TodoLists::push_back(TodoList const& list) {
  // The list may read this block, which a new one replaces: it goes after.
  Block* const old = block_;
  std::size_t const n = list.size();
  bool const fits = block_ != nullptr && block_->lists < block_->list_room &&
                    n <= std::size_t(block_->entry_room - block_->entries);
  if (fits) {
    append(list.data(), n);
    return;
  }
  // Both sizes are worked out while block_ still names the old block, and a throw leaves it in
  // place. With 2 lists in room for 2, the new block has room for 3.
  block_ = new_block(std::max<std::size_t>(size() + 1, list_room()),
                     std::max<std::size_t>(entries_of(*this) + n, entry_room()));
  if (old != nullptr) {
    auto const* kept = reinterpret_cast<TodoList const*>(old + 1);
    // Copies from wherever each list keeps its entries, so lists that had come to own theirs are
    // back in the block afterwards.
    for (std::uint32_t i = 0; i < old->lists; ++i) append(kept[i].data(), kept[i].size());
  }
  append(list.data(), n);
  if (old != nullptr) {
    auto* gone = reinterpret_cast<TodoList*>(old + 1);
    for (std::uint32_t i = 0; i < old->lists; ++i) gone[i].~TodoList();
    free_block(old);
  }
}

void TodoLists::resize(std::size_t n) {
  std::size_t const now = size();
  if (n < now) {
    for (std::size_t i = n; i < now; ++i) lists()[i].~TodoList();
    // Only the list count falls. The entries of the dropped lists still count as written, so their
    // room is not reused until the block is cleared or replaced.
    block_->lists = static_cast<std::uint32_t>(n);
    return;
  }
  for (std::size_t i = now; i < n; ++i) push_back(TodoList());
}

void TodoLists::clear() noexcept {
  if (block_ == nullptr) return;
  // A list changed in place may own an array, which only its destructor frees.
  destroy_lists();
  block_->lists = 0;
  block_->entries = 0;
}

void TodoLists::reset_to(std::size_t n_lists, std::size_t n_entries) {
  // The old contents are dropped either way. With room for 3 lists and 10 entries, a request for 2
  // and 12 gets a new block of 3 and 12.
  if (block_ != nullptr && n_lists <= block_->list_room && n_entries <= block_->entry_room) {
    clear();
    return;
  }
  // A reused block never shrinks: the room it had serves the next copy.
  Block* const fresh =
      n_lists != 0 ? new_block(std::max(n_lists, list_room()), std::max(n_entries, entry_room()))
                   : nullptr;
  // Released only once the new block exists, so a failed allocation leaves the old lists whole.
  release();
  block_ = fresh;
}

std::size_t TodoLists::block_bytes(std::size_t n_lists, std::size_t n_entries) noexcept {
  return sizeof(Block) + n_lists * sizeof(TodoList) + n_entries * sizeof(EventInstance);
}

TodoLists::Block* TodoLists::new_block(std::size_t n_lists, std::size_t n_entries) {
  TNNodePool* const pool = StateBlockPool::current();
  // Built before the memory is taken, so that a count too large for 32 bits throws with nothing to
  // give back.
  Block const header{pool, 0, counted(n_lists), 0, counted(n_entries)};
  std::size_t const bytes = block_bytes(n_lists, n_entries);
  void* memory = pool != nullptr ? pool->allocate(bytes, alignof(Block)) : std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return ::new (memory) Block(header);
}

void TodoLists::free_block(Block* block) noexcept {
  if (block->pool == nullptr) {
    std::free(block);
    return;
  }
  // The byte count must equal the one passed to allocate(), so the room fields of a block must not
  // change during its life.
  block->pool->deallocate(block, block_bytes(block->list_room, block->entry_room), alignof(Block));
}

void TodoLists::append(EventInstance const* first, std::size_t n) {
  // Entries start after the full list room, not after the lists in use, so adding a list never
  // moves them. An empty list is appended too, unlike in append_kept().
  EventInstance* const at = entries() + block_->entries;
  std::uninitialized_copy(first, first + n, at);
  ::new (static_cast<void*>(lists() + block_->lists)) TodoList(at, n);
  ++block_->lists;
  block_->entries += static_cast<std::uint32_t>(n);
}

void TodoLists::destroy_lists() noexcept {
  TodoList* const all = lists();
  for (std::uint32_t i = 0; i < block_->lists; ++i) all[i].~TodoList();
}

void TodoLists::release() noexcept {
  if (block_ == nullptr) return;
  destroy_lists();
  free_block(block_);
  block_ = nullptr;
}

bool operator==(TodoLists const& a, TodoLists const& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(TodoLists const& a, std::vector<std::vector<EventInstance>> const& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](TodoList const& x, std::vector<EventInstance> const& y) {
                                              return x == y;
                                            });
}

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
