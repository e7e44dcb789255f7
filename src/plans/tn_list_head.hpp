#ifndef RIDAZ_PLANS_TN_LIST_HEAD_HPP
#define RIDAZ_PLANS_TN_LIST_HEAD_HPP

// The head of a point's list, in a point table: a bare pointer that owns
// one count of its node, released by the table (see TNPointTable) rather
// than by a destructor of its own, so that a point is trivially copyable
// and the table shifts its points with one memmove. A new point in the
// middle of a table shifts all those after it, and every successor the
// search values inserts some and takes them out again.

#include <cstddef>
#include <utility>

#include "plans/tn_node_ref.hpp"

namespace ridaz {

template <class T>
class TNListHead : public TNNodeHandle<T> {
 public:
  TNListHead() noexcept = default;
  TNListHead(std::nullptr_t) noexcept {}  // NOLINT: null converts, as for a pointer

  // A handle of its own on the node: one owner more.
  operator TNNodeRef<T>() const noexcept {  // NOLINT: reads as a copy of the head
    TNNodeRef<T> held = TNNodeRef<T>::adopt(node_);
    TNNodeRef<T> copy(held);
    held.detach();
    return copy;
  }

  // The head's count as a handle; the head is null afterwards.
  TNNodeRef<T> take() noexcept { return TNNodeRef<T>::adopt(std::exchange(node_, nullptr)); }
  // Makes `ref`'s count the head's; the head must be null (or a stale
  // copy of a head that has moved elsewhere).
  void put(TNNodeRef<T> ref) noexcept { node_ = ref.detach(); }
  // The count a copied point takes on its node.
  void count_copy() const noexcept { static_cast<TNNodeRef<T>>(*this).detach(); }
  // Drops the head's count; null afterwards.
  void drop() noexcept { take().reset(); }

 private:
  using TNNodeHandle<T>::node_;
};

}  // namespace ridaz

#endif
