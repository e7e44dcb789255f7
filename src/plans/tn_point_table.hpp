#ifndef RIDAZ_PLANS_TN_POINT_TABLE_HPP
#define RIDAZ_PLANS_TN_POINT_TABLE_HPP

// The time points of one temporal network, sorted by id, each with its
// potential and the head of its out-edge list, in one block (from the
// thread's current table pool when there is one, see tn_node_pool.hpp).
//
// The forward planner copies a network for every successor it makes; two
// flat maps (potentials and list heads) cost two heap blocks per copy, and
// blocks of a kilobyte or more fall outside malloc's per-thread caches. One
// table holds both, so a copy is one block and one pass, and a point's
// potential and list head are found by one search.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/errors.hpp"
#include "plans/tn_list_head.hpp"
#include "plans/tn_node_pool.hpp"
#include "plans/tn_node_ref.hpp"

namespace ridaz {

// One time point. The members read as a map entry of the potentials
// (`first` the id, `second` the potential), which is how the network's
// users walk them.
template <class T>
struct TNPoint {
  unsigned first;
  // How many list nodes the network had made when the point entered it: no
  // node made before can have the point as its target (see TNNeighbors).
  std::uint32_t born;
  T second;
  TNListHead<T> head;  // null: no out-edge; its count is released by the table
};

namespace detail {

template <class T>
class TNPointTable {
 public:
  using Point = TNPoint<T>;
  using iterator = Point*;
  using const_iterator = Point const*;

  TNPointTable() noexcept = default;
  // A copy has the room its block's size class gives it beyond the points:
  // the search keeps the table of every state it expands, and the memory
  // first touched is paid for by the kernel's clearing of fresh pages, so
  // room is not made for points that most copies never get.
  TNPointTable(TNPointTable const& other) { copy_from(other); }
  TNPointTable(TNPointTable&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        bytes_(std::exchange(other.bytes_, 0)),
        pool_(std::exchange(other.pool_, nullptr)) {}
  TNPointTable& operator=(TNPointTable const& other) {
    if (this != &other) {
      TNPointTable copy(other);
      swap(copy);
    }
    return *this;
  }
  TNPointTable& operator=(TNPointTable&& other) noexcept {
    TNPointTable moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~TNPointTable() { release(); }

  void swap(TNPointTable& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(bytes_, other.bytes_);
    std::swap(pool_, other.pool_);
  }

  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }
  std::size_t size() const noexcept { return size_; }
  // Points the block holds before the table must move.
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }

  // The pool for the list nodes of this table's network: its own pool's
  // node pool, else the thread's current one (see tn_node_pool.hpp).
  TNNodePool* node_pool() const noexcept {
    TNNodePool* const nodes = pool_ != nullptr ? pool_->node_pool() : nullptr;
    return nodes != nullptr ? nodes : tn_current_node_pool<T>();
  }

  // Every constraint the planner adds looks up two points, so this search
  // is among the hottest code of a search. A new point's id is usually the
  // largest yet, so an id beyond the last is answered first; then the place
  // where the point was last found in a table of the same pool is tried
  // (see TNPlaceIndex), and only then is the range halved, without a branch
  // on the comparison (a conditional move instead), since the outcome of
  // each step is a coin toss the branch predictor loses half the time.
  iterator lower_bound(unsigned id) noexcept {
    if (size_ == 0 || data_[size_ - 1].first < id) return end();
    if (pool_ != nullptr) {
      std::size_t const guess = pool_->places().guess(id);
      if (guess < size_ && data_[guess].first == id) return data_ + guess;
    }
    Point* base = data_;
    std::size_t n = size_;
    while (n > 1) {
      std::size_t const half = n / 2;
      base = base[half].first < id ? base + half : base;
      n -= half;
    }
    base += base->first < id ? 1 : 0;
    if (pool_ != nullptr && base->first == id) {
      pool_->places().remember(id, static_cast<std::size_t>(base - data_));
    }
    return base;
  }
  const_iterator lower_bound(unsigned id) const noexcept {
    return const_cast<TNPointTable*>(this)->lower_bound(id);
  }
  // The point where a table of the same pool last had this id, when it is
  // there in this one too; null otherwise (also without a pool). Nothing is
  // searched: the caller's loop keeps this check inline and searches only
  // on a miss.
  iterator guessed(unsigned id) noexcept {
    if (pool_ == nullptr) return nullptr;
    std::size_t const guess = pool_->places().guess(id);
    return guess < size_ && data_[guess].first == id ? data_ + guess : nullptr;
  }
  iterator find(unsigned id) noexcept {
    iterator at = lower_bound(id);
    return at != end() && at->first == id ? at : end();
  }
  const_iterator find(unsigned id) const noexcept {
    return const_cast<TNPointTable*>(this)->find(id);
  }
  std::size_t count(unsigned id) const noexcept { return find(id) != end() ? 1 : 0; }

  // The potential of a point; InternalError for an id without one.
  T& at(unsigned id) {
    iterator found = find(id);
    if (found == end()) throw InternalError("no time point with this id");
    return found->second;
  }
  T const& at(unsigned id) const { return const_cast<TNPointTable*>(this)->at(id); }

  // A new point {id, born, 0, no list} at `at`, which must be the place
  // that keeps the ids sorted; the result points at it. Every iterator is
  // invalid afterwards.
  iterator insert(iterator at, unsigned id, std::uint32_t born) {
    std::size_t const index = static_cast<std::size_t>(at - data_);
    if (size_ == capacity_) grow();
    at = data_ + index;
    Point* const last = data_ + size_;
    if (at == last) {
      ::new (static_cast<void*>(last)) Point{id, born, T(0), nullptr};
    } else if constexpr (kBitwise) {
      std::memmove(static_cast<void*>(at + 1), static_cast<void const*>(at),
                   static_cast<std::size_t>(last - at) * sizeof(Point));
      ::new (static_cast<void*>(at)) Point{id, born, T(0), nullptr};
    } else {
      // The heads left behind are stale copies, each overwritten in turn.
      ::new (static_cast<void*>(last)) Point(std::move(last[-1]));
      std::move_backward(at, last - 1, last);
      *at = Point{id, born, T(0), nullptr};
    }
    ++size_;
    if (pool_ != nullptr) pool_->places().remember(id, index);
    return at;
  }

  // Removes the point at `at`; every iterator is invalid afterwards.
  void erase(iterator at) {
    at->head.drop();
    if constexpr (kBitwise) {
      // Undoing a trial takes out its new points, newest first: mostly the
      // last point, with nothing to shift and no call to make.
      if (at + 1 != end()) {
        std::memmove(static_cast<void*>(at), static_cast<void const*>(at + 1),
                     static_cast<std::size_t>(end() - (at + 1)) * sizeof(Point));
      }
      --size_;
    } else {
      // The last point's head is a stale copy once moved: not dropped.
      std::move(at + 1, end(), at);
      --size_;
      std::destroy_at(data_ + size_);
    }
  }

  // The points of this table that `base` lacks or holds otherwise (in any
  // field, bit for bit), in order, as a table of their own, when `base` has
  // no point that this one lacks and at most `most` points differ; false
  // otherwise, with `out` left as it was. merged(base, out) is then this
  // table again. The search keeps the network of every state it expanded,
  // most of them a few points away from one it keeps whole.
  // Points of a number type that is not trivially copyable are never
  // compared: false.
  bool changes_from(TNPointTable const& base, std::size_t most, TNPointTable& out) const {
    if constexpr (!kBitwise) {
      return false;
    } else {
      static_assert(sizeof(Point) == 2 * sizeof(std::uint32_t) + sizeof(T) + sizeof(void*),
                    "points compared bit for bit have no padding");
      std::size_t changed = 0;
      Point const* b = base.begin();
      for (Point const& p : *this) {
        if (b != base.end() && b->first < p.first) return false;  // gone from this table
        bool const same = b != base.end() && b->first == p.first && same_bits(*b, p);
        if (b != base.end() && b->first == p.first) ++b;
        if (!same && ++changed > most) return false;
      }
      if (b != base.end()) return false;
      TNPointTable changes;
      if (changed != 0) {
        Block const block = allocate(changed);
        Point* into = block.data;
        b = base.begin();
        for (Point const& p : *this) {
          bool const same = b != base.end() && b->first == p.first && same_bits(*b, p);
          if (b != base.end() && b->first == p.first) ++b;
          if (same) continue;
          std::memcpy(static_cast<void*>(into), static_cast<void const*>(&p), sizeof(Point));
          into->head.count_copy();
          ++into;
        }
        changes.adopt(block, changed);
      }
      out.swap(changes);
      return true;
    }
  }

  // `base` with `changes` (sorted, as changes_from makes them) in place of
  // its points of the same ids and the others inserted in order: one pass
  // that moves runs of the base's points between the changes. The result
  // has the room a copy of it would have.
  static TNPointTable merged(TNPointTable const& base, TNPointTable const& changes) {
    if (changes.empty()) return base;
    if constexpr (!kBitwise) {
      // changes_from makes no changes of such points.
      throw InternalError("Only points copied bit for bit are kept as changes");
    } else {
      return merged_bitwise(base, changes);
    }
  }

 private:
  static TNPointTable merged_bitwise(TNPointTable const& base, TNPointTable const& changes) {
    std::size_t n = base.size_;
    {
      Point const* b = base.begin();
      for (Point const& c : changes) {
        while (b != base.end() && b->first < c.first) ++b;
        if (b != base.end() && b->first == c.first) {
          ++b;
        } else {
          ++n;
        }
      }
    }
    Block const block = allocate(n);
    Point* into = block.data;
    Point const* b = base.begin();
    for (Point const& c : changes) {
      Point const* run = b;
      while (b != base.end() && b->first < c.first) ++b;
      std::size_t const k = static_cast<std::size_t>(b - run);
      if (k != 0) {
        std::memcpy(static_cast<void*>(into), static_cast<void const*>(run), k * sizeof(Point));
      }
      into += k;
      if (b != base.end() && b->first == c.first) ++b;
      std::memcpy(static_cast<void*>(into), static_cast<void const*>(&c), sizeof(Point));
      ++into;
    }
    std::size_t const rest = static_cast<std::size_t>(base.end() - b);
    if (rest != 0) {
      std::memcpy(static_cast<void*>(into), static_cast<void const*>(b), rest * sizeof(Point));
    }
    for (Point const* p = block.data; p != block.data + n; ++p) p->head.count_copy();
    TNPointTable table;
    table.adopt(block, n);
    return table;
  }

 public:
  // Same ids with the same potentials; the lists are not compared.
  bool operator==(TNPointTable const& other) const {
    return size_ == other.size_ &&
           std::equal(begin(), end(), other.begin(), [](Point const& a, Point const& b) {
             return a.first == b.first && a.second == b.second;
           });
  }
  bool operator!=(TNPointTable const& other) const { return !(*this == other); }

 private:
  // A block for at least n points, made the table's own; the old block, if
  // any, is the caller's to release (with the old bytes_ and pool_).
  struct Block {
    Point* data;
    std::size_t capacity;
    std::size_t bytes;
    TNNodePool* pool;
  };
  static Block allocate(std::size_t n) {
    TNNodePool* const pool = tn_current_table_pool<T>();
    if (pool == nullptr) {
      std::size_t const bytes = n * sizeof(Point);
      return {static_cast<Point*>(::operator new(bytes, std::align_val_t(alignof(Point)))), n,
              bytes, nullptr};
    }
    // The whole block of the class is used.
    std::size_t const bytes = TNNodePool::block_bytes(n * sizeof(Point));
    return {static_cast<Point*>(pool->allocate(bytes, alignof(Point))), bytes / sizeof(Point),
            bytes, pool};
  }
  static void deallocate(Point* data, std::size_t bytes, TNNodePool* pool) noexcept {
    if (pool == nullptr) {
      ::operator delete(static_cast<void*>(data), std::align_val_t(alignof(Point)));
    } else {
      pool->deallocate(data, bytes, alignof(Point));
    }
  }

  // Makes `block`, holding n points already counted, the table's own; the
  // table must hold none.
  void adopt(Block const& block, std::size_t n) noexcept {
    data_ = block.data;
    size_ = n;
    capacity_ = block.capacity;
    bytes_ = block.bytes;
    pool_ = block.pool;
  }
  static bool same_bits(Point const& a, Point const& b) noexcept {
    return std::memcmp(static_cast<void const*>(&a), static_cast<void const*>(&b),
                       sizeof(Point)) == 0;
  }

  // Points of a trivially copyable number type move by memmove (their
  // heads are bare pointers whose counts the table keeps, see TNListHead);
  // others one by one.
  static constexpr bool kBitwise = std::is_trivially_copyable<Point>::value;

  void copy_from(TNPointTable const& other) {
    if (other.size_ == 0) return;
    Block const block = allocate(other.size_);
    try {
      std::uninitialized_copy(other.begin(), other.end(), block.data);
    } catch (...) {
      deallocate(block.data, block.bytes, block.pool);
      throw;
    }
    for (Point const* p = block.data; p != block.data + other.size_; ++p) p->head.count_copy();
    data_ = block.data;
    size_ = other.size_;
    capacity_ = block.capacity;
    bytes_ = block.bytes;
    pool_ = block.pool;
  }

  void grow() {
    Block const block = allocate(grown_capacity());
    // Moving a point moves its potential and list pointer and cannot fail
    // for the number types used here (double, rational). The heads' counts
    // go with the moved points; the old ones are not dropped.
    std::uninitialized_move(begin(), end(), block.data);
    if (data_ != nullptr) {
      std::destroy(begin(), end());
      deallocate(data_, bytes_, pool_);
    }
    data_ = block.data;
    capacity_ = block.capacity;
    bytes_ = block.bytes;
    pool_ = block.pool;
  }

  // A pooled table grows by one size class (a seventh to a quarter more
  // room): tables are copied at their size, and a copy that grows usually
  // takes a few points at most, an opened action's start, end and pending
  // instances. Growth by a fixed ratio still moves each point a bounded
  // number of times on average. Other tables, and those past the largest
  // class, double.
  std::size_t grown_capacity() const noexcept {
    if (capacity_ < 8) return 8;
    std::size_t const wanted = (capacity_ + 1) * sizeof(Point);
    if (pool_ == nullptr || wanted > TNNodePool::kLargest) return capacity_ * 2;
    return TNNodePool::block_bytes(wanted) / sizeof(Point);
  }

  void release() noexcept {
    if (data_ == nullptr) return;
    for (Point& p : *this) p.head.drop();
    std::destroy(begin(), end());
    deallocate(data_, bytes_, pool_);
    data_ = nullptr;
    size_ = capacity_ = bytes_ = 0;
    pool_ = nullptr;
  }

  Point* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;
  TNNodePool* pool_ = nullptr;  // where the block goes back; null: operator delete
};

}  // namespace detail
}  // namespace ridaz

#endif
