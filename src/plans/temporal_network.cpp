#include "plans/temporal_network.hpp"

#include "plans/tn_node_pool.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ridaz {
namespace detail {

template <class T>
T tn_number(rational const& value) {
  return static_cast<T>(value);
}

namespace {

// A point waiting in the propagation's queue. Made in place from its
// fields: a whole entry built on the stack and copied in is read back wider
// than it was written, which stalls the copy until the stores have landed.
struct TNQueued {
  TNQueued(unsigned id_, std::size_t place_, std::size_t depth_)
      : id(id_), place(place_), depth(depth_) {}
  unsigned id;
  std::size_t place;
  std::size_t depth;
};

// The propagation's queue, kept from call to call on each thread: a
// propagation usually visits a few points, and a fresh vector would cost
// more than the visits.
std::vector<TNQueued>& tn_propagation_queue() {
  thread_local std::vector<TNQueued> queue;
  return queue;
}

// The thread's queue, held in a local vector for one propagation and put
// back when it ends, also by an exception: the compiler would otherwise
// work out the thread-local address again at every push, which costs a
// call in a shared library.
class TNBorrowedQueue {
 public:
  TNBorrowedQueue() { items.swap(tn_propagation_queue()); }
  ~TNBorrowedQueue() { items.swap(tn_propagation_queue()); }
  TNBorrowedQueue(TNBorrowedQueue const&) = delete;
  TNBorrowedQueue& operator=(TNBorrowedQueue const&) = delete;
  std::vector<TNQueued> items;
};

}  // namespace

// The point with this id, made (with time 0) when missing. Most points are
// found where the place index last saw them, checked inline; the search and
// the making are the rare case, kept out of the propagation's loop.
template <class T>
TNPoint<T>* tn_slot_slow(TNPointTable<T>& points, unsigned id, std::vector<TNChange<T>>* undo,
                         bool& moved) {
  auto at = points.lower_bound(id);
  if (at != points.end() && at->first == id) return at;
  std::size_t const index = static_cast<std::size_t>(at - points.begin());
  if (undo != nullptr) undo->emplace_back(id, T(0), false, index);
  moved = true;
  return points.insert(at, id, 0);
}

template <class T>
inline TNPoint<T>* tn_slot(TNPointTable<T>& points, unsigned id, std::vector<TNChange<T>>* undo,
                           bool& moved) {
  TNPoint<T>* const at = points.guessed(id);
  return at != nullptr ? at : tn_slot_slow<T>(points, id, undo, moved);
}

// The target of `node`: first where the node says it was.
template <class T>
inline TNPoint<T>* tn_target_slot(TNPointTable<T>& points, TNNeighbors<T> const& node,
                                  std::vector<TNChange<T>>* undo, bool& moved) {
  std::size_t const place = node.place;
  if (place < points.size() && points.begin()[place].first == node.target) {
    return points.begin() + place;
  }
  return tn_slot<T>(points, node.target, undo, moved);
}

template <class T>
bool tn_incremental_check(TNPointTable<T>& points, T const& tolerance, unsigned x, unsigned y,
                          Bound<T> const& bound, TNTrial<T> const* trial) {
  auto undo = trial != nullptr ? trial->undo : nullptr;
  // A point of the network is where it was unless a missing one had to be
  // made (only through add_constraint and incremental_check called on their
  // own), which moves the others.
  bool moved = false;
  T const raised = tn_slot<T>(points, x, undo, moved)->second - bound.value;
  TNPoint<T>* const target = tn_slot<T>(points, y, undo, moved);
  if (!(raised - target->second > tolerance)) return true;
  if (undo != nullptr) {
    undo->emplace_back(target->first, target->second, true,
                       static_cast<std::size_t>(target - points.begin()));
  }
  target->second = raised;
  return tn_propagate<T>(points, tolerance, x, y, bound, trial);
}

template <class T>
bool tn_propagate(TNPointTable<T>& points, T const& tolerance, unsigned x, unsigned y,
                  Bound<T> const& bound, TNTrial<T> const* trial) {
  auto undo = trial != nullptr ? trial->undo : nullptr;
  TNNeighbors<T> const* const trial_head = trial != nullptr ? trial->head : nullptr;
  T const& w = bound.value;

  // Each entry carries a lower bound on the length of the chain of raises
  // that set its point's time (entries leave the queue in order of length).
  // A raise is made only when it exceeds the tolerance, so a chain longer
  // than the number of points has gone round a cycle whose bounds add up to
  // less than minus the tolerance: the network is inconsistent. Without this
  // cut-off such a cycle that the closing edge does not reveal (its edges
  // each asked for less than the tolerance when they were added) would be
  // propagated forever. In exact numbers it changes no other answer; in
  // double, a cycle adding up to minus the tolerance within rounding may be
  // reported inconsistent where rounding alone would have stopped the
  // propagation after some rounds.
  // An entry also keeps where its point was when raised: read back as long
  // as no point has been made since (which moves the others).
  TNBorrowedQueue borrowed;
  std::vector<TNQueued>& queue = borrowed.items;
  queue.clear();
  bool moved = false;
  {
    TNPoint<T>* const start = tn_slot<T>(points, y, undo, moved);
    queue.emplace_back(y, static_cast<std::size_t>(start - points.begin()), 1);
  }
  for (std::size_t next = 0; next < queue.size(); ++next) {
    TNQueued const entry = queue[next];
    unsigned const g = entry.id;
    std::size_t const depth = entry.depth;
    TNPoint<T>* source;
    if (!moved) {
      source = points.begin() + entry.place;
    } else {
      source = points.find(g);
      if (source == points.end()) source = nullptr;
    }
    // A point made during the walk moves the table's entries, but moving a
    // head keeps its nodes alive: the walk holds the first node itself.
    TNNeighbors<T> const* const head =
        trial_head != nullptr && g == x ? trial_head
                                        : (source != nullptr ? source->head.get() : nullptr);
    if (head == nullptr) continue;
    T from = source->second;
    // Shadowed, looser nodes are visited too; they never raise anything that
    // the tighter node before them has not raised already.
    for (TNNeighbors<T> const* node = head; node; node = node->next.get()) {
      T candidate = from - node->value;
      TNPoint<T>* const to = tn_target_slot<T>(points, *node, undo, moved);
      if (!(candidate - to->second > tolerance)) continue;
      if (g == x && node->target == y && node->value == w) return false;
      if (depth + 1 >= points.size()) return false;
      if (undo != nullptr) {
        undo->emplace_back(to->first, to->second, true,
                           static_cast<std::size_t>(to - points.begin()));
      }
      to->second = candidate;
      if (node->target == g) from = candidate;
      queue.emplace_back(node->target, static_cast<std::size_t>(to - points.begin()), depth + 1);
    }
  }
  return true;
}

template <class T>
void tn_undo(TNPointTable<T>& points, std::vector<TNChange<T>>& undo) {
  for (auto change = undo.rbegin(); change != undo.rend(); ++change) {
    auto at = tn_point_at<T>(points, std::get<0>(*change), std::get<3>(*change));
    if (at == points.end()) continue;
    if (std::get<2>(*change)) {
      at->second = std::get<1>(*change);
    } else {
      points.erase(at);
    }
  }
  undo.clear();
}

RIDAZ_TN_DECLARE(rational, );
RIDAZ_TN_DECLARE(double, );

}  // namespace detail
}  // namespace ridaz
