#ifndef RIDAZ_PLANS_TN_NODE_REF_HPP
#define RIDAZ_PLANS_TN_NODE_REF_HPP

// A node of a temporal network's out-edge list, and the owning handle that
// holds one, with the count of the node's owners kept in the node itself.
//
// Lists are persistent and shared by a network and its copies, so a node
// needs a count of its owners, and the forward planner makes and drops a
// dozen nodes for every successor it values. A std::shared_ptr node has a
// control block beside it (a vtable, two counts, the allocator) and goes
// through two virtual calls when released; here the count is a field of the
// node and the release is inline, and a node takes 32 bytes where it took
// 64. Nodes that wait in the search's queued states are most of its memory,
// and memory first touched costs a page fault per 4 KiB. The count is not
// atomic: a network, its copies and the lists they share are used by one
// thread at a time, as are the pools their nodes come from (see
// tn_node_pool.hpp).

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "plans/bound.hpp"
#include "plans/tn_node_pool.hpp"

namespace ridaz {

template <class T>
struct TNNeighbors;

// What every holder of a node reads: the node, and its count of owners.
template <class T>
class TNNodeHandle {
 public:
  using Node = TNNeighbors<T>;

  Node* get() const noexcept { return node_; }
  Node* operator->() const noexcept { return node_; }
  Node& operator*() const noexcept { return *node_; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  // The handles that hold the node (list heads and nodes), 0 for null; a
  // count at its top stays there (see TNNeighbors::owners).
  long use_count() const noexcept {
    return node_ != nullptr ? static_cast<long>(node_->owners) : 0;
  }

  friend bool operator==(TNNodeHandle const& a, TNNodeHandle const& b) noexcept {
    return a.node_ == b.node_;
  }
  friend bool operator!=(TNNodeHandle const& a, TNNodeHandle const& b) noexcept {
    return a.node_ != b.node_;
  }

 protected:
  TNNodeHandle() noexcept = default;
  explicit TNNodeHandle(Node* node) noexcept : node_(node) {}

  Node* node_ = nullptr;
};

template <class T>
class TNNodeRef : public TNNodeHandle<T> {
 public:
  using Node = TNNeighbors<T>;

  TNNodeRef() noexcept = default;
  TNNodeRef(std::nullptr_t) noexcept {}  // NOLINT: null converts, as for a pointer
  TNNodeRef(TNNodeRef const& other) noexcept : TNNodeHandle<T>(other.node_) {
    if (node_ != nullptr && node_->owners != kPinned) ++node_->owners;
  }
  TNNodeRef(TNNodeRef&& other) noexcept
      : TNNodeHandle<T>(std::exchange(other.node_, nullptr)) {}
  TNNodeRef& operator=(TNNodeRef const& other) noexcept {
    TNNodeRef copy(other);
    swap(copy);
    return *this;
  }
  // The old node is let go after the new one is in place: it may be the
  // one that owned `other`.
  TNNodeRef& operator=(TNNodeRef&& other) noexcept {
    TNNodeRef moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~TNNodeRef() { release(node_); }

  // Takes over a node made with one owner (its `owners` at 1): the handle.
  static TNNodeRef adopt(Node* node) noexcept {
    TNNodeRef ref;
    ref.node_ = node;
    return ref;
  }

  void swap(TNNodeRef& other) noexcept { std::swap(node_, other.node_); }
  void reset() noexcept { release(std::exchange(node_, nullptr)); }
  // Gives up the node without dropping its owner: the caller holds it now.
  Node* detach() noexcept { return std::exchange(node_, nullptr); }

 private:
  using TNNodeHandle<T>::node_;

  // Drops an owner of `node`. Inline up to the count: most handles let go
  // are null (moved from) or share their node, and an out-of-line call
  // costs a jump through the library's symbol table even for those.
  static void release(Node* node) noexcept {
    if (node != nullptr && node->owners != kPinned && --node->owners == 0) free_list_from(node);
  }
  // Frees `node`, which has no owner left, and with it an owner of the node
  // after it, and so on down the list: in a loop, as a list can be tens of
  // thousands of nodes long, and a recursive release would overflow the
  // stack.
  [[gnu::noinline]] static void free_list_from(Node* node) noexcept {
    for (;;) {
      Node* const next = std::exchange(node->next.node_, nullptr);
      bool const pooled = node->pooled;
      node->~Node();
      if (pooled) {
        TNNodePool::owner_of(node)->deallocate(node, sizeof(Node), alignof(Node));
      } else {
        ::operator delete(static_cast<void*>(node));
      }
      if (next == nullptr || next->owners == kPinned || --next->owners != 0) return;
      node = next;
    }
  }

  static constexpr std::uint32_t kPinned = UINT32_MAX;
};

// One edge x -> y of x's list: time(x) - time(y) <= value (< when strict).
// Never changed once made, but for its count of owners.
template <class T>
struct TNNeighbors {
  unsigned target;
  // How many nodes the networks of this node's line (the network that made
  // it and those it was copied from) had made before it. Serials fall from
  // a list's head to its end, and a point records the count when it entered
  // the network (TNPoint::born): the search for an edge to that point stops
  // at the first node older than the point, instead of walking the whole
  // list, which holds an edge to every point that came later.
  std::uint32_t serial;
  T value;
  TNNodeRef<T> next;
  bool strict;
  // Whether the node came from a pool (TNNodePool::owner_of finds which)
  // rather than from operator new.
  bool pooled = false;
  // Where the target was in its maker's point table, kNoPlace when unknown
  // or too far. A copy keeps its parent's points where they were, so this
  // is nearly always where the propagation finds the target, checked
  // against the table: the alternative, the pool's index of places by id,
  // costs a read far from the node (ids run to millions) at every visit.
  // It fills bytes the node had as padding.
  std::uint16_t place = kNoPlace;
  static constexpr std::uint16_t kNoPlace = UINT16_MAX;
  // The handles that hold the node: one, its maker's, when made. A count
  // that reaches its top is never changed again, and the node is never
  // released: a leak, where a wrapped count would free a node in use. Every
  // owner is a pointer in memory, so it takes 32 GiB of them to get there.
  std::uint32_t owners = 1;
};

namespace detail {

// A new node {target, serial, bound, next} whose target is at `place` in
// its maker's table, from `pool`, or from operator new for none (see
// tn_node_pool.hpp). Inline: a network makes one for most constraints it
// is given.
template <class T>
TNNodeRef<T> tn_make_node(TNNodePool* pool, unsigned target, std::uint32_t serial,
                          Bound<T> const& bound, TNNodeRef<T> next,
                          std::size_t place = TNNeighbors<T>::kNoPlace) {
  using Node = TNNeighbors<T>;
  static_assert(sizeof(Node) <= TNNodePool::kLargest && alignof(Node) <= 16,
                "a pooled node must be of a size class, for TNNodePool::owner_of");
  static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "a node without a pool is released by plain operator delete");
  void* const block = pool != nullptr ? pool->allocate(sizeof(Node), alignof(Node))
                                      : ::operator new(sizeof(Node));
  Node* node;
  try {
    node = ::new (block) Node{target, serial, bound.value, std::move(next), bound.strict};
  } catch (...) {
    // Only the copy of the value can fail, before `next` has moved.
    if (pool != nullptr) {
      pool->deallocate(block, sizeof(Node), alignof(Node));
    } else {
      ::operator delete(block);
    }
    throw;
  }
  node->pooled = pool != nullptr;
  if (place < TNNeighbors<T>::kNoPlace) node->place = static_cast<std::uint16_t>(place);
  return TNNodeRef<T>::adopt(node);
}

}  // namespace detail

}  // namespace ridaz

#endif
